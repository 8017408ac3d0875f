#include "platform/PrivatePaths.h"

#include "platform/Exception.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// What a folder of fixed name in the shared temp folder may be found as.
enum class Found { Missing, Private, Wide, Link, File, OtherOwner };

// Puts `what` at `path`; false when this machine cannot (another owner needs root).
bool plant(const QString &path, Found what, const QString &scratch)
{
    const QByteArray native = QFile::encodeName(path);
    switch (what) {
    case Found::Missing:
        return true;
    case Found::Private:
        return ::mkdir(native.constData(), 0700) == 0;
    case Found::Wide:
        return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), 0777) == 0;
    case Found::Link: {
        const QString target = scratch + QStringLiteral("/target");
        return QDir().mkdir(target) && ::chmod(QFile::encodeName(target).constData(), 0700) == 0
               && QFile::link(target, path);
    }
    case Found::File:
        OLTest::writeFileBytes(path, "x");
        return QFileInfo(path).isFile();
    case Found::OtherOwner:
        return ::mkdir(native.constData(), 0700) == 0 && ::chown(native.constData(), 65534, 65534) == 0;
    }
    return false;
}

struct Case
{
    Found What;
    bool Accepted;
};

const Case kCases[] = {
    {Found::Missing, true}, {Found::Private, true}, {Found::Wide, false},
    {Found::Link, false},   {Found::File, false},   {Found::OtherOwner, false},
};

TEST(PrivatePaths, OnlyAFolderOfThisUserAloneIsUsed)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.What));
        const QString scratch = OLTest::makeTempDir();
        const QString dir = scratch + QStringLiteral("/Prog-1000");
        if (!plant(dir, c.What, scratch)) {
            EXPECT_EQ(c.What, Found::OtherOwner) << "cannot plant";
            continue;
        }
        const mode_t before = c.What == Found::Missing ? 0 : modeOf(dir);
        QString error;
        EXPECT_EQ(PrivatePaths::makePrivateDir(dir, &error), c.Accepted) << error.toStdString();
        EXPECT_EQ(PrivatePaths::isPrivateDir(dir), c.Accepted);
        if (c.Accepted) {
            EXPECT_EQ(modeOf(dir), 0700);
            EXPECT_EQ(PrivatePaths::tempDir(dir), dir);
            continue;
        }
        EXPECT_TRUE(error.contains(dir)) << error.toStdString();
        // A refused folder is left as it was, and a fresh private one serves
        // instead, the same for every call of the process.
        EXPECT_EQ(modeOf(dir), before);
        const QString fresh = PrivatePaths::tempDir(dir);
        EXPECT_NE(fresh, dir);
        EXPECT_TRUE(fresh.startsWith(dir + u'-')) << fresh.toStdString();
        EXPECT_TRUE(PrivatePaths::isPrivateDir(fresh));
        EXPECT_EQ(PrivatePaths::tempDir(dir), fresh);
    }
}

TEST(PrivatePaths, RuntimeFolderThatOthersMayUseIsRefused)
{
    const QString runtime = OLTest::makeTempDir();
    OLTest::ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    const QString dir = runtime + QStringLiteral("/Olvarin");
    EXPECT_EQ(PrivatePaths::runtimeDir(), dir);
    EXPECT_EQ(modeOf(dir), 0700);

    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
    try {
        PrivatePaths::runtimeDir();
        ADD_FAILURE() << "a folder others may use was taken";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(dir)) << e.message().toStdString();
    }
    EXPECT_EQ(modeOf(dir), 0777);
}

} // namespace
