#include "core/gui/ShellExecute.h"

#include "platform/Exception.h"
#include "tests/support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class ShellExecuteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = OLTest::makeTempDir();
        SetDesktopOpener([this](const QUrl &url) {
            opened.push_back(url);
            return openerWorks;
        });
    }
    void TearDown() override { SetDesktopOpener({}); }

    QString makeFile(const QString &name, const QByteArray &content, bool executable)
    {
        QFile f(dir + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return f.fileName();
    }

    QString dir;
    std::vector<QUrl> opened;
    bool openerWorks = true;
};

TEST_F(ShellExecuteTest, UrlsDocumentsAndFoldersGoToTheDesktop)
{
    const QString doc = makeFile(QStringLiteral("notes.txt"), "x", false);
    EXPECT_TRUE(ShellExecuteChecked(QStringLiteral("https://example.org/a"), {}, QString(), true));
    EXPECT_TRUE(ShellExecuteChecked(doc, {}, QString(), true));
    EXPECT_TRUE(ShellExecuteChecked(QStringLiteral("notes.txt"), {}, dir, true));
    EXPECT_TRUE(ShellExecuteChecked(dir, {}, QString(), true));
    const std::vector<QUrl> expected = {QUrl(QStringLiteral("https://example.org/a")), QUrl::fromLocalFile(doc),
                                        QUrl::fromLocalFile(doc), QUrl::fromLocalFile(dir)};
    EXPECT_EQ(opened, expected);
}

TEST_F(ShellExecuteTest, ProgramsStartWithTheirArguments)
{
    const QString out = dir + QStringLiteral("/out.txt");
    const QString program = makeFile(
        QStringLiteral("tool"),
        QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(out).toUtf8(), true);
    EXPECT_TRUE(ShellExecuteChecked(program, {QStringLiteral("a b"), QStringLiteral("c;d")}, QString(), true));
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(out) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("a b|c;d|"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ShellExecuteTest, FailuresRaiseOnlyWhenAsked)
{
    const QString missing = QStringLiteral("missing.txt");
    EXPECT_FALSE(ShellExecuteChecked(missing, {}, dir + u'/', false));
    try {
        ShellExecuteChecked(missing, {}, dir + u'/', true);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error starting: %1/missing.txt\r\nThe file does not exist.").arg(dir));
    }
    openerWorks = false;
    EXPECT_THROW(ShellExecuteChecked(QStringLiteral("https://example.org"), {}, QString(), true), Exception);
}

TEST_F(ShellExecuteTest, OutsideTextOpensOnlyWhenHarmless)
{
    const QString doc = makeFile(QStringLiteral("a.pdf"), "x", false);
    const QString script = makeFile(QStringLiteral("evil.sh"), "#!/bin/sh\ntouch pwned\n", true);
    ShellOpenFromOutside(QStringLiteral("https://example.org"));
    ShellOpenFromOutside(doc);
    for (const QString &bad : {script, QUrl::fromLocalFile(script).toString(), QStringLiteral("sh"),
                               QStringLiteral("vnc://host")})
        EXPECT_THROW(ShellOpenFromOutside(bad), Exception) << qPrintable(bad);
    const std::vector<QUrl> expected = {QUrl(QStringLiteral("https://example.org")), QUrl::fromLocalFile(doc)};
    EXPECT_EQ(opened, expected);
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

} // namespace
