/*
 * Checks loading text files into a string, saving them back, and the making of unique file names.
 * A load case writes raw bytes to a temporary folder and looks at both the decoded text and the
 * encoding pointer, which goes in as the caller's choice and comes back as the encoding used. A
 * save case compares the bytes on disk and then loads the same file again, so the two directions
 * must agree on marks and encodings.
 */
#include "core/io/FileUtils.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using CoreTest::fileBytes;
using CoreTest::writeFile;

TEST(FileUtils, LoadStringFromFile)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // Null leaves the choice to the loader.
        const TEncoding *given;
        QString text;
        const TEncoding *used;
    };
    // A mark wins over the given encoding, the given encoding over detection, and detection takes
    // UTF-8 if the bytes are valid, else ANSI. So C3 A9 is two characters when ANSI is given,
    // while the E9 in "caf\xE9 \x80" would need continuation bytes in UTF-8, meets a space and
    // makes the whole file ANSI.
    const Case cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", nullptr, u"\u00E9t\u00E9"_s, TEncoding::UTF8()},
        {"a mark overrides the given encoding", "\xFF\xFE" "a\0b\0"_ba, TEncoding::ANSI(), "ab",
         TEncoding::Unicode()},
        {"UTF-16BE mark", "\xFE\xFF\0a"_ba, TEncoding::UTF8NoBOM(), "a", TEncoding::BigEndianUnicode()},
        {"no mark, given encoding", "\xC3\xA9", TEncoding::ANSI(), u"\u00C3\u00A9"_s, TEncoding::ANSI()},
        {"no mark, valid UTF-8", "caf\xC3\xA9\r\n", nullptr, u"caf\u00E9\r\n"_s, TEncoding::UTF8NoBOM()},
        {"no mark, ASCII", "select 1", nullptr, "select 1", TEncoding::UTF8NoBOM()},
        {"no mark, not UTF-8", "caf\xE9 \x80", nullptr, u"caf\u00E9 \u20AC"_s, TEncoding::ANSI()},
        {"empty", "", nullptr, "", TEncoding::UTF8NoBOM()},
    };
    const QString dir = OLTest::makeTempDir();
    int i = 0;
    for (const Case &c : cases) {
        const QString path = writeFile(dir + "/f" + QString::number(i++), c.bytes);
        // The call overwrites this pointer, so it gets a fresh copy and the table stays as it is.
        const TEncoding *encoding = c.given;
        EXPECT_EQ(LoadStringFromFile(path, encoding), c.text) << c.name;
        EXPECT_EQ(encoding, c.used) << c.name;
    }
    const TEncoding *encoding = nullptr;
    EXPECT_THROW(LoadStringFromFile(dir + "/missing", encoding), EFOpenError);

    // A sparse file one byte over the limit: refused before anything is read.
    QFile big(dir + "/big.sql");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The cast makes the sum 64 bits wide; as a plain int, 2147483647 + 1 would overflow.
    ASSERT_TRUE(big.resize(qint64(2147483647) + 1));
    big.close();
    try {
        LoadStringFromFile(big.fileName(), encoding);
        ADD_FAILURE() << "a file over 2 GB was loaded";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "File is too large to load into a string.");
    }
}

TEST(FileUtils, SaveStringToFile)
{
    struct Case { const TEncoding *encoding; QByteArray bytes; };
    const QString text = u"Gr\u00FC\u00DFe \u20AC\r\n"_s;
    const Case cases[] = {
        {nullptr, "Gr\xFC\xDF" "e \x80\r\n"},                       // ANSI: no preamble
        {TEncoding::ANSI(), "Gr\xFC\xDF" "e \x80\r\n"},
        {TEncoding::UTF8NoBOM(), text.toUtf8()},
        {TEncoding::UTF8(), "\xEF\xBB\xBF" + text.toUtf8()},
        {TEncoding::Unicode(), "\xFF\xFE" + TEncoding::Unicode()->encode(text)},
        {TEncoding::BigEndianUnicode(), "\xFE\xFF" + TEncoding::BigEndianUnicode()->encode(text)},
    };
    const QString dir = OLTest::makeTempDir();
    const QString path = dir + "/saved.sql";
    for (const Case &c : cases) {
        SaveStringToFile(text, path, c.encoding);
        EXPECT_EQ(fileBytes(path), c.bytes) << EncodingToName(c.encoding).toStdString();
        // In the null case the load has to detect: FC is no valid UTF-8, so it ends at ANSI and
        // the text still comes back.
        const TEncoding *back = c.encoding;
        EXPECT_EQ(LoadStringFromFile(path, back), text);
    }

    // Leading marks of the text are kept, however many, behind the
    // encoding's own mark.
    for (const TEncoding *encoding : {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
        for (const QString &marked : {u"\uFEFF\uFEFFselect 1"_s, u"\uFEFF\uFEFF"_s, u"\uFEFFx"_s}) {
            SaveStringToFile(marked, path, encoding);
            for (const bool exact : {false, true}) {
                const TEncoding *back = encoding;
                EXPECT_EQ(LoadStringFromFile(path, back, exact), marked) << EncodingToName(encoding).toStdString();
            }
        }
    }

    // Text that ANSI cannot hold is reported and the file on disk stays as it was.
    SaveStringToFile(QStringLiteral("old"), path, nullptr);
    // The encoding error has to come before the old content is given up.
    EXPECT_THROW(SaveStringToFile(u"\u4E2D"_s, path, nullptr), EEncodingError);
    EXPECT_EQ(fileBytes(path), "old");
    EXPECT_THROW(SaveStringToFile("x", dir + "/no/folder/x.sql", nullptr), EFCreateError);
}

TEST(FileUtils, MakeUniqueFileName)
{
    const QRegularExpression shape(QStringLiteral("^/tmp/x/SkarvelAutosave_[0-9A-F]{32}\\.sql$"));
    // The extension gets exactly one dot in front, whether it comes with none, one or several, and
    // a trailing dot is dropped.
    for (const QString &ext : {QStringLiteral("sql"), QStringLiteral(".sql"), QStringLiteral("..sql.")}) {
        EXPECT_TRUE(shape.match(MakeUniqueFileName("/tmp/x", "SkarvelAutosave_", ext)).hasMatch())
            << ext.toStdString();
        EXPECT_TRUE(shape.match(MakeUniqueFileName("/tmp/x/", "SkarvelAutosave_", ext)).hasMatch())
            << ext.toStdString();
    }
    // With no folder and no extension, neither a slash nor a dot is added.
    const QString bare = MakeUniqueFileName(QString(), "p", QString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^p[0-9A-F]{32}$")).match(bare).hasMatch()) << bare.toStdString();
    EXPECT_NE(MakeUniqueFileName("/tmp", "a", "b"), MakeUniqueFileName("/tmp", "a", "b"));
}

} // namespace
