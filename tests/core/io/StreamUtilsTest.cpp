/*
 * Checks reading delimited pieces from files and devices, and buffered writing to files. The
 * reader cases form a table that is run at many buffer sizes, so a mark, line end or character cut
 * by a buffer border must not change the pieces. The writer cases follow the bytes on disk between
 * writes and after Close(), because a replacing writer shows its output under the final name only
 * once it is closed. The failure tests provoke real system errors with /dev/full and a file size
 * limit.
 */
#include "core/io/StreamUtils.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

using CoreTest::fileBytes;
using CoreTest::writeFile;

// Adds no mark; a case that wants one puts \xFF\xFE in front itself.
QByteArray utf16le(const QString &text)
{
    return TEncoding::Unicode()->encode(text);
}

enum class Read { Line, CsvRecord, Comma };

// Maps a table entry to a reader call. CsvRecord passes a quote character, so a CR LF between
// quotes belongs to the record, while Comma passes none and lets each comma end a piece.
QString readPiece(TOLByteReader &r, Read how)
{
    switch (how) {
    case Read::Line: return r.ReadLine();
    case Read::CsvRecord: return r.ReadToDelim(QStringLiteral("\r\n"), u'"');
    case Read::Comma: return r.ReadToDelim(QStringLiteral(","), QChar());
    }
    return QString();
}

// One file and the pieces it must give, whatever the buffer size.
struct ReaderCase
{
    const char *name;
    QByteArray bytes;
    const TEncoding *encoding;   // null: detect
    // When false, a mark at the start is not skipped but comes back as U+FEFF in the first piece.
    bool detectBOM;
    Read how;
    // Its size is also the expected LineIndex() once everything is read.
    QStringList pieces;
};

// One repeat takes 2 + 3 + 1 = 6 bytes in UTF-8, 240 in all, so the line spans several buffers and
// many sizes cut a character in two.
const QString kLong = u"\u00E9\u4E2D-"_s.repeated(40);   // longer than any buffer below

std::vector<ReaderCase> readerCases()
{
    // A delimiter ends a piece and does not open another: "a,,b," gives "a", "" and "b", with
    // nothing after the last comma. In the whole units case the bytes run 41 0D 00 0A 00 41, which
    // holds a UTF-16LE CR LF starting at the odd offset 1; a search by bytes would split there, a
    // search by units must not. A lone last byte of UTF-16 turns into U+FFFD.
    return {
        {"empty", "", TEncoding::UTF8NoBOM(), true, Read::Line, {}},
        {"lines with every line end", "a\r\nb\nc\rd", TEncoding::UTF8NoBOM(), true, Read::Line,
         {"a", "b", "c", "d"}},
        {"final CR LF gives no empty line", "ab\r\ncd\r\n", TEncoding::UTF8NoBOM(), true, Read::Line,
         {"ab", "cd"}},
        {"final LF", "ab\ncd\n", TEncoding::UTF8NoBOM(), true, Read::Line, {"ab", "cd"}},
        {"final CR", "ab\r", TEncoding::UTF8NoBOM(), true, Read::Line, {"ab"}},
        {"empty lines", "\r\n\n\r\rx", TEncoding::UTF8NoBOM(), true, Read::Line, {"", "", "", "", "x"}},
        {"LF CR is two line ends", "a\n\rb", TEncoding::UTF8NoBOM(), true, Read::Line, {"a", "", "b"}},
        {"long line", (kLong + "\r\nx").toUtf8(), TEncoding::UTF8NoBOM(), true, Read::Line, {kLong, "x"}},
        {"UTF-8 mark skipped", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nb", TEncoding::UTF8(), true, Read::Line,
         {u"\u00E9t\u00E9"_s, "b"}},
        {"UTF-8 mark skipped for UTF-8 without one", "\xEF\xBB\xBFid\nb", TEncoding::UTF8NoBOM(), true,
         Read::Line, {"id", "b"}},
        {"UTF-8 mark kept without detection", "\xEF\xBB\xBFid\nb", TEncoding::UTF8(), false, Read::Line,
         {u"\uFEFFid"_s, "b"}},
        {"two marks after the UTF-8 mark are text", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFid\nb", TEncoding::UTF8(),
         true, Read::Line, {u"\uFEFF\uFEFFid"_s, "b"}},
        {"two marks after a detected UTF-8 mark are text", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF", nullptr, true,
         Read::Line, {u"\uFEFF\uFEFF"_s}},
        {"two marks of a line are text", "a\n\xEF\xBB\xBF\xEF\xBB\xBF" "b", TEncoding::UTF8NoBOM(), true,
         Read::Line, {"a", u"\uFEFF\uFEFFb"_s}},
        {"UTF-8 mark chooses the encoding", "\xEF\xBB\xBF\xC3\xA9", nullptr, true, Read::Line,
         {u"\u00E9"_s}},
        {"no mark is ANSI", "\xE9\x80\r\n", nullptr, true, Read::Line, {u"\u00E9\u20AC"_s}},
        {"UTF-16LE mark", "\xFF\xFE" + utf16le(u"x\u00E9\r\ny"_s), nullptr, true, Read::Line,
         {u"x\u00E9"_s, "y"}},
        {"UTF-16BE mark", QByteArray("\xFE\xFF\0a\0\n\0b", 8), nullptr, true, Read::Line, {"a", "b"}},
        {"UTF-16 line ends only on whole units", utf16le(u"\u0D41\u0A00\u4100\n\u000D"_s),
         TEncoding::Unicode(), true, Read::Line, {u"\u0D41\u0A00\u4100"_s, ""}},
        {"UTF-16 odd last byte", QByteArray("a\0b", 3), TEncoding::Unicode(), true, Read::Line,
         {u"a\uFFFD"_s}},
        {"quoted CR LF stays in the record", "id,\"a\r\nb\",c\r\n2,\"x\"\"y\",z\r\n\"open\r\nrest",
         TEncoding::UTF8NoBOM(), true, Read::CsvRecord,
         {"id,\"a\r\nb\",c", "2,\"x\"\"y\",z", "\"open\r\nrest"}},
        {"comma pieces", "a,,b,", TEncoding::ANSI(), true, Read::Comma, {"a", "", "b"}},
        {"comma pieces in UTF-16", utf16le(u"\u2C00,\u002C"_s) /* U+2C00 holds 0x2C */,
         TEncoding::Unicode(), true, Read::Comma, {u"\u2C00"_s, ""}},
    };
}

TEST(TOLByteReader, PiecesDoNotDependOnTheBufferSize)
{
    const QString dir = OLTest::makeTempDir();
    int i = 0;
    for (const ReaderCase &c : readerCases()) {
        const QString path = writeFile(dir + "/f" + QString::number(i++), c.bytes);
        // The smallest size, 2, holds just one UTF-16 unit and is shorter than the UTF-8 mark.
        for (int size = 2; size <= 64; ++size) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(size));
            TOLByteReader r(path, c.encoding, c.detectBOM, size);
            // Eof() must turn true together with the last piece, or the loop would add an empty
            // one after a final line end. The guard stops after 100 pieces, so a reader that never
            // reaches its end fails the comparison and does not hang the run.
            QStringList got;
            for (int guard = 0; !r.Eof() && guard < 100; ++guard)
                got << readPiece(r, c.how);
            EXPECT_EQ(got, c.pieces);
            // ReadToDelim() counts pieces just as ReadLine() does, since the CSV and comma cases
            // pass through here too.
            EXPECT_EQ(r.LineIndex(), c.pieces.size());
            // After the end every read gives an empty piece.
            EXPECT_EQ(readPiece(r, c.how), QString());
            EXPECT_TRUE(r.Eof());
        }
    }
}

TEST(TOLByteReader, CountersPeekAndReset)
{
    const QString dir = OLTest::makeTempDir();
    const QString path = writeFile(dir + "/f.txt", "\xEF\xBB\xBF" "ab\r\ncd\r\nef");
    // The sizes are shorter than the three-byte mark, equal to it, one byte longer, and larger
    // than the whole file.
    for (int size : {2, 3, 4, 32768}) {
        SCOPED_TRACE(size);
        TOLByteReader r(path, TEncoding::UTF8(), true, size);
        // 3 bytes of mark, 4 for each of the two ended lines and 2 for "ef" make 13.
        EXPECT_EQ(r.FileSize(), 13);
        EXPECT_EQ(r.PreambleLength(), 3);
        EXPECT_EQ(r.CurrentEncoding(), TEncoding::UTF8());
        EXPECT_EQ(r.ReadToDelim(QStringLiteral("\r\n"), QChar()), "ab");
        EXPECT_EQ(r.ReadToDelim(QStringLiteral("\r\n"), QChar()), "cd");
        // Only the bytes of "ab" and "cd" count; the mark and the two line ends do not.
        EXPECT_EQ(r.BytesRead(), 4);
        EXPECT_EQ(r.Peek(3), "ab\r");              // the start of the data, after the mark
        // Asking for more than there is gives all the text, even when it is longer than the
        // buffer.
        EXPECT_EQ(r.Peek(100), "ab\r\ncd\r\nef");
        EXPECT_EQ(r.ReadLine(), "ef");              // Peek did not move the position
        EXPECT_TRUE(r.Eof());
        // Goes back to the first byte after the mark, so the next line is "ab" without U+FEFF, and
        // both counters start again.
        r.Reset();
        EXPECT_FALSE(r.Eof());
        EXPECT_EQ(r.LineIndex(), 0);
        EXPECT_EQ(r.BytesRead(), 0);
        EXPECT_EQ(r.ReadLine(), "ab");
        EXPECT_EQ(r.LineIndex(), 1);
    }

    const QString wide = writeFile(dir + "/w.txt", "\xFF\xFE" + utf16le(u"\U0001F600xyz"_s));
    TOLByteReader w(wide, nullptr, true, 16);
    // Peek() counts UTF-16 units: the emoji is a surrogate pair, so 2 units and the x make 3.
    EXPECT_EQ(w.Peek(3), u"\U0001F600x"_s);
}

TEST(TOLByteReader, BytePiecesWithMultiByteQualifier)
{
    // The semicolon between the two << is data, and the qualifiers stay in the piece. The closing
    // << starts at the odd offset 7, so with a 2-byte buffer it can lie across two fills. The last
    // << is never closed and takes the rest of the data.
    QByteArray data("k=<<a;b<<;c;<<d");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    for (int size : {2, 5, 64}) {
        SCOPED_TRACE(size);
        // The readers share one device, which the reader before has read to its end, so each must
        // start from the beginning of the data by itself.
        TOLByteReader r(&buffer, TEncoding::ANSI(), true, size);
        EXPECT_EQ(r.ReadBytesToDelim(";", "<<"), "k=<<a;b<<");
        EXPECT_EQ(r.ReadBytesToDelim(";", "<<"), "c");
        EXPECT_EQ(r.ReadBytesToDelim(";", "<<"), "<<d");
        EXPECT_TRUE(r.Eof());
        // 9 + 1 + 3 bytes of pieces; the two delimiters make up the rest of the 15.
        EXPECT_EQ(r.BytesRead(), 13);
        EXPECT_EQ(r.LineIndex(), 0);   // byte reads are not counted as lines
    }
}

// A UTF-16 reader searches whole code units: a delimiter or qualifier of an
// odd number of bytes is refused before anything is read.
TEST(TOLByteReader, UnitReadersRefuseBytesThatAreNoWholeUnits)
{
    QByteArray data = utf16le(u"a;\"b;c\";d"_s);
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TOLByteReader r(&buffer, TEncoding::Unicode(), true, 64);
    const QByteArray semicolon = utf16le(u";"_s);
    const QByteArray quote = utf16le(u"\""_s);
    EXPECT_THROW(r.ReadBytesToDelim(semicolon.left(1), {}), EEncodingError);
    EXPECT_THROW(r.ReadBytesToDelim(semicolon, quote.left(1)), EEncodingError);
    // Three bytes: one whole unit and half of another.
    EXPECT_THROW(r.ReadBytesToDelim(semicolon + ";", quote), EEncodingError);
    // The refused calls must not have moved the position, and the next read still gives the first
    // piece.
    EXPECT_EQ(r.BytesRead(), 0);
    EXPECT_EQ(r.ReadBytesToDelim(semicolon, quote), utf16le(u"a"_s));
    EXPECT_EQ(r.ReadBytesToDelim(semicolon, quote), utf16le(u"\"b;c\""_s));
    EXPECT_EQ(r.ReadBytesToDelim(semicolon, quote), utf16le(u"d"_s));
    EXPECT_TRUE(r.Eof());

    // A one-byte reader takes any length.
    QByteArray ansi("a;b");
    QBuffer ansiBuffer(&ansi);
    ASSERT_TRUE(ansiBuffer.open(QIODevice::ReadOnly));
    TOLByteReader a(&ansiBuffer, TEncoding::ANSI(), true, 64);
    EXPECT_EQ(a.ReadBytesToDelim(";", {}), "a");
}

TEST(TOLByteReader, OpenErrors)
{
    const QString missing = OLTest::makeTempDir() + "/missing.csv";
    try {
        TOLByteReader r(missing, nullptr, true, 32768);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError &e) {
        // Only the fixed start is compared; the text after it is left open.
        EXPECT_TRUE(e.message().startsWith("Cannot open file \"" + missing + "\".")) << e.what();
    }
}

// The file's bytes after each step of a writer.
struct WriterCase
{
    const char *name;
    // Null and empty differ: "" is not null, so an empty file is written before the writer opens.
    QByteArray existing;       // null: no file yet
    bool append;
    int bufferSize;
    std::vector<QByteArray> writes;
    // May be shorter than writes; steps without an entry are not looked at. Cases that replace or
    // create a file leave it empty and check the result after Close().
    std::vector<QByteArray> fileAfterWrite;   // for appending writers
    QByteArray fileAfterClose;
};

TEST(TOLBufferedWriter, BuffersAsSpecified)
{
    // A write that no longer fits sends the held bytes out first. With a buffer of 10, "aaaa" and
    // "bbbb" make 8 held bytes; "cccc" would make 12, so the 8 go to disk and "cccc" waits for
    // Close(). With a buffer of 4, "cdefgh" is too large to hold, so "ab" is flushed and the six
    // bytes follow directly, which keeps the order.
    const WriterCase cases[] = {
        {"a write of the buffer size goes through", "", true, 10, {"0123456789"}, {"0123456789"},
         "0123456789"},
        {"small writes gather", "", true, 10, {"aaaa", "bbbb", "cccc"}, {"", "", "aaaabbbb"},
         "aaaabbbbcccc"},
        {"a large write flushes first", "", true, 4, {"ab", "cdefgh", "i"}, {"", "abcdefgh", "abcdefgh"},
         "abcdefghi"},
        {"append to an existing file", "old\n", true, 8, {"new"}, {"old\n"}, "old\nnew"},
        {"append creates a missing file", QByteArray(), true, 8, {"new"}, {}, "new"},
        {"replace an existing file", "old content", false, 8, {"new"}, {}, "new"},
        {"create a file", QByteArray(), false, 3, {"abc", "de"}, {}, "abcde"},
        {"empty file", QByteArray(), false, 3, {}, {}, ""},
    };
    const QString dir = OLTest::makeTempDir();
    int i = 0;
    for (const WriterCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/out" + QString::number(i++);
        if (!c.existing.isNull())
            writeFile(path, c.existing);
        TOLBufferedWriter w(path, c.append, c.bufferSize);
        for (size_t k = 0; k < c.writes.size(); ++k) {
            w.Write(c.writes[k]);
            if (k < c.fileAfterWrite.size()) {
                EXPECT_EQ(fileBytes(path), c.fileAfterWrite[k]) << k;
            }
        }
        w.Close();
        EXPECT_EQ(fileBytes(path), c.fileAfterClose);
        w.Close();   // a second close does nothing
    }
}

TEST(TOLBufferedWriter, UnclosedNewFileNeverReplacesTheOldOne)
{
    const QString dir = OLTest::makeTempDir();
    const QString path = writeFile(dir + "/export.csv", "good data");
    {
        TOLBufferedWriter w(path, false, 4);
        // 19 bytes against a buffer of 4, so the text cannot simply be waiting in memory, and
        // still the old file must be untouched.
        w.Write("half written export");
        EXPECT_EQ(fileBytes(path), "good data");
    }   // an error left the writer without Close()
    EXPECT_EQ(fileBytes(path), "good data");

    // The same without an old file: giving up the writer must leave nothing under the final name.
    const QString fresh = dir + "/fresh.csv";
    {
        TOLBufferedWriter w(fresh, false, 4);
        w.Write("rows");
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST(TOLBufferedWriter, CloseReportsAFullDisk)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full opens normally and refuses every write for lack of space. Appending matters here,
    // because a replacing writer would not write straight to this path.
    TOLBufferedWriter w("/dev/full", true, 16);
    w.Write("held");   // stays in the buffer: nothing fails yet
    try {
        w.Close();
        ADD_FAILURE() << "a failed final flush was reported as success";
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.message().startsWith("Cannot write file \"/dev/full\".")) << e.what();
    }

    // Here the data exceeds the buffer, so the error comes from Write() itself and not from
    // Close().
    TOLBufferedWriter direct("/dev/full", true, 4);
    EXPECT_THROW(direct.Write("larger than the buffer"), EWriteError);
}

// A disk that fills up during a write takes part of the bytes and then
// refuses the rest: the message gives the system's reason for the refusal.
TEST(TOLBufferedWriter, WriteFailureGivesTheSystemsReason)
{
    const QString path = OLTest::makeTempDir() + "/out.txt";
    // With a buffer of 4 the 20 bytes go out at once and Write() fails; with 64 they are held and
    // Close() fails. Both ways must give the same message.
    for (const int bufferSize : {4, 64}) {
        TOLBufferedWriter w(path, false, bufferSize);
        QString message;
        {
            // Ten of the 20 bytes fit and the rest is refused with EFBIG. The inner block ends the
            // limit before the message is compared.
            const OLTest::ScopedFileSizeLimit limit(10);
            try {
                w.Write(QByteArray(20, 'x'));
                w.Close();
            } catch (const EWriteError &e) {
                message = e.message();
            }
        }
        // The whole message is compared, so the reason must be the one for the refused write and
        // not for a later call.
        EXPECT_EQ(message, QStringLiteral("Cannot write file \"%1\". %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))))
            << "buffer " << bufferSize;
    }
}

TEST(TOLBufferedWriter, CreateErrors)
{
    const QString path = OLTest::makeTempDir() + "/no/such/folder/out.txt";
    // A missing folder is not created, and the error comes from the constructor, before any write.
    EXPECT_THROW(TOLBufferedWriter(path, false, 16), EFCreateError);
}

} // namespace
