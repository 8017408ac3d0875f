#pragma once

#include "tests/querytab_gui/TabTestSupport.h"

#include "core/settings/RegistryStorage.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZParams.h"
#include "querytab/run/RunCycle.h"
#include "querytab/run/RunCycleHost.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestLoginItem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>

#include <functional>

// The forms a run opens, answered by the test.
class ScriptedRunForms : public IRunForms
{
public:
    explicit ScriptedRunForms(TTabRunState &State) : FState(State) {}

    bool ShowSubstitutionDialog() override
    {
        ++SubstitutionPrompts;
        return SubstitutionAnswer;
    }
    // Like the bind prompt, shown only for a statement with parameters.
    void PrepareQueryParams(TZAbstractRODataset *Query) override
    {
        if (OnStatement)
            OnStatement();
        if (Query->params().count() == 0)
            return;
        ++BindPrompts;
        if (CancelBindPrompt)
            FState.ExitFlag = true;
    }
    TRunErrorChoice ShowSQLError(const QString &ErrorMessage, bool ContinueAllowed) override
    {
        Errors.append(ErrorMessage);
        ContinueOffered.append(ContinueAllowed);
        return ErrorAnswers.isEmpty() ? TRunErrorChoice{} : ErrorAnswers.takeFirst();
    }
    bool HiddenInputQuery(const QString &, const QString &Prompt, QString &Value) override
    {
        HiddenPrompts.append(Prompt);
        if (HiddenAnswer.isNull())
            return false;
        Value = HiddenAnswer;
        return true;
    }

    // Called as each statement for the database is about to be queued.
    std::function<void()> OnStatement;
    bool SubstitutionAnswer = true;
    int SubstitutionPrompts = 0;
    bool CancelBindPrompt = false;
    int BindPrompts = 0;
    QStringList Errors;
    QList<bool> ContinueOffered;
    QList<TRunErrorChoice> ErrorAnswers;   // none left: Stop
    QStringList HiddenPrompts;
    QString HiddenAnswer;                  // null: cancel

private:
    TTabRunState &FState;
};

// A tab on a session logged on to a SQLite file of the test.
class RunFixture : public TabFixture
{
protected:
    RunFixture()
    {
        FSavedConn = SetConnManager(std::make_unique<TZConnManager>());
        GetConnManager()->SetSharedStorage(std::make_shared<TRegStorage>(), QStringLiteral("\\Software\\Olvarin\\Keyfold"));
        Dir = OLTest::makeTempDir();
        addProfile(QStringLiteral("RunTest"), QStringLiteral("SQLite"), QDir(Dir).filePath(QStringLiteral("run.db")));
    }
    // The case's profiles leave the stored list and its database goes, so
    // that the next case of the program logs on to its own.
    ~RunFixture() override
    {
        Tab.reset();
        QCoreApplication::processEvents();
        TZConnManager *conn = GetConnManager();
        conn->Logout(false);
        for (TLoginItem *item : std::as_const(FProfiles))
            conn->LoginListManager().Delete(item, true);
        SetConnManager(std::move(FSavedConn));
        QDir(Dir).removeRecursively();
    }

    void addProfile(const QString &Key, const QString &Protocol, const QString &Database,
                    const QString &User = QString(), const QString &Password = QString())
    {
        TLoginItem *item = GetConnManager()->LoginListManager().AddLoginItem(
            OLTest::MakeLoginItem(Key, Protocol, Database, User, Password));
        ASSERT_EQ(item->KeyName(), Key) << "a profile of an earlier case is left";
        FProfiles.append(item);
    }

    void login(const QString &Key = QStringLiteral("RunTest"))
    {
        GetConnManager()->Login(Key);
        QCoreApplication::processEvents();
        ASSERT_TRUE(GetConnManager()->Connected());
    }

    // A tab with scripted forms, logged on.
    TTabForm &runTab(bool LogOn = true)
    {
        if (LogOn && !GetConnManager()->Connected())
            login();
        TTabForm &tab = makeTab();
        Forms = std::make_unique<ScriptedRunForms>(tab);
        tab.RunForms = Forms.get();
        return tab;
    }

    // Runs Script as RunType and waits for the run to end.
    void run(const QString &Script, TScriptRunType RunType = rtScript, int CaretIndex = -1)
    {
        Tab->ScriptText->SetText(Script);
        if (CaretIndex >= 0)
            Tab->ScriptText->SetCaretXY(Tab->ScriptText->CoordOfCharIndex(CaretIndex));
        Tab->ScriptRunType = RunType;
        Tab->RunQuery();
        waitIdle();
    }

    // Processes events until the tab's run has ended.
    void waitIdle(int TimeoutMs = 180000)
    {
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        while (Tab->BusyFlag && timer.elapsed() < TimeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        ASSERT_FALSE(Tab->BusyFlag) << "the run did not end";
        QCoreApplication::processEvents();
    }

    QString log() const { return Tab->LogMemo->toPlainText(); }
    QString textView() const { return Tab->TextPageMemo->toPlainText(); }
    QString rowsPane() const { return Tab->ScriptRecordsAffectedPanel->text(); }
    QString messagePane() const { return Tab->ScriptMessagePanel->text(); }

    // A value of the session database, as text.
    QString scalar(const QString &Sql)
    {
        auto q = GetConnManager()->GetQuery();
        q->setSQL(Sql);
        q->open();
        const QString value = q->recordCount() > 0 ? q->currentValue(0).toString() : QString();
        GetConnManager()->QueueFreeDataSet(std::move(q));
        return value;
    }

    QString Dir;
    std::unique_ptr<ScriptedRunForms> Forms;

private:
    std::unique_ptr<TZConnManager> FSavedConn;
    QList<TLoginItem *> FProfiles;
};
