/*
 * Writes small delimited files and reads them back record by record through TDelimRecordReader,
 * comparing fields, indexes and byte counts. A reader stands on its first record as soon as it is
 * built, so loops test Eof, take the record and then call NextRecord. Most cases run with a 3-byte
 * and a 32768-byte buffer, and the results must be the same for both. Files go through the real
 * file system, so encoding detection is exercised as well.
 */
#include "core/io/DelimFileUtils.h"

#include "core/io/EncodingMngr.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

QString writeFile(const QByteArray &bytes)
{
    return CoreTest::writeFile(OLTest::makeTempDir() + QStringLiteral("/in.csv"), bytes);
}

// Takes the current record before moving on, so a freshly built reader loses nothing. The reader
// is left at its end, and callers rely on that to check the state after the last record.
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
        // The count comes from the first record and does not follow later ones: "a,b" then "c,d,e"
        // still gives 2.
        EXPECT_EQ(reader->FieldCount(), c.fieldCount) << c.what;
        EXPECT_EQ(readAll(*reader), c.records) << c.what;
        // RecordIndex counts from one and stays on the last record after the end, so it equals the
        // number of records. Skipped empty lines do not count, and an empty file gives 0.
        EXPECT_EQ(reader->RecordIndex(), c.records.size()) << c.what;
        // Past the end the getters return empty values and do not fail.
        EXPECT_TRUE(reader->GetRecAsString().isEmpty());
        EXPECT_EQ(reader->GetField(0), QString());
    }
}

// Every case below also runs with a tiny buffer, so that records, qualifiers
// and CR LF pairs cross buffer refills.
constexpr int kBufferSizes[] = {3, 32768};

// Builds a new reader for each call, so no position or buffered data carries over between buffer
// sizes.
QList<QStringList> readAll(const QByteArray &bytes, const TDelimOptions &options, int bufferSize)
{
    TDelimRecordReader reader(writeFile(bytes), options, bufferSize);
    return readAll(reader);
}

TEST(DelimRecordReader, SplitsFieldsLikeTheCsvRule)
{
    struct Case { QByteArray record; QStringList fields; QString fieldDelim = QStringLiteral(","); };
    // With ";;" as delimiter the single semicolon in "a;b;;c;;" stays in its field, and the
    // closing pair yields a last empty field. A record of blanks is not an empty line and keeps
    // its one field.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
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

TEST(DelimRecordReader, EveryLineEndEndsARecordOutsideQualifiers)
{
    // Mixes CR LF, LF and CR as record ends, with line breaks inside qualifiers that must not end
    // a record. The final """" is an opening qualifier, a doubled one that stands for a single
    // quote, and a closing one.
    const QByteArray file = "\r\n\r\nk,\"line1\r\nline2\",x\r\n\r\n   \n"
                            "\"lf\nand cr\r\",y\rlast,\"\"\"\"";
    for (const int bufferSize : kBufferSizes) {
        const auto reader = TDelimRecordReader::CreateCSV(writeFile(file), bufferSize);
        EXPECT_EQ(reader->FieldCount(), 3);
        const QList<QStringList> expected = {
            {"k", "line1\r\nline2", "x"}, {"   "}, {"lf\nand cr\r", "y"}, {"last", "\""},
        };
        QList<QStringList> records;
        QList<int> indexes;
        for (; !reader->Eof(); reader->NextRecord()) {
            records.append(reader->GetRecAsArray());
            indexes.append(reader->RecordIndex());
            // Index 3 lies past even the widest record and -1 before the first field; both give an
            // empty string.
            EXPECT_EQ(reader->GetField(3), QString());
            EXPECT_EQ(reader->GetField(-1), QString());
        }
        EXPECT_EQ(records, expected) << "buffer " << bufferSize;
        EXPECT_EQ(indexes, (QList<int>{1, 2, 3, 4}));
        EXPECT_TRUE(reader->GetRecAsArray().isEmpty());
        EXPECT_EQ(reader->RecordIndex(), 4);
        // The ten are the four CR LF pairs around records and empty lines, one LF after the blanks
        // and one CR after y: 8 + 1 + 1. Line breaks inside qualifiers belong to their records and
        // are counted as read.
        EXPECT_EQ(reader->BytesRead(), reader->FileSize() - 10);   // all but the 10 bytes of line ends

        // Reset starts over, also after the end.
        reader->Reset();
        // Reset already loads the first record, so no NextRecord is needed before reading it.
        EXPECT_FALSE(reader->Eof());
        EXPECT_EQ(reader->RecordIndex(), 1);
        // The string form is the raw record: qualifiers stay, whereas GetRecAsArray removes them.
        EXPECT_EQ(reader->GetRecAsString(), QStringLiteral("k,\"line1\r\nline2\",x"));
    }
}

TEST(DelimRecordReader, OtherRecordDelimitersHoldOnlyOutsideQualifiers)
{
    TDelimOptions options;
    options.RecDelim = QStringLiteral("||");
    options.FldDelim = QStringLiteral("\t");
    options.FldQualifier = u'\'';
    for (const int bufferSize : kBufferSizes) {
        // The four bars are two delimiters with an empty record between them, which is skipped.
        // Bars inside the qualifiers are text, and CR LF is ordinary text too once another record
        // delimiter is set.
        EXPECT_EQ(readAll("a\tb||||'x||y'\t'it''s'||c\r\nd", options, bufferSize),
                  (QList<QStringList>{{"a", "b"}, {"x||y", "it's"}, {"c\r\nd"}}));
    }
}

TEST(DelimRecordReader, ReadsEachEncodingByItsMark)
{
    // Holds characters of two, three and four UTF-8 bytes. The last needs more than the 3-byte
    // buffer, so decoding has to work across refills.
    const QString text = QStringLiteral("k\u00E9y,\"v\u00FCl, \u20AC\"\r\n2,\U0001F600\r\n");
    const QList<QStringList> expected = {{QStringLiteral("k\u00E9y"), QStringLiteral("v\u00FCl, \u20AC")},
                                         {QStringLiteral("2"), QStringLiteral("\U0001F600")}};
    struct Case { const TEncoding *encoding; const TEncoding *read; };
    // A file without a mark is read as UTF-8, so the reader reports UTF8() for both of the first
    // two rows; the written and the reported encoding are therefore kept apart.
    const Case cases[] = {
        {TEncoding::UTF8NoBOM(), TEncoding::UTF8()},
        {TEncoding::UTF8(), TEncoding::UTF8()},
        {TEncoding::Unicode(), TEncoding::Unicode()},
        {TEncoding::BigEndianUnicode(), TEncoding::BigEndianUnicode()},
    };
    for (const int bufferSize : kBufferSizes) {
        for (const Case &c : cases) {
            const auto reader = TDelimRecordReader::CreateCSV(
                writeFile(c.encoding->preamble() + c.encoding->encode(text)), bufferSize);
            EXPECT_EQ(reader->CurrentEncoding(), c.read) << EncodingToName(c.encoding).toStdString();
            EXPECT_EQ(readAll(*reader), expected) << EncodingToName(c.encoding).toStdString();
        }
        // Bytes that are not UTF-8 show as replacement characters.
        EXPECT_EQ(readAll(TEncoding::ANSI()->encode(u"caf\u00E9,x"), TDelimOptions(), bufferSize),
                  (QList<QStringList>{{QStringLiteral("caf\uFFFD"), QStringLiteral("x")}}));
    }
}

TEST(DelimRecordReader, EmptyFilesAndMissingFiles)
{
    // Line ends alone, or a mark alone, make no record: the reader is at its end at once and its
    // index stays 0, not 1.
    for (const QByteArray &bytes : {QByteArray("\r\n\n\r"), QByteArray("\xEF\xBB\xBF")}) {
        const auto reader = TDelimRecordReader::CreateCSV(writeFile(bytes), 16);
        EXPECT_TRUE(reader->Eof());
        EXPECT_EQ(reader->FieldCount(), 0);
        EXPECT_EQ(reader->RecordIndex(), 0);
        EXPECT_EQ(reader->GetRecAsString(), QString());
    }
    // A missing file must fail when the reader is created; the exception type is left open.
    EXPECT_ANY_THROW(TDelimRecordReader::CreateCSV(OLTest::makeTempDir() + QStringLiteral("/none.csv"), 16));
}

} // namespace
