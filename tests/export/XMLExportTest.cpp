#include "export/XMLExport.h"

#include "core/io/EncodingMngr.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"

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

TEST(XMLExport, ElementNamesAndValues)
{
    EXPECT_EQ(XMLElementName("First Name"), "First_Name");
    EXPECT_EQ(XMLElementName(" two  blanks"), "_two__blanks");
    EXPECT_EQ(XMLElementName("Total (%)"), "Total_(%)");   // kept, though no XML name
    EXPECT_EQ(XMLValueText("say \"hi\""), "say \"hi\"");
    EXPECT_EQ(XMLValueText("a<b"), "<![CDATA[a<b]]>");
    EXPECT_EQ(XMLValueText("R&D"), "<![CDATA[R&D]]>");
    EXPECT_EQ(XMLValueText("]]>"), "<![CDATA[]]]]><![CDATA[>]]>");
    EXPECT_EQ(XMLValueText("]]"), "]]");
}
