#pragma once

#include "app/App.h"
#include "app/MainFrm.h"
#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/options/AppOptionHandler.h"
#include "core/settings/OptionsTranvex.h"
#include "db/LoginItem.h"
#include "db/LoginListMngr.h"
#include "db/ZConnMngr.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"

#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace OLTest {

// A query tab whose run and stop only record that they were asked for.
class TRecordingTab : public TTabForm
{
public:
    using TTabForm::TTabForm;
    void RunQuery() override
    {
        ++Runs;
        LastType = ScriptRunType;
        LastOptions = ScriptOptions;
    }
    bool SQLBreak() override
    {
        ++Breaks;
        return true;
    }

    int Runs = 0;
    int Breaks = 0;
    TScriptRunType LastType = rtScript;
    TScriptOptions LastOptions;
};

// The program's start-up with its own settings, an SQLite profile
// "LocalSQLite" on a file of the test's folder, and main windows whose tabs
// record their runs. Each case has settings hives of its own, empty at the
// start: no recent list, option or toolbar layout of an earlier case reaches it.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useArguments({});
        SetOptionsImportedThisRun(false);
        SetConnManager(std::make_unique<TZConnManager>());
        ASSERT_TRUE(InitializeApplication());
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(QStringLiteral("LocalSQLite"));
        item->Protocol = QStringLiteral("SQLite");
        item->Database = FDir + QStringLiteral("/local.db");
        TLoginListManager &list = GetConnManager()->LoginListManager();
        if (TLoginItem *old = list.GetLoginItem(QStringLiteral("LocalSQLite")))
            list.Delete(old, true);
        list.AddLoginItem(std::move(item));
        GetAppManager()->WriteString(QStringLiteral("LocalSettings"), QStringLiteral("LocalDir"), FStartDir);
    }

    void TearDown() override
    {
        if (TZConnManager *conn = GetConnManager(); conn && conn->Connected())
            conn->Logout(false);
        QDir::setCurrent(FStartDir);
        FinalizeApplication();
        SetOptionsImportedThisRun(false);
        SetConnManager(nullptr);
        ReplaceCLManager(std::move(FSavedCL));
    }

    void useArguments(const QStringList &args)
    {
        const QString exe = QCoreApplication::applicationFilePath();
        auto cl = std::make_unique<TOLCLManager>(TOLCLManager::FromArguments(QStringList{exe} + args, exe));
        auto saved = ReplaceCLManager(std::move(cl));
        if (!FSavedCL)
            FSavedCL = std::move(saved);
    }

    void useCommandLine(const QString &text)
    {
        auto saved = ReplaceCLManager(std::make_unique<TOLCLManager>(QStringLiteral("Skarvel2_64bit ") + text,
                                                                      QCoreApplication::applicationFilePath()));
        if (!FSavedCL)
            FSavedCL = std::move(saved);
    }

    static void setOption(const QString &name, const QString &value)
    {
        GetAppOptionHandler()->SetOption(name, value, true);
    }

    std::unique_ptr<TMainForm> makeWindow(int lockWaitMs = 30000)
    {
        return std::make_unique<TMainForm>(
            nullptr, [](ITabInfoInterface *info) -> TTabForm * { return new TRecordingTab(info); }, lockWaitMs);
    }

    static TRecordingTab *tab(TMainForm &form, int index)
    {
        return static_cast<TRecordingTab *>(form.TabFormAt(index));
    }

    static TRecordingTab *current(TMainForm &form)
    {
        return tab(form, form.MainPageControl->currentIndex());
    }

    static QStringList captions(TMainForm &form)
    {
        QStringList out;
        for (int i = 0; i < form.TabCount(); ++i)
            out.append(form.MainPageControl->tabText(i));
        return out;
    }

    QString FDir = makeTempDir();
    ScopedEnv FUserHive{"OLVARIN_HKCU", FDir + QStringLiteral("/hkcu.db")};
    ScopedEnv FMachineHive{"OLVARIN_HKLM", FDir + QStringLiteral("/hklm.db")};
    QString FStartDir = QDir::currentPath();
    std::unique_ptr<TOLCLManager> FSavedCL;
};

// Writes `bytes` to `path`, making its folder (a failure fails the test);
// returns the path.
inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

// The bytes of `path` (a file that cannot be read fails the test).
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

} // namespace OLTest
