// The profile list at size: Load and SortEx over many profiles in the portable
// (SQLite) settings store, the column sorts, a filter, the distinct values of a
// filter menu, and a custom order stored and read back (past "9999").
//
//   bench_login_list [profiles] [folder]   (default: 10000, a new folder under the temp folder)
#include "core/settings/SQLiteStaticStorage.h"
#include "db/LoginListMngr.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

const QString kList = QStringLiteral("\\Software\\Olvarin\\Keyfold\\List");

// Wall time, and the process's CPU time beside it: on a busy machine the
// wall time mostly measures the wait for a core.
class TClock
{
public:
    TClock() { restart(); }
    void restart()
    {
        FWall.start();
        FCpu = cpuNs();
    }
    double wallMs() const { return FWall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return (cpuNs() - FCpu) / 1e6; }

private:
    static qint64 cpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QElapsedTimer FWall;
    qint64 FCpu = 0;
};

// Profiles as users keep them: a few protocols and categories, most without a
// pin, some with comments, passwords enciphered.
void fill(IOLStorage &store, int count)
{
    std::mt19937 rng(20240601);
    const char *protocols[] = {"PostgreSQL", "MySQL", "Oracle", "SQLite", "ODBC", "Firebird"};
    const char *categories[] = {"PRODUCTION", "TEST", "DEV", "", "ARCHIVE"};
    TLoginItem item;
    for (int i = 0; i < count; ++i) {
        item.Clear();
        item.SetKeyName(QStringLiteral("%1 %2 %3").arg(QLatin1String(protocols[rng() % 6])).arg(rng() % 100000).arg(i));
        item.Protocol = QLatin1String(protocols[rng() % 6]);
        item.Username = QStringLiteral("user%1").arg(rng() % 500);
        item.SetPassword(QStringLiteral("secret%1").arg(rng()));
        item.Database = QStringLiteral("//host%1.example:5432/db%2;schema%3").arg(rng() % 50).arg(rng() % 200).arg(rng() % 5);
        item.Category = QLatin1String(categories[rng() % 5]);
        if (rng() % 3 == 0)
            item.Comment = QStringLiteral("remark, with comma %1").arg(rng() % 1000);
        item.Favorite = rng() % 20 == 0 ? 1 : 0;
        store.WriteString(kList, item.KeyName(), item.AsString());
    }
}

void report(const char *label, const TClock &clock, const QString &note = QString())
{
    std::printf("%-26s %8.1f ms wall %8.1f ms CPU   %s\n", label, clock.wallMs(), clock.cpuMs(), qPrintable(note));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/olbench-XXXXXX"));
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    QDir().mkpath(folder);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    qputenv("OLVARIN_HKLM", QFile::encodeName(folder + QStringLiteral("/bench-hklm.db")));
    std::printf("folder %s, %d profiles\n", qPrintable(folder), count);

    auto store = std::make_shared<TSQLiteStorage>(folder, QStringLiteral("OlvarinBenchProfiles"));
    store->DeleteKey(kList);
    TClock clock;
    fill(*store, count);
    report("store the profiles", clock);

    clock.restart();
    QStringList names;
    store->GetValueNames(kList, names);
    qsizetype chars = 0;
    for (const QString &name : std::as_const(names))
        chars += store->ReadString(kList, name, QString()).size();
    report("read the values alone", clock, QStringLiteral("%1 characters").arg(chars));

    TLoginListManager list(store);
    clock.restart();
    list.Load();
    report("Load", clock, QStringLiteral("%1 profiles, %2 skipped").arg(list.Count()).arg(list.Warnings().size()));
    list.SortColumn = viFavorite;
    TClock sortClock;
    list.SortEx();
    report("SortEx by pin", sortClock);
    report("Load + SortEx", clock);

    for (TViewItem column : {viKeyName, viDatabase, viComment}) {
        list.SortColumn = column;
        list.SortDirection = -1;
        clock.restart();
        list.SortEx();
        report(qPrintable(QStringLiteral("SortEx by %1, descending").arg(ViewItemCaption(column))), clock);
    }

    QStringList values;
    clock.restart();
    list.FillLoginStringList(viDatabase, values);
    report("FillLoginStringList", clock, QStringLiteral("%1 distinct databases").arg(values.size()));

    clock.restart();
    list.SetFilter(viCategory, QStringLiteral("TEST"));
    report("SetFilter + SortEx", clock, QStringLiteral("%1 shown").arg(list.Count()));
    clock.restart();
    list.ClearFilter();
    report("ClearFilter + SortEx", clock);

    QList<int> last{list.Count() - 1};
    list.MoveItemsUp(last);
    clock.restart();
    list.SortEx();   // stores the moved order, then reads it back
    const QString lastName = QString::number(list.Count() - 1).rightJustified(4, u'0');
    const bool stored = store->ValueExists(QStringLiteral("\\Software\\Olvarin\\Keyfold\\CustomSort"), lastName);
    report("SortEx, custom order", clock,
           QStringLiteral("stored and read back; value \"%1\" %2").arg(lastName, stored ? "stored" : "MISSING"));

    TLoginListManager again(store);
    clock.restart();
    again.Load();
    again.CustomSorting = true;
    again.SortEx();
    report("Load + SortEx, custom", clock);
    return 0;
}
