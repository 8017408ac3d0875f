/*
 * Checks how text is classed as a URL or a relative path, how a path is resolved against a base
 * folder, and which outside text may be opened. The first two tests work on strings alone, while
 * the last needs real files, since a file's existence and its permissions affect the answer.
 */
#include "core/app/WinUtils.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(WinUtils, UrlAndRelativePathTests)
{
    struct Case { const char *text; bool url, relative; };
    // The two answers are independent: a URL also counts as relative, as it does not begin with
    // "/". A drive path such as "C:\x" is relative for the same reason, and so is the empty text.
    const Case cases[] = {
        {"http://x", true, true},      {"https://example.org/a?b", true, true},
        {"mailto:a@b.c", true, true},  {"ftp://h/f", true, true},
        {"/tmp/x", false, false},      {"x.sql", false, true},
        {"../x.sql", false, true},     {"C:\\x", false, true},
        {"", false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsURLPath(QString::fromLatin1(c.text)), c.url) << c.text;
        EXPECT_EQ(IsRelativePath(QString::fromLatin1(c.text)), c.relative) << c.text;
    }
}

TEST(WinUtils, MakeAbsolutePath)
{
    struct Case { const char *path, *base, *result; };
    // For "../../../x" on "/a" the first ".." removes "a", the other two find nothing to remove,
    // and "/x" is left. An absolute path ignores the base but still has its "." and ".." worked
    // out.
    const Case cases[] = {
        {"../scripts/a.sql", "/home/u/work", "/home/u/scripts/a.sql"},   // base without "/"
        {"a.sql", "/home/u/work/", "/home/u/work/a.sql"},
        {".", "/home/u/work", "/home/u/work"},
        {"./x/./y", "/b", "/b/x/y"},
        {"/etc/./x/../hosts", "/ignored", "/etc/hosts"},
        {"../../../x", "/a", "/x"},                                        // not above the root
        {"..", "/", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MakeAbsolutePath(QString::fromLatin1(c.path), QString::fromLatin1(c.base)),
                  QString::fromLatin1(c.result)) << c.path;
}

TEST(WinUtils, OnlyHarmlessOutsideTextMayBeOpened)
{
    const QString dir = OLTest::makeTempDir();
    // The execute bit is added to the permissions the file already has, so it stays readable.
    const auto makeFile = [&dir](const QString &name, bool executable) {
        QFile f(dir + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return f.fileName();
    };
    const QString doc = makeFile(QStringLiteral("report.pdf"), false);
    const QString script = makeFile(QStringLiteral("run.sh"), true);
    const QString launcher = makeFile(QStringLiteral("app.desktop"), false);
    const QString winProgram = makeFile(QStringLiteral("setup.EXE"), false);

    struct Case { QString text; bool allowed; };
    // The launcher and "setup.EXE" have no execute bit, so they must be refused by name, whatever
    // the case of the letters. The document and the script each appear as a path and as a file
    // URL, and both spellings must get the same answer.
    const Case cases[] = {
        {QStringLiteral("https://example.org/x"), true},
        {QStringLiteral("HTTP://example.org"), true},
        {QStringLiteral("mailto:someone@example.org"), true},
        {QStringLiteral("ftp://example.org/f"), true},
        {doc, true},
        {QUrl::fromLocalFile(doc).toString(), true},
        {script, false},
        {QUrl::fromLocalFile(script).toString(), false},
        {launcher, false},
        {winProgram, false},
        {dir, false},                                         // a folder
        {dir + QStringLiteral("/missing.pdf"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("smb://host/share"), false},
        {QStringLiteral("file://otherhost/x.pdf"), false},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that a reason left by one case cannot pass for the next.
        QString reason;
        EXPECT_EQ(IsSafeToOpenFromOutside(c.text, &reason), c.allowed) << qPrintable(c.text);
        // A reason is given exactly when the text is refused.
        EXPECT_EQ(reason.isEmpty(), c.allowed) << qPrintable(c.text);
    }
}

} // namespace
