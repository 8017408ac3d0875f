#include "platform/RecentDocuments.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QMap>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");

// What a reader of the list sees of one entry.
struct Entry
{
    QString mimeType;
    QString title;
    QString modified;
    QMap<QString, int> apps;      // name -> count
    QMap<QString, QString> execs;
};

// The entries of a list by URI; an empty map when it is not well-formed.
QMap<QString, Entry> readList(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader r(&f);
    QMap<QString, Entry> entries;
    QString current;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = r.attributes();
        if (r.name() == u"bookmark" && r.namespaceUri().isEmpty()) {
            current = a.value(QStringLiteral("href")).toString();
            entries[current].modified = a.value(QStringLiteral("modified")).toString();
        } else if (r.name() == u"title") {
            entries[current].title = r.readElementText();
        } else if (r.name() == u"mime-type") {
            entries[current].mimeType = a.value(QStringLiteral("type")).toString();
        } else if (r.name() == u"application" && r.namespaceUri() == kBookmarkNs) {
            const QString name = a.value(QStringLiteral("name")).toString();
            entries[current].apps[name] = a.value(QStringLiteral("count")).toInt();
            entries[current].execs[name] = a.value(QStringLiteral("exec")).toString();
        }
    }
    return r.hasError() ? QMap<QString, Entry>() : entries;
}

QString makeFile(const QString &dir, const QString &name)
{
    QFile f(dir + u'/' + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return f.fileName();
}

QString uriOf(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

TEST(RecentDocuments, ANewListHoldsTheFileWithTheProgram)
{
    const QString dir = OLTest::makeTempDir();
    const QString script = makeFile(dir, QStringLiteral("my script #1.sql"));
    TXbelRecentDocuments list(dir + QStringLiteral("/share/recently-used.xbel"), QStringLiteral("Skarvel2"),
                              QStringLiteral("'/opt/Skarvel2_64bit %u'"));
    QString error;
    ASSERT_TRUE(list.addFile(script, &error)) << error.toStdString();
    const auto entries = readList(list.fileName());
    ASSERT_EQ(entries.keys(), QStringList{uriOf(script)});
    const Entry &e = entries.first();
    EXPECT_EQ(e.mimeType, QStringLiteral("application/sql"));
    EXPECT_EQ(e.apps, (QMap<QString, int>{{QStringLiteral("Skarvel2"), 1}}));
    EXPECT_EQ(e.execs.value(QStringLiteral("Skarvel2")), QStringLiteral("'/opt/Skarvel2_64bit %u'"));
    EXPECT_TRUE(uriOf(script).contains(QStringLiteral("%23")));   // "#" is escaped in the URI
}

TEST(RecentDocuments, OtherProgramsEntriesStayAndOursAreCounted)
{
    const QString dir = OLTest::makeTempDir();
    const QString shared = makeFile(dir, QStringLiteral("shared.sql"));
    const QString ours = makeFile(dir, QStringLiteral("ours.sql"));
    QFile fixture(OLTest::dataPath(QStringLiteral("recently-used.xbel")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QString listFile = dir + QStringLiteral("/recently-used.xbel");
    QFile out(listFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(fixture.readAll().replace("@SHARED@", uriOf(shared).toUtf8()));
    out.close();
    const auto before = readList(listFile);
    ASSERT_EQ(before.size(), 2);

    TXbelRecentDocuments list(listFile, QStringLiteral("Skarvel2"), QStringLiteral("'x %u'"));
    QString error;
    for (const QString &file : {shared, ours, shared})
        ASSERT_TRUE(list.addFile(file, &error)) << error.toStdString();

    const auto after = readList(listFile);
    ASSERT_EQ(after.size(), 3);
    const Entry &notes = after.value(QStringLiteral("file:///home/u/notes.txt"));
    const Entry &notesBefore = before.value(QStringLiteral("file:///home/u/notes.txt"));
    EXPECT_EQ(notes.title, QStringLiteral("Notes & more"));
    EXPECT_EQ(notes.apps, notesBefore.apps);
    EXPECT_EQ(notes.execs, notesBefore.execs);
    EXPECT_EQ(notes.modified, notesBefore.modified);

    const Entry &sharedEntry = after.value(uriOf(shared));
    EXPECT_EQ(sharedEntry.apps, (QMap<QString, int>{{QStringLiteral("Text Editor"), 1}, {QStringLiteral("Skarvel2"), 2}}));
    EXPECT_EQ(sharedEntry.mimeType, QStringLiteral("application/sql"));
    EXPECT_NE(sharedEntry.modified, before.value(uriOf(shared)).modified);
    EXPECT_EQ(after.value(uriOf(ours)).apps, (QMap<QString, int>{{QStringLiteral("Skarvel2"), 1}}));
}

TEST(RecentDocuments, ABrokenListIsLeftAlone)
{
    const QString dir = OLTest::makeTempDir();
    const QString file = makeFile(dir, QStringLiteral("a.sql"));
    for (const QByteArray &broken : {QByteArray("<xbel version=\"1.0\"><bookmark href=\"x\">"),
                                     QByteArray("<html><body/></html>"), QByteArray("not xml at all")}) {
        const QString listFile = dir + QStringLiteral("/recently-used.xbel");
        QFile out(listFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(broken);
        out.close();
        TXbelRecentDocuments list(listFile, QStringLiteral("Skarvel2"), QStringLiteral("'x %u'"));
        QString error;
        EXPECT_FALSE(list.addFile(file, &error)) << broken.toStdString();
        EXPECT_TRUE(error.startsWith(listFile)) << error.toStdString();
        QFile in(listFile);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), broken);
    }
}

TEST(RecentDocuments, AListThatCannotBeWrittenFails)
{
    const QString dir = OLTest::makeTempDir();
    const QString file = makeFile(dir, QStringLiteral("a.sql"));
    // A plain file where the list's folder should be.
    const QString blocker = makeFile(dir, QStringLiteral("share"));
    TXbelRecentDocuments list(blocker + QStringLiteral("/recently-used.xbel"), QStringLiteral("S"), QStringLiteral("'x %u'"));
    QString error;
    EXPECT_FALSE(list.addFile(file, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RecentDocuments, TheRunningProgramWritesTheDesktopsList)
{
    const TXbelRecentDocuments list = TXbelRecentDocuments::forRunningProgram();
    EXPECT_EQ(list.fileName(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel"));
}

} // namespace
