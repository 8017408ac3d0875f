/*
 * Drives the alias editor and the alias list as real widgets and checks both what they show and
 * what reaches the store. Each test gets a manager already bound to the "Prod" profile of its own
 * temporary store, so a change can be followed from a button click through the pair list to the
 * stored text. Modal dialogs stop the caller until they close, so their answers are registered
 * before the click that opens them. Message boxes are answered in the same way, from a script set
 * up beforehand.
 */
#include "db/gui/AliasDialogs.h"
#include "db/gui/AliasEditorFrm.h"
#include "db/gui/AliasListFrm.h"

#include "core/settings/RegistryStorage.h"
#include "db/AliasManager.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const QString kAppKey = QStringLiteral("\\Software\\Olvarin\\Skarvel2");
const QString kListKey = kAppKey + QStringLiteral("\\Aliaslists");
const QString kProfile = QStringLiteral("Prod");

class AliasDialogs : public ::testing::Test
{
protected:
    // The environment variable has to be in place before the storage object is made, and the
    // storage before the manager that shares it. The base of the path is a new temporary
    // directory, so aliases of one test do not show up in the next.
    AliasDialogs()
        : FHive("OLVARIN_HKCU", OLTest::makeTempDir() + QStringLiteral("/hkcu.db"))
        , FStore(std::make_shared<TRegStorage>())
        , FMngr(FStore)
    {
        FMngr.Setup(kAppKey, kProfile);
    }

    QString stored() { return FStore->ReadString(kListKey, kProfile, QStringLiteral("<none>")); }

    // Turns the widget's rows into "alias=object" strings in display order, so one comparison
    // checks content, sorting and the absence of extra rows.
    static QStringList rows(const TAliasListForm &form)
    {
        QStringList out;
        for (int i = 0; i < form.AliasListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = form.AliasListView->topLevelItem(i);
            out << item->text(0) + QStringLiteral("=") + item->text(1);
        }
        return out;
    }

    // MatchFixedString compares the whole text of column 0 without regard to letter case. The old
    // selection is cleared first, otherwise rows from an earlier step would be edited or deleted
    // along with the named ones.
    static void selectRows(TAliasListForm &form, const QStringList &aliases)
    {
        form.AliasListView->clearSelection();
        for (const QString &alias : aliases)
            for (QTreeWidgetItem *item : form.AliasListView->findItems(alias, Qt::MatchFixedString, 0))
                item->setSelected(true);
    }

    // Answers the next editor with an alias and an object (OK).
    static void answerEditor(const QString &alias, const QString &object, QString *shownAlias = nullptr,
                             QString *shownObject = nullptr)
    {
        // The lambda runs later, when the editor is open and this function has returned, so it
        // copies its captures. The two out pointers are copied as pointers: what they point to
        // must live until the click that opens the editor is done.
        OLTest::WhenModal([=](QWidget *w) {
            auto *editor = qobject_cast<TAliasEditorForm *>(w);
            ASSERT_NE(editor, nullptr);
            // The fields are read before they are overwritten, so the caller gets what the editor
            // was opened with and not the answer typed below.
            if (shownAlias)
                *shownAlias = editor->AliasKeyEdit->text();
            if (shownObject)
                *shownObject = editor->AliasTableComboBox->currentText();
            editor->AliasKeyEdit->setText(alias);
            editor->AliasTableComboBox->setEditText(object);
            editor->OkButton->click();
        });
    }

    // Members are built in this order and destroyed in reverse, so the variable stays set for as
    // long as the storage and the manager exist.
    OLTest::ScopedEnv FHive;
    IOLStoragePtr FStore;
    TAliasMngr FMngr;
};

TEST_F(AliasDialogs, KeyFieldTakesALetterFirstThenLettersDigitsUnderscoreAndDollar)
{
    struct Case { const char *typed; const char *result; };
    const Case cases[] = {
        {"e", "e"},
        {"Emp_1$", "Emp_1$"},
        {"1e", "e"},          // a digit cannot start the key
        {"_e", "e"},          // nor "_"
        {"$e", "e"},
        {"e-x y.z", "exyz"},
        {"\xc3\xa9t", "t"},   // only the letters A-Z and a-z
    };
    for (const Case &c : cases) {
        TAliasEditorForm form;
        // One key press per character, with its text (keyClicks knows only ASCII).
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            // The character travels as the event's text with an unknown key code, so the field has
            // to judge the text itself. For "1e" the "1" is refused while the field is empty, then
            // "e" is taken, which leaves "e".
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(form.AliasKeyEdit, &press);
        }
        EXPECT_EQ(form.AliasKeyEdit->text(), QString::fromUtf8(c.result)) << c.typed;
    }

    // Pasting obeys the same rule.
    TAliasEditorForm form;
    // A paste is taken or refused as a whole. Typing "1abc" would drop the "1" and keep "abc", but
    // pasting it leaves the field empty.
    QApplication::clipboard()->setText(QStringLiteral("1abc"));
    form.AliasKeyEdit->paste();
    EXPECT_EQ(form.AliasKeyEdit->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("abc_1"));
    form.AliasKeyEdit->paste();
    EXPECT_EQ(form.AliasKeyEdit->text(), QStringLiteral("abc_1"));
}

TEST_F(AliasDialogs, EditorNeedsBothFieldsAndNotesADuplicateKey)
{
    FMngr.AddAlias(QStringLiteral("d"), QStringLiteral("HR.DEPARTMENTS"));
    FMngr.AddAlias(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));

    TAliasEditorForm form;
    // The first two arguments are the pair being edited. They let the duplicate check pass over
    // "e" itself while "D" still collides with the stored "d".
    form.Setup(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"), &FMngr.PairList(), {});
    form.show();

    struct Case { const char *key; bool duplicate; };
    const Case cases[] = {
        {"D", true},     // another alias's key, in any letter case
        {"e", false},    // the alias being edited
        {"x", false},
    };
    for (const Case &c : cases) {
        form.AliasKeyEdit->setText(QString::fromUtf8(c.key));
        // Setting the text from code moves no focus, so the event that ends the input is sent by
        // hand. The label then shows the result, and the third case also proves that the plain
        // caption comes back after a duplicate.
        QFocusEvent leave(QEvent::FocusOut);
        QApplication::sendEvent(form.AliasKeyEdit, &leave);
        EXPECT_EQ(form.AliasKeyLabel->text(), c.duplicate ? AliasKeyDuplicateCaption() : AliasKeyCaption()) << c.key;
    }

    // Without a pair list nothing is a duplicate.
    TAliasEditorForm fresh;
    fresh.Setup(QString(), QString(), nullptr, {});
    fresh.AliasKeyEdit->setText(QStringLiteral("d"));
    fresh.CheckDuplicate();
    EXPECT_EQ(fresh.AliasKeyLabel->text(), AliasKeyCaption());

    // OK with an empty field (blanks count as empty) keeps the dialog open.
    OLTest::ScriptedDialogs dialogs;
    // Two answers are queued because two clicks on OK are refused below, one for a blank object
    // and one for an empty key.
    dialogs.AnswerMessage(mrOk, AliasFieldsRequiredMessage()).AnswerMessage(mrOk, AliasFieldsRequiredMessage());
    form.AliasKeyEdit->setText(QStringLiteral("x"));
    form.AliasTableComboBox->setEditText(QStringLiteral("   "));
    form.OkButton->click();
    form.AliasKeyEdit->clear();
    form.AliasTableComboBox->setEditText(QStringLiteral("HR.JOBS"));
    form.OkButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.Asked().size(), 2);
    EXPECT_EQ(dialogs.Asked().value(0).Message().DlgType, mtInformation);

    form.AliasKeyEdit->setText(QStringLiteral("j"));
    // The blanks around the name are removed on the way out: " HR.JOBS " is accepted and
    // AliasValue returns "HR.JOBS".
    form.AliasTableComboBox->setEditText(QStringLiteral(" HR.JOBS "));
    form.OkButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.AliasValue(), QStringLiteral("HR.JOBS"));
}

TEST_F(AliasDialogs, EditorOffersTheSessionTablesSortedAndKeepsTypedText)
{
    int asked = 0;
    TAliasEditorForm form;
    // The table names come from a callback, and the counter shows that opening the editor asks for
    // them just once.
    form.Setup(QStringLiteral("e"), QStringLiteral("my.own"), nullptr, [&] {
        ++asked;
        return QStringList{QStringLiteral("hr.Zones"), QStringLiteral("HR.EMPLOYEES"), QStringLiteral("app.a")};
    });
    form.show();
    EXPECT_EQ(asked, 1);
    QStringList items;
    for (int i = 0; i < form.AliasTableComboBox->count(); ++i)
        items << form.AliasTableComboBox->itemText(i);
    // The order ignores letter case. A plain comparison by character code would put "HR.EMPLOYEES"
    // before "app.a", since capitals come before small letters.
    EXPECT_EQ(items, (QStringList{QStringLiteral("app.a"), QStringLiteral("HR.EMPLOYEES"), QStringLiteral("hr.Zones")}));
    // "my.own" is not among the offered names, so filling the drop-down must not replace the
    // edited object with one of its items.
    EXPECT_EQ(form.AliasTableComboBox->currentText(), QStringLiteral("my.own"));
    EXPECT_EQ(form.AliasTableComboBox->maxVisibleItems(), 10);
    ASSERT_NE(form.AliasTableComboBox->completer(), nullptr);
    EXPECT_EQ(form.AliasTableComboBox->completer()->completionMode(), QCompleter::PopupCompletion);
}

TEST_F(AliasDialogs, ListAddsEditsAndDeletesStraightIntoTheStore)
{
    FMngr.AddAlias(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));
    TAliasListForm form(FMngr.PairList(), {});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Alias List"));
    EXPECT_EQ(rows(form), QStringList{QStringLiteral("e=HR.EMPLOYEES")});

    // Has to come before the click, because the click does not return until the editor is closed.
    answerEditor(QStringLiteral("d"), QStringLiteral("HR.DEPARTMENTS"));
    form.AddAliasButton->click();
    EXPECT_EQ(rows(form), (QStringList{QStringLiteral("d=HR.DEPARTMENTS"), QStringLiteral("e=HR.EMPLOYEES")}));
    // The store holds one flat text in which aliases and objects alternate, separated by commas,
    // in the same order as the rows.
    EXPECT_EQ(stored(), QStringLiteral("d,HR.DEPARTMENTS,e,HR.EMPLOYEES"));

    // A renamed alias leaves one pair; the editor started with the row.
    QString shownAlias, shownObject;
    selectRows(form, {QStringLiteral("e")});
    answerEditor(QStringLiteral("emp"), QStringLiteral("HR.EMPLOYEES"), &shownAlias, &shownObject);
    form.EditSelectedButton->click();
    EXPECT_EQ(shownAlias, QStringLiteral("e"));
    EXPECT_EQ(shownObject, QStringLiteral("HR.EMPLOYEES"));
    EXPECT_EQ(rows(form), (QStringList{QStringLiteral("d=HR.DEPARTMENTS"), QStringLiteral("emp=HR.EMPLOYEES")}));

    // A row edited in both fields is replaced, not joined by a second row.
    selectRows(form, {QStringLiteral("d")});
    // Neither the new key nor the new object matches the old pair "d=HR.DEPARTMENTS", so the old
    // row can only disappear if the edit removes it explicitly.
    answerEditor(QStringLiteral("dep"), QStringLiteral("HR.DEPTS"));
    form.EditSelectedButton->click();
    EXPECT_EQ(rows(form), (QStringList{QStringLiteral("dep=HR.DEPTS"), QStringLiteral("emp=HR.EMPLOYEES")}));

    // Cancel changes nothing; Edit without a selected row opens nothing.
    selectRows(form, {QStringLiteral("dep")});
    OLTest::WhenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    form.EditSelectedButton->click();
    form.AliasListView->clearSelection();
    // The handler is called directly, so the check does not depend on the state of the button. No
    // modal answer is registered here, because no editor is expected.
    form.EditSelectedClick();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    selectRows(form, {QStringLiteral("dep"), QStringLiteral("emp")});
    form.DeleteSelectedButton->click();
    EXPECT_EQ(rows(form), QStringList());
    EXPECT_EQ(stored(), QString());

    // Another login's manager sees what the dialog stored.
    answerEditor(QStringLiteral("j"), QStringLiteral("HR.JOBS"));
    form.AddAliasClick();
    // A second manager on the same store has its own pair list, so finding the alias through it
    // proves that the dialog's change was written and not just kept in memory.
    TAliasMngr other(FStore);
    other.Setup(kAppKey, kProfile);
    EXPECT_EQ(other.GetObjectFromAlias(QStringLiteral("J")), QStringLiteral("HR.JOBS"));
}

TEST_F(AliasDialogs, AChangeTheStoreCannotTakeIsReportedAndKept)
{
    // Shortens the wait for the store's lock, since the add below is meant to run into it.
    FMngr.PairList().LockWaitMs = 200;
    TAliasListForm form(FMngr.PairList(), {});
    OLTest::HelperProcess holder({QStringLiteral("lock"), QStringLiteral("OlvarinRegWrite"), QStringLiteral("0")});
    // The helper must report that it holds the lock before the dialog tries to write. Without this
    // wait the add could win the race and be stored.
    ASSERT_EQ(holder.nextLine(), QStringLiteral("locked"));

    OLTest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mrOk, AliasNotStoredMessage());
    answerEditor(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));
    form.AddAliasClick();
    EXPECT_EQ(dialogs.Asked().value(0).Message().DlgType, mtWarning);
    // The alias stays in the list and can be resolved through the manager, while the store still
    // has no value at all: a failed write does not roll back the change in memory.
    EXPECT_EQ(rows(form), QStringList{QStringLiteral("e=HR.EMPLOYEES")});
    EXPECT_EQ(FMngr.GetObjectFromAlias(QStringLiteral("e")), QStringLiteral("HR.EMPLOYEES"));
    EXPECT_EQ(stored(), QStringLiteral("<none>"));
    holder.send(QStringLiteral("release"));
    EXPECT_EQ(holder.nextLine(), QStringLiteral("released"));
}

TEST_F(AliasDialogs, ManagerShowsTheListOfItsAliases)
{
    FMngr.AddAlias(QStringLiteral("e"), QStringLiteral("HR.EMPLOYEES"));
    // Connects the manager to the dialogs, so that ShowAliasEditor below opens the list. The null
    // second argument means there is no session to take tables from.
    InstallAliasDialogs(FMngr, nullptr);
    QStringList shown;
    OLTest::WhenModal([&](QWidget *w) {
        auto *list = qobject_cast<TAliasListForm *>(w);
        ASSERT_NE(list, nullptr);
        shown = rows(*list);
        list->OkButton->click();
    });
    FMngr.ShowAliasEditor();
    EXPECT_EQ(shown, QStringList{QStringLiteral("e=HR.EMPLOYEES")});
    // Without a connection manager the table list is simply empty, so the editor can be used with
    // no session at hand.
    EXPECT_EQ(SessionTablesWithSchema(nullptr, nullptr), QStringList());
}

} // namespace
