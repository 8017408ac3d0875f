#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// The class library's delimited text of a string list: the form in which
// options keep lists ("comma text") and stored options objects keep string
// lists ("semicolon text"). Pure functions, thread-safe.
//
// Writing: items joined by `delimiter`; an item is enclosed in `quote`
// characters (inner quotes doubled) when it holds the delimiter or the quote,
// and, unless `strictDelimiter`, also a blank or a control character. A list
// of one empty item is written as two quotes.
//
// Reading: an item starting with `quote` runs to the closing quote (a doubled
// quote is one quote; an unclosed one runs to the end); text after a closing
// quote and before the next delimiter starts another item. Unless
// `strictDelimiter`, blanks and control characters also end an unquoted item
// and are skipped around items. A delimiter at the very end adds an empty item.
QString StringsToDelimitedText(const QStringList &items, QChar delimiter, QChar quote, bool strictDelimiter);
QStringList DelimitedTextToStrings(QStringView text, QChar delimiter, QChar quote, bool strictDelimiter);

// Comma text: ',' and '"', blanks separating.
QString StringsToCommaText(const QStringList &items);
QStringList CommaTextToStrings(QStringView text);

// Semicolon text of stored options objects: ';' and '"', blanks not separating.
QString StringsToSemicolonText(const QStringList &items);
QStringList SemicolonTextToStrings(QStringView text);
