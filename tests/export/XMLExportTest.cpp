#include "export/XMLExport.h"

#include "core/io/EncodingMngr.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"
#include "tests/support/QtPrinters.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace ExportTest;

namespace {

QByteArray runXml(TXMLExport &w, FakeGrid &grid, const QString &rowSet)
{
    const QString file = OLTest::makeTempDir() + QStringLiteral("/rows.xml");
    w.SetGrid(&grid);
    w.Execute(file, rowSet);
    return fileBytes(file);
}

FakeGrid sampleGrid()
{
    return FakeGrid({{"First Name"}, {"Note"}, {"Code"}},
                    {{"Ann", "a < b & c", "say \"hi\""},
                     {"Bob", "ends ]]> here", QVariant()},
                     {"", "x>y", "]]"}});
}

// The texts of the value elements of a document, in order; empty with the
// reader's message when the document is not well-formed.
QStringList valuesOf(const QByteArray &doc, QString *error)
{
    QXmlStreamReader reader(doc);
    QStringList values;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() != u"ROWSET" && reader.name() != u"ROW")
            values.append(reader.readElementText());
    }
    *error = reader.hasError() ? reader.errorString() : QString();
    return values;
}

} // namespace

TEST(XMLExport, DeclarationNamesTheEncoding)
{
    const struct
    {
        const TEncoding *encoding;
        QString declaration;
    } cases[] = {
        {TEncoding::UTF8NoBOM(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"},
        {TEncoding::UTF8(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"},
        {TEncoding::Unicode(), "<?xml version=\"1.0\" encoding=\"UTF-16LE\" ?>"},
        {TEncoding::BigEndianUnicode(), "<?xml version=\"1.0\" encoding=\"UTF-16BE\" ?>"},
        {TEncoding::ANSI(), "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>"},
    };
    for (const auto &c : cases) {
        FakeGrid grid({{"A"}}, {{"\u20ac \u201cq\u201d"}});
        TXMLExport w;
        w.Encoding = c.encoding;
        const QByteArray bytes = runXml(w, grid, "DATA");
        const QString text = c.encoding->decode(bytes.mid(c.encoding->preamble().size()));
        EXPECT_EQ(text.section(u'\r', 0, 0), c.declaration);
        EXPECT_TRUE(bytes.startsWith(c.encoding->preamble()));

        // Any XML reader takes the file back with the characters written.
        QString error;
        const QStringList values = valuesOf(bytes, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const QString value = values.value(0);
        EXPECT_EQ(value, "\u20ac \u201cq\u201d") << EncodingToName(c.encoding).toStdString();
    }
}

namespace {

// The heading an element name stands for: every "_xHHHH_" (or eight digits)
// turned back into its character, as spreadsheet programs read the names.
QString headingOf(QStringView name)
{
    QString heading;
    for (qsizetype i = 0; i < name.size();) {
        bool decoded = false;
        for (const qsizetype digits : {4, 8}) {
            const qsizetype end = i + 2 + digits;
            if (!name.sliced(i).startsWith(u"_x") || end >= name.size() || name[end] != u'_')
                continue;
            bool ok = false;
            const uint code = name.sliced(i + 2, digits).toUInt(&ok, 16);
            if (!ok)
                continue;
            heading += code == 0 ? QString() : QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            i = end + 1;
            decoded = true;
            break;
        }
        if (!decoded)
            heading += name[i++];
    }
    return heading;
}

} // namespace

// Any heading gives a document that an XML reader takes, and its element
// names turn back into the headings (a blank read as the "_" it is written
// as), each beside its own value.
TEST(XMLExport, AnyHeadingReadsBack)
{
    const QStringList headings = {
        "Name", "order", "select", "First Name", " ", "it's", "say \"hi\"", "a&b", "<tag>", "bbr>", "x:y", "1st",
        "2", "Gr\u00f6\u00dfe", "\u540d\u524d", "_x0026_", "a_x0026_b", "_x005F_", "xmlData", "a.b-c", "\U0001F600 face",
        "a x0026_b", "_x0026 ", " x0026&", "_x0026&", " x0001F600 ",
    };
    QList<FakeGrid::Column> columns;
    QList<QVariant> row;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        columns.append({headings[i]});
        row.append(QStringLiteral("v%1 <&>").arg(i));
    }
    FakeGrid grid(columns, {row});
    TXMLExport w;
    w.Encoding = TEncoding::UTF8();
    const QByteArray doc = runXml(w, grid, "Set \"1\" & <2>\r\n");

    QXmlStreamReader reader(doc);
    QString rowSetName;
    QStringList readHeadings;
    QStringList readValues;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == u"ROWSET") {
            rowSetName = reader.attributes().value(QStringLiteral("name")).toString();
        } else if (reader.name() != u"ROW") {
            readHeadings.append(headingOf(reader.name()).replace(u' ', u'_'));
            readValues.append(reader.readElementText());
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << doc.toStdString();
    EXPECT_EQ(rowSetName, "Set \"1\" & <2>\r\n");
    QStringList underscored = headings;
    underscored.replaceInStrings(QStringLiteral(" "), QStringLiteral("_"));
    EXPECT_EQ(readHeadings, underscored);
    QStringList values;
    for (const QVariant &v : row)
        values.append(v.toString());
    EXPECT_EQ(readValues, values);
}

// Every character of the basic plane that a name keeps, first or later, is
// taken by the XML reader: the rule never lets through what a reader refuses.
TEST(XMLExport, EveryKeptCharacterIsTakenByTheReader)
{
    QStringList names;
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString ch = QChar(char16_t(c));
        if (XMLElementName(ch) == ch)
            names << ch;
        if (XMLElementName(u'a' + ch) == u'a' + ch)
            names << u'a' + ch;
    }
    ASSERT_GT(names.size(), 20000);
    QString doc = QStringLiteral("<r>");
    for (const QString &name : names)
        doc += u'<' + name + QStringLiteral("/>");
    doc += QStringLiteral("</r>");
    QXmlStreamReader reader(doc);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at column "
                                    << reader.columnNumber() << ": "
                                    << doc.mid(int(reader.characterOffset()) - 20, 30).toStdString();
}

TEST(XMLExport, WholeDocument)
{
    FakeGrid grid = sampleGrid();
    TXMLExport w;
    w.Encoding = TEncoding::UTF8NoBOM();
    const QByteArray doc = runXml(w, grid, "DATA");
    EXPECT_EQ(doc, golden("sample.xml")) << visible(doc);

    // The headings are the element names whatever ExportHeaders says.
    FakeGrid again = sampleGrid();
    TXMLExport noHeadings;
    noHeadings.Encoding = TEncoding::UTF8NoBOM();
    noHeadings.ExportHeaders = false;
    EXPECT_EQ(runXml(noHeadings, again, "DATA"), doc);
}

// Every value reads back from the document as it was, "]]>" included.
TEST(XMLExport, ValuesReadBack)
{
    FakeGrid grid = sampleGrid();
    TXMLExport w;
    QString error;
    const QStringList values = valuesOf(runXml(w, grid, "DATA"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(values, QStringList({"Ann", "a < b & c", "say \"hi\"", "Bob", "ends ]]> here", "", "", "x>y", "]]"}));
}

// Characters XML 1.0 does not allow in a document (the control characters
// other than TAB, LF and CR, U+FFFE, U+FFFF, a surrogate without its pair)
// are written escaped as in element names, so that readers take the file
// and the value shows what it held; a "_" that would read as such an escape
// is escaped itself.
TEST(XMLExport, CharactersXmlForbidsAreEscaped)
{
    const QString high(QChar(char16_t(0xD83D)));
    const QString low(QChar(char16_t(0xDE00)));
    const struct
    {
        QString value;
        QString read;
    } cases[] = {
        {QStringLiteral("a\u0001b"), "a_x0001_b"},
        {QString(QChar(u'\0')), "_x0000_"},
        {QStringLiteral("\u0008\u000B\u000C\u001F"), "_x0008__x000B__x000C__x001F_"},
        {QStringLiteral("tab\tkept"), "tab\tkept"},
        {QStringLiteral("x\uFFFEy\uFFFF"), "x_xFFFE_y_xFFFF_"},
        {"lone " + high + " high", "lone _xD83D_ high"},
        {"lone " + low, "lone _xDE00_"},
        {low + high, "_xDE00__xD83D_"},
        {QStringLiteral("pair \U0001F600 kept"), QStringLiteral("pair \U0001F600 kept")},
        {QStringLiteral("a < \u0002"), "a < _x0002_"},
        {"_x0001_", "_x005F_x0001_"},
        {"_x12_ and _x", "_x12_ and _x"},
    };
    QList<QList<QVariant>> rows;
    QStringList expected;
    for (const auto &c : cases) {
        rows.append({c.value});
        expected.append(c.read);
    }
    for (const TEncoding *encoding : {TEncoding::UTF8NoBOM(), TEncoding::Unicode()}) {
        FakeGrid grid({{"Value"}}, rows);
        TXMLExport w;
        w.Encoding = encoding;
        QString error;
        const QByteArray doc = runXml(w, grid, QStringLiteral("set\u0001"));
        EXPECT_EQ(valuesOf(doc, &error), expected) << EncodingToName(encoding).toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        QXmlStreamReader reader(doc);
        while (!reader.atEnd() && !reader.isStartElement())
            reader.readNext();
        EXPECT_EQ(reader.attributes().value("name"), u"set_x0001_");
    }
}

// A reader turns CR LF and a lone CR into LF (the end-of-line handling of
// XML): values keep their line ends, inside a CDATA section too.
TEST(XMLExport, LineEndsReadBackAsTheyWere)
{
    const QStringList cases = {
        QStringLiteral("crlf\r\nlf\ncr\rend"),
        QStringLiteral("a < b\r\nc\rd"),
        QStringLiteral("\r"),
        QStringLiteral("]]>\r\r\n<"),
    };
    QList<QList<QVariant>> rows;
    for (const QString &value : cases)
        rows.append({value});
    for (const TEncoding *encoding : {TEncoding::UTF8NoBOM(), TEncoding::Unicode()}) {
        FakeGrid grid({{"Value"}}, rows);
        TXMLExport w;
        w.Encoding = encoding;
        QString error;
        EXPECT_EQ(valuesOf(runXml(w, grid, QStringLiteral("DATA")), &error), cases)
            << EncodingToName(encoding).toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST(XMLExport, ElementNamesAndValues)
{
    const struct
    {
        QString heading;
        QString name;
    } names[] = {
        {"Name", "Name"},
        {"order", "order"},
        {"r\u00e9sum\u00e9_2.v-1", "r\u00e9sum\u00e9_2.v-1"},
        {"First Name", "First_Name"},
        {" two  blanks", "_two__blanks"},
        {" ", "_"},
        {"Total (%)", "Total__x0028__x0025__x0029_"},
        {"a x0026_b", "a_x0020_x0026_b"},
        {"a x0026 b", "a_x0020_x0026_b"},
        {"_x0026 ", "_x005F_x0026_"},
        {" x0026&", "_x0020_x0026_x0026_"},
        {"_x0026&", "_x005F_x0026_x0026_"},
        {" x0026b", "_x0026b"},
        {" x12 ", "_x12_"},
        {"a&b", "a_x0026_b"},
        {"bbr>", "bbr_x003E_"},
        {"x:y", "x_x003A_y"},
        {"1st", "_x0031_st"},
        {"-x", "_x002D_x"},
        {"x1", "x1"},
        {"_x0026_", "_x005F_x0026_"},
        {"_x00e9_", "_x005F_x00e9_"},
        {"_x12_", "_x12_"},
        {"_X0026_", "_X0026_"},
        {"\u00e9t\u00e9", "\u00e9t\u00e9"},
        {"\U0001F600", "_x0001F600_"},
        {"a\u0300", "a\u0300"},
        {"\u0300", "_x0300_"},
        {"\u01C4", "_x01C4_"},   // a compatibility character
        {"\u00B5", "_x00B5_"},
        {"", "_x0000_"},
    };
    for (const auto &n : names)
        EXPECT_EQ(XMLElementName(n.heading), n.name) << n.heading.toStdString();
    EXPECT_EQ(XMLAttributeText("a \"b\" & <c>\r\n\t"), "a &quot;b&quot; &amp; &lt;c&gt;&#13;&#10;&#9;");
    EXPECT_EQ(XMLValueText("say \"hi\""), "say \"hi\"");
    EXPECT_EQ(XMLValueText("a<b"), "<![CDATA[a<b]]>");
    EXPECT_EQ(XMLValueText("R&D"), "<![CDATA[R&D]]>");
    EXPECT_EQ(XMLValueText("]]>"), "<![CDATA[]]]]><![CDATA[>]]>");
    EXPECT_EQ(XMLValueText("]]"), "]]");
}
