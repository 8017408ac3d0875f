// Runs a script of short INSERT statements through a query tab, and the same
// script through the engine's command-line tool (sqlite3, or psql).
//   bench_query_tab_inserts [statements (10000)] [sqlite|postgres] [shown]
// "postgres" needs the server that scripts/bench starts for it. "shown"
// shows the tab while it runs, so that its painting counts too. Prints
// statements per second for both, and splits the tab's time into the
// worker's minimum time per work item (15 ms), the statements themselves and
// the tab's own work (parsing, queueing, binding, log and status texts), the
// last also per statement.

#include "core/dialogs/ScriptedDialogService.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "querytab/TabFrm.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/run/RunCycle.h"
#include "sql/editor/EditorControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class BenchTabInfo : public ITabInfoInterface
{
public:
    bool GetStopEnabled() override { return false; }
    void SetStopEnabled(bool) override {}
    bool IsAnyTabBusy() override { return false; }
    bool IsAnyTabEditing() override { return false; }
    TEditorControl *GetCurrentEditor(bool) override { return nullptr; }
    TGridMgr *GetCurrentGridManager() override { return nullptr; }
    QString GetWorkspaceFileName() override { return {}; }
    QList<QIcon> GetImageList(int) override { return QList<QIcon>(10); }
    void ShowOptionsPage(bool) override {}
    void RequestSQLBuilderRefresh() override {}
    void LoginWith(const QString &, const QString &) override {}
    void DisconnectDatabase() override {}
    void MarkWorkspaceModified(TEditorControl *) override {}
    QString FormatSQLText(const QString &Text) override { return Text; }
};

// The worker's minimum duration of a query, command or fetch item.
constexpr qint64 kWorkItemFloorMs = 15;

// The processor time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    qputenv("OLVARIN_HKCU", QFile::encodeName(temp.path() + QStringLiteral("/hkcu.db")));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool postgres = argc > 2 && std::strcmp(argv[2], "postgres") == 0;
    const bool shown = argc > 3 && std::strcmp(argv[3], "shown") == 0;
    auto pg = [](const char *Name) { return qEnvironmentVariable((QByteArray("OL_TEST_PG_") + Name).constData()); };
    if (postgres && pg("HOST").isEmpty()) {
        std::fprintf(stderr, "No PostgreSQL server: run this through scripts/bench, which starts one.\n");
        return 1;
    }

    QString script = postgres ? QStringLiteral("drop table if exists t;\ncreate table t (id int, name text);\n")
                              : QStringLiteral("create table t (id int, name text);\n");
    for (int i = 0; i < count; ++i)
        script += QStringLiteral("insert into t values (%1, 'name %1');\n").arg(i);

    // The engine's command-line tool on the same script.
    const QString scriptFile = temp.filePath(QStringLiteral("inserts.sql"));
    {
        QFile f(scriptFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(script.toUtf8());
    }
    QProcess cli;
    cli.setStandardInputFile(scriptFile);
    QElapsedTimer cliTimer;
    cliTimer.start();
    if (postgres) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), pg("PASSWORD"));
        cli.setProcessEnvironment(env);
        cli.setStandardOutputFile(QProcess::nullDevice());
        const QString bin = pg("BIN");
        cli.start(bin.isEmpty() ? QStringLiteral("psql") : bin + QStringLiteral("/psql"),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), pg("HOST"), QStringLiteral("-p"),
                   pg("PORT"), QStringLiteral("-U"), pg("USER"), QStringLiteral("-d"), pg("DATABASE")});
    } else {
        cli.start(QStringLiteral("sqlite3"), {temp.filePath(QStringLiteral("cli.db"))});
    }
    const bool cliRan = cli.waitForFinished(600000) && cli.exitCode() == 0;
    const qint64 cliMs = cliTimer.elapsed();

    // The tab.
    TScriptedDialogService dialogs;
    SetDialogService(&dialogs);
    auto options = std::make_unique<TAppOptionHandler>(std::make_shared<TRegStorage>(),
                                                       QStringLiteral("\\Software\\OlvarinBench"), QStringLiteral("Options"));
    options->SetupOptions();
    SetAppOptionHandler(std::move(options));
    SetConnManager(std::make_unique<TZConnManager>());
    TZConnManager &cm = *GetConnManager();
    cm.SetSharedStorage(std::make_shared<TRegStorage>(), QStringLiteral("\\Software\\Olvarin\\Keyfold"));
    auto item = std::make_unique<TLoginItem>();
    item->SetKeyName(QStringLiteral("Bench"));
    if (postgres) {
        item->Protocol = QStringLiteral("postgresql");
        item->Database = QStringLiteral("//%1:%2/%3").arg(pg("HOST"), pg("PORT"), pg("DATABASE"));
        item->Username = pg("USER");
        item->SetPassword(pg("PASSWORD"));
    } else {
        item->Protocol = QStringLiteral("SQLite");
        item->Database = temp.filePath(QStringLiteral("tab.db"));
    }
    cm.LoginListManager().AddLoginItem(std::move(item));
    cm.Login(QStringLiteral("Bench"));
    QApplication::processEvents();
    if (!cm.Connected()) {
        std::fprintf(stderr, "cannot log on to the %s\n", postgres ? "PostgreSQL server" : "SQLite file");
        return 1;
    }

    BenchTabInfo info;
    {
        TTabForm tab(&info);
        tab.resize(1000, 700);
        tab.TabInitialize();
        tab.ScriptText->SetText(script);
        if (shown) {
            tab.show();
            QApplication::processEvents();
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        tab.RunQuery();
        QApplication::processEvents();
        // Waits as the program's event loop does, without spinning.
        while (tab.BusyFlag)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 tabMs = timer.elapsed();
        const double cpuMs = threadCpuMs() - cpuBefore;
        const auto &stats = tab.RunCycle->WorkerStats();
        const qint64 statements = count + (postgres ? 2 : 1);
        const qint64 floorMs = qMax<qint64>(0, stats.Items * kWorkItemFloorMs - stats.RunMs);
        const qint64 ownMs = qMax<qint64>(0, tabMs - floorMs - stats.RunMs);

        std::printf("statements: %lld%s\n", statements, shown ? ", the tab shown" : "");
        const char *cliName = postgres ? "psql" : "sqlite3 CLI";
        if (cliRan)
            std::printf("%s: %lld ms, %.0f statements/s\n", cliName, cliMs, statements * 1000.0 / qMax<qint64>(1, cliMs));
        else
            std::printf("%s: did not run\n", cliName);
        std::printf("query tab: %lld ms, %.1f statements/s\n", tabMs, statements * 1000.0 / qMax<qint64>(1, tabMs));
        std::printf("  worker items: %d\n", stats.Items);
        std::printf("  15 ms floor per work item: %lld ms\n", floorMs);
        std::printf("  statements (run and fetch): %lld ms\n", stats.RunMs);
        std::printf("  the tab's own work: %lld ms, %.3f ms a statement\n", ownMs, double(ownMs) / statements);
        std::printf("  of it on the tab's thread's processor time: %.0f ms, %.3f ms a statement\n", cpuMs,
                    cpuMs / statements);
    }
    SetConnManager(nullptr);
    SetDialogService(nullptr);
    return 0;
}
