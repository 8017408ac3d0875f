/*
 * Turns the text of one SET, SPOOL, TTITLE, COLUMN or CLEAR statement into a plain struct that the
 * caller applies; no setting changes and no file is opened here. Each parser splits the statement
 * into words, passes over the command word and tests the rest against keywords in a fixed order,
 * the first match winning. The structs start from their defaults, so a parser sets just the fields
 * its words call for. SET and SPOOL raise on a bad value or mode, while COLUMN and CLEAR pass over
 * words they do not know and TTITLE takes them as the title.
 */
#include "querytab/script/SettingsCommands.h"

#include "querytab/script/CommandWords.h"
#include "querytab/script/ScriptDispatch.h"
#include "querytab/script/ScriptError.h"

#include "core/format/NumberParse.h"
#include "core/io/EncodingMngr.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
#include "sql/GenSQLUtils.h"

#include <QFileInfo>
#include <QStringList>

#include <initializer_list>

namespace {

// Word 0 is the command word itself, so the callers begin reading at index 1.
QStringList commandWords(const QString &statement)
{
    return SplitStatementWordsArray(statement, 0, false);
}

// Anything but a full ON or OFF raises, so "SET ECHO 1" fails instead of quietly meaning OFF.
bool onOffValue(const QString &value)
{
    if (value.compare(u"ON", Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(u"OFF", Qt::CaseInsensitive) == 0)
        return false;
    throw EScriptError(QStringLiteral("Unhandled SET statement:"), seError);
}

// Since -1 stands for text that is no number, a typed "-1" cannot be told from "abc".
int numberValue(const QString &value)
{
    int n = -1;
    return TryStrToInt(value, n) ? n : -1;
}

// Words the column settings take for a LOOKUP: table, key and value columns
// when the text after COLUMN has all of them, and one for each option given
// after them.
int lookupWords(const QStringList &afterColumn)
{
    // Index 0 is the column name, 1 is LOOKUP, 2 to 4 are the table, key and value columns, and
    // the options start at 5. With four entries or fewer the three are incomplete and none of them
    // is counted.
    if (afterColumn.size() <= 4)
        return 0;
    int words = 3;
    if (afterColumn.size() > 5) {
        const QStringList options = afterColumn.mid(5);
        auto has = [&options](std::initializer_list<const char16_t *> names) {
            for (const QString &o : options) {
                for (const char16_t *n : names) {
                    if (o.compare(QStringView(n), Qt::CaseInsensitive) == 0)
                        return true;
                }
            }
            return false;
        };
        // Each test adds 0 or 1, so an option counts once however often it is written. For "COLUMN
        // c LOOKUP t k v DIALOG" the sum is 3 + 1 = 4, and the caller adds 1 for LOOKUP itself.
        words += has({u"SortByKey"}) + has({u"SortByVal", u"SortByValue"}) + has({u"DIALOG"})
                 + has({u"ALWAYSSHOWVAL", u"ALWAYSSHOWVALUE"});
    }
    return words;
}

} // namespace

QString FileNameInFolder(const QString &FileName, const QString &Folder)
{
    if (Folder.isEmpty() || !QFileInfo(FileName).isRelative())
        return FileName;
    // Both "logs" and "logs/" turn "a.lst" into "logs/a.lst".
    return Folder.endsWith(u'/') ? Folder + FileName : Folder + u'/' + FileName;
}

// ---- SET

TSetCommand ParseSetCommand(const QString &Statement)
{
    // The next lines read words[1] and words[2] without a size test, so this call has to deliver
    // at least three entries, even for a SET with nothing after it.
    const QStringList words = SplitStatementWordsArray(Statement, 3, false);
    const QString option = UpperCaseCommandWord(words[1]);
    const QString &value = words[2];
    TSetCommand c;

    // The loop takes the first row that matches, so order and minimum lengths work together. BIND
    // has four letters, too few for the 10 of BINDPROMPTING, and so reaches BINDING; with a
    // minimum of 4 the earlier row would take it.
    static const struct { const char16_t *keyword; int minimum; TSetOption option; } onOff[] = {
        {u"DEFINE", 3, soScanForVars},     {u"SCAN", 0, soScanForVars},
        {u"BINDPROMPTING", 10, soBindPrompting},
        {u"ARRAYSIZE", 0, soArraySize},    {u"ECHO", 0, soEcho},
        {u"BINDING", 4, soBinding},        {u"HEADING", 4, soHeading},
        {u"FEEDBACK", 4, soFeedback},      {u"EMBEDDED", 8, soEmbedded},
        {u"RECORDLIMIT", 9, soRecordLimit}, {u"ERRORS", 6, soErrors},
        {u"SERVEROUTPUT", 9, soServerOutput}, {u"NOSEPARATORS", 5, soNoSeparators},
        {u"TRANSPOSED", 9, soTransposed},  {u"ENCODING", 8, soEncoding},
    };
    for (const auto &o : onOff) {
        if (!IsAbbreviationOf(option, o.keyword, o.minimum))
            continue;
        c.Option = o.option;
        switch (o.option) {
        case soArraySize:
        case soRecordLimit:
            c.Number = numberValue(value);
            break;
        case soEncoding:
            try {
                c.EncodingName = NormalizeEncodingName(UpperCaseCommandWord(StripQuotes(value)));
            } catch (const Exception &) {
                // The message carries the word as typed, quotes included, in place of the error
                // the lookup raised.
                throw Exception(QStringLiteral("Encoding %1 not found.").arg(value));
            }
            break;
        default:
            c.On = onOffValue(value);
            break;
        }
        return c;
    }
    // An option outside the table is no error here: the result keeps soDatabase, and the value has
    // not been checked.
    return c;
}

// ---- SPOOL

TSpoolCommand ParseSpoolCommand(const QString &Statement, const QString &DefaultSpoolDir, const QString &CurrentDir)
{
    const QString badlyFormed = QStringLiteral("Badly formed SPOOL command:");
    QStringList words = SplitFileCommandWords(Statement, badlyFormed);
    // QStringList does not allow removeFirst on an empty list, hence the test. From here on index
    // 0 is the file name or a closing word.
    if (!words.isEmpty())
        words.removeFirst();   // SPOOL
    TSpoolCommand c;
    const QString target = words.value(0);
    // The closing words are compared before quotes are removed, so "SPOOL 'off'" closes nothing:
    // it names a file and ends as "off.lst".
    if (target.compare(u"TEXT", Qt::CaseInsensitive) == 0 || target.compare(u"OFF", Qt::CaseInsensitive) == 0
        || target.compare(u"OUT", Qt::CaseInsensitive) == 0) {
        if (words.size() > 1)
            throw EScriptError(badlyFormed, seError);
        c.Close = true;
        return c;
    }
    // Without a name there is no file to write; a word after the name that is
    // no mode means a name with blanks that lacks its quotes. Neither may end
    // in a file of some other name.
    QString name = StripQuotes(target);
    if (name.isEmpty())
        throw EScriptError(QStringLiteral("Incomplete SPOOL command:"), seError);
    if (words.size() > 2)
        throw EScriptError(badlyFormed, seError);
    // REPLACE needs no assignment because smReplace is the default; it is tested only to tell it
    // from an unknown word, which raises.
    if (words.size() == 2) {
        if (IsAbbreviationOf(words[1], u"CREATE", 3))
            c.Mode = smCreate;
        else if (IsAbbreviationOf(words[1], u"APPEND", 3))
            c.Mode = smAppend;
        else if (!IsAbbreviationOf(words[1], u"REPLACE", 3))
            throw EScriptError(badlyFormed, seError);
    }
    // "report" becomes "report.lst", while "v1.2" counts as having the suffix "2" and stays as it
    // is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".lst");
    c.FileName = FileNameInFolder(name, DefaultSpoolDir.isEmpty() ? CurrentDir : DefaultSpoolDir);
    return c;
}

// ---- TTITLE

TTTitleCommand ParseTTitleCommand(const QString &Statement)
{
    const QStringList words = commandWords(Statement);
    TTTitleCommand c;
    // Later words override earlier ones: OFF empties the alignment, but a LEFT after it sets it
    // again. ON and BOLD have empty branches so that they do not end up as the title.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &w = words[i];
        if (IsAbbreviationOf(w, u"ON", 2)) {
        } else if (IsAbbreviationOf(w, u"OFF", 3)) {
            c.Alignment.clear();
        } else if (IsAbbreviationOf(w, u"LEFT", 2)) {
            c.Alignment = QStringLiteral("LEFT");
        } else if (IsAbbreviationOf(w, u"CENTER", 2)) {
            c.Alignment = QStringLiteral("CENTER");
        } else if (IsAbbreviationOf(w, u"RIGHT", 1)) {
            c.Alignment = QStringLiteral("RIGHT");
        } else if (IsAbbreviationOf(w, u"FORMAT", 6) || IsAbbreviationOf(w, u"COL", 3)
                   || IsAbbreviationOf(w, u"TAB", 3)) {
            // The word after these belongs to them and is stepped over; otherwise the 10 of "COL
            // 10" would become the title.
            ++i;
        } else if (IsAbbreviationOf(w, u"SKIP", 1)) {
            // The count after SKIP is optional, so the next word is consumed only when it is a
            // number. "SKIP 2 Sales" passes over the 2, "SKIP Sales" passes over nothing, and both
            // give the title Sales.
            int n = 0;
            if (i + 1 < words.size() && TryStrToInt(words[i + 1], n))
                ++i;
        } else if (IsAbbreviationOf(w, u"BOLD", 4)) {
        } else {
            c.Title = StripQuotes(w);
        }
    }
    return c;
}

// ---- COLUMN

TColumnCommand ParseColumnCommand(const QString &Statement)
{
    const QStringList words = commandWords(Statement);
    TColumnCommand c;
    c.Name = words.value(1);
    auto next = [&words](qsizetype i) { return words.value(i + 1); };
    qsizetype i = 2;
    // The index has to land on the next keyword after each clause, or a value would be read as
    // one. For "COLUMN sal FORMAT 999 ON HEADING Pay" it goes 2, 4, 5, 7 and yields three clauses.
    while (i < words.size()) {
        const QString &w = words[i];
        TColumnClause clause;
        // Reading past the last word gives an empty string, so "COLUMN c FORMAT" still yields a
        // clause, with an empty Value. Branches that need another text overwrite this one.
        clause.Value = next(i);
        if (IsAbbreviationOf(w, u"ALIAS", 3)) {
            clause.Kind = ccAlias;
        } else if (IsAbbreviationOf(w, u"LOOKUP", 3)) {
            clause.Kind = ccLookup;
            // The text comes from the statement, not from the split words, so it begins with the
            // column name and also holds whatever follows the lookup.
            clause.Value = TrimControlChars(
                TextAfterLeadingWord(StripSqlComments(Statement, true, false, false), TCharSet()));
            clause.Words = 1 + lookupWords(words.mid(1));
        } else if (IsAbbreviationOf(w, u"BLOBEDIT", 7)) {
            clause.Kind = ccBlobEdit;
        } else if (IsAbbreviationOf(w, u"CLEAR", 3)) {
            clause.Kind = ccClear;
            clause.Value.clear();
        } else if (IsAbbreviationOf(w, u"FORMAT", 3)) {
            clause.Kind = ccFormat;
            clause.Value = StripQuotes(clause.Value);
        } else if (IsAbbreviationOf(w, u"HEADING", 3)) {
            clause.Kind = ccHeading;
        } else if (IsAbbreviationOf(w, u"JUSTIFY", 3)) {
            clause.Kind = ccJustify;
        } else if (IsAbbreviationOf(w, u"NULL", 3)) {
            clause.Kind = ccNullText;
        } else if (IsAbbreviationOf(w, u"NEW_VALUE", 5)) {
            clause.Kind = ccNewValue;
        } else if (IsAbbreviationOf(w, u"ON", 2) || IsAbbreviationOf(w, u"OFF", 3)) {
            clause.Kind = ccOnOff;
            clause.Value = IsAbbreviationOf(w, u"ON", 2) ? QStringLiteral("ON") : QStringLiteral("OFF");
        } else if (IsAbbreviationOf(w, u"ENTMAP", 6) || IsAbbreviationOf(w, u"LIKE", 4)
                   || IsAbbreviationOf(w, u"OLD_VALUE", 5)) {
            i += 2;
            continue;
        } else {
            // An unknown word moves the index by one only, so a keyword right after it is still
            // found.
            ++i;
            continue;
        }
        // ON and OFF take no word after them: the next word is the next
        // clause, not a value to pass over.
        if (clause.Kind == ccClear || clause.Kind == ccOnOff)
            clause.Words = 1;
        else if (clause.Kind != ccLookup)
            clause.Words = 2;
        c.Clauses.append(clause);
        i += clause.Words;
    }
    return c;
}

// ---- CLEAR

TClearCommand ParseClearCommand(const QString &Statement)
{
    const QStringList words = commandWords(Statement);
    TClearCommand c;
    // One statement may name several targets: "CLEAR COL LOG" sets Columns and Log. Without a
    // known target the four flags stay false.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &w = words[i];
        if (IsAbbreviationOf(w, u"COLUMNS", 3))
            c.Columns = true;
        else if (IsAbbreviationOf(w, u"SCREEN", 3))
            c.Screen = true;
        else if (IsAbbreviationOf(w, u"LOG", 3))
            c.Log = true;
        else if (IsAbbreviationOf(w, u"DBOUTPUT", 3))
            c.DbOutput = true;
    }
    return c;
}
