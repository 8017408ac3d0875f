#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

#include <span>

// The built-in table of SQL keywords: reserved words and keywords of SQL and
// PL/SQL, data-type names, built-in function names and optimizer hint names.
// 2905 upper-case words of 2 to 36 characters (ASCII letters, digits, "_" and,
// in seven words, "$"); the order carries no meaning.
std::span<const char *const> SQLKeywordTable();

// The keyword table as a case-insensitive set. Only the ASCII letters are
// folded, so a word with any other letter is never a keyword. One hash lookup
// per call, no allocation.
class TSQLKeywordSet
{
public:
    TSQLKeywordSet();

    bool contains(QStringView word) const;
    qsizetype count() const { return FWords.size(); }

private:
    QSet<QString> FWords; // upper case
};

// The process-wide keyword set, built on the first call (a function-local
// static, so the first call may come from any thread) and never changed.
const TSQLKeywordSet &GetSQLKeywordSet();
