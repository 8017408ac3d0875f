#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

class TCharSet;

// Splitting, joining and field routines. Stateless, reentrant. Positions are
// 1-based. The quoted-field routines raise Exception with "Unterminated
// single-quoted string", "Unterminated double-quoted string" or "Unterminated
// qualified string" (by the quote character) where stated.

// Missing-delimiter modes of TextBeforeDelimiter / TextAfterDelimiter.
enum TMissingDelimiter { mdWholeText = 0, mdEmpty = 1, mdRaise = 2 };

// The text before (after) the first Delimiter. When there is none: mode 0 the
// whole text, 1 empty text, 2 raises "No Delimiter Found.".
QString TextBeforeDelimiter(const QString &Text, const QString &Delimiter, int MissingMode);
QString TextAfterDelimiter(const QString &Text, const QString &Delimiter, int MissingMode);

// The N-th (1-based) field of Text split at Delimiter; empty when there are
// fewer fields or N is below 1.
QString GetDelimitedField(const QString &Text, const QString &Delimiter, int N);

// The token from Position (1-based) to the next Delimiter; Position moves past
// the delimiter, or becomes 0 when the token ran to the end. False, Token
// untouched, when Position is 0; false, Token empty and Position 0 for an
// empty text. "a," gives "a" and "".
bool NextDelimitedToken(const QString &Text, const QString &Delimiter, qsizetype &Position,
                        QString &Token);

// The tokens of Text at Delimiter, blanks and control characters trimmed.
void SplitAndTrim(const QString &Text, QChar Delimiter, QStringList &List);

// Fields of Text at Delimiter. A field that starts with Quote is quoted: with
// KeepQuotes false its text without the quotes (doubled quotes giving one; an
// unclosed quote runs to the end), with KeepQuotes true its raw text with the
// quotes, an unclosed quote raising. Two delimiters in a row give an empty
// field, a final delimiter an empty last field, and text right after a closing
// quote a field of its own ("ab"cd,e gives ab, cd and e). An empty text gives
// no field. The list is cleared first.
void SplitDelimitedText(const QString &Text, QChar Delimiter, QChar Quote, QStringList &List,
                        bool KeepQuotes);

// SplitDelimitedText with the comma and the double quote, quotes dropped.
void SplitCommaText(const QString &Text, QStringList &List);

// SplitDelimitedText with a delimiter of one or more characters; an empty
// delimiter gives the rest of the text as one field.
void SplitDelimitedFields(const QString &Text, const QString &Delimiter, QChar Qualifier,
                          QStringList &List, bool KeepQuotes);
// The same; TextAfterQuote receives the 0-based index of the first field
// that follows a closing qualifier without a delimiter in between (the rule
// makes that text a field of its own), -1 when there is none.
void SplitDelimitedFields(const QString &Text, const QString &Delimiter, QChar Qualifier,
                          QStringList &List, bool KeepQuotes, qsizetype &TextAfterQuote);

// Comma fields with the double quote; an unclosed quote raises "Unterminated
// double-quoted string" whatever KeepQuotes says.
QStringList SplitCommaTextToArray(const QString &Text, bool KeepQuotes);

// The non-empty strings joined with Separator; with RemoveDuplicates a string
// equal to an earlier one (with or without regard to case) is left out.
QString JoinNonEmptyStrings(const QString &Separator, const QStringList &Strings,
                            bool RemoveDuplicates, bool CaseSensitive);

// One line of Strings joined by Delimiter; a string holding CR, LF, a double
// quote or the delimiter is put in double quotes with inner quotes doubled.
QString StringArrayToCSVLine(const QStringList &Strings, QChar Delimiter);

// One comma line of List. List itself is first filled with empty strings up to
// MinFields (-1: no filling). A field is quoted (inner quotes doubled) when
// QuoteAll is set, when it holds a comma or a double quote, or, for the first
// field only, when it begins with "ID" in any case. CR and LF alone do not
// cause quoting.
QString StringListToCSVLine(QStringList &List, int MinFields, bool QuoteAll);

// The lines of a text: CR LF, LF and a lone CR each end one. A text ending
// in a line end has an empty last line; an empty text has no lines.
QStringList SplitLines(const QString &Text);

// The text up to the first character below 33 or in Stops.
QString LeadingWord(const QString &Text, const TCharSet &Stops);

// The text after that first stop character; empty when there is none.
QString TextAfterLeadingWord(const QString &Text, const TCharSet &Stops);

// The string at the 0-based Index; empty outside the list.
QString SafeListGet(const QStringList &List, qsizetype Index);

// True when an element equals Text with ASCII letters compared without case.
bool TextInArray(const QStringList &Strings, QStringView Text) noexcept;
