#pragma once

#include "core/options/AppOptionHandler.h"
#include "core/text/CaseUtils.h"
#include "db/AliasManager.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/sqlbuilder/gui/SBListViews.h"
#include "querytab/sqlbuilder/gui/SQLBuilder.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"
#include "tests/db/ConnMngrFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>
#include <vector>

// The main window as the panel sees it: tabs are plain editors made on
// demand; the last one is the current tab. Formatting returns the text.
class FakeTabInfo : public ITabInfoInterface
{
public:
    bool GetStopEnabled() override { return false; }
    void SetStopEnabled(bool) override {}
    bool IsAnyTabBusy() override { return busy; }
    bool IsAnyTabEditing() override { return false; }
    // With ACreate true this adds a tab even when one is open, so newTabs counts such calls
    // exactly. With false it returns the last tab, or null when there is none. The editor stays
    // owned by tabs.
    TEditorControl *GetCurrentEditor(bool ACreate) override
    {
        if (ACreate || tabs.empty()) {
            if (!ACreate)
                return nullptr;
            tabs.push_back(std::make_unique<TEditorControl>());
            ++newTabs;
        }
        return tabs.back().get();
    }
    TGridMgr *GetCurrentGridManager() override { return nullptr; }
    QString GetWorkspaceFileName() override { return {}; }
    QList<QIcon> GetImageList(int) override { return {}; }
    void ShowOptionsPage(bool OnSQLBuilderPage) override { optionsPages.append(OnSQLBuilderPage); }
    void RequestSQLBuilderRefresh() override {}
    void LoginWith(const QString &, const QString &) override {}
    void DisconnectDatabase() override {}
    void MarkWorkspaceModified(TEditorControl *) override {}
    QString FormatSQLText(const QString &Text) override { return Text; }

    TEditorControl *current() { return tabs.empty() ? nullptr : tabs.back().get(); }

    bool busy = false;
    int newTabs = 0;
    QList<bool> optionsPages;
    // Held by pointer, so editors handed out earlier keep their address when the vector grows.
    std::vector<std::unique_ptr<TEditorControl>> tabs;
};

// A session of the test's own, the program's options on its store, an alias
// manager and the panel; subclasses log on.
class BuilderFixture : public ConnMngrFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: storage and manager, used below, come from it.
        ConnMngrFixture::SetUp();
        appOptions = std::make_unique<TAppOptionHandler>(storage, kAppKey, QStringLiteral("Options"));
        appOptions->SetupOptions();
        manager->SetOptionHandler(appOptions.get());
        // The alias manager is global to the program. The one it replaces is kept and put back in
        // TearDown.
        previousAliases = SetAliasManager(std::make_unique<TAliasMngr>(storage));
        SetKeywordPasteCase(QStringLiteral("Uppercase"));
    }

    void TearDown() override
    {
        // The panel holds raw pointers to manager, tabInfo and appOptions, so it has to go before
        // any of them.
        builder.reset();
        tabInfo.tabs.clear();
        if (manager)
            manager->Logout(false);
        processEvents();
        SetAliasManager(std::move(previousAliases));
        SetKeywordPasteCase(QStringLiteral("Unchanged"));
        ConnMngrFixture::TearDown();
        // The manager was given a raw pointer to these options, so they outlive the base teardown.
        appOptions.reset();
    }

    void login(const QString &profile)
    {
        manager->Login(profile);
        processEvents();
        // A failed ASSERT leaves only this helper, not the test that called it. The same holds for
        // the other helpers here.
        ASSERT_TRUE(manager->Connected());
        GetAliasManager()->Setup(kAppKey, profile);
    }

    // The panel, shown, its lists requested; waits for them.
    void makeBuilder()
    {
        builder = std::make_unique<TSQLBuilder>(manager.get(), &tabInfo, nullptr, appOptions.get());
        builder->resize(360, 700);
        builder->show();
        // Posted events must be on the heap, as Qt deletes them after delivery.
        QCoreApplication::postEvent(builder.get(), new QEvent(TSQLBuilder::RefreshEventType()));
        processEvents();
        settle();
    }

    // Runs the event loop until no request of the panel is pending.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        // qWait runs the event loop, which lets finished requests reach the panel. After 20
        // seconds the loop gives up and the assertion below reports it.
        while (builder->PendingRequests() > 0 && timer.elapsed() < 20000)
            QTest::qWait(2);
        processEvents();
        ASSERT_EQ(builder->PendingRequests(), 0) << "metadata requests did not come back";
    }

    void showKind(const char *text)
    {
        const int index = builder->ShowTypeComboBox->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        // Choosing the kind that is already current emits no change signal, so it would not load
        // the list again.
        builder->ShowTypeComboBox->setCurrentIndex(index);
        settle();
    }

    // Captions come in displayed order, so a position in this list is also the row number that
    // selectObject uses.
    QStringList objectCaptions() const
    {
        QStringList texts;
        QAbstractItemModel *model = builder->ObjVListView->model();
        for (int r = 0; r < model->rowCount(); ++r)
            texts.append(model->index(r, 0).data().toString());
        return texts;
    }

    QString objectTitle(int column = 0) const
    {
        return builder->ObjVListView->model()->headerData(column, Qt::Horizontal).toString();
    }

    // Selects the object row whose caption is `caption` (no waiting).
    void selectObject(const QString &caption)
    {
        const int row = int(objectCaptions().indexOf(caption));
        ASSERT_GE(row, 0) << caption.toStdString();
        builder->ObjVListView->selectRow(row);
    }

    QStringList detailTitles() const
    {
        QStringList titles;
        QTreeWidgetItem *header = builder->DetailsListView->headerItem();
        for (int c = 0; c < builder->DetailsListView->columnCount(); ++c)
            titles.append(header->text(c));
        return titles;
    }

    QStringList detailNames() const { return builder->GetAllColumnNames(); }

    // Returns the first match, or null when no item starts with the prefix. A longer prefix tells
    // similar items apart.
    QAction *menuItem(QMenu *menu, const QString &prefix) const
    {
        for (QAction *item : menu->actions())
            if (item->text().startsWith(prefix))
                return item;
        return nullptr;
    }

    const QString kAppKey = QStringLiteral("\\Software\\Olvarin\\Test");
    std::unique_ptr<TAppOptionHandler> appOptions;
    std::unique_ptr<TAliasMngr> previousAliases;
    FakeTabInfo tabInfo;
    // Declared last, so it is destroyed first even if TearDown did not reset it.
    std::unique_ptr<TSQLBuilder> builder;
};
