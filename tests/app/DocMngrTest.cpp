/*
 * Checks TFileInfo against real files in temporary folders: what it remembers about a document's
 * file, and how it loads one. UpdateFileInfo takes a snapshot of the file; HasFileChanged compares
 * the disk with that snapshot, and FileReadOnly answers from it without looking at the disk again.
 * LoadFileToString takes its encoding from the mark, then from the given default, then from the
 * bytes, and records it together with the name. The two helpers write the bytes and move the write
 * time, so a test decides exactly what the disk shows.
 */
#include "app/DocMngr.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Hands the path back so that a call can stand inside an initialisation. The file is closed when f
// goes out of scope, so the bytes are on disk before the caller looks. WriteOnly empties an
// existing file, which lets a loop reuse one name. The check is an EXPECT because a gtest ASSERT
// cannot stand in a function that returns a value.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

// Moves the file's last-write time by the given nanoseconds, as a save by
// another program within the same millisecond would.
void shiftLastWrite(const QString &path, long nanoseconds)
{
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // utimensat sets both times, so the access time just read is passed back as it was.
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_nsec += nanoseconds;
    // utimensat refuses a nanosecond field of a full second or more, so the excess is carried:
    // 999999999 plus 1 becomes 0 and one more second. One carry is enough for shifts below a
    // second.
    if (times[1].tv_nsec >= 1000000000L) {
        times[1].tv_nsec -= 1000000000L;
        times[1].tv_sec += 1;
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST(FileInfo, ClearedDocumentHasNoFileAndMayBeWritten)
{
    const QString path = writeFile(OLTest::makeTempDir() + u"/a.sql"_s, "select 1");
    TFileInfo info;
    // The flags are first set to the opposite of what is expected after Clear, so that a field
    // Clear forgot would show.
    info.UpdateFileInfo(path, TEncoding::UTF8(), false);
    info.IsTemporaryFile = true;
    info.IsEncrypted = true;
    info.SetWasPromptedForReload(true);

    info.Clear();
    EXPECT_TRUE(info.Filename().isEmpty());
    EXPECT_EQ(info.Encoding(), nullptr);
    EXPECT_TRUE(info.CanWrite());
    EXPECT_FALSE(info.FileReadOnly());
    EXPECT_FALSE(info.HasFileChanged());
    EXPECT_FALSE(info.WasPromptedForReload());
    EXPECT_FALSE(info.IsTemporaryFile);
    EXPECT_FALSE(info.IsEncrypted);
}

TEST(FileInfo, ChangeOnDiskIsSeenToTheNanosecondUntilTheNextSnapshot)
{
    const QString dir = OLTest::makeTempDir();
    const QString path = writeFile(dir + u"/a.sql"_s, "select 1");
    TFileInfo info;
    info.UpdateFileInfo(path, TEncoding::UTF8NoBOM(), true);
    EXPECT_FALSE(info.HasFileChanged());

    // One nanosecond is the smallest step there is; a comparison in milliseconds would miss it.
    shiftLastWrite(path, 1);
    EXPECT_TRUE(info.HasFileChanged());

    info.SetWasPromptedForReload(true);
    // Without arguments the snapshot is taken again for the same name, and the encoding given
    // earlier stays.
    info.UpdateFileInfo();
    EXPECT_FALSE(info.HasFileChanged());
    EXPECT_FALSE(info.WasPromptedForReload()) << "every snapshot asks again after the next change";
    EXPECT_EQ(info.Encoding(), TEncoding::UTF8NoBOM());

    // Another name without a snapshot: not this snapshot's file, so no change.
    shiftLastWrite(path, 1);
    const QString other = writeFile(dir + u"/b.sql"_s, "select 2");
    // The file a.sql has now changed since its snapshot. Setting another name must not compare
    // b.sql with the times of a.sql, and going back to the first name must find the change again,
    // so SetFilename may not throw the snapshot away.
    info.SetFilename(other);
    EXPECT_FALSE(info.HasFileChanged());
    info.SetFilename(path);
    EXPECT_TRUE(info.HasFileChanged());

    // A deleted file counts as unchanged, and the question never raises.
    QFile::remove(path);
    EXPECT_FALSE(info.HasFileChanged());
}

TEST(FileInfo, SnapshotOfAMissingFileRaisesAndForgetsTheOldTimes)
{
    const QString dir = OLTest::makeTempDir();
    const QString path = writeFile(dir + u"/a.sql"_s, "x");
    TFileInfo info;
    info.UpdateFileInfo(path, nullptr, true);
    // The new name is taken although the call raises, so the object then names a file it has no
    // snapshot of; what it knew of a.sql must not be applied to it.
    EXPECT_THROW(info.UpdateFileInfo(dir + u"/missing.sql"_s, nullptr, true), EFOpenError);
    EXPECT_EQ(info.Filename(), dir + u"/missing.sql"_s);
    EXPECT_FALSE(info.HasFileChanged());
    EXPECT_FALSE(info.FileReadOnly());
}

TEST(FileInfo, ReadOnlyIsTheOwnersWriteBitOfTheSnapshot)
{
    const QString path = writeFile(OLTest::makeTempDir() + u"/a.sql"_s, "x");
    TFileInfo info;
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    info.UpdateFileInfo(path, nullptr, true);
    EXPECT_TRUE(info.FileReadOnly());

    // Taken from the snapshot, not from the file as it is now.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // The mode on disk is 0644 by now, but the answer stays that of the snapshot until
    // UpdateFileInfo runs again.
    EXPECT_TRUE(info.FileReadOnly());
    info.UpdateFileInfo();
    EXPECT_FALSE(info.FileReadOnly());

    // Group and others may write: still read-only for its owner.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0466), 0);
    info.UpdateFileInfo();
    EXPECT_TRUE(info.FileReadOnly());
}

TEST(FileInfo, LoadFileToStringDetectsTheEncodingAndDropsTheMark)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const TEncoding *defaultEncoding;
        QString text;
        const TEncoding *encoding;
    };
    // Encodings are compared by pointer, so each TEncoding function has to return the same object
    // on every call. Texts with zero bytes use the _ba literal, because a QByteArray made from a
    // plain string ends at the first zero. The mark is a literal of its own, since a hex escape
    // would swallow the letters c, a and f after it as digits.
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" "caf\xC3\xA9", nullptr, u"caf\u00E9"_s, TEncoding::UTF8()},
        {"UTF-16LE mark", "\xFF\xFE" "a\0\xE9\0"_ba, nullptr, u"a\u00E9"_s, TEncoding::Unicode()},
        {"UTF-16BE mark", "\xFE\xFF\0a\0\xE9"_ba, nullptr, u"a\u00E9"_s, TEncoding::BigEndianUnicode()},
        {"a mark wins over the default", "\xFE\xFF\0a"_ba, TEncoding::ANSI(), u"a"_s,
         TEncoding::BigEndianUnicode()},
        {"Latin-1 bytes without mark or default", "caf\xE9", nullptr, u"caf\u00E9"_s, TEncoding::ANSI()},
        {"the default without a mark", "caf\xC3\xA9", TEncoding::ANSI(), u"caf\u00C3\u00A9"_s,
         TEncoding::ANSI()},
        {"pure ASCII", "select 1\r\n", nullptr, u"select 1\r\n"_s, TEncoding::UTF8NoBOM()},
        {"valid UTF-8 without mark", "caf\xC3\xA9", nullptr, u"caf\u00E9"_s, TEncoding::UTF8NoBOM()},
        {"empty", "", nullptr, QString(), TEncoding::UTF8NoBOM()},
    };
    const QString dir = OLTest::makeTempDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir + u"/f.sql"_s, c.bytes);
        TFileInfo info;
        // Set beforehand to show that a load resets them, as it begins with a new document.
        info.IsTemporaryFile = true;
        info.SetWasPromptedForReload(true);
        EXPECT_EQ(info.LoadFileToString(path, c.defaultEncoding), c.text);
        EXPECT_EQ(info.Encoding(), c.encoding);
        EXPECT_EQ(info.Filename(), path);
        EXPECT_TRUE(info.CanWrite());
        EXPECT_FALSE(info.IsTemporaryFile);
        EXPECT_FALSE(info.WasPromptedForReload());
        EXPECT_FALSE(info.HasFileChanged());
    }
}

TEST(FileInfo, LoadFileToStringRefusesBytesItsEncodingCannotRead)
{
    // Bytes the encoding cannot read would become U+FFFD in the editor and be
    // written so by the next save: the load fails instead, naming the file and
    // the encoding. Detection without a mark takes ANSI for them.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const TEncoding *defaultEncoding;
        const char *encodingName;   // null: loads, as ANSI
    };
    // The broken places, worked out: FF FE 61 00 62 leaves one byte after the letter a; in FE FF
    // D8 3D 00 61 the high surrogate D83D is followed by a letter and not by its low half; ED A0
    // 80 would be the surrogate D800, which UTF-8 forbids, so detection passes over UTF-8.
    const Case cases[] = {
        {"UTF-8 mark, a stray byte", "\xEF\xBB\xBF" "caf\xE9", nullptr, "UTF-8 with BOM"},
        {"UTF-8 chosen, a stray byte", "caf\xE9 x", TEncoding::UTF8NoBOM(), "UTF-8"},
        {"UTF-16LE mark, half a code unit", "\xFF\xFE" "a\0b"_ba, nullptr, "UTF-16LE"},
        {"UTF-16BE mark, a lone surrogate", "\xFE\xFF\xD8\x3D\0a"_ba, nullptr, "UTF-16BE"},
        {"detected: an encoded surrogate", "a\xED\xA0\x80", nullptr, nullptr},
    };
    const QString dir = OLTest::makeTempDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir + u"/f.sql"_s, c.bytes);
        TFileInfo info;
        if (!c.encodingName) {
            EXPECT_EQ(info.LoadFileToString(path, c.defaultEncoding), TEncoding::ANSI()->decode(c.bytes));
            EXPECT_EQ(info.Encoding(), TEncoding::ANSI());
            continue;
        }
        // Caught by hand and not with EXPECT_THROW, because the message is examined as well.
        try {
            info.LoadFileToString(path, c.defaultEncoding);
            ADD_FAILURE() << "loaded with replacement characters";
        } catch (const EEncodingError &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.encodingName))) << e.message().toStdString();
        }
    }
}

TEST(FileInfo, LoadFileToStringLeavesTheFileAsItWas)
{
    const QString path = writeFile(OLTest::makeTempDir() + u"/a.sql"_s, "select 1");
    TFileInfo info;
    info.LoadFileToString(path, nullptr);
    // Opening a file with plain WriteOnly empties it, so a test for write access made that way
    // would lose the document. The content is read back through a separate QFile.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("select 1")) << "the write probe must not truncate";
}

TEST(FileInfo, FileThatDoesNotOpenForWritingStillLoads)
{
    // The superuser writes any file its mode forbids, so it is shown a file
    // the system refuses to open for writing: the running program itself.
    QString path;
    if (::geteuid() == 0) {
        path = QCoreApplication::applicationFilePath();
    } else {
        path = writeFile(OLTest::makeTempDir() + u"/a.sql"_s, "select 1");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    }
    TFileInfo info;
    // ANSI is given because the superuser's branch loads a program, whose bytes are not text; a
    // UTF-8 default would refuse bytes it cannot read.
    const QString text = info.LoadFileToString(path, TEncoding::ANSI());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(info.CanWrite());
    EXPECT_EQ(info.Filename(), path);
}

TEST(FileInfo, LoadOfAMissingFileRaises)
{
    TFileInfo info;
    const QString path = OLTest::makeTempDir() + u"/missing.sql"_s;
    EXPECT_THROW(info.LoadFileToString(path, nullptr), EFOpenError);
    // The name is recorded before the file is opened and stays after the failure, whereas the
    // encoding is still null because nothing was read.
    EXPECT_EQ(info.Filename(), path);
    EXPECT_EQ(info.Encoding(), nullptr);
}

} // namespace
