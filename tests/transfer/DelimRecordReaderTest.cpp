#include "transfer/DelimUtils.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "transfer/TranvexOptions.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace Tranvex;

namespace {

using Records = QList<QStringList>;

constexpr int kEngineBuffer = 32768;

TTranvexOptions optionsFor(const QString &file)
{
    TTranvexOptions o;
    o.FImportFilename = file;
    return o;
}

QString fixture(const char *name)
{
    return OLTest::dataPath(QString::fromLatin1(name));
}

QString writeFile(const QByteArray &bytes)
{
    const QString path = OLTest::makeTempDir() + QStringLiteral("/in.csv");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Every record, by the engine's loop: while not EOF, use, NextRecord.
Records readAll(TDelimRecordReader &reader, QList<int> *lines = nullptr)
{
    Records records;
    for (; !reader.Eof(); reader.NextRecord()) {
        records << reader.Fields();
        if (lines)
            *lines << reader.RecordLine();
    }
    return records;
}

template<typename F>
QString raised(F f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nothing>");
}

} // namespace

TEST(TranvexDelimReader, EncodingsByMarkNameAndCodePage)
{
    struct Case
    {
        const char *file;
        QString encodingName;
        int codePage;
        QString fieldDelimiter;
        const TEncoding *encoding;
        Records records;
    };
    const Case cases[] = {
        {"utf16le_bom.csv", "Autodetect", 0, "<comma>", TEncoding::Unicode(), {{"a", "b"}, {"Ä", "€"}}},
        {"utf16le_bom.csv", "UTF-16LE", 0, "<comma>", TEncoding::Unicode(), {{"a", "b"}, {"Ä", "€"}}},
        {"cp1252.csv", "Autodetect", 0, "<comma>", TEncoding::ANSI(), {{"name", "city"}, {"José", "Málaga"}}},
        {"cp1252.csv", "UTF-8", 1252, "<comma>", TEncoding::ANSI(), {{"name", "city"}, {"José", "Málaga"}}},
        {"cp1251.csv", "Autodetect", 1251, ";", TEncoding::CodePage(1251),
         {{"Имя", "Город"}, {"Пётр", "Москва"}}},
        {"cp1251.csv", "ANSI", 0, ";", TEncoding::ANSI(),
         {{"Èìÿ", "Ãîðîä"}, {"Ï¸òð", "Ìîñêâà"}}},
    };
    for (const Case &c : cases) {
        TTranvexOptions o = optionsFor(fixture(c.file));
        o.FImportFilenameEncoding = c.encodingName;
        o.FAlternateCodepage = c.codePage;
        o.FFieldDelimiter = c.fieldDelimiter;
        TDelimRecordReader reader(o, kEngineBuffer);
        EXPECT_EQ(reader.CurrentEncoding(), c.encoding) << c.file << ' ' << c.codePage;
        EXPECT_EQ(readAll(reader), c.records) << c.file << ' ' << c.codePage;
    }
}

TEST(TranvexDelimReader, AutodetectWithoutMarkLooksAtTheWholeFile)
{
    {
        TDelimRecordReader reader(optionsFor(fixture("utf8_late.csv")), kEngineBuffer);
        EXPECT_EQ(reader.CurrentEncoding(), TEncoding::UTF8NoBOM());
        EXPECT_EQ(readAll(reader).last(), QStringList({"x", "Grüße"}));
    }
    {
        // Well-formed UTF-8 at first, a Windows-1252 byte near the end: ANSI,
        // so that no byte of it is lost.
        TDelimRecordReader reader(optionsFor(fixture("mixed_late.csv")), kEngineBuffer);
        EXPECT_EQ(reader.CurrentEncoding(), TEncoding::ANSI());
        const Records records = readAll(reader);
        EXPECT_EQ(records.at(1), QStringList({"1", "GrÃ¼ÃŸe"}));
        EXPECT_EQ(records.last(), QStringList({"x", "Grüße"}));
    }
    {
        // ASCII only: nothing to tell apart, read as ANSI.
        TDelimRecordReader reader(optionsFor(writeFile("a,b\r\n")), kEngineBuffer);
        EXPECT_EQ(reader.CurrentEncoding(), TEncoding::ANSI());
    }
    {
        // A UTF-8 mark chooses UTF-8 and is not part of the first field.
        TDelimRecordReader reader(optionsFor(writeFile("\xEF\xBB\xBFid,x\r\n")), kEngineBuffer);
        EXPECT_TRUE(reader.CurrentEncoding()->isUTF8());
        EXPECT_EQ(reader.Fields(), QStringList({"id", "x"}));
    }
    {
        // A multi-byte character cut by the 1 MiB piece the detection reads at a time.
        QByteArray bytes(1024 * 1024 - 1, 'a');
        bytes += "\xC3\xA9\r\n";
        TDelimRecordReader reader(optionsFor(writeFile(bytes)), kEngineBuffer);
        EXPECT_EQ(reader.CurrentEncoding(), TEncoding::UTF8NoBOM());
    }
}

TEST(TranvexDelimReader, DumpHeaderWhateverTheRecordDelimiter)
{
    for (const QString recordDelimiter : {"<lf>", "<crlf>"}) {
        for (bool ignoreFirstLine : {false, true}) {
            TTranvexOptions o = optionsFor(fixture("dump_lf.txt"));
            o.FRecordDelimiter = recordDelimiter;
            o.FFieldDelimiter = "|";
            o.FImportFileIgnoreFirstLine = ignoreFirstLine;
            TDelimRecordReader reader(o, kEngineBuffer);
            const std::string label = recordDelimiter.toStdString() + (ignoreFirstLine ? " ignore" : "");
            EXPECT_EQ(reader.Header(), "ORACLEDUMP\t|ID|NAME") << label;
            EXPECT_EQ(reader.FieldCount(), 2) << label;
            QList<int> lines;
            EXPECT_EQ(readAll(reader, &lines), Records({{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}})) << label;
            EXPECT_EQ(lines, QList<int>({2, 3, 5})) << label;
            EXPECT_EQ(reader.RecordIndex(), 3) << label;
        }
    }
}

TEST(TranvexDelimReader, LoneHeaderLineGivesNoRecord)
{
    for (const QByteArray &bytes : {QByteArray("h1,h2\r\n"), QByteArray("h1,h2"), QByteArray("h1,h2\r\n\r\n")}) {
        TTranvexOptions o = optionsFor(writeFile(bytes));
        o.FImportFileIgnoreFirstLine = true;
        TDelimRecordReader reader(o, kEngineBuffer);
        EXPECT_TRUE(reader.Eof()) << bytes.toStdString();
        EXPECT_EQ(reader.RecordIndex(), 0);
        EXPECT_EQ(reader.FieldCount(), 0);
        EXPECT_TRUE(reader.Fields().isEmpty());
        EXPECT_EQ(reader.Header(), "h1,h2");
    }
    TDelimRecordReader empty(optionsFor(writeFile("")), kEngineBuffer);
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordIndex(), 0);
}

// Qualified line ends, doubled qualifiers, a quote inside a field, and blank
// lines, at buffer sizes that cut every sequence somewhere.
TEST(TranvexDelimReader, QualifiedFieldsAndBlankLinesAtEveryBufferSize)
{
    const Records expected = {{"1", "two\r\nlines", "10"}, {"2", "say \"hi\"", "20"}, {"3", "5\" disk", "30"}};
    for (int bufferSize : {2, 3, 4, 5, 7, 8, 13, 64, kEngineBuffer}) {
        TTranvexOptions o = optionsFor(fixture("qualified_crlf.csv"));
        o.FImportFileIgnoreFirstLine = true;
        TDelimRecordReader reader(o, bufferSize);
        EXPECT_EQ(reader.Header(), "id,text,n") << bufferSize;
        EXPECT_EQ(reader.FieldCount(), 3) << bufferSize;
        QList<int> lines;
        EXPECT_EQ(readAll(reader, &lines), expected) << bufferSize;
        EXPECT_EQ(lines, QList<int>({2, 5, 6})) << bufferSize;
        EXPECT_EQ(reader.RecordIndex(), 3) << bufferSize;
    }
}

// The same in the encodings whose units are two bytes, where a delimiter and
// a qualifier must be found at unit boundaries only.
TEST(TranvexDelimReader, QualifiedFieldsInEveryUnicodeEncoding)
{
    QFile source(fixture("qualified_crlf.csv"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(source.readAll()) + QStringLiteral("4,\u0122\u2C22,\"\u222C\"\r\n");
    const Records expected = {{"1", "two\r\nlines", "10"}, {"2", "say \"hi\"", "20"}, {"3", "5\" disk", "30"},
                              {"4", "\u0122\u2C22", "\u222C"}};
    for (const TEncoding *encoding : {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
        const QString path = writeFile(encoding->preamble() + encoding->encode(text));
        for (int bufferSize : {2, 3, 6, 11, kEngineBuffer}) {
            TTranvexOptions o = optionsFor(path);
            o.FImportFileIgnoreFirstLine = true;
            TDelimRecordReader reader(o, bufferSize);
            EXPECT_EQ(reader.CurrentEncoding(), encoding);
            QList<int> lines;
            EXPECT_EQ(readAll(reader, &lines), expected) << EncodingToName(encoding).toStdString() << ' ' << bufferSize;
            EXPECT_EQ(lines, QList<int>({2, 5, 6, 9})) << bufferSize;
        }
    }
}

TEST(TranvexDelimReader, DelimitersAndQualifiersOfTheSpecification)
{
    struct Case
    {
        QByteArray bytes;
        QString recordDelimiter, fieldDelimiter, qualifier;
        Records records;
    };
    const Case cases[] = {
        // Any line end ends a record when the record delimiter is a line end.
        {"a,b\n1,2\r3,4\r\n", "<crlf>", "<comma>", "<double quote>", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {"a;'x;y'\r\n'it''s';2\r\n", "<crlf>", "<semicolon>", "'", {{"a", "x;y"}, {"it's", "2"}}},
        {"a,\"x,y\"\r\n", "<crlf>", "<comma>", "<none>", {{"a", "\"x", "y\""}}},
        {"a\tb||c\td||", "||", "{tab}", "\"", {{"a", "b"}, {"c", "d"}}},
        {"a,\"1||2\"||b,c", "||", ",", "\"", {{"a", "1||2"}, {"b", "c"}}},
        {"a,b\n\rc,d\n\r", "<lfcr>", ",", "\"", {{"a", "b"}, {"c", "d"}}},
        {"a,b,,\r\n,\r\n", "<crlf>", ",", "\"", {{"a", "b", "", ""}, {"", ""}}},
    };
    for (const Case &c : cases) {
        TTranvexOptions o = optionsFor(writeFile(c.bytes));
        o.FRecordDelimiter = c.recordDelimiter;
        o.FFieldDelimiter = c.fieldDelimiter;
        o.FFieldQualifier = c.qualifier;
        for (int bufferSize : {2, 5, kEngineBuffer}) {
            TDelimRecordReader reader(o, bufferSize);
            EXPECT_EQ(readAll(reader), c.records) << c.bytes.toStdString() << " at " << bufferSize;
        }
    }
}

TEST(TranvexDelimReader, FieldCountComesFromTheFirstRecord)
{
    TDelimRecordReader reader(optionsFor(writeFile("\r\na,b,c\r\n1,2\r\n1,2,3,4\r\n")), kEngineBuffer);
    EXPECT_EQ(reader.FieldCount(), 3);
    EXPECT_EQ(reader.GetFieldsAsArray(), QStringList({"a", "b", "c"}));
    reader.NextRecord();
    EXPECT_EQ(reader.RecordIndex(), 2);
    EXPECT_EQ(reader.RecordLine(), 3);
    EXPECT_EQ(raised([&] { reader.GetFieldsAsArray(); }), "Record 2 (line 3) has 2 fields; field 3 is needed.");
    EXPECT_EQ(raised([&] { reader.GetField(2); }), "Record 2 (line 3) has 2 fields; field 3 is needed.");
    EXPECT_EQ(reader.GetField(1), "2");
    reader.NextRecord();
    EXPECT_EQ(reader.GetFieldsAsArray(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(reader.Fields().size(), 4);
    EXPECT_EQ(reader.GetField(3), "4");
    EXPECT_THROW(reader.GetField(4), EFieldIndexError);
    EXPECT_THROW(reader.GetField(-1), EFieldIndexError);
}

TEST(TranvexDelimReader, EofLoopVisitsEachRecordOnce)
{
    for (int n : {0, 1, 2, 5}) {
        for (const char *ending : {"", "\r\n", "\r\n\r\n\r\n"}) {
            QByteArray bytes;
            for (int i = 1; i <= n; ++i)
                bytes += QByteArray::number(i) + ",x" + (i < n ? "\r\n" : ending);
            TDelimRecordReader reader(optionsFor(writeFile(bytes)), kEngineBuffer);
            const Records records = readAll(reader);
            EXPECT_EQ(records.size(), n) << n << " records, ending " << QByteArray(ending).toHex().toStdString();
            EXPECT_EQ(reader.RecordIndex(), n);
            EXPECT_LE(reader.BytesRead(), reader.FileSize());
            reader.Reset();
            EXPECT_EQ(reader.RecordIndex(), n > 0 ? 1 : 0);
            EXPECT_EQ(reader.Eof(), n == 0);
        }
    }
}

TEST(TranvexDelimReader, UnclosedQualifierEndsTheReadingWithItsLine)
{
    TDelimRecordReader reader(optionsFor(fixture("unclosed.csv")), kEngineBuffer);
    EXPECT_EQ(reader.Fields(), QStringList({"a", "b"}));
    reader.NextRecord();
    EXPECT_EQ(reader.Fields(), QStringList({"1", "2"}));
    try {
        reader.NextRecord();
        ADD_FAILURE() << "no error";
    } catch (const ERecordReadError &e) {
        EXPECT_EQ(e.message(), "Line 3: a field opened with \" is not closed.");
        EXPECT_EQ(e.Line(), 3);
        EXPECT_TRUE(e.EndsReading());
    }
    EXPECT_TRUE(reader.Eof());

    // In the first record, the reader cannot be made at all.
    EXPECT_EQ(raised([] { TDelimRecordReader r(optionsFor(writeFile("\r\n'a,\"b\r\nc")), kEngineBuffer); }),
              "Line 2: a field opened with \" is not closed.");
}

TEST(TranvexDelimReader, RecordsPastTheLimitEndTheReading)
{
    const QByteArray big(TDelimRecordReader::kMaxRecordBytes + 100, 'x');
    // Lines ending in LF read with a record delimiter of "|": one endless record.
    TTranvexOptions pipe = optionsFor(writeFile("a,b|\n" + big + "\n"));
    pipe.FRecordDelimiter = "|";
    TDelimRecordReader wrong(pipe, kEngineBuffer);
    EXPECT_EQ(raised([&] { wrong.NextRecord(); }),
              "Line 1: the record is longer than 16 MiB. Check the record delimiter.");
    EXPECT_TRUE(wrong.Eof());
    // A qualifier opened by mistake, with more data behind it.
    TDelimRecordReader reader(optionsFor(writeFile("a,b\r\n1,2\r\n3,\"" + big + "\r\n4,5\r\n")), kEngineBuffer);
    reader.NextRecord();
    EXPECT_EQ(raised([&] { reader.NextRecord(); }), "Line 3: a field opened with \" is not closed.");
    EXPECT_TRUE(reader.Eof());
}

TEST(TranvexDelimReader, BytesNotValidInTheEncodingFailTheirRecordOnly)
{
    TTranvexOptions o = optionsFor(fixture("invalid_utf8.csv"));
    o.FImportFilenameEncoding = "UTF-8";
    TDelimRecordReader reader(o, kEngineBuffer);
    reader.NextRecord();
    EXPECT_EQ(reader.Fields(), QStringList({"1", "é"}));
    try {
        reader.NextRecord();
        ADD_FAILURE() << "no error";
    } catch (const ERecordReadError &e) {
        EXPECT_EQ(e.message(), "Line 3: the text is not valid UTF-8. Choose the file's encoding.");
        EXPECT_FALSE(e.EndsReading());
    }
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(reader.RecordIndex(), 3);
    reader.NextRecord();
    EXPECT_EQ(reader.Fields(), QStringList({"3", "ok"}));
    EXPECT_EQ(reader.RecordIndex(), 4);
    EXPECT_EQ(reader.RecordLine(), 4);

    // Half a UTF-16 code unit, and a code page with an unassigned byte (0xAA
    // in Windows-1253).
    TTranvexOptions utf16 = optionsFor(writeFile(QByteArray("\xFF\xFE" "a\0,\0b\0\r\0\n\0c", 13)));
    TDelimRecordReader r16(utf16, kEngineBuffer);
    EXPECT_EQ(raised([&] { r16.NextRecord(); }), "Line 2: the text is not valid UTF-16LE. Choose the file's encoding.");
    TTranvexOptions greek = optionsFor(writeFile("a,b\r\n\xE1,\xAA\r\n"));
    greek.FAlternateCodepage = 1253;
    TDelimRecordReader r1253(greek, kEngineBuffer);
    EXPECT_EQ(raised([&] { r1253.NextRecord(); }),
              "Line 2: the text is not valid code page 1253. Choose the file's encoding.");
}

// A NUL character is no text: read in a byte encoding it is the sign of a
// file in another one (UTF-16 without its mark), and stored it would hide
// the value. Its record fails; the first data record fails the reader.
TEST(TranvexDelimReader, NulCharactersFailTheirRecord)
{
    TDelimRecordReader reader(optionsFor(writeFile(QByteArray("1,a\r\n2,b\0c\r\n3,ok\r\n", 19))), kEngineBuffer);
    EXPECT_EQ(reader.Fields(), QStringList({"1", "a"}));
    EXPECT_EQ(raised([&] { reader.NextRecord(); }),
              "Line 2: the text holds a NUL character. Choose the file's encoding.");
    reader.NextRecord();
    EXPECT_EQ(reader.Fields(), QStringList({"3", "ok"}));
    EXPECT_EQ(reader.RecordIndex(), 3);

    const QString utf16 = QStringLiteral("a,b\r\nc,d\r\n");
    const QByteArray noMark(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    for (const char *encoding : {"Autodetect", "UTF-8", "Ansi"}) {
        TTranvexOptions o = optionsFor(writeFile(noMark));
        o.FImportFilenameEncoding = QString::fromLatin1(encoding);
        EXPECT_EQ(raised([&] { TDelimRecordReader r(o, kEngineBuffer); }),
                  "Line 1: the text holds a NUL character. Choose the file's encoding.")
            << encoding;
    }
}

// Text after a closing qualifier would be a field of its own and move every
// later value into the next column: its record fails instead, with its line.
TEST(TranvexDelimReader, TextAfterAClosingQualifierFailsItsRecord)
{
    struct Case
    {
        const char *name;
        QString field;
        QByteArray file;
        int line;
        int field2;
    };
    const Case cases[] = {
        {"text", QStringLiteral("<comma>"), "1,ok,x\r\n2,\"a\"b,c\r\n3,fine,z\r\n", 2, 2},
        {"a blank", QStringLiteral("<comma>"), "1,ok,x\r\n2,\"a,b\" ,c\r\n3,fine,z\r\n", 2, 2},
        {"first field", QStringLiteral("<comma>"), "1,ok,x\r\n\"2\"2,a,c\r\n3,fine,z\r\n", 2, 1},
        {"two-character delimiter", QStringLiteral("::"), "1::ok::x\r\n2::\"a\":b::c\r\n3::fine::z\r\n", 2, 2},
        {"after a line break inside", QStringLiteral("<comma>"), "1,ok,x\r\n2,\"a\r\nb\"c,d\r\n3,fine,z\r\n", 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTranvexOptions o = optionsFor(writeFile(c.file));
        o.FFieldDelimiter = c.field;
        TDelimRecordReader reader(o, kEngineBuffer);
        EXPECT_EQ(reader.Fields(), QStringList({"1", "ok", "x"}));
        EXPECT_EQ(raised([&] { reader.NextRecord(); }),
                  QStringLiteral("Line %1: text follows the closing \" of field %2. Put the whole value in \" "
                                 "or check the qualifier.")
                      .arg(c.line)
                      .arg(c.field2));
        EXPECT_EQ(reader.RecordIndex(), 2);
        reader.NextRecord();
        EXPECT_EQ(reader.Fields(), QStringList({"3", "fine", "z"}));
        EXPECT_EQ(reader.RecordIndex(), 3);
    }
}

TEST(TranvexDelimReader, CreationFailures)
{
    const QString file = writeFile("a,b\r\n");
    const auto create = [&](const std::function<void(TTranvexOptions &)> &change) {
        TTranvexOptions o = optionsFor(file);
        change(o);
        return raised([&] { TDelimRecordReader r(o, kEngineBuffer); });
    };
    EXPECT_EQ(create([](TTranvexOptions &o) { o.FFieldDelimiter = "<colon>"; }), "Unknown delimiter value.");
    EXPECT_EQ(create([](TTranvexOptions &o) { o.FRecordDelimiter = "{lfx}"; }), "Unknown delimiter value.");
    EXPECT_EQ(create([](TTranvexOptions &o) { o.FAlternateCodepage = 12345; }), "Code page 12345 is not available.");
    EXPECT_EQ(create([](TTranvexOptions &o) { o.FAlternateCodepage = -1; }), "Code page -1 is not available.");
    EXPECT_EQ(create([](TTranvexOptions &o) { o.FAlternateCodepage = 65001; }), "<nothing>");
    TTranvexOptions missing = optionsFor(OLTest::makeTempDir() + "/none.csv");
    EXPECT_THROW(TDelimRecordReader(missing, kEngineBuffer), EFOpenError);
    missing.FImportFilenameEncoding = "UTF-8";
    EXPECT_THROW(TDelimRecordReader(missing, kEngineBuffer), EFOpenError);
}
