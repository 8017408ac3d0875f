// Runs a script of short INSERT statements through a query tab on a SQLite
// file, and the same script through sqlite3's command-line tool.
//   bench_query_tab_inserts [statements (10000)]
// Prints statements per second for both, and splits the tab's time into the
// worker's minimum time per work item (15 ms), the statements themselves and
// the tab's own work (parsing, queueing, binding, log and status texts).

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
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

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

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    qputenv("OLVARIN_HKCU", QFile::encodeName(temp.path() + QStringLiteral("/hkcu.db")));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    QString script = QStringLiteral("create table t (id int, name text);\n");
    for (int i = 0; i < count; ++i)
        script += QStringLiteral("insert into t values (%1, 'name %1');\n").arg(i);

    // sqlite3's command-line tool on the same script.
    const QString cliDb = temp.filePath(QStringLiteral("cli.db"));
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
    cli.start(QStringLiteral("sqlite3"), {cliDb});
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
    item->Protocol = QStringLiteral("SQLite");
    item->Database = temp.filePath(QStringLiteral("tab.db"));
    cm.LoginListManager().AddLoginItem(std::move(item));
    cm.Login(QStringLiteral("Bench"));
    QApplication::processEvents();
    if (!cm.Connected()) {
        std::fprintf(stderr, "cannot log on to the SQLite file\n");
        return 1;
    }

    BenchTabInfo info;
    {
        TTabForm tab(&info);
        tab.resize(1000, 700);
        tab.TabInitialize();
        tab.ScriptText->SetText(script);
        QElapsedTimer timer;
        timer.start();
        tab.RunQuery();
        QApplication::processEvents();
        while (tab.BusyFlag)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 tabMs = timer.elapsed();
        const auto &stats = tab.RunCycle->WorkerStats();
        const qint64 statements = count + 1;
        const qint64 floorMs = qMax<qint64>(0, stats.Items * kWorkItemFloorMs - stats.RunMs);
        const qint64 ownMs = qMax<qint64>(0, tabMs - floorMs - stats.RunMs);

        std::printf("statements: %lld\n", statements);
        if (cliRan)
            std::printf("sqlite3 CLI: %lld ms, %.0f statements/s\n", cliMs, statements * 1000.0 / qMax<qint64>(1, cliMs));
        else
            std::printf("sqlite3 CLI: did not run\n");
        std::printf("query tab: %lld ms, %.1f statements/s\n", tabMs, statements * 1000.0 / qMax<qint64>(1, tabMs));
        std::printf("  worker items: %d\n", stats.Items);
        std::printf("  15 ms floor per work item: %lld ms\n", floorMs);
        std::printf("  statements (run and fetch): %lld ms\n", stats.RunMs);
        std::printf("  the tab's own work: %lld ms\n", ownMs);
    }
    SetConnManager(nullptr);
    SetDialogService(nullptr);
    return 0;
}
