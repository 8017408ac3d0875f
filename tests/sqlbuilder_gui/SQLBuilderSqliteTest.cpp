// The SQL builder panel on a SQLite file: lists and columns, pastes and the
// statements it composes, the alias bar, stopping and refreshing, and the
// settings it keeps.
#include "tests/sqlbuilder_gui/BuilderFixture.h"

#include <QClipboard>
#include <QTableWidget>

namespace {

// A panel on a real SQLite file with three tables and a view. The login is done in SetUp, so a
// test can call makeBuilder at once, or change options before it. The objects cover the cases the
// tests need: a primary key, a default value, and names that need quotes.
class SQLBuilderSqlite : public BuilderFixture
{
protected:
    void SetUp() override
    {
        // Brings up storage, manager and the temporary directory before the profile is added.
        BuilderFixture::SetUp();
        profile = addProfile(QStringLiteral("Lite"), QStringLiteral("SQLite"),
                             QDir(dir).filePath(QStringLiteral("builder.db")));
        login(profile);
        for (const char *sql : {"create table emp (id int primary key, name text, \"Order Date\" date)",
                                "create table dept (id int, dname text default 'x')",
                                "create table \"Order Lines\" (line_no int, qty int)",
                                "create view emp_v as select id, name from emp"})
            manager->ZConn().executeDirect(QString::fromLatin1(sql));
        // The objects were created after the login, so the manager has to read the schema again
        // before the panel asks for it.
        manager->RefreshCurrentSchema();
    }

    // Selects a table and waits for its columns.
    void openTable(const QString &caption)
    {
        selectObject(caption);
        settle();
    }

    // Opens a new tab on each call, which becomes the current one, and leaves the caret at the end
    // so that a paste appends.
    TEditorControl *editorWith(const QString &text)
    {
        TEditorControl *e = tabInfo.GetCurrentEditor(true);
        e->SetText(text);
        e->SetCaretXY(EditorEndCoord(*e));
        return e;
    }

    QString profile;
};

} // namespace

TEST_F(SQLBuilderSqlite, ListsTablesAndTheColumnsOfTheSelectedOne)
{
    makeBuilder();
    QStringList kinds;
    for (int i = 0; i < builder->ShowTypeComboBox->count(); ++i)
        kinds.append(builder->ShowTypeComboBox->itemText(i));
    EXPECT_EQ(kinds, (QStringList{"Database Details", "Catalogs", "Schemas", "Tables", "System Tables",
                                  "Stored Procedures"}));
    EXPECT_EQ(builder->GetShowType(), zolTables);
    // Quotes take no part in the sorting. If they did, "Order Lines" would come first, as a quote
    // sorts before letters.
    EXPECT_EQ(objectCaptions(), (QStringList{"dept", "emp", "emp_v", "\"Order Lines\""}));
    EXPECT_EQ(objectTitle(0), QStringLiteral("Name"));
    // Row 2 is emp_v, and column 1 holds the object type.
    EXPECT_EQ(builder->ObjVListView->model()->index(2, 1).data().toString(), QStringLiteral("view"));
    EXPECT_TRUE(builder->DetailsListView->topLevelItemCount() == 0);
    // Nothing chosen yet: one untitled column.
    EXPECT_EQ(detailTitles(), QStringList{QString()});

    openTable(QStringLiteral("emp"));
    // The last titles depend on the table: emp has a primary key and no default, so it shows PK
    // but not Default.
    EXPECT_EQ(detailTitles(), (QStringList{"#", "Name", "Type", "Nullable", "PK"}));
    EXPECT_EQ(detailNames(), (QStringList{"id", "name", "\"Order Date\""}));
    ASSERT_NE(builder->CurrentObj(), nullptr);
    EXPECT_EQ(builder->CurrentObj()->Name(), QStringLiteral("emp"));

    // A table whose name needs quotes shows its columns too.
    openTable(QStringLiteral("\"Order Lines\""));
    // The caption carries quotes, so the request has to find the table by its bare name.
    EXPECT_EQ(detailNames(), (QStringList{"line_no", "qty"}));

    openTable(QStringLiteral("dept"));
    // The reverse of emp: dept has a default and no primary key.
    EXPECT_EQ(detailTitles(), (QStringList{"#", "Name", "Type", "Nullable", "Default"}));

    // A disconnect leaves no titles of the last table behind.
    builder->Disconnect();
    EXPECT_EQ(detailTitles(), QStringList{QString()});

    // Without a selection GetShowType gives none; the refresh selects "Tables" again.
    builder->ShowTypeComboBox->setCurrentIndex(-1);
    EXPECT_EQ(builder->GetShowType(), zolNone);
    builder->RefreshSQLBuilder();
    settle();
    EXPECT_EQ(builder->GetShowType(), zolTables);
}

TEST_F(SQLBuilderSqlite, OtherKindsAndDatabaseDetails)
{
    makeBuilder();
    showKind("Database Details");
    EXPECT_EQ(objectTitle(0), QStringLiteral("Property"));
    ASSERT_FALSE(objectCaptions().isEmpty());
    EXPECT_EQ(objectCaptions().first(), QStringLiteral("DbProduct"));
    EXPECT_TRUE(objectCaptions().contains(QStringLiteral("Identifier Case")));
    EXPECT_EQ(builder->DetailsListView->topLevelItemCount(), 0);

    showKind("System Tables");
    // It does not matter whether SQLite lists system tables here. What counts is that a user table
    // is not among them.
    EXPECT_TRUE(objectCaptions().isEmpty() || !objectCaptions().contains(QStringLiteral("emp")));
    showKind("Stored Procedures");
    // Column 2 changes its meaning with the kind: it holds a note for procedures and the alias for
    // tables.
    EXPECT_EQ(objectTitle(2), QStringLiteral("Note"));
}

TEST_F(SQLBuilderSqlite, TheSecondOfTwoQuicklySelectedTablesWins)
{
    makeBuilder();
    // Both requests are queued before either result is handled.
    selectObject(QStringLiteral("dept"));
    selectObject(QStringLiteral("emp"));
    settle();
    // dept would give id and dname, so these names show that its result did not overwrite that of
    // emp.
    EXPECT_EQ(detailNames(), (QStringList{"id", "name", "\"Order Date\""}));
    EXPECT_EQ(builder->CurrentObj()->Name(), QStringLiteral("emp"));
}

TEST_F(SQLBuilderSqlite, SampleInsertOpensOneTabWithBindNames)
{
    makeBuilder();
    openTable(QStringLiteral("emp"));
    QMenu *menu = builder->BuildObjectPopup();
    // The item text ends with the selected object's name, so this also checks which table the
    // popup was built for.
    QAction *insert = menuItem(menu, QStringLiteral("New Tab | Sample insert statement for emp"));
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    EXPECT_EQ(tabInfo.newTabs, 1);
    ASSERT_NE(tabInfo.current(), nullptr);
    // Bind names cannot hold quotes or blanks, so "Order Date" becomes :OrderDate while the column
    // list keeps the quoted form. Lines end in CR LF.
    EXPECT_EQ(tabInfo.current()->Text(),
              QStringLiteral("insert into emp\r\n  (id, name, \"Order Date\")\r\nvalues\r\n  (:id, :name, :OrderDate);"));

    // The popup is built anew for each use, so items are looked up again rather than kept from the
    // first menu.
    menuItem(builder->BuildObjectPopup(), QStringLiteral("New Tab | Sample update"))->trigger();
    EXPECT_EQ(tabInfo.newTabs, 2);
    EXPECT_EQ(tabInfo.current()->Text(), QStringLiteral("update emp set\r\n  id = :id,\r\n  name = :name,\r\n  "
                                                        "\"Order Date\" = :OrderDate\r\nwhere ...;"));

    // The selected columns in one new tab, from the detail popup.
    builder->DetailsListView->topLevelItem(1)->setSelected(true);
    QAction *selected = menuItem(builder->BuildDetailPopup(), QStringLiteral("New Tab | select [selectedcols]"));
    ASSERT_NE(selected, nullptr);
    selected->trigger();
    EXPECT_EQ(tabInfo.newTabs, 3);
    EXPECT_EQ(tabInfo.current()->Text(), QStringLiteral("select\r\n  name\r\nfrom emp;"));
    // After a new-tab item the caret stands at the end, ready for more typing.
    EXPECT_EQ(tabInfo.current()->CaretXY(), EditorEndCoord(*tabInfo.current()));

    // Tables only: a procedure or a kind without tables offers the copy alone.
    menu = builder->BuildObjectPopup();
    EXPECT_NE(menuItem(menu, QStringLiteral("Copy to Clipboard")), nullptr);
    menuItem(menu, QStringLiteral("Copy to Clipboard"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("emp"));
}

TEST_F(SQLBuilderSqlite, PastesAreOneUndoStepInTheEditorsLineEnds)
{
    makeBuilder();
    TEditorControl *e = editorWith(QStringLiteral("select * from EMP"));
    // Set to LF so that a paste which kept CR LF would show up in the text compared below.
    e->SetLineBreak(QStringLiteral("\n"));
    e->SetCaretXY(EditorEndCoord(*e));
    builder->SQLStrings->setCurrentCell(1, 1);   // "WHERE"
    builder->PasteKeyword();
    // The paste adds a blank, a line break, the keyword and a closing blank, in upper case as set
    // by the fixture.
    EXPECT_EQ(e->Text(), QStringLiteral("select * from EMP \nWHERE "));
    // One undo has to take back all those pieces together. If they were separate steps, part of
    // the paste would remain.
    e->undo();
    EXPECT_EQ(e->Text(), QStringLiteral("select * from EMP"));

    // A name from the object list after "select" gets a comma.
    e->SetText(QStringLiteral("select"));
    e->SetCaretXY(EditorEndCoord(*e));
    selectObject(QStringLiteral("emp"));
    settle();
    // The Return key pastes from the list that has the focus, so it is given to the object list
    // first.
    builder->ObjVListView->setFocus();
    QTest::keyClick(builder->ObjVListView, Qt::Key_Return);
    EXPECT_EQ(e->Text(), QStringLiteral("select, emp"));

    // A read-only editor takes nothing.
    e->SetReadOnly(true);
    builder->PasteText(QStringLiteral("x"));
    builder->PasteKeyword();
    menuItem(builder->BuildObjectPopup(), QStringLiteral("Paste | select"))->trigger();
    // Three ways of pasting were tried: plain text, a keyword and a menu item. None may change the
    // editor.
    EXPECT_EQ(e->Text(), QStringLiteral("select, emp"));
    // ... while a new-tab item still opens its tab.
    menuItem(builder->BuildObjectPopup(), QStringLiteral("New Tab | select * from emp"))->trigger();
    // current() is now the new tab, no longer the read-only editor. The statement here has no
    // closing semicolon.
    EXPECT_EQ(tabInfo.current()->Text(), QStringLiteral("select * from emp"));
}

TEST_F(SQLBuilderSqlite, KeywordGridFollowsTheKeywordCase)
{
    // Overrides the fixture's upper case before the panel fills its grid. TearDown sets the global
    // value back, so later tests are not affected.
    SetKeywordPasteCase(QStringLiteral("Lowercase"));
    makeBuilder();
    EXPECT_EQ(builder->SQLStrings->rowCount(), 12);
    EXPECT_EQ(builder->SQLStrings->item(0, 0)->text(), QStringLiteral("select"));
    EXPECT_EQ(builder->SQLStrings->item(11, 0)->text(), QStringLiteral("null"));
    // The last row fills only its first cell. The other has no item at all, so code reading the
    // grid must expect null.
    EXPECT_EQ(builder->SQLStrings->item(11, 1), nullptr);
    EXPECT_TRUE(builder->SQLStrings->selectedItems().isEmpty());
}

TEST_F(SQLBuilderSqlite, AliasEditKeysPrefixesAndStoredAlias)
{
    // Set before the panel is built, as the check box takes its first state from the option.
    appOptions->SetOption(QStringLiteral("SbUseAlias"), true);
    makeBuilder();
    EXPECT_TRUE(builder->UseAliasCheckBox->isChecked());
    openTable(QStringLiteral("emp"));
    builder->AliasEdit->setFocus();
    // A digit or underscore is refused at the start but accepted later, and the dot and hyphen are
    // refused. So 1 and _ are dropped, e and x stay, and the closing _1$ is kept.
    QTest::keyClicks(builder->AliasEdit, QStringLiteral("1_e.x-_1$"));
    EXPECT_EQ(builder->AliasEdit->text(), QStringLiteral("ex_1$"));
    // Four steps back take ex_1$ down to e.
    QTest::keyClick(builder->AliasEdit, Qt::Key_Backspace);
    QTest::keyClick(builder->AliasEdit, Qt::Key_Backspace);
    QTest::keyClick(builder->AliasEdit, Qt::Key_Backspace);
    QTest::keyClick(builder->AliasEdit, Qt::Key_Backspace);
    EXPECT_EQ(builder->AliasEdit->text(), QStringLiteral("e"));
    // The prefix follows the typing at once, without loading the columns again.
    EXPECT_EQ(detailNames(), (QStringList{"e.id", "e.name", "e.\"Order Date\""}));
    EXPECT_EQ(builder->GetColumnNamesWithoutAlias(), (QStringList{"id", "name", "\"Order Date\""}));

    // The full select names the alias; the sample insert strips the prefix.
    menuItem(builder->BuildDetailPopup(), QStringLiteral("New Tab | Sample full select"))->trigger();
    // Each column line but the last ends in a comma and a blank before the line break.
    EXPECT_EQ(tabInfo.current()->Text(),
              QStringLiteral("select\r\n  e.id, \r\n  e.name, \r\n  e.\"Order Date\"\r\nfrom emp e;"));
    menuItem(builder->BuildDetailPopup(), QStringLiteral("New Tab | Sample insert"))->trigger();
    EXPECT_TRUE(tabInfo.current()->Text().startsWith(QStringLiteral("insert into emp\r\n  (id, name,")));

    // Accepting stores it; the object list shows it.
    QTest::keyClick(builder->AliasEdit, Qt::Key_Return);
    // Position 1 is emp, after dept. Its own Schema value is used for the lookup, so the test need
    // not assume what SQLite reports.
    const TSchemaObject *emp = builder->Objects().At(1);
    ASSERT_NE(emp, nullptr);
    EXPECT_EQ(GetAliasManager()->GetAliasFromObject(emp->Schema, QStringLiteral("emp")), QStringLiteral("e"));
    EXPECT_EQ(builder->ObjVListView->model()->index(1, 2).data().toString(), QStringLiteral("e"));

    // Unchecking "Use Alias" loads the details again without the prefix.
    builder->UseAliasCheckBox->click();
    settle();
    EXPECT_EQ(detailNames(), (QStringList{"id", "name", "\"Order Date\""}));
    // The alias stays in the edit although the prefix is gone from the names.
    EXPECT_EQ(builder->AliasEdit->text(), QStringLiteral("e"));
}

TEST_F(SQLBuilderSqlite, StopLoadingThenRefreshLoadsAgain)
{
    makeBuilder();
    // Nothing is loading at this point. A stop must not keep the following refresh from working.
    builder->StopLoadingItem->trigger();
    builder->RefreshItem->trigger();
    settle();
    // All four objects are back: dept, emp, emp_v and "Order Lines".
    EXPECT_EQ(objectCaptions().size(), 4);
    openTable(QStringLiteral("emp"));
    EXPECT_EQ(detailNames().size(), 3);

    // Refused while a tab runs a script.
    tabInfo.busy = true;
    // The answer has to be ready before the trigger, because the message comes up while the
    // trigger is still running.
    dialogs.AnswerMessage(mrOk, QStringLiteral("A tab is currently running a script"));
    builder->RefreshItem->trigger();
    EXPECT_EQ(objectCaptions().size(), 4);
}

TEST_F(SQLBuilderSqlite, SearchSortAndCopy)
{
    makeBuilder();
    // The search ignores case and matches part of a name, so EMP finds emp in row 1 and emp_v in
    // row 2, then starts over.
    builder->TableSearchBtnEdit->setText(QStringLiteral("EMP"));
    builder->TableSearchButton->trigger();
    EXPECT_EQ(builder->SelectedObjectRow(), 1);
    builder->TableSearchButton->trigger();
    EXPECT_EQ(builder->SelectedObjectRow(), 2);
    builder->TableSearchButton->trigger();
    EXPECT_EQ(builder->SelectedObjectRow(), 1);   // wrapped
    // Each hit selected a row and so asked for its columns. Those requests are finished before the
    // sorting starts.
    settle();

    // Sorting keeps the selected object selected.
    builder->ObjVListView->horizontalHeader()->sectionClicked(0);
    builder->ObjVListView->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(objectCaptions(), (QStringList{"\"Order Lines\"", "emp_v", "emp", "dept"}));
    // emp moved from row 1 to row 2 and the selection went with it, by object and not by row
    // number.
    EXPECT_EQ(builder->SelectedObjectRow(), 2);

    // CopyToClipboard takes the text from the list that has the focus, so the focus is set before
    // each copy.
    builder->ObjVListView->setFocus();
    EXPECT_TRUE(builder->CopyToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("emp"));
    settle();
    builder->DetailsListView->setFocus();
    // Item 2 is "Order Date", and its quotes are copied too.
    builder->DetailsListView->setCurrentItem(builder->DetailsListView->topLevelItem(2));
    EXPECT_TRUE(builder->CopyToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\"Order Date\""));

    // "#" sorts numerically, descending on a second click.
    builder->DetailsListView->header()->sectionClicked(0);
    builder->DetailsListView->header()->sectionClicked(0);
    // The positions now run 3, 2, 1.
    EXPECT_EQ(detailNames(), (QStringList{"\"Order Date\"", "name", "id"}));
}

TEST_F(SQLBuilderSqlite, TheMenuKeyOpensTheDetailPopupNearTheList)
{
    makeBuilder();
    openTable(QStringLiteral("emp"));
    builder->DetailsListView->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), builder->DetailsListView->mapToGlobal(QPoint(5, 5)));
    // sendEvent returns after the handler has run, so the check below sees the state right after
    // the key press.
    QApplication::sendEvent(builder->DetailsListView, &menuKey);
    // Not at once: behind the metadata worker and its pause.
    EXPECT_FALSE(builder->DetailPopupMenu->isVisible());
    QElapsedTimer timer;
    timer.start();
    // The popup comes up from the event loop, so the wait has to keep that loop running. It ends
    // after 10 seconds at the latest.
    while (!builder->DetailPopupMenu->isVisible() && timer.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_TRUE(builder->DetailPopupMenu->isVisible());
    // The place is fixed at 20, 20 inside the list. The event's own position of 5, 5 is not used.
    EXPECT_EQ(builder->DetailPopupMenu->pos(), builder->DetailsListView->mapToGlobal(QPoint(20, 20)));
    EXPECT_NE(menuItem(builder->DetailPopupMenu, QStringLiteral("Paste all with CRLF")), nullptr);
    // Closed here so that no popup is open when the fixture destroys the panel.
    builder->DetailPopupMenu->hide();
}

TEST_F(SQLBuilderSqlite, ChecksAreStoredWhenThePanelGoes)
{
    makeBuilder();
    builder->UseSchemaCheckBox->setChecked(true);
    // value() gives an empty string when the row is missing, so a short list fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(objectCaptions().value(1), QStringLiteral("emp"));   // SQLite names no schema
    builder->ShowSQLCheckBox->click();
    EXPECT_TRUE(builder->ShowSQLCheckBox->isChecked());
    // Destroying the panel is what writes the checks, so it has to come before the options are
    // read again. The later reset in TearDown then finds a null pointer and does nothing.
    builder.reset();
    // A second handler on the same storage and key: its values come from what was stored, not from
    // the memory of appOptions.
    TAppOptionHandler reread(storage, kAppKey, QStringLiteral("Options"));
    reread.SetupOptions();
    reread.LoadFromStorage();
    EXPECT_EQ(reread.GetOption(QStringLiteral("SbUseSchema")), QStringLiteral("1"));
    // This box was never touched, so it shows that an unchecked state reads back as 0.
    EXPECT_EQ(reread.GetOption(QStringLiteral("SbUseAlias")), QStringLiteral("0"));
    EXPECT_EQ(reread.GetOption(QStringLiteral("SbShowSql")), QStringLiteral("1"));
}
