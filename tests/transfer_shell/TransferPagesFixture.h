/*
 * Stands up the import/export program around a temporary directory, so that a test can drive the
 * main window against a real SQLite database. The constructor swaps the process-wide managers for
 * its own and keeps the old ones, SetUp logs on, and the destructor logs off and puts the old ones
 * back. A test fills its tables with exec, registers a handler for the modal mapping dialog before
 * it starts an import, pumps events with waitIdle, and reads the outcome with query or readFile.
 */
#pragma once

#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/format/FormatSettings.h"
#include "core/settings/RegistryStorage.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "transfer/TranvexLiteOptionHandler.h"
#include "transfer/TranvexMngr.h"
#include "transfer/gui/ColumnMapFrm.h"
#include "transfer/gui/ExportPageFrame.h"
#include "transfer/gui/ImportPageFrame.h"
#include "transfer/gui/MainFrm.h"
#include "transfer/gui/TransferOptionsGroup.h"
#include "transfer/gui/TranvexStartup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

// The import/export window's world for one test: its own settings store, a
// session logged on to a SQLite file through a stored profile, the program's
// option handler started with the given switches, and the process-wide
// formats put back afterwards.
class TransferPages : public ::testing::Test
{
protected:
    static inline const QString kRegKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");

    TransferPages()
    {
        TAppRequiredParams params;
        params.FAppType = batVuntal;
        params.FAppName = QStringLiteral("Skarvel2");
        params.FAppDisplayName = QStringLiteral("TranvexVuntal2");
        params.FRegKey = kRegKey;
        params.FCommonRegKey = QStringLiteral("\\Software\\Olvarin\\Keyfold");
        // The application manager goes in first, because startOptions reads its Storage().
        FSavedApp = SetAppManager(std::make_unique<TOlvarinAppManager>(params));
        FSavedConn = SetConnManager(std::make_unique<TZConnManager>());
        // This takes the original command line away for safekeeping. The replacement that
        // startOptions makes right afterwards drops only the fixture's own object.
        FSavedCL = ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("TranvexVuntal")));
        startOptions(QString());
        GetConnManager()->SetSharedStorage(std::make_shared<TRegStorage>(),
                                           QStringLiteral("\\Software\\Olvarin\\Keyfold"));
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(QStringLiteral("LocalSqlite"));
        item->Protocol = QStringLiteral("SQLite");
        item->Database = FDir + QStringLiteral("/session.db");
        GetConnManager()->LoginListManager().AddLoginItem(std::move(item));
    }

    ~TransferPages() override
    {
        // An exception leaving a destructor would end the whole test program, and the restoring
        // below would not happen.
        try {
            if (GetConnManager() && GetConnManager()->Connected())
                GetConnManager()->Logout(false);
        } catch (const std::exception &) {
            // A session the server ended has nothing left to close.
        }
        // The option handler was built on the application manager's storage, so it is replaced
        // while that manager still exists.
        SetTranvexOptionHandler(std::move(FSavedOptions));
        ReplaceCLManager(std::move(FSavedCL));
        SetConnManager(std::move(FSavedConn));
        SetAppManager(std::move(FSavedApp));
        FormatSettings() = FSavedFormats;
    }

    void SetUp() override
    {
        // Logging on here and not in the constructor lets ASSERT_TRUE stop the test: after a fatal
        // failure in SetUp, gtest skips the test body.
        GetConnManager()->Login(QStringLiteral("LocalSqlite"));
        ASSERT_TRUE(GetConnManager()->Connected());
    }

    // The option handler as the program makes it, started with `switches`.
    void startOptions(const QString &switches)
    {
        ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("TranvexVuntal ") + switches));
        auto handler = std::make_unique<TTranvexLiteOptionHandler>(GetAppManager()->Storage(), kRegKey,
                                                                   QStringLiteral("Options"));
        handler->SetupOptions();
        auto previous = SetTranvexOptionHandler(std::move(handler));
        // Only the first call, made by the constructor, meets the handler from before the test. A
        // flag records this because that handler may be null. On later calls the previous handler
        // is the fixture's own and is destroyed here.
        if (!FOptionsSaved) {
            FSavedOptions = std::move(previous);
            FOptionsSaved = true;
        }
    }

    void exec(const QString &sql) { GetConnManager()->ZConn().executeDirect(sql); }

    // Rows as "v1|v2|..." ("<null>" for NULL).
    QStringList query(const QString &sql)
    {
        TZQuery q;
        q.setConnection(&GetConnManager()->ZConn());
        q.setSQL(sql);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int c = 0; c < q.fieldCount(); ++c) {
                const QVariant v = q.field(c).value();
                values << (v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<null>"));
            }
            rows << values.join(u'|');
        }
        return rows;
    }

    static QStringList rowsOf(TGridStrings &rows)
    {
        QStringList list;
        for (int r = 0; r < rows.RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.ColCount(); ++c)
                cells << rows.GetCell(c, r);
            list << cells.join(u'|');
        }
        return list;
    }

    // Hands the column mapping dialog the next import opens to `handle`; any
    // other window fails the test.
    template <typename F>
    static void whenMapping(F handle)
    {
        // The handler is copied into the closure, since it runs only after this function has
        // returned. It has to close the dialog itself.
        OLTest::WhenModal([handle](QWidget *w) {
            auto *map = qobject_cast<TColMapForm *>(w);
            ASSERT_NE(map, nullptr);
            handle(map);
        });
    }

    // Accepts the mapping the next import proposes; `proposed` gets its rows.
    static void acceptMapping(QStringList &proposed)
    {
        whenMapping([&proposed](TColMapForm *map) {
            proposed = rowsOf(map->GridStrings());
            map->accept();
        });
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = FDir + u'/' + name;
        QFile f(path);
        // A function that returns a value cannot use ASSERT_TRUE, so a failed open is only
        // recorded.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Runs the event loop until the window's transfer has ended.
    static void waitIdle(TMainForm &form)
    {
        QElapsedTimer timer;
        timer.start();
        // Each pass handles events for at most about 20 ms, so that the time limit is looked at
        // even under a steady stream of them.
        while (form.Running && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(form.Running) << "the transfer did not end within a minute";
        // Status lines and error boxes of the last turn.
        QCoreApplication::processEvents();
    }

    // Declared before the members that build paths from it, since members are initialised in the
    // order of declaration. The environment variable is thus set before the constructor body
    // creates anything.
    QString FDir = OLTest::makeTempDir();
    // Settings and profiles of this test alone.
    OLTest::ScopedEnv FUserHive{"OLVARIN_HKCU", FDir + QStringLiteral("/hkcu.db")};
    TFormatSettings FSavedFormats = FormatSettings();
    std::unique_ptr<TOlvarinAppManager> FSavedApp;
    std::unique_ptr<TZConnManager> FSavedConn;
    std::unique_ptr<TOLCLManager> FSavedCL;
    std::unique_ptr<TTranvexLiteOptionHandler> FSavedOptions;
    bool FOptionsSaved = false;
};
