#pragma once

// A query tab on a logged-on session whose grid the test works with. The
// grid's headers and the editor's cannot meet in one source file: this
// fixture sees the grid's and reaches the editor through TabScriptProbe.

#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/StatusPane.h"
#include "querytab/TabFrm.h"
#include "querytab/run/RunCycleHost.h"
#include "tests/querytab_gui/TabScriptProbe.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestLoginItem.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

// The forms of a run: the scripts of these tests need none.
class NoRunForms : public IRunForms
{
public:
    bool ShowSubstitutionDialog() override
    {
        ADD_FAILURE() << "substitution dialog";
        return false;
    }
    void PrepareQueryParams(TZAbstractRODataset *) override {}
    TRunErrorChoice ShowSQLError(const QString &ErrorMessage, bool) override
    {
        ADD_FAILURE() << "SQL error: " << ErrorMessage.toStdString();
        return {};
    }
    bool HiddenInputQuery(const QString &, const QString &, QString &) override { return false; }
};

class GridOpsFixture : public ::testing::Test
{
protected:
    GridOpsFixture()
    {
        auto options = std::make_unique<TAppOptionHandler>(std::make_shared<TRegStorage>(),
                                                           QStringLiteral("\\Software\\OlvarinGridOpsTest"),
                                                           QStringLiteral("Options"));
        options->SetupOptions();
        FSavedOptions = SetAppOptionHandler(std::move(options));
        FSavedConn = SetConnManager(std::make_unique<TZConnManager>());
        GetConnManager()->SetSharedStorage(std::make_shared<TRegStorage>(),
                                           QStringLiteral("\\Software\\Olvarin\\Keyfold"));
        Dir = OLTest::makeTempDir();
    }
    ~GridOpsFixture() override
    {
        Tab.reset();
        QCoreApplication::processEvents();
        SetConnManager(std::move(FSavedConn));
        SetAppOptionHandler(std::move(FSavedOptions));
    }

    void setOption(const char *Name, const QString &Value)
    {
        GetAppOptionHandler()->SetOption(QLatin1String(Name), Value);
    }

    void logOn(const QString &Protocol, const QString &Database, const QString &User = QString(),
               const QString &Password = QString())
    {
        // A profile of this test's own: the profile list outlives the session.
        const QString key = QStringLiteral("GridOps.") +
                            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        GetConnManager()->LoginListManager().AddLoginItem(OLTest::MakeLoginItem(key, Protocol, Database, User, Password));
        GetConnManager()->Login(key);
        QCoreApplication::processEvents();
        ASSERT_TRUE(GetConnManager()->Connected());
    }

    void logOnSqlite() { logOn(QStringLiteral("SQLite"), QDir(Dir).filePath(QStringLiteral("gridops.db"))); }

    TTabForm &makeTab()
    {
        Tab = std::make_unique<TTabForm>(nullptr);
        Tab->RunForms = &Forms;
        Tab->resize(900, 700);
        Tab->TabInitialize();
        return *Tab;
    }

    // Runs Script (as an edit run with EditRun) and waits for its end.
    void run(const QString &Script, bool EditRun = false)
    {
        SetTabScript(*Tab, Script);
        Tab->ScriptRunType = rtScript;
        Tab->ScriptOptions = {};
        if (EditRun)
            Tab->ScriptOptions = {soEditMode};
        Tab->RunQuery();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        while (Tab->BusyFlag && timer.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        ASSERT_FALSE(Tab->BusyFlag) << "the run did not end";
        QCoreApplication::processEvents();
    }

    // Runs a statement on the session outside the tab.
    void exec(const QString &Sql) { GetConnManager()->ZConn().executeDirect(Sql); }

    // The rows of a query on the session, columns joined by "|", NULL as "~".
    QStringList rows(const QString &Sql)
    {
        auto q = GetConnManager()->GetQuery();
        q->setSQL(Sql);
        q->open();
        QStringList result;
        for (; !q->eof(); q->next()) {
            QStringList cells;
            for (int i = 0; i < q->fieldCount(); ++i)
                cells.append(q->currentValue(i).isNull() ? QStringLiteral("~") : q->currentValue(i).toString());
            result.append(cells.join(u'|'));
        }
        GetConnManager()->QueueFreeDataSet(std::move(q));
        return result;
    }

    TDataGrid &grid() { return *Tab->ResultsGrid; }
    TGridMgr &manager() { return *Tab->GridManager; }
    TZAbstractRODataset *dataSet() { return Tab->GridManager->GetDataSet(); }
    // The texts of one display column, rows 1 to the real row count.
    QStringList column(int Col)
    {
        QStringList texts;
        for (int r = 1; r <= grid().GetRealRowCount(); ++r)
            texts.append(grid().GetCellText(Col, r, false));
        return texts;
    }
    QString messagePane() const { return Tab->ScriptMessagePanel->text(); }
    QString rowsPane() const { return Tab->ScriptRecordsAffectedPanel->text(); }
    QString log() const { return Tab->LogMemo->toPlainText(); }

    QString Dir;
    NoRunForms Forms;
    std::unique_ptr<TTabForm> Tab;

private:
    std::unique_ptr<TAppOptionHandler> FSavedOptions;
    std::unique_ptr<TZConnManager> FSavedConn;
};
