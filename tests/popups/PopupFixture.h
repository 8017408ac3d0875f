#pragma once

#include "core/options/AppOptionHandler.h"
#include "db/AliasManager.h"
#include "sql/editor/ArgPopupFrm.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/PopupTrigger.h"
#include "sql/editor/SynEditHelper.h"
#include "sql/editor/TypingPopupFrm.h"
#include "sql/editor/TypingPopupSessionSource.h"
#include "tests/db/ConnMngrFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QTest>

// A session of the test's own, the program's options on its store, an alias
// manager, and a shown SQL editor with its popup trigger; the popups are
// made afresh for every test.
class PopupFixture : public ConnMngrFixture
{
protected:
    void SetUp() override
    {
        ConnMngrFixture::SetUp();
        appOptions = std::make_unique<TAppOptionHandler>(storage, kAppKey, QStringLiteral("Options"));
        appOptions->SetupOptions();
        appOptions->SetOption(QStringLiteral("UseTypingPopup"), true);
        appOptions->SetOption(QStringLiteral("TypingPopupDelay"), 30);
        manager->SetOptionHandler(appOptions.get());
        previousAliases = SetAliasManager(std::make_unique<TAliasMngr>(storage));
        source = std::make_unique<TSessionPopupSource>(manager.get(), appOptions.get());

        editor = std::make_unique<TEditorControl>();
        SetupScriptEditor(*editor);
        AssignSQLHighlighter(*editor);
        editor->resize(640, 320);
        editor->show();
        editor->activateWindow();
        editor->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        trigger = std::make_unique<TEditorPopupTrigger>(editor.get(), appOptions.get());
        GetTypingPopupForm()->SetSource(source.get());
    }

    void TearDown() override
    {
        trigger.reset();
        DestroyTypingPopupForm();
        DestroyArgPopupForm();
        editor.reset();
        SetAliasManager(std::move(previousAliases));
        source.reset();
        ConnMngrFixture::TearDown();
        appOptions.reset();
    }

    // Binds the alias manager to the logged-in profile, as the main window
    // does after a login.
    void bindAliases(const QString &profileKey) { GetAliasManager()->Setup(kAppKey, profileKey); }

    // The editor holds one line with the caret at its end (a popup still
    // open is put away first).
    void setLine(const QString &text)
    {
        if (IsTypingPopupVisible())
            popup()->HidePopupForm();
        editor->SetText(text);
        editor->SetCaretXY(TBufferCoord{int(text.size()) + 1, 1});
        editor->setFocus();
    }

    void type(const QString &text) { QTest::keyClicks(editor.get(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(editor.get(), k, mods); }

    // Waits until no request is pending; true when the popup shows then.
    bool settle()
    {
        QElapsedTimer timer;
        timer.start();
        while (trigger->PendingCount() > 0 && timer.elapsed() < 10000)
            QTest::qWait(5);
        QApplication::processEvents();
        return IsTypingPopupVisible();
    }

    TTypingPopupForm *popup() { return GetTypingPopupForm(); }
    QStringList shown() { return popup()->ShownEntries(); }
    QStringList selected() { return popup()->SelectedEntries(); }

    // Makes the shown entry the popup's one selected entry.
    void choose(const QString &entry)
    {
        const int row = int(shown().indexOf(entry));
        ASSERT_GE(row, 0) << entry.toStdString();
        QListView *tree = popup()->PopupVTree();
        tree->selectionModel()->setCurrentIndex(tree->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }

    // The schema `other` (not the session's) holds the tables bonus and pay
    // (amount, emp_id): its name before a dot lists them and the chosen one
    // is pasted after it; an alias of one of them lists its columns.
    void expectOtherSchemaReachedByDotAndAlias(const QString &other)
    {
        setLine(QStringLiteral("select * from ") + other);
        type(QStringLiteral("."));
        ASSERT_TRUE(settle());
        EXPECT_EQ(shown(), (QStringList{"bonus", "pay"}));
        type(QStringLiteral("p"));
        key(Qt::Key_Return);
        EXPECT_EQ(text(), QStringLiteral("select * from %1.pay").arg(other));

        GetAliasManager()->AddAlias(QStringLiteral("p"), other + QStringLiteral(".pay"));
        setLine(QStringLiteral("select p"));
        type(QStringLiteral("."));
        ASSERT_TRUE(settle());
        EXPECT_EQ(popup()->SchemaStatusPane()->text(), other);
        EXPECT_EQ(shown(), (QStringList{"amount", "emp_id"}));
    }
    QString text() const { return editor->Text(); }

    const QString kAppKey = QStringLiteral("\\Software\\Olvarin\\Test");
    std::unique_ptr<TAppOptionHandler> appOptions;
    std::unique_ptr<TAliasMngr> previousAliases;
    std::unique_ptr<TSessionPopupSource> source;
    std::unique_ptr<TEditorControl> editor;
    std::unique_ptr<TEditorPopupTrigger> trigger;
};
