#include "export/XMLExport.h"

#include "core/io/EncodingMngr.h"
#include "grid/DataGridInterface.h"

#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The registered character set name of a Windows code page.
QString CodePageCharsetName(int codePage)
{
    switch (codePage) {
    case 932: return QStringLiteral("Shift_JIS");
    case 936: return QStringLiteral("GBK");
    case 949: return QStringLiteral("EUC-KR");
    case 950: return QStringLiteral("Big5");
    case 20866: return QStringLiteral("KOI8-R");
    case 21866: return QStringLiteral("KOI8-U");
    default: break;
    }
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
        return QStringLiteral("windows-%1").arg(codePage);
    if (codePage >= 28591 && codePage <= 28606)
        return QStringLiteral("ISO-8859-%1").arg(codePage - 28590);
    if (codePage == 437 || codePage == 850 || codePage == 852 || codePage == 855 || codePage == 857
        || (codePage >= 860 && codePage <= 866) || codePage == 869)
        return QStringLiteral("IBM%1").arg(codePage);
    return QStringLiteral("cp%1").arg(codePage);
}

QString DeclarationEncoding(const TEncoding *encoding)
{
    switch (encoding->kind()) {
    case TEncoding::Kind::UTF8NoBOM:
    case TEncoding::Kind::UTF8: return QStringLiteral("UTF-8");
    case TEncoding::Kind::UTF16LE: return QStringLiteral("UTF-16LE");
    case TEncoding::Kind::UTF16BE: return QStringLiteral("UTF-16BE");
    case TEncoding::Kind::CodePage: return CodePageCharsetName(encoding->codePage());
    case TEncoding::Kind::ANSI: break;
    }
    // The bytes written are Windows-1252; naming ISO-8859-1 would make
    // readers take the euro sign or curly quotes for control characters.
    return QStringLiteral("windows-1252");
}

} // namespace

namespace {

// Letters of Unicode 2.0 that the name tables of the first editions of XML
// 1.0 leave out (most of the conjoining Hangul letters among them).
constexpr std::pair<char16_t, char16_t> kLettersNotInNames[] = {
    {0x0950, 0x0950}, {0x0AD0, 0x0AD0}, {0x0B83, 0x0B83}, {0x0E2F, 0x0E2F}, {0x0EAF, 0x0EAF}, {0x0F00, 0x0F00},
    {0x0F88, 0x0F8B}, {0x1100, 0x11FF}, {0x2132, 0x2132}, {0x3006, 0x3006},
};

// The modifier letters those tables take: as any letter, or only after the
// first character (the extenders).
bool IsNameModifier(char32_t c, bool first)
{
    if (c >= 0x2BB && c <= 0x2C1)
        return true;
    const bool extender = c == 0x2D0 || c == 0x2D1 || c == 0x640 || c == 0xE46 || c == 0xEC6 || c == 0x3005
        || (c >= 0x3031 && c <= 0x3035) || (c >= 0x309D && c <= 0x309E) || (c >= 0x30FC && c <= 0x30FE);
    return extender && !first;
}

// Whether `c` may stand in an element name (at its start when `first`) for
// every reader: the name characters of the first editions of XML 1.0, which
// some readers still hold to (letters, digits, marks and extenders of
// Unicode 2.0 without a compatibility decomposition; the later editions
// allow more), never ":", which a reader that knows namespaces takes for a
// prefix.
bool IsNameChar(char32_t c, bool first)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_')
        return true;
    if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7 || c == 0x387)
        return !first;
    if (c < 0xC0 || c > 0xFFFF || (c >= 0xF900 && c < 0xFFFE) || (c >= 0x20DD && c <= 0x20E0))
        return false;
    const QChar::UnicodeVersion version = QChar::unicodeVersion(c);
    if (version == QChar::Unicode_Unassigned || version > QChar::Unicode_2_1_2)
        return false;
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    if (tag != QChar::NoDecomposition && tag != QChar::Canonical)
        return false;
    for (const auto &[from, to] : kLettersNotInNames) {
        if (c >= from && c <= to)
            return false;
    }
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
        return true;
    case QChar::Letter_Modifier:
        return IsNameModifier(c, first);
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
        return !first;
    default:
        return false;
    }
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Whether `text` holds, after the character at `i`, "x" and four (or eight)
// hexadecimal digits followed by a character for which `closes` (given its
// position) holds.
template <typename Closes>
bool HexEscapeAfter(QStringView text, qsizetype i, Closes closes)
{
    if (i + 1 >= text.size() || text[i + 1] != u'x')
        return false;
    for (const qsizetype digits : {4, 8}) {
        const qsizetype end = i + 2 + digits;
        if (end >= text.size())
            continue;
        bool hex = true;
        for (qsizetype k = i + 2; k < end && hex; ++k)
            hex = IsHexDigit(text[k]);
        if (hex && closes(end))
            return true;
    }
    return false;
}

// True when `text` holds at `i` what a reader takes for an escaped
// character: "_x", four hexadecimal digits (or eight) and "_".
bool LooksEscaped(QStringView text, qsizetype i)
{
    return text[i] == u'_' && HexEscapeAfter(text, i, [&](qsizetype end) { return text[end] == u'_'; });
}

// The escaped form of the character `c`: "_x" + its code point in four
// upper-case hexadecimal digits (eight above U+FFFF) + "_".
QString EscapedChar(char32_t c)
{
    return QStringLiteral("_x") + QString::number(uint(c), 16).toUpper().rightJustified(c > 0xFFFF ? 8 : 4, u'0') + u'_';
}

// Whether the UTF-16 unit at `i` must be escaped in a value: a character XML
// 1.0 does not allow in a document (a control character other than TAB, LF
// and CR, U+FFFE, U+FFFF, a surrogate without its pair) or a "_" that would
// read as an escape.
bool MustEscapeInText(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x20)
        return c != u'\t' && c != u'\n' && c != u'\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return true;
    if (QChar::isHighSurrogate(c))
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return i == 0 || !text[i - 1].isHighSurrogate();
    return c == u'_' && LooksEscaped(text, i);
}

// `text` with the units MustEscapeInText names escaped (EscapedChar).
QString EscapeForbiddenChars(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && !MustEscapeInText(text, i))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.first(i);
    for (; i < text.size(); ++i) {
        if (MustEscapeInText(text, i))
            out += EscapedChar(text[i].unicode());
        else
            out += text[i];
    }
    return out;
}

} // namespace

namespace {

// Whether the "_" that the heading's "_" or blank at `i` gives would begin
// what a reader takes for an escaped character in the element name: "_x",
// four hexadecimal digits (or eight) and then a character whose name form
// begins with "_" (a "_", a blank, or a character that is escaped).
bool NameUnderscoreLooksEscaped(QStringView heading, qsizetype i)
{
    return HexEscapeAfter(heading, i, [&](qsizetype end) {
        char32_t next = heading[end].unicode();
        if (QChar::isHighSurrogate(next) && end + 1 < heading.size() && heading[end + 1].isLowSurrogate())
            next = QChar::surrogateToUcs4(char16_t(next), heading[end + 1].unicode());
        return next == u'_' || next == u' ' || !IsNameChar(next, false);
    });
}

} // namespace

QString XMLElementName(const QString &heading)
{
    if (heading.isEmpty())
        return QStringLiteral("_x0000_");
    QString name;
    name.reserve(heading.size());
    for (qsizetype i = 0; i < heading.size();) {
        const qsizetype start = i;
        char32_t c = heading[i++].unicode();
        if (QChar::isHighSurrogate(c) && i < heading.size() && heading[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), heading[i++].unicode());
        if ((c == u'_' || c == u' ') && NameUnderscoreLooksEscaped(heading, start))
            name += EscapedChar(c);
        else if (c == u' ')
            name += u'_';
        else if (IsNameChar(c, start == 0))
            name += QStringView(heading).sliced(start, i - start);
        else
            name += EscapedChar(c);
    }
    return name;
}

QString XMLAttributeText(const QString &text)
{
    QString out = EscapeForbiddenChars(text).toHtmlEscaped();
    // A reader turns a line end or tab of an attribute into a blank.
    out.replace(u'\t', QStringLiteral("&#9;"));
    out.replace(u'\n', QStringLiteral("&#10;"));
    out.replace(u'\r', QStringLiteral("&#13;"));
    return out;
}

QString XMLValueText(const QString &text)
{
    const QString value = EscapeForbiddenChars(text);
    // A reader turns CR LF and a lone CR into LF, in a CDATA section too: a
    // CR is written as a character reference, which it keeps.
    if (!value.contains(u'&') && !value.contains(u'<') && !value.contains(u'>'))
        return QString(value).replace(u'\r', QStringLiteral("&#13;"));
    return QStringLiteral("<![CDATA[")
        + QString(value)
              .replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"))
              .replace(u'\r', QStringLiteral("]]>&#13;<![CDATA["))
        + QStringLiteral("]]>");
}

TXMLExport::TXMLExport() = default;

void TXMLExport::Execute(const QString &Filename, const QString &RowSetName)
{
    WriteFile(Filename, [&] {
        const std::vector<int> cols = ExportColumns();
        WriteText(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" ?>").arg(DeclarationEncoding(Encoding)) + CRLF);
        WriteText(QStringLiteral("<ROWSET name=\"%1\">").arg(XMLAttributeText(RowSetName)) + CRLF);
        QStringList names;
        names.reserve(qsizetype(cols.size()));
        for (const int col : cols)
            names.append(XMLElementName(Grid()->GetHeading(col)));
        QStringList values;
        values.reserve(qsizetype(cols.size()));
        QString line;
        ForEachExportRow([&](int row) {
            values.clear();
            line = QStringLiteral("<ROW>");
            for (qsizetype i = 0; i < names.size(); ++i) {
                values.append(CellText(cols[size_t(i)], row));
                line += u'<' + names[i] + u'>' + XMLValueText(values.back()) + QStringLiteral("</") + names[i] + u'>';
            }
            line += QStringLiteral("</ROW>") + CRLF;
            WriteCellsText(line, {{0, &cols, &names}, {row, &cols, &values}});
        });
        WriteText(QStringLiteral("</ROWSET>") + CRLF);
    });
}
