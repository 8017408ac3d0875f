#include "core/DelimFileUtils.h"

#include "core/EncodingMngr.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using DelimFileUtils::TDelimOptions;
using DelimFileUtils::TDelimRecordReader;

// Every reading test runs with a tiny buffer too, so that records, qualifiers
// and CR LF pairs cross buffer refills.
constexpr int kBufferSizes[] = {3, 32768};

QString writeCsv(const QByteArray &bytes)
{
    static int counter = 0;
    return CoreTest::writeFile(OLTest::makeTempDir() + QStringLiteral("/f%1.csv").arg(++counter), bytes);
}

// All records of a reader as its fields, read the way consumers do.
QList<QStringList> readAll(TDelimRecordReader &reader)
{
    QList<QStringList> records;
    while (!reader.Eof()) {
        records.append(reader.GetRecAsArray());
        reader.NextRecord();
    }
    return records;
}

QList<QStringList> readAll(const QByteArray &bytes, const TDelimOptions &options, int bufferSize)
{
    TDelimRecordReader reader(writeCsv(bytes), options, bufferSize);
    return readAll(reader);
}

TEST(DelimRecordReader, SplitsFieldsLikeTheCsvRule)
{
    struct Case { QByteArray record; QStringList fields; QString fieldDelim = QStringLiteral(","); };
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b", ""}},
        {",a", {"", "a"}},
        {R"("x, y","say ""hi""")", {"x, y", R"(say "hi")"}},
        {R"("ab"cd,e)", {"ab", "cd", "e"}},
        {R"(a"b,c)", {R"(a"b)", "c"}},                 // a qualifier inside a field stays
        {"a;b;;c;;", {"a;b", "c", ""}, QStringLiteral(";;")},
        {"   ", {"   "}},
        {R"("ab,c)", {"ab,c"}},                        // an unclosed qualifier takes the rest
    };
    for (const int bufferSize : kBufferSizes) {
        for (const Case &c : cases) {
            TDelimOptions options;
            options.FldDelim = c.fieldDelim;
            EXPECT_EQ(readAll(c.record, options, bufferSize), QList<QStringList>{c.fields})
                << c.record.toStdString() << " buffer " << bufferSize;
        }
    }
}

TEST(DelimRecordReader, RecordsSkipEmptyLinesAndKeepQuotedLineBreaks)
{
    const QByteArray file = "\r\n\r\nk,\"line1\r\nline2\",x\r\n\r\n   \n"
                            "\"lf\nand cr\r\",y\rlast,\"\"\"\"";
    for (const int bufferSize : kBufferSizes) {
        TDelimRecordReader reader = TDelimRecordReader::CreateCSV(writeCsv(file), bufferSize);
        EXPECT_EQ(reader.FieldCount(), 3);
        const QList<QStringList> expected = {
            {"k", "line1\r\nline2", "x"}, {"   "}, {"lf\nand cr\r", "y"}, {"last", "\""},
        };
        QList<QStringList> records;
        QList<int> indexes;
        while (!reader.Eof()) {
            records.append(reader.GetRecAsArray());
            indexes.append(reader.RecordIndex());
            EXPECT_EQ(reader.GetField(3), QString());
            EXPECT_EQ(reader.GetField(-1), QString());
            reader.NextRecord();
        }
        EXPECT_EQ(records, expected) << "buffer " << bufferSize;
        EXPECT_EQ(indexes, (QList<int>{1, 2, 3, 4}));
        EXPECT_EQ(reader.GetRecAsString(), QString());
        EXPECT_TRUE(reader.GetRecAsArray().isEmpty());
        EXPECT_EQ(reader.RecordIndex(), 4);
        EXPECT_EQ(reader.FieldCount(), 3);
        EXPECT_EQ(reader.BytesRead(), reader.FileSize() - 10);   // all but the 10 bytes of line ends between records

        // Reset starts over, also after the end.
        reader.Reset();
        EXPECT_FALSE(reader.Eof());
        EXPECT_EQ(reader.RecordIndex(), 1);
        EXPECT_EQ(reader.GetRecAsString(), QStringLiteral("k,\"line1\r\nline2\",x"));
    }
}

TEST(DelimRecordReader, OtherRecordDelimitersHoldOnlyOutsideQualifiers)
{
    TDelimOptions options;
    options.RecDelim = QStringLiteral("||");
    options.FldDelim = QStringLiteral("\t");
    options.FldQualifier = u'\'';
    for (const int bufferSize : kBufferSizes) {
        EXPECT_EQ(readAll("a\tb||||'x||y'\t'it''s'||c\r\nd", options, bufferSize),
                  (QList<QStringList>{{"a", "b"}, {"x||y", "it's"}, {"c\r\nd"}}));
    }
}

TEST(DelimRecordReader, EmptyFilesHaveNoRecord)
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\r\n\n\r"), QByteArray("\xEF\xBB\xBF")}) {
        TDelimRecordReader reader = TDelimRecordReader::CreateCSV(writeCsv(bytes), 16);
        EXPECT_TRUE(reader.Eof());
        EXPECT_EQ(reader.FieldCount(), 0);
        EXPECT_EQ(reader.RecordIndex(), 0);
        EXPECT_EQ(reader.GetRecAsString(), QString());
        EXPECT_EQ(reader.GetField(0), QString());
    }
}

TEST(DelimRecordReader, ReadsEachEncodingByItsMark)
{
    const QString text = QStringLiteral("k\u00E9y,\"v\u00FCl, \u20AC\"\r\n2,\U0001F600\r\n");
    const QList<QStringList> expected = {{QStringLiteral("k\u00E9y"), QStringLiteral("v\u00FCl, \u20AC")},
                                         {QStringLiteral("2"), QStringLiteral("\U0001F600")}};
    struct Case { const TEncoding *encoding; const TEncoding *read; };
    const Case cases[] = {
        {TEncoding::UTF8NoBOM(), TEncoding::UTF8()},
        {TEncoding::UTF8(), TEncoding::UTF8()},
        {TEncoding::Unicode(), TEncoding::Unicode()},
        {TEncoding::BigEndianUnicode(), TEncoding::BigEndianUnicode()},
    };
    for (const int bufferSize : kBufferSizes) {
        for (const Case &c : cases) {
            TDelimRecordReader reader = TDelimRecordReader::CreateCSV(
                writeCsv(c.encoding->preamble() + c.encoding->encode(text)), bufferSize);
            EXPECT_EQ(reader.CurrentEncoding(), c.read) << EncodingToName(c.encoding).toStdString();
            EXPECT_EQ(readAll(reader), expected) << EncodingToName(c.encoding).toStdString();
        }
        // Bytes that are not UTF-8 show as replacement characters.
        EXPECT_EQ(readAll(TEncoding::ANSI()->encode(u"caf\u00E9,x"), TDelimOptions(), bufferSize),
                  (QList<QStringList>{{QStringLiteral("caf\uFFFD"), QStringLiteral("x")}}));
    }
}

TEST(DelimRecordReader, AMissingFileRaises)
{
    EXPECT_ANY_THROW(TDelimRecordReader::CreateCSV(OLTest::makeTempDir() + QStringLiteral("/none.csv"), 16));
}

} // namespace
