#pragma once

#include <QChar>
#include <QString>

// Case change of SQL keywords and table names, and the two process-wide
// paste-case settings (keywords, table names) that the options set.
//
// Case mapping is 1:1 per UTF-16 code unit (QChar::toUpper / toLower) and the
// same under every locale: a text never changes its length ("ß" stays "ß"),
// and "i" and "I" map to each other whatever the locale. Of the Turkish
// letters, "ı" upper-cases to "I"; "İ", whose lower case takes two code units,
// stays as it is.

enum TCaseChange { ccUnchanged, ccUpper, ccLower };

// ccUpper when Text begins with "UPPER", ccLower when it begins with "LOWER"
// (letter case ignored, so "Uppercase" qualifies); ccUnchanged otherwise.
TCaseChange ParseCaseChange(const QString &Text);

// The paste-case settings, ccUnchanged at start. Used on the UI thread.
TCaseChange GetKeywordPasteCase();
TCaseChange GetTablePasteCase();
void SetKeywordPasteCase(const QString &OptionText);
void SetTablePasteCase(const QString &OptionText);

QString ApplyCaseChange(TCaseChange CaseChange, const QString &Text);
QChar ApplyCaseChangeToChar(TCaseChange CaseChange, QChar Ch);
