// The SQL builder panel on a schema with many tables: the time from the
// refresh to a filled object list (the metadata task, the objects, the
// columns sized), painting the list while it scrolls through, sorting by
// each column, a search that finds nothing, and the columns of one table;
// the process's peak memory.
//
//   bench_sqlbuilder_list [tables] [database file]
// Default: 50000 tables in a SQLite file under /tmp, made on the first run
// and reused afterwards (the same count means the same file).

#include "core/settings/SQLiteStaticStorage.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "querytab/sqlbuilder/gui/SBListViews.h"
#include "querytab/sqlbuilder/gui/SQLBuilder.h"

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// An existing file is used as it stands, without comparing its tables with the count. The default
// path carries the count in its name, so another count gets another file.
void createTables(const QString &path, int count)
{
    if (QFileInfo::exists(path))
        return;
    std::printf("creating %d tables in %s ...\n", count, qPrintable(path));
    TZConnection c;
    c.setProtocol(QStringLiteral("sqlite"));
    c.setDatabase(path);
    c.connect();
    // One transaction around all the statements; otherwise SQLite would commit each create table
    // on its own, which is far slower for thousands of tables.
    c.executeDirect(QStringLiteral("begin"));
    // The prefix goes round by i % 3: emp_0, Dept_1, pay_2, emp_3. Neighbouring numbers thus
    // differ in prefix and in case, which gives the sorts something to reorder.
    for (int i = 0; i < count; ++i)
        c.executeDirect(QStringLiteral("create table %1_%2 (id int primary key, name text, amount numeric)")
                            .arg(i % 3 == 0 ? QStringLiteral("emp") : (i % 3 == 1 ? QStringLiteral("Dept") : QStringLiteral("pay")))
                            .arg(i));
    c.executeDirect(QStringLiteral("commit"));
}

template <typename F>
double ms(F work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop on the calling thread until the builder reports no pending requests. The
// pass after the loop handles events still queued when the count reached zero, so that their cost
// stays inside the caller's measurement.
void waitFor(TSQLBuilder &builder)
{
    while (builder.PendingRequests() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication is constructed, since Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                  : QStringLiteral("/tmp/olvarin_bench_sqlbuilder_list_%1.db").arg(count);
    createTables(path, count);

    // Declared ahead of the storage and the manager, so the directory is removed only after both
    // are gone.
    QTemporaryDir settings;
    qputenv("OLVARIN_HKCU", QDir(settings.path()).filePath(QStringLiteral("hkcu.db")).toUtf8());
    qputenv("OLVARIN_HKLM", QDir(settings.path()).filePath(QStringLiteral("hklm.db")).toUtf8());
    auto storage = std::make_shared<TSQLiteStorage>(settings.path(), QStringLiteral("OlvarinShared"));
    TZConnManager manager;
    manager.SetSharedStorage(storage, QStringLiteral("\\Software\\Olvarin\\Keyfold"));
    QString key;
    {
        // The list takes over the item, so the key is read from what AddLoginItem returns. Only
        // that copy leaves the block; the list itself is gone before the login.
        TLoginListManager list(storage);
        list.Load();
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(QStringLiteral("Bench"));
        item->Protocol = QStringLiteral("SQLite");
        item->Database = path;
        key = list.AddLoginItem(std::move(item))->KeyName();
    }
    manager.Login(key);
    QCoreApplication::processEvents();
    if (!manager.Connected()) {
        std::fprintf(stderr, "could not log on to %s\n", qPrintable(path));
        return 1;
    }

    TSQLBuilder builder(&manager, nullptr);
    builder.resize(360, 900);
    // Without show the repaints below would do nothing, because Qt does not paint hidden widgets.
    // The fixed size keeps the painted area the same from run to run.
    builder.show();
    std::printf("SQL builder object list, %d tables (SQLite), platform %s\n", count,
                qPrintable(QApplication::platformName()));
    for (int run = 1; run <= 3; ++run) {
        const double refresh = ms([&] {
            builder.RefreshSQLBuilder();
            waitFor(builder);
        });
        const int rows = builder.ObjVListView->model()->rowCount();
        QScrollBar *bar = builder.ObjVListView->verticalScrollBar();
        int pages = 0;
        const double scroll = ms([&] {
            // About 200 stops over the whole range: a maximum of 50000 gives steps of 250 and 201
            // repaints. The lower bound of 1 keeps the loop moving when the maximum is below 200.
            for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->maximum() / 200), ++pages) {
                bar->setValue(v);
                // repaint draws at once; update would only queue a request, and Qt could merge
                // several into one.
                builder.ObjVListView->viewport()->repaint();
            }
        });
        const double sort = ms([&] {
            // Emits the header's signal as a mouse click would. Column 0 comes again at the end,
            // so it is also sorted from the order column 2 left.
            for (int column : {0, 1, 2, 0})
                builder.ObjVListView->horizontalHeader()->sectionClicked(column);
        });
        // Set outside the timer, so the search figure holds only what the trigger itself does
        // before returning.
        builder.TableSearchBtnEdit->setText(QStringLiteral("no such table"));
        const double search = ms([&] { builder.TableSearchButton->trigger(); });
        builder.ObjVListView->selectRow(rows / 2);
        // The clock starts after selectRow, so this is the wait for the requests still pending,
        // not the selection itself.
        const double details = ms([&] { waitFor(builder); });
        std::printf("run %d: refresh to list %8.1f ms (%d rows); %d repaints while scrolling %8.1f ms; "
                    "four sorts %8.1f ms; search without a hit %7.1f ms; one table's columns %6.1f ms (%d)\n",
                    run, refresh, rows, pages, scroll, sort, search, details,
                    builder.DetailsListView->topLevelItemCount());
    }
    std::printf("peak memory %.1f MB\n", BenchSupport::peakRssMB());
    // Logs out while the builder still exists; declared after the manager, the builder is
    // destroyed before it.
    manager.Logout(false);
    return 0;
}
