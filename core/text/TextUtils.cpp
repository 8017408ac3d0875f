/*
 * Compares, searches, quotes, trims, wraps and classifies UTF-16 text one code unit at a time. Two
 * folding rules run side by side: asciiUpper serves the pointer and position tests, while
 * unitUpper serves PosIgnoreCase. StripQuotes picks the quote and hands over to UnquoteText, which
 * reads the text through ExtractQuotedStr; the side-specific trims go through TrimChars with a
 * TCharSet. Positions are 1-based at the interface, except the 0-based Pos of ExtractQuotedStr,
 * and are shifted by one before a view is indexed.
 */
#include "core/text/TextUtils.h"

namespace {

constexpr char16_t asciiUpper(char16_t c) noexcept
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Maps one unit to one unit, so lengths and positions stay comparable; a letter whose upper case
// needs two characters, such as U+00DF, is not expanded.
char16_t unitUpper(char16_t c) noexcept
{
    return char16_t(QChar::toUpper(c));
}

// Has no bounds of its own: the caller must have checked that n units can be read at both a and b.
bool equalAsciiIgnoreCase(const QChar *a, const QChar *b, qsizetype n) noexcept
{
    for (qsizetype i = 0; i < n; ++i) {
        if (asciiUpper(a[i].unicode()) != asciiUpper(b[i].unicode()))
            return false;
    }
    return true;
}

// Blanks and control characters, as trimmed by the class library's Trim.
bool isBlankOrControl(QChar c) noexcept
{
    return c.unicode() <= u' ';
}

} // namespace

// A null pointer gives an empty set. The scan ends at the first NUL, so code 0 cannot be put in
// through a literal; addRange can do that.
TCharSet::TCharSet(const char16_t *chars)
{
    for (const char16_t *p = chars; p && *p; ++p)
        add(QChar(*p));
}

TCharSet::TCharSet(QStringView chars)
{
    for (QChar c : chars)
        add(c);
}

TCharSet &TCharSet::add(QChar ch) noexcept
{
    if (ch.unicode() < 256)
        FBits.set(ch.unicode());
    return *this;
}

TCharSet &TCharSet::addRange(char16_t first, char16_t last) noexcept
{
    // The test against 256 also ends the loop when last is 0xFFFF, where c <= last alone would
    // hold for every char16_t value. A first above last adds nothing.
    for (char16_t c = first; c <= last && c < 256; ++c)
        FBits.set(c);
    return *this;
}

bool StartsWithPChar(const QChar *P, const QChar *E, QStringView Prefix) noexcept
{
    if (Prefix.isEmpty())
        return true;
    // The length is checked before a view of Prefix.size() units is made at P; this is what keeps
    // the comparison from reading past E.
    if (!P || E - P < Prefix.size())
        return false;
    return QStringView(P, Prefix.size()) == Prefix;
}

bool StartsWithPCharIgnoreCase(const QChar *P, const QChar *E, QStringView Prefix) noexcept
{
    if (Prefix.isEmpty())
        return true;
    if (!P || E - P < Prefix.size())
        return false;
    return equalAsciiIgnoreCase(P, Prefix.data(), Prefix.size());
}

bool SubStrAtPos(QStringView Text, QStringView Sub, qsizetype Index) noexcept
{
    // Must come before sliced, which requires a range inside the text. An empty Sub matches up to
    // one past the last character: in "abc" Index 4 gives true, Index 5 false.
    if (Index < 1 || Index - 1 + Sub.size() > Text.size())
        return false;
    return Text.sliced(Index - 1, Sub.size()) == Sub;
}

bool SubStrAtPosIgnoreCase(QStringView Text, QStringView Sub, qsizetype Index) noexcept
{
    if (Index < 1 || Index - 1 + Sub.size() > Text.size())
        return false;
    return equalAsciiIgnoreCase(Text.data() + Index - 1, Sub.data(), Sub.size());
}

const QChar *StrPosPChar(const QChar *P, const QChar *E, QStringView Sub) noexcept
{
    if (!P || P >= E || Sub.isEmpty())
        return nullptr;
    const qsizetype at = QStringView(P, E).indexOf(Sub);
    return at < 0 ? nullptr : P + at;
}

// Tests the first unit alone and compares the rest only where it matches. Searching "DB" in
// "oledb" stops at i = 3, matches both units and returns 4.
qsizetype PosIgnoreCase(QStringView Sub, QStringView Text, qsizetype Offset) noexcept
{
    const qsizetype m = Sub.size();
    if (m == 0)
        return 0;
    const char16_t first = unitUpper(Sub[0].unicode());
    for (qsizetype i = std::max<qsizetype>(Offset, 1) - 1; i + m <= Text.size(); ++i) {
        if (unitUpper(Text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < m && unitUpper(Text[i + k].unicode()) == unitUpper(Sub[k].unicode()))
            ++k;
        if (k == m)
            return i + 1;
    }
    return 0;
}

// Copies whole runs between quotes instead of single characters. For 'a''b'x with Pos 0, the run
// "a" is added at index 2, the pair gives one quote, the run "b" is added at index 5, and Pos ends
// at 6, on the x.
QString ExtractQuotedStr(QStringView Text, qsizetype &Pos, QChar Quote, bool *Terminated)
{
    QString result;
    bool closed = false;
    qsizetype i = Pos + 1;
    qsizetype runStart = i;
    while (i < Text.size()) {
        if (Text[i] != Quote) {
            ++i;
            continue;
        }
        result += Text.sliced(runStart, i - runStart);
        if (i + 1 < Text.size() && Text[i + 1] == Quote) {
            result += Quote;   // a doubled quote stands for one
            i += 2;
            runStart = i;
            continue;
        }
        ++i;
        closed = true;
        break;
    }
    // A closed text had its last run added in the loop, so only an unclosed one still has a tail
    // to add. The min covers a Pos at the end of Text, where runStart is already past it.
    if (!closed)
        result += Text.sliced(std::min(runStart, Text.size()));
    Pos = closed ? i : Text.size();
    if (Terminated)
        *Terminated = closed;
    return result;
}

QString QuotedStr(const QString &Text, QChar Quote)
{
    QString out;
    out.reserve(Text.size() + 2);
    out += Quote;
    for (QChar c : Text) {
        out += c;
        if (c == Quote)
            out += c;
    }
    out += Quote;
    return out;
}

// Depends on where ExtractQuotedStr leaves its position: an unclosed quote sets it to the end of
// Text, so a smaller value proves that a closing quote was found with more text behind it. For
// "ab"cd it is 4 of 6, and ab is returned.
QString UnquoteText(const QString &Text, QChar Quote)
{
    QString quoted;
    qsizetype after = 0;
    if (Text.startsWith(Quote))
        quoted = ExtractQuotedStr(Text, after, Quote);
    if (!quoted.isEmpty() && after < Text.size())
        return quoted;
    if (!Text.isEmpty() && !(Text.startsWith(Quote) && Text.endsWith(Quote)))
        return Text;
    return quoted;
}

QString StripQuotes(const QString &Text)
{
    for (QChar quote : {QChar(u'\''), QChar(u'"')}) {
        if (Text.startsWith(quote) && Text.endsWith(quote))
            return UnquoteText(Text, quote);
    }
    return Text;
}

// Works on a view and copies only when something was removed. The second test sees what the first
// one left, so a text of the single character Ch gives an empty result.
QString StripCharAtEnds(const QString &Text, QChar Ch)
{
    QStringView rest(Text);
    if (rest.startsWith(Ch))
        rest = rest.sliced(1);
    if (rest.endsWith(Ch))
        rest.chop(1);
    return rest.size() == Text.size() ? Text : rest.toString();
}

QString WrapInChar(const QString &Text, QChar Ch)
{
    if (Text.startsWith(Ch) && Text.endsWith(Ch))
        return Text;
    return Ch + Text + Ch;
}

// A Side other than the three enum values trims nothing. The bounds first < last and last > first
// let a text made up only of members end as an empty range instead of running past either end.
QString TrimChars(const QString &Text, const TCharSet &Chars, int Side)
{
    qsizetype first = 0;
    qsizetype last = Text.size();
    if (Side == tsLeft || Side == tsBoth) {
        while (first < last && Chars.contains(Text[first]))
            ++first;
    }
    if (Side == tsRight || Side == tsBoth) {
        while (last > first && Chars.contains(Text[last - 1]))
            --last;
    }
    return Text.mid(first, last - first);
}

QString TrimControlChars(const QString &Text)
{
    // Built on the first call and shared by later ones; both ends of the range are included, so
    // the space itself is trimmed.
    static const TCharSet controls = TCharSet().addRange(0, 0x20);
    return TrimChars(Text, controls, tsBoth);
}

QString TrimLeftChars(const QString &Text, const TCharSet &Chars)
{
    return TrimChars(Text, Chars, tsLeft);
}

// Blanks in front of the semicolon stay, and one semicolon at most goes: "x ; " gives "x " and
// "x;;" gives "x;".
QString TrimRightSemicolon(const QString &Text)
{
    qsizetype last = Text.size();
    while (last > 0 && isBlankOrControl(Text[last - 1]))
        --last;
    if (last > 0 && Text[last - 1] == u';')
        --last;
    return Text.left(last);
}

QString RemoveChars(const QString &Text, const TCharSet &Chars)
{
    QString result;
    result.reserve(Text.size());
    for (QChar c : Text) {
        if (!Chars.contains(c))
            result += c;
    }
    return result;
}

QString PadLeft(const QString &Text, qsizetype Length, QChar Fill)
{
    return Text.rightJustified(Length, Fill);
}

QString PadRight(const QString &Text, qsizetype Length)
{
    return Text.leftJustified(Length, u' ');
}

QString AsciiUpperCase(QStringView Text)
{
    // The buffer starts without defined contents; the loop below fills every unit because the
    // folding keeps the length.
    QString result(Text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (QChar c : Text)
        *out++ = QChar(asciiUpper(c.unicode()));
    return result;
}

// Scans once, remembering in breakPos the last place where the current line may end. With
// MaxColumn 4 and a comma as break character, "aa,bbb" reaches column 5 after the first b, so
// "aa," is output, BreakText follows, and "bbb" becomes the next line.
QString WrapLongText(const QString &Text, const QString &BreakText, const TCharSet &BreakChars,
                     int MaxColumn)
{
    // 1-based positions, as the rule is stated; T(i) is the i-th character.
    const qsizetype n = Text.size();
    const auto T = [&](qsizetype i) { return Text[i - 1]; };
    QString result;
    qsizetype pos = 1, col = 1, lineStart = 1, breakPos = 0;
    bool existing = false;
    while (pos <= n) {
        const QChar c = T(pos);
        if (!BreakText.isEmpty() && c == BreakText[0]) {
            existing = SubStrAtPosIgnoreCase(Text, BreakText, pos);
            if (existing) {
                // Moves to the last character of the BreakText found, so the slice below copies it
                // with its line; that is why none is inserted when existing is set.
                pos += BreakText.size() - 1;
                breakPos = pos;
            }
        } else if (BreakChars.contains(c)) {
            breakPos = pos;
        }
        ++pos;
        ++col;
        // breakPos must lie beyond lineStart: after a cut it is lineStart - 1 until a new
        // candidate is found, and using that old one would cut an empty line.
        if (existing || (col > MaxColumn && breakPos > lineStart)) {
            // The new line starts at breakPos + 1, so this is the column of pos in it: with pos 5
            // and breakPos 3, column 2.
            col = pos - breakPos;
            result += QStringView(Text).sliced(lineStart - 1, breakPos - lineStart + 1);
            // The characters passed here start the next line; they are only
            // kept from being taken as break candidates.
            while (pos <= n && (BreakChars.contains(T(pos)) || T(pos) == u'\r' || T(pos) == u'\n'))
                ++pos;
            if (!existing && pos < n)
                result += BreakText;
            lineStart = breakPos + 1;
            existing = false;
        }
    }
    if (lineStart <= n)
        result += QStringView(Text).sliced(lineStart - 1);
    return result;
}

bool IsLatin1Text(QStringView Text) noexcept
{
    for (QChar c : Text) {
        if (c.unicode() > 255)
            return false;
    }
    return true;
}

bool IsHexText(QStringView Text, bool EmptyResult) noexcept
{
    if (Text.isEmpty())
        return EmptyResult;
    for (QChar c : Text) {
        const char16_t u = asciiUpper(c.unicode());
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

bool IsDigitsOnly(QStringView Text) noexcept
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}

// With Expected 2 or 3 the result only settles whether the text is of that kind. "Ab" with
// Expected 2 stops at the A and gives 3, although a full scan would give 1.
int LetterCaseKind(QStringView Text, int Expected) noexcept
{
    bool upper = false, lower = false;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            upper = true;
            if (Expected == 2)
                break;
        } else if (u >= u'a' && u <= u'z') {
            lower = true;
            if (Expected == 3)
                break;
        }
        if (upper && lower)
            break;
    }
    if (upper && lower)
        return 1;
    if (lower)
        return 2;
    return upper ? 3 : 0;
}

// Each kind of quote is plain text inside the other, so the apostrophe in "it's" opens nothing. An
// unclosed quote hides the rest of the text. Signs such as + and = are symbols in Unicode, not
// punctuation, and are passed over.
QChar FirstUnquotedPunctuation(QStringView Text) noexcept
{
    bool inSingle = false, inDouble = false;
    for (QChar c : Text) {
        if (c == u'\'' && !inDouble) {
            inSingle = !inSingle;
            continue;
        }
        if (c == u'"' && !inSingle) {
            inDouble = !inDouble;
            continue;
        }
        if (inSingle || inDouble)
            continue;
        switch (c.category()) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
            return c;
        default:
            break;
        }
    }
    return QChar();
}
