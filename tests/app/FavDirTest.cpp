/*
 * Checks the scan that fills a TFavDir tree from a folder on disk, and the scanner that delivers
 * such a tree as an event. ScanFavoritesFolder puts matching names into FileList and subfolders
 * into DirList, in name order, and asks a callback whether to stop. The tests build real folders
 * with symbolic links to pin down loops, depth and interruption. For TFavoritesScanner, the
 * receiver's event handler passes each event to TakeTree, which hands over the tree if it belongs
 * to the scan started last. Delivery needs a running event loop, so the tests pump events
 * themselves.
 */
#include "app/FavDir.h"

#include "app/FileSearchThread.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Makes the missing parent folders too, so paths can be listed in any order. The files stay empty
// because the scan is judged by names alone.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The target is stored as given: a relative one is resolved from the folder that holds the link,
// and it need not exist, which is how a broken link is made.
void link(const QString &target, const QString &path)
{
    ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
}

// Returns null when the folder has no such entry. The result still belongs to the tree and is
// valid only as long as the tree is.
const TFavDir *child(const TFavDir &dir, const QString &name)
{
    for (const auto &[entry, sub] : dir.DirList) {
        if (entry == name)
            return sub.get();
    }
    return nullptr;
}

// Keeps the order of DirList, so that a comparison checks the sorting as well as the names.
QStringList dirNames(const TFavDir &dir)
{
    QStringList names;
    for (const auto &entry : dir.DirList)
        names.append(entry.first);
    return names;
}

// Extensions are given in capitals and without a dot; a.sql and b.TXT both match, so case does not
// count in the file names.
const QStringList kSqlTxt = {u"SQL"_s, u"TXT"_s};

// root/
//   .git/x.sql  .HG/y.sql  .hidden.sql  a.sql  b.TXT  c.doc  docs/readme.doc
//   Empty/inner/z.doc  loop -> root  notes.txt  other -> ../outside  sub/s.sql
//   zz.sql
// outside/o.sql
class FavoritesTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FBase = OLTest::makeTempDir();
        FRoot = FBase + u"/root"_s;
        for (const char *file : {"root/.git/x.sql", "root/.HG/y.sql", "root/.hidden.sql", "root/a.sql",
                                 "root/b.TXT", "root/c.doc", "root/docs/readme.doc", "root/Empty/inner/z.doc",
                                 "root/notes.txt", "root/sub/s.sql", "root/zz.sql", "outside/o.sql"})
            touch(FBase + u'/' + QLatin1String(file));
        // One absolute link leads back to the root and makes a loop, and one relative link leads
        // out of it to a folder that may be scanned.
        link(FRoot, FRoot + u"/loop"_s);
        link(u"../outside"_s, FRoot + u"/other"_s);
    }

    QString FBase;
    QString FRoot;
};

TEST_F(FavoritesTree, ScanListsMatchingFilesAndFoldersInNameOrder)
{
    TFavDir root(FRoot);
    ScanFavoritesFolder(root, kSqlTxt, {});

    EXPECT_EQ(root.FileList, (QStringList{u".hidden.sql"_s, u"a.sql"_s, u"b.TXT"_s, u"notes.txt"_s, u"zz.sql"_s}))
        << "the files after the link back to the root are still read";
    // Empty stands between docs and other, so the order ignores case; by character code the
    // capital would come first. Folders without matching files are listed too.
    EXPECT_EQ(dirNames(root), (QStringList{u"docs"_s, u"Empty"_s, u"other"_s, u"sub"_s}))
        << "no .git, no .HG, no link back to the root";

    EXPECT_TRUE(child(root, u"docs"_s)->IsEmpty());
    EXPECT_TRUE(child(root, u"Empty"_s)->IsEmpty()) << "only a subfolder without matching files";
    EXPECT_FALSE(root.IsEmpty());

    const TFavDir *other = child(root, u"other"_s);
    ASSERT_NE(other, nullptr);
    // A folder reached through a link carries its resolved path, while the plain folder sub below
    // keeps the root's path with its name added. The expected path is resolved as well, in case
    // the temporary folder itself lies behind a link.
    EXPECT_EQ(other->RootPath, QFileInfo(FBase + u"/outside"_s).canonicalFilePath());
    EXPECT_EQ(other->FileList, QStringList{u"o.sql"_s});

    const TFavDir *sub = child(root, u"sub"_s);
    EXPECT_EQ(sub->RootPath, FRoot + u"/sub"_s);
    EXPECT_EQ(sub->FileList, QStringList{u"s.sql"_s});
}

TEST_F(FavoritesTree, MissingRootGivesAnEmptyTree)
{
    TFavDir root(FBase + u"/nothing"_s);
    ScanFavoritesFolder(root, kSqlTxt, {});
    EXPECT_TRUE(root.IsEmpty());
    // Checked apart from IsEmpty, which is also true for a folder that has subfolders but no
    // matching files in them.
    EXPECT_TRUE(root.DirList.empty());
}

TEST_F(FavoritesTree, InterruptionEndsTheScanWhereItIs)
{
    TFavDir untouched(FRoot);
    ScanFavoritesFolder(untouched, kSqlTxt, [] { return true; });
    EXPECT_TRUE(untouched.DirList.empty());
    EXPECT_TRUE(untouched.FileList.isEmpty());

    int asked = 0;
    TFavDir partial(FRoot);
    // The fifth question is answered with a stop. The first comes before the folder, the next
    // three before .git, .HG and .hidden.sql, and the fifth before a.sql, so .hidden.sql is the
    // one file listed. Skipped folders cost a question too.
    ScanFavoritesFolder(partial, kSqlTxt, [&asked] { return ++asked > 4; });
    EXPECT_EQ(asked, 5) << "asked before the folder and before each entry, and not again once told";
    EXPECT_EQ(partial.FileList, QStringList{u".hidden.sql"_s});
}

TEST(FavoritesScan, LinksThatLoopEndAndFolderNamesComeSorted)
{
    // a/to-b -> b and b/to-a -> a loop through each other; b/self -> b.
    const QString root = OLTest::makeTempDir();
    touch(root + u"/a/one.sql"_s);
    touch(root + u"/b/two.sql"_s);
    link(root + u"/b"_s, root + u"/a/to-b"_s);
    link(root + u"/a"_s, root + u"/b/to-a"_s);
    link(root + u"/b"_s, root + u"/b/self"_s);
    link(root + u"/missing"_s, root + u"/broken.sql"_s);
    link(root + u"/a/one.sql"_s, root + u"/linked.sql"_s);

    TFavDir tree(root);
    ScanFavoritesFolder(tree, {u"SQL"_s}, {});
    EXPECT_EQ(tree.FileList, QStringList{u"linked.sql"_s}) << "a link to a file is a file; a broken one is not";
    const TFavDir *a = child(tree, u"a"_s);
    ASSERT_NE(a, nullptr);
    const TFavDir *viaLink = child(*a, u"to-b"_s);
    ASSERT_NE(viaLink, nullptr);
    EXPECT_EQ(viaLink->FileList, QStringList{u"two.sql"_s});
    EXPECT_TRUE(viaLink->DirList.empty()) << "its links lead back into the chain";
    const TFavDir *b = child(tree, u"b"_s);
    ASSERT_NE(b, nullptr);
    // The link to-a is not followed here either, although a is not a parent of b on this path; a
    // sorts first and has been read by then.
    EXPECT_TRUE(b->DirList.empty());
    EXPECT_EQ(b->FileList, QStringList{u"two.sql"_s});
}

TEST(FavoritesScan, DepthLimitCutsOnlyTheDeepBranch)
{
    // root/a/d/d/.../d: 101 nested folders, a file at every level; a shallow
    // folder whose name sorts after the deep branch.
    const QString root = OLTest::makeTempDir();
    QString path = root + u"/a"_s;
    touch(root + u"/f.sql"_s);
    for (int level = 1; level <= 101; ++level) {
        // The file is written before the path grows: level 1 gives a/f.sql, level 2 gives
        // a/d/f.sql, and level 101 lies below a hundred folders named d.
        touch(path + u"/f.sql"_s);
        path += u"/d"_s;
    }
    touch(root + u"/z/late.sql"_s);

    TFavDir tree(root);
    ScanFavoritesFolder(tree, {u"SQL"_s}, {});
    int levelsWithFiles = 0;
    const TFavDir *dir = &tree;
    while (dir) {
        // Counts levels that hold files, so a folder listed at the limit but not read would not
        // count. The walk ends when child returns null.
        if (!dir->FileList.isEmpty())
            ++levelsWithFiles;
        const TFavDir *next = child(*dir, dir == &tree ? u"a"_s : u"d"_s);
        dir = next;
    }
    EXPECT_EQ(levelsWithFiles, kMaxFavoritesDepth) << "the root and the first 99 nested folders";
    const TFavDir *late = child(tree, u"z"_s);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->FileList, QStringList{u"late.sql"_s});
}

TEST(FavoritesScan, PrettifyFolderName)
{
    // A name without small letters keeps its first character and has the rest lowered: NOTES.TXT
    // becomes Notes.txt, and 2024 Q1 becomes 2024 q1. One small letter, as in Report.sql, leaves
    // the name alone, and so does a character such as a bracket or an accented capital.
    const std::pair<QString, QString> cases[] = {
        {u"NOTES.TXT"_s, u"Notes.txt"_s},   {u"Report.sql"_s, u"Report.sql"_s}, {u"SCRIPTS"_s, u"Scripts"_s},
        {u"MY_DIR~1"_s, u"My_dir~1"_s},     {u"2024 Q1"_s, u"2024 q1"_s},       {u"[OLD]"_s, u"[OLD]"_s},
        {u"CAF\u00C9"_s, u"CAF\u00C9"_s},   {u"a"_s, u"a"_s},                   {QString(), QString()},
    };
    for (const auto &[name, shown] : cases)
        EXPECT_EQ(PrettifyFolderName(name), shown) << name.toStdString();
}

TEST(FavoritesScan, ExtensionsFromTheFiltersOption)
{
    // Leading dots are dropped, letters become capitals and the order of the option is kept.
    EXPECT_EQ(FavoritesExtensionsFromFilters(u"sql,..txt,KWF"_s), (QStringList{u"SQL"_s, u"TXT"_s, u"KWF"_s}));
    EXPECT_EQ(FavoritesExtensionsFromFilters(u"SQL"_s), QStringList{u"SQL"_s});
    EXPECT_TRUE(FavoritesExtensionsFromFilters(QString()).isEmpty());
}

// Takes the trees the scanner accepts and counts the events it drops.
class TreeReceiver : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != TWindowMessageEvent::typeOf(WM_FAVORITESLOADED))
            return QObject::event(e);
        // Counted before TakeTree decides, so refused events are included.
        ++Delivered;
        if (std::unique_ptr<TFavDir> tree = Scanner ? Scanner->TakeTree(e) : nullptr)
            Trees.push_back(std::move(tree));
        return true;
    }

    // Not owned. It is set after construction, because the scanner needs its receiver first; while
    // it is null, trees are dropped with their events.
    TFavoritesScanner *Scanner = nullptr;
    int Delivered = 0;
    std::vector<std::unique_ptr<TFavDir>> Trees;
};

// Posted events arrive only while this loop runs. The condition is asked once more at the end, so
// one met just at the limit of 30 seconds still counts.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST_F(FavoritesTree, ScannerDeliversTheTreeOfTheScanStartedLast)
{
    TreeReceiver receiver;
    TFavoritesScanner scanner(&receiver);
    receiver.Scanner = &scanner;

    EXPECT_TRUE(scanner.Start(FRoot, kSqlTxt));
    EXPECT_TRUE(scanner.Start(FBase + u"/outside"_s, kSqlTxt));
    ASSERT_TRUE(waitFor([&] { return !receiver.Trees.empty(); }));
    scanner.Stop();
    // Gives a late event of the first scan the chance to arrive; the count below must still be
    // one.
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.Trees.size(), 1u);
    EXPECT_EQ(receiver.Trees.front()->RootPath, FBase + u"/outside"_s);
    EXPECT_EQ(receiver.Trees.front()->FileList, QStringList{u"o.sql"_s});

    // A tree of an older scan that arrives late is freed, not shown.
    TFavoritesLoadedEvent stale(std::make_unique<TFavDir>(FRoot), 1);
    // sendEvent calls the handler at once and leaves the event to its owner, so it may live on the
    // stack.
    QCoreApplication::sendEvent(&receiver, &stale);
    EXPECT_EQ(receiver.Trees.size(), 1u);
    // An event of the same number that is no tree is passed over.
    TWindowMessageEvent plain(WM_FAVORITESLOADED);
    QCoreApplication::sendEvent(&receiver, &plain);
    EXPECT_EQ(receiver.Trees.size(), 1u);
}

TEST_F(FavoritesTree, RootOfLessThanTwoCharactersIsNoFavouritesFolder)
{
    TreeReceiver receiver;
    TFavoritesScanner scanner(&receiver);
    receiver.Scanner = &scanner;
    ASSERT_TRUE(scanner.Start(FRoot, kSqlTxt));
    // Start returns false for such a root, but still ends the scan begun above.
    EXPECT_FALSE(scanner.Start(QString(), kSqlTxt));
    EXPECT_FALSE(scanner.Start(u"/"_s, kSqlTxt));
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.Trees.empty()) << "the scan before is ended and its tree not shown";
}

TEST_F(FavoritesTree, ScannerFreedWhileScanningDeliversNothing)
{
    TreeReceiver receiver;
    {
        TFavoritesScanner scanner(&receiver);
        scanner.Start(FRoot, kSqlTxt);
    }
    QCoreApplication::processEvents();
    // The scan may have ended before it was asked to stop; then its tree
    // waits in its event, which owns it.
    EXPECT_LE(receiver.Delivered, 1);
    EXPECT_TRUE(receiver.Trees.empty());
}

} // namespace
