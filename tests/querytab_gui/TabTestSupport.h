/*
 * Sets up a tab form for tests with its surroundings replaced by recording fakes. TabFixture
 * installs an option handler of its own, makeTab builds the form on FakeTabInfo and plugs in
 * FakePopups, and key sends key events to its editor. The fakes answer from public fields, which a
 * test sets beforehand or reads afterwards. Options have to be set before makeTab, and focusEditor
 * and key need the tab it makes.
 */
#pragma once

#include "core/options/AppOptionHandler.h"
#include "core/settings/RegistryStorage.h"
#include "querytab/TabFrm.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/StatusPane.h"
#include "querytab/TabPopups.h"
#include "sql/editor/EditorControl.h"

#include <QPlainTextEdit>
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

// The main window as a tab sees it.
class FakeTabInfo : public ITabInfoInterface
{
public:
    bool GetStopEnabled() override { return StopEnabled; }
    void SetStopEnabled(bool Value) override { StopEnabled = Value; }
    bool IsAnyTabBusy() override { return AnyBusy; }
    bool IsAnyTabEditing() override { return false; }
    TEditorControl *GetCurrentEditor(bool) override { return nullptr; }
    TGridMgr *GetCurrentGridManager() override { return nullptr; }
    QString GetWorkspaceFileName() override { return {}; }
    // Ten empty icons come back whichever list is asked for, so indexes 0 to 9 are valid.
    QList<QIcon> GetImageList(int) override { return QList<QIcon>(10); }
    void ShowOptionsPage(bool) override {}
    void RequestSQLBuilderRefresh() override { ++BuilderRefreshes; }
    void LoginWith(const QString &Key, const QString &Password) override
    {
        // The login is recorded before OnLogin runs, so the callback already finds it in Logins.
        // Without a callback nothing else happens.
        Logins.append(Key + u'/' + Password);
        if (OnLogin)
            OnLogin(Key, Password);
    }
    void DisconnectDatabase() override { ++Disconnects; }
    void MarkWorkspaceModified(TEditorControl *) override { ++WorkspaceMarks; }
    QString FormatSQLText(const QString &Text) override { return Text; }

    bool StopEnabled = false;
    bool AnyBusy = false;
    int WorkspaceMarks = 0;
    int BuilderRefreshes = 0;
    QStringList Logins;   // "key/password"
    std::function<void(const QString &, const QString &)> OnLogin;
    int Disconnects = 0;
};

// The two popups, recording what the tab asks of them.
class FakePopups : public ITabPopups
{
public:
    // The kind's number is the index into the arrays below, which have two places each, so it must
    // be 0 or 1.
    bool IsVisible(TTabPopupKind Kind) const override { return Visible[int(Kind)]; }
    void Hide(TTabPopupKind Kind, const QString &) override { Visible[int(Kind)] = false; }
    void SetTriggerChar(TTabPopupKind Kind, QChar Value) override { Trigger[int(Kind)] = Value; }
    void SetTablesListType() override { TablesList = true; }
    void Place(TTabPopupKind Kind, const QPoint &Point, QWidget *) override
    {
        // Only the latest point is kept; the count tells whether the popup was placed more than
        // once.
        Placed[int(Kind)] = Point;
        ++PlaceCount[int(Kind)];
    }
    void SetContext(const TTabPopupContext &Value) override { Context = Value; }
    bool Setup(TEditorControl &, bool Forced) override
    {
        LastForced = Forced;
        // A test picks the answer through SetupResult before the tab asks.
        return SetupResult;
    }
    void Show(TTabPopupKind Kind) override
    {
        Visible[int(Kind)] = true;
        ++ShowCount[int(Kind)];
    }
    bool KeyDown(TTabPopupKind, QKeyEvent &) override { return false; }
    bool KeyPress(TTabPopupKind, QChar) override { return false; }

    bool Visible[2] = {false, false};
    QChar Trigger[2];
    bool TablesList = false;
    QPoint Placed[2];
    int PlaceCount[2] = {0, 0};
    int ShowCount[2] = {0, 0};
    TTabPopupContext Context;
    bool LastForced = false;
    bool SetupResult = true;
};

// A tab on its own top-level window with the program's options in a
// throw-away settings store; options are set before the tab is made.
class TabFixture : public ::testing::Test
{
protected:
    TabFixture()
    {
        auto h = std::make_unique<TAppOptionHandler>(std::make_shared<TRegStorage>(),
                                                     QStringLiteral("\\Software\\OlvarinTabTest"),
                                                     QStringLiteral("Options"));
        h->SetupOptions();
        // The call hands back the handler that was installed before, which is kept to be put back
        // at the end.
        FSaved = SetAppOptionHandler(std::move(h));
    }
    ~TabFixture() override
    {
        // The tab goes while the handler it was made under is still installed; only then does the
        // former one return.
        Tab.reset();
        SetAppOptionHandler(std::move(FSaved));
    }

    void setOption(const char *Name, const QString &Value)
    {
        GetAppOptionHandler()->SetOption(QLatin1String(Name), Value);
    }

    TTabForm &makeTab()
    {
        // A second call replaces the tab, so references from the first are then dead. The tab gets
        // plain pointers to Info and Popups, which stay owned by the fixture.
        Tab = std::make_unique<TTabForm>(&Info);
        Tab->Popups = &Popups;
        Tab->resize(800, 600);
        Tab->TabInitialize();
        return *Tab;
    }

    // Shows the tab and gives its editor the keyboard focus.
    void focusEditor()
    {
        Tab->show();
        Tab->activateWindow();
        // A widget has the focus only in the active window, so the window is made active before
        // the editor asks for it.
        QApplication::setActiveWindow(Tab.get());
        Tab->ScriptText->setFocus();
        QApplication::processEvents();
        // A failure here leaves only this function; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(Tab->ScriptText->hasFocus());
    }

    void key(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString &Text = QString())
    {
        // The events go straight to the editor and are handled before the call returns, so the
        // result can be checked at once.
        QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
        QApplication::sendEvent(Tab->ScriptText, &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
        QApplication::sendEvent(Tab->ScriptText, &release);
    }

    FakeTabInfo Info;
    FakePopups Popups;
    // Declared after Info and Popups, so it is destroyed before the objects it points to.
    std::unique_ptr<TTabForm> Tab;

private:
    std::unique_ptr<TAppOptionHandler> FSaved;
};
