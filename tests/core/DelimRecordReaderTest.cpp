#include "core/DelimFileUtils.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QByteArray &bytes)
{
    const QString name = OLTest::makeTempDir() + QStringLiteral("/in.csv");
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return name;
}

QList<QStringList> readAll(TDelimRecordReader &reader)
{
    QList<QStringList> records;
    for (; !reader.Eof(); reader.NextRecord())
        records.append(reader.GetRecAsArray());
    return records;
}

TEST(DelimRecordReader, ReadsRecordsAcrossQuotedLineBreaks)
{
    struct Case { const char *what; QByteArray bytes; QList<QStringList> records; int fieldCount; };
    const Case cases[] = {
        {"CR LF", "k,n,v\r\nk2,n2,\"a\r\nb\"\r\n", {{"k", "n", "v"}, {"k2", "n2", "a\r\nb"}}, 3},
        {"LF only", "k,n,v\nk2,n2,\"a\nb\"\n", {{"k", "n", "v"}, {"k2", "n2", "a\nb"}}, 3},
        {"mark and empty lines", "\xEF\xBB\xBF\r\n\r\na,b\r\n\r\nc,d,e\r\n", {{"a", "b"}, {"c", "d", "e"}}, 2},
        {"no final line end", "x,y", {{"x", "y"}}, 2},
        {"empty", "", {}, 0},
        {"UTF-8 text", "\xC3\xA4,\xE2\x9C\x93\r\n", {{"ä", "✓"}}, 2},
        {"quoted fields", "\"x, y\",\"say \"\"hi\"\"\",\r\n\"ab\"cd,e\r\n", {{"x, y", "say \"hi\"", ""}, {"ab", "cd", "e"}}, 3},
    };
    for (const Case &c : cases) {
        const auto reader = TDelimRecordReader::CreateCSV(writeFile(c.bytes), 16);
        EXPECT_EQ(reader->FieldCount(), c.fieldCount) << c.what;
        EXPECT_EQ(readAll(*reader), c.records) << c.what;
        EXPECT_EQ(reader->RecordIndex(), c.records.size()) << c.what;
        EXPECT_TRUE(reader->GetRecAsString().isEmpty());
        EXPECT_EQ(reader->GetField(0), QString());
    }
}

} // namespace
