/*
 * Checks which files and items a TJumpList passes on and how it sorts them into categories.
 * RecordingRecentDocuments takes the place of the platform's recent documents: the tests share it
 * with the list and then read back the paths that arrived. The application identifier is
 * process-wide state, so the tests compare it with its current value instead of assuming a fixed
 * starting one.
 */
#include "core/app/JumpListHelper.h"

#include "platform/RecentDocuments.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class RecordingRecentDocuments : public IRecentDocuments
{
public:
    bool addFile(const QString &path, QString *error) override
    {
        // The path is recorded before the outcome is decided, so a refused call still counts as an
        // attempt.
        added.append(path);
        if (failing && error)
            *error = QStringLiteral("disk full");
        return !failing;
    }

    QStringList added;
    bool failing = false;
};

QString makeFile(const QString &path)
{
    QFile f(path);
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and cannot stand in a
    // function that returns a QString. The QFile destructor closes the file, which stays on disk
    // empty.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}

TEST(JumpList, RecentFilesMustExistAndWithAnIdentifierHaveAnExtension)
{
    const QString dir = OLTest::makeTempDir();
    const QString script = makeFile(dir + QStringLiteral("/a.sql"));
    const QString bare = makeFile(dir + QStringLiteral("/README"));
    auto recent = std::make_shared<RecordingRecentDocuments>();
    TJumpList list(recent);
    ASSERT_EQ(list.ApplicationId(), ProcessApplicationId());

    // Without an identifier only existence decides: README passes although it has no extension,
    // missing.sql does not.
    list.SetApplicationId(QString());
    list.AddToRecentCategory(script);
    list.AddToRecentCategory(bare);
    list.AddToRecentCategory(dir + QStringLiteral("/missing.sql"));
    EXPECT_EQ(recent->added, (QStringList{script, bare}));

    recent->added.clear();
    list.SetApplicationId(QStringLiteral("Olvarin.Test"));
    list.AddToRecentCategory(script);
    list.AddToRecentCategory(bare);
    TJumpPath path;
    // The relative path is just "a.sql", which names the file only while dir is the current
    // folder. The folder is switched for this one call and put back at once.
    path.Path = QDir(dir).relativeFilePath(script);
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(dir);
    list.AddToRecentCategory(&path);
    QDir::setCurrent(savedCurrent);
    // A null path and a task both add nothing.
    list.AddToRecentCategory(static_cast<const TJumpPath *>(nullptr));
    TJumpTask task;
    task.Title = QStringLiteral("New tab");
    list.AddToRecentCategory(&task);
    EXPECT_EQ(recent->added, (QStringList{script, script}));   // relative paths made absolute

    // A list that cannot be written is not the caller's problem.
    recent->failing = true;
    list.AddToRecentCategory(script);
    EXPECT_EQ(recent->added.size(), 3);
}

TEST(JumpList, TheProcessKeepsTheFirstIdentifier)
{
    auto recent = std::make_shared<RecordingRecentDocuments>();
    TJumpList first(recent);
    first.SetApplicationId(QStringLiteral("Olvarin.First"));
    // Another test in the same process may have set an identifier already, so this need not be
    // "Olvarin.First". What counts is that the second call below leaves it alone while it changes
    // the list's own identifier.
    const QString process = ProcessApplicationId();
    EXPECT_FALSE(process.isEmpty());
    first.SetApplicationId(QStringLiteral("Olvarin.Second"));
    EXPECT_EQ(first.ApplicationId(), QStringLiteral("Olvarin.Second"));
    EXPECT_EQ(ProcessApplicationId(), process);
    TJumpList second(recent);
    EXPECT_EQ(second.ApplicationId(), process);
}

TEST(JumpList, CategoriesGroupBySortedNamesAndLeaveOutItemsWithoutEntry)
{
    TJumpList list(std::make_shared<RecordingRecentDocuments>());
    // Returns the item's address so that results can be compared by identity. This works only if
    // items stay in place while later ones are added.
    auto path = [&](const char *category, const char *file) {
        TJumpPath &p = list.AddJumpPath();
        p.CustomCategory = QString::fromUtf8(category);
        p.Path = QString::fromUtf8(file);
        return &p;
    };
    auto task = [&](const char *category, const char *title) {
        TJumpTask &t = list.AddJumpTask();
        t.CustomCategory = QString::fromUtf8(category);
        t.Title = QString::fromUtf8(title);
        return &t;
    };
    const TJumpItem *b1 = path("beta", "/x/b1.sql");
    path("beta", "/x/no-extension");                 // no entry
    const TJumpItem *a1 = task("Alpha", "Run");
    task("Alpha", "");                               // a task without title in a category: no entry
    const TJumpItem *u1 = task("", "");              // a user task without title still makes one
    const TJumpItem *sep = &list.AddJumpSeparator();
    path("BETA", "/x/other-spelling.sql");           // left out: "beta" came first
    path("gamma", "/x/none");                        // a category left empty is dropped

    // Four of the eight items make an entry. The nameless group comes first and keeps the order of
    // adding: the user task, then the separator.
    const std::vector<TJumpCategory> categories = list.Categories();
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].Name, QString());
    EXPECT_EQ(categories[0].Items, (std::vector<const TJumpItem *>{u1, sep}));
    EXPECT_EQ(categories[1].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(categories[1].Items, (std::vector<const TJumpItem *>{a1}));
    EXPECT_EQ(categories[2].Name, QStringLiteral("beta"));
    EXPECT_EQ(categories[2].Items, (std::vector<const TJumpItem *>{b1}));

    list.Apply();
    // Apply also keeps the four items that made no entry.
    EXPECT_EQ(list.JumpItems().size(), 8u);
    list.Clear();
    EXPECT_TRUE(list.JumpItems().empty());
    EXPECT_TRUE(list.Categories().empty());
}

} // namespace
