#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <bitset>

// Text tests, trimming, quoting and classification. Stateless, reentrant.
// Positions in texts are 1-based; the pointer forms take a position P and the
// end E of the text (one past its last character) and never read at or past E.
// Case-insensitive comparisons fold only the ASCII letters unless a routine
// says otherwise; case mapping is 1:1 per UTF-16 code unit and independent of
// the user's locale.

// A set of characters with the codes 0 to 255; a character above 255 is never
// a member.
class TCharSet
{
public:
    TCharSet() = default;
    TCharSet(const char16_t *chars);   // implicit: sets are written as literals
    explicit TCharSet(QStringView chars);

    TCharSet &add(QChar ch) noexcept;
    TCharSet &addRange(char16_t first, char16_t last) noexcept;
    bool contains(QChar ch) const noexcept
    {
        return ch.unicode() < 256 && FBits.test(ch.unicode());
    }

private:
    std::bitset<256> FBits;
};

// ---- Pointer and position tests (allocation-free; used in scanner loops)

// True when the text at P begins with Prefix (an empty Prefix gives true).
bool StartsWithPChar(const QChar *P, const QChar *E, QStringView Prefix) noexcept;
bool StartsWithPCharIgnoreCase(const QChar *P, const QChar *E, QStringView Prefix) noexcept;

// True when Sub equals Text from the 1-based Index on; false when Sub would
// run past the end of Text or Index is below 1.
bool SubStrAtPos(QStringView Text, QStringView Sub, qsizetype Index) noexcept;
bool SubStrAtPosIgnoreCase(QStringView Text, QStringView Sub, qsizetype Index) noexcept;

// The first occurrence of Sub in [P, E); null when either is empty or Sub does
// not occur.
const QChar *StrPosPChar(const QChar *P, const QChar *E, QStringView Sub) noexcept;

// 1-based position of Sub in Text, searching from Offset (below 1 counts as 1),
// both compared upper-cased per code unit (QChar::toUpper); 0 when absent or
// Sub is empty. Nothing is allocated, so calling it in a loop stays linear in
// the text searched.
qsizetype PosIgnoreCase(QStringView Sub, QStringView Text, qsizetype Offset = 1) noexcept;

// ---- Quoting

// The quoted text that starts at Pos (0-based, on Quote): the characters after
// the opening quote up to the next quote that is not doubled, each doubled
// quote giving one. Pos moves past the closing quote, or to the end of Text
// when there is none; *Terminated tells which.
QString ExtractQuotedStr(QStringView Text, qsizetype &Pos, QChar Quote, bool *Terminated = nullptr);

// Text in Quote characters, each Quote inside doubled: a"b gives "a""b".
// ExtractQuotedStr reads it back.
QString QuotedStr(const QString &Text, QChar Quote);

// A text in Quote characters without them: "a""b" gives a"b, "" gives empty.
// A quoted part followed by more text gives the quoted part ("ab"cd gives ab);
// a text that is not quoted, or whose quote is never closed, is returned
// unchanged.
QString UnquoteText(const QString &Text, QChar Quote);

// UnquoteText for the single quote when Text begins and ends with one, else
// for the double quote when it begins and ends with one, else Text.
QString StripQuotes(const QString &Text);

// The first character removed when it is Ch, then the last one when it is Ch.
QString StripCharAtEnds(const QString &Text, QChar Ch);

// Text unchanged when it begins and ends with Ch, else Ch + Text + Ch.
QString WrapInChar(const QString &Text, QChar Ch);

// ---- Trimming and filling

enum TTrimSide { tsLeft = 0, tsRight = 1, tsBoth = 2 };

QString TrimChars(const QString &Text, const TCharSet &Chars, int Side);
QString TrimLeftChars(const QString &Text, const TCharSet &Chars);

// Text without leading and trailing characters at or below U+0020.
QString TrimControlChars(const QString &Text);

// Trailing blanks and control characters removed, then one trailing ";".
QString TrimRightSemicolon(const QString &Text);

QString RemoveChars(const QString &Text, const TCharSet &Chars);

// Fill characters put in front (blanks appended) up to Length; a longer text
// is unchanged.
QString PadLeft(const QString &Text, qsizetype Length, QChar Fill);
QString PadRight(const QString &Text, qsizetype Length);

// Text with the ASCII letters a-z upper-cased and every other character kept.
QString AsciiUpperCase(QStringView Text);

// Text wrapped at MaxColumn: a line is cut after its last character of
// BreakChars, BreakText is put in, and a BreakText already in the text (ASCII
// case ignored) starts a new line. A text without break characters is never
// cut; quoted parts get no special treatment.
QString WrapLongText(const QString &Text, const QString &BreakText, const TCharSet &BreakChars,
                     int MaxColumn);

// ---- Classification

// True when every code is at most 255 (an empty text too). Note that this is
// not "can be written as ANSI": TEncoding::canEncode answers that.
bool IsLatin1Text(QStringView Text) noexcept;

// True when every character is 0-9, A-F or a-f; EmptyResult for an empty text.
bool IsHexText(QStringView Text, bool EmptyResult) noexcept;

// True when the text is not empty and holds only 0-9.
bool IsDigitsOnly(QStringView Text) noexcept;

// Which ASCII letters the text holds: 0 none, 1 both cases, 2 only lower case,
// 3 only upper case. Expected 2 stops the scan at the first upper-case letter,
// 3 at the first lower-case one (the answer to "is it of that kind" is then
// known); 0 scans the whole text.
int LetterCaseKind(QStringView Text, int Expected) noexcept;

// The first punctuation character (Unicode categories Pc, Pd, Ps, Pe, Pi, Pf,
// Po) outside single- and double-quoted parts; QChar() when there is none.
// The quote characters themselves only open and close quoted parts.
QChar FirstUnquotedPunctuation(QStringView Text) noexcept;
