/*
 * Checks text files that grow by single additions, and a log file that offers the same calls with
 * time stamps and a size limit. Add(), AddLine() and TestOpen() report failure by returning false,
 * with the reason kept in ErrorMessage(). The tests read the bytes on disk while the file object
 * still exists, so added text must be written out at once and cannot wait for the destructor.
 * Encoding, marks and the exclusive hold on a file are checked through these bytes.
 */
#include "core/log/LogFile.h"

#include "core/io/EncodingMngr.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using CoreTest::fileBytes;
using CoreTest::writeFile;

// Copies the units as they lie in memory, so the result is little-endian on a little-endian
// machine. size() counts units, hence two bytes for each.
QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

TEST(IncrementalTextFile, AppendingKeepsTheEncodingOfAnExistingFile)
{
    const QString path = OLTest::makeTempDir() + QStringLiteral("/spool.txt");
    writeFile(path, QByteArray("\xFF\xFE") + utf16le(QStringLiteral("old\r\n")));
    // ANSI is asked for, but the file already starts with a UTF-16 mark, and mixing in ANSI bytes
    // would make it unreadable. The file's own encoding wins, and no second mark is written in
    // front of the new line.
    TIncrementalTextFile file(path, true, true, TEncoding::ANSI(), false);
    EXPECT_TRUE(file.AddLine(QStringLiteral("Ωmega")));
    EXPECT_EQ(file.Encoding(), TEncoding::Unicode());
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE") + utf16le(QStringLiteral("old\r\nΩmega\r\n")));
}

TEST(IncrementalTextFile, ReplacingWritesTheRequestedPreambleOnce)
{
    const QString dir = OLTest::makeTempDir();
    struct Case { const TEncoding *encoding; QByteArray preamble; };
    const Case cases[] = {
        {TEncoding::ANSI(), QByteArray()},
        {nullptr, QByteArray()},   // ANSI
        {TEncoding::UTF8(), QByteArray("\xEF\xBB\xBF")},
        {TEncoding::UTF8NoBOM(), QByteArray()},
        {TEncoding::BigEndianUnicode(), QByteArray("\xFE\xFF")},
    };
    for (const Case &c : cases) {
        const QString path = dir + QStringLiteral("/out.txt");
        // Each case starts with old content again, so a replacement that did not happen would
        // show.
        writeFile(path, "old content\r\n");
        // Not kept open: each line opens the file again, and none replaces the last.
        TIncrementalTextFile file(path, false, false, c.encoding, false);
        EXPECT_TRUE(file.AddLine(QStringLiteral("a")));
        EXPECT_TRUE(file.AddLine(QStringLiteral("b")));
        const TEncoding *used = c.encoding ? c.encoding : TEncoding::ANSI();
        // Everything is compared at once: old content gone, the mark only at the start, and both
        // lines there.
        EXPECT_EQ(fileBytes(path), c.preamble + used->encode(QStringLiteral("a\r\nb\r\n")));
    }
}

TEST(IncrementalTextFile, MissingFileAndFolderAreCreated)
{
    const QString path = OLTest::makeTempDir() + QStringLiteral("/new/sub/log.txt");
    TIncrementalTextFile file(path, true, false, TEncoding::UTF8(), true);
    // Opening alone creates both folders and the file, and writes the mark before there is any
    // text.
    EXPECT_TRUE(file.TestOpen());
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF"));
    // Add() puts no line end after the text, and finding the file already there it does not repeat
    // the mark.
    EXPECT_TRUE(file.Add(QStringLiteral("x")));
    EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBFx"));
}

TEST(IncrementalTextFile, FailuresReturnFalseWithAReason)
{
    const QString dir = OLTest::makeTempDir();
    TLogFile unnamed(QString(), true, true, nullptr, false);
    EXPECT_FALSE(unnamed.TestOpen());
    EXPECT_FALSE(unnamed.Add(QStringLiteral("x")));
    EXPECT_FALSE(unnamed.AddLine(QStringLiteral("x"), true));
    EXPECT_TRUE(QDir(dir).isEmpty());

    // A plain file stands where the path needs a folder, so the folder cannot be made and every
    // call fails.
    writeFile(dir + QStringLiteral("/plain"), "x");
    TIncrementalTextFile blocked(dir + QStringLiteral("/plain/log.txt"), true, true, nullptr, false);
    EXPECT_FALSE(blocked.TestOpen());
    EXPECT_FALSE(blocked.ErrorMessage().isEmpty());
    EXPECT_FALSE(blocked.AddLine(QStringLiteral("x")));

    // ANSI cannot hold the text: refused, nothing written.
    const QString ansiPath = dir + QStringLiteral("/ansi.txt");
    TIncrementalTextFile ansi(ansiPath, true, true, nullptr, false);
    EXPECT_TRUE(ansi.AddLine(QStringLiteral("ok")));
    EXPECT_FALSE(ansi.AddLine(QStringLiteral("Пароль")));
    EXPECT_FALSE(ansi.ErrorMessage().isEmpty());
    // The refused line leaves nothing behind, not even its line end.
    EXPECT_EQ(fileBytes(ansiPath), QByteArray("ok\r\n"));
}

TEST(IncrementalTextFile, AFileAnotherWriterHoldsIsNeitherReplacedNorShared)
{
    const QString path = OLTest::makeTempDir() + QStringLiteral("/spool.txt");
    // The third argument keeps the file open after a line, which is what holds it against the
    // second writer.
    TIncrementalTextFile first(path, false, true, TEncoding::UTF8NoBOM(), false);
    ASSERT_TRUE(first.AddLine(QStringLiteral("first 1")));
    // Replacing would empty the file under the first writer, and appending would mix the lines of
    // two writers, so both must be refused.
    for (const bool append : {false, true}) {
        TIncrementalTextFile second(path, append, true, TEncoding::UTF8NoBOM(), false);
        EXPECT_FALSE(second.TestOpen()) << append;
        EXPECT_FALSE(second.AddLine(QStringLiteral("second"))) << append;
        EXPECT_FALSE(second.ErrorMessage().isEmpty()) << append;
    }
    EXPECT_TRUE(first.AddLine(QStringLiteral("first 2")));
    // Two lines and nothing else: the failed attempts neither cut the file nor added to it.
    EXPECT_EQ(fileBytes(path), QByteArray("first 1\r\nfirst 2\r\n"));

    // Once the first writer is done, the file is free again.
    const QString other = OLTest::makeTempDir() + QStringLiteral("/other.txt");
    {
        TIncrementalTextFile done(other, false, true, TEncoding::UTF8NoBOM(), false);
        ASSERT_TRUE(done.AddLine(QStringLiteral("done")));
    }
    TIncrementalTextFile next(other, true, false, TEncoding::UTF8NoBOM(), false);
    EXPECT_TRUE(next.AddLine(QStringLiteral("next")));
    EXPECT_EQ(fileBytes(other), QByteArray("done\r\nnext\r\n"));
}

TEST(LogFile, LinesWithAndWithoutTime)
{
    const QString path = OLTest::makeTempDir() + QStringLiteral("/import.log");
    const QDateTime when(QDate(2024, 3, 7), QTime(14, 5, 9));
    // Setting the formats here makes the stamp independent of the machine's regional settings. In
    // these patterns mm is the month and nn the minutes.
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    settings.DateSeparator = u'.';
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    TLogFile log(path, false, true, TEncoding::UTF8NoBOM(), false, 0, settings);
    log.setClock([when] { return when; });
    EXPECT_TRUE(log.AddLine(QStringLiteral("started"), true));
    // Without the time an empty text gives a bare line end.
    EXPECT_TRUE(log.AddLine(QString(), false));
    EXPECT_TRUE(log.AddLine(QStringLiteral("plain"), false));
    EXPECT_EQ(fileBytes(path), QByteArray("07.03.2024 14:05:09 started\r\n\r\nplain\r\n"));
}

TEST(LogFile, AFullFileIsMovedAside)
{
    const QString dir = OLTest::makeTempDir();
    const QString path = dir + QStringLiteral("/run.txt");
    // The last argument is the size limit in bytes.
    TLogFile log(path, true, true, nullptr, false, 10);
    log.setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
    // The line and its CR LF take 12 bytes, more than the limit of 10, but it is written whole
    // because the file was still empty. Only the next line finds the file full, moves it aside and
    // starts a new one.
    EXPECT_TRUE(log.AddLine(QStringLiteral("0123456789"), false));
    EXPECT_TRUE(log.AddLine(QStringLiteral("next"), false));
    EXPECT_EQ(fileBytes(path), QByteArray("next\r\n"));
    // The moved file keeps the base name and gets the clock's time, with dots in place of colons,
    // and the extension .log.
    EXPECT_EQ(fileBytes(dir + QStringLiteral("/run - 2024-03-07 14.05.09.log")), QByteArray("0123456789\r\n"));
}

} // namespace
