/*
 * Runs the alias dialogs against a live SQLite connection instead of made-up table names. A login
 * script creates the objects, the list opens the editor, and the editor's drop-down must offer
 * what the session holds. The chosen object then has to be found through the manager in both
 * directions.
 */
#include "db/gui/AliasDialogs.h"
#include "db/gui/AliasEditorFrm.h"
#include "db/gui/AliasListFrm.h"

#include "db/AliasManager.h"
#include "tests/core_gui/ModalHelper.h"
#include "tests/db/ConnMngrFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The alias dialogs on a real SQLite session.
class AliasSession : public ConnMngrFixture
{
};

TEST_F(AliasSession, EditorOffersTheSessionsTablesAndViews)
{
    EXPECT_EQ(SessionTablesWithSchema(manager.get(), nullptr), QStringList());   // not connected

    const QString path = QDir(dir).filePath(QStringLiteral("aliases.db"));
    const QString key = addProfile(QStringLiteral("Lite"), QStringLiteral("SQLite"), path);
    editProfile(key, [](TLoginItem &item) {
        // The script runs as part of the login, so the tables and the view exist before the editor
        // asks for them. "Order Lines" contains a blank and therefore needs its quotes wherever it
        // is named.
        item.AutoScript = QStringLiteral("create table emp(id int); create table \"Order Lines\"(id int); "
                                         "create view emp_v as select * from emp");
    });
    manager->Login(key);
    processEvents();
    ASSERT_TRUE(manager->Connected());

    TAliasMngr aliases(storage);
    aliases.Setup(QStringLiteral("\\Software\\Olvarin\\Skarvel2"), key);
    InstallAliasDialogs(aliases, manager.get());

    // The list's Add opens the editor, whose drop-down holds the session's objects.
    QStringList offered;
    OLTest::WhenModal([&](QWidget *w) {
        auto *list = qobject_cast<TAliasListForm *>(w);
        ASSERT_NE(list, nullptr);
        // The editor's answer is registered from inside the list's answer, before the Add click
        // that opens the editor on top of the list.
        OLTest::WhenModal([&](QWidget *e) {
            auto *editor = qobject_cast<TAliasEditorForm *>(e);
            ASSERT_NE(editor, nullptr);
            for (int i = 0; i < editor->AliasTableComboBox->count(); ++i)
                offered << editor->AliasTableComboBox->itemText(i);
            editor->AliasKeyEdit->setText(QStringLiteral("ol"));
            // Index 0 is the quoted name, because the quote character sorts before letters. The
            // lookups below therefore expect the quotes to be part of the object's text.
            editor->AliasTableComboBox->setCurrentIndex(0);
            editor->OkButton->click();
        });
        list->AddAliasButton->click();
        list->OkButton->click();
    });
    aliases.ShowAliasEditor();
    EXPECT_EQ(offered, (QStringList{"\"Order Lines\"", "emp", "emp_v"}));
    EXPECT_EQ(aliases.GetObjectFromAlias(QStringLiteral("OL")), QStringLiteral("\"Order Lines\""));
    EXPECT_EQ(aliases.GetAliasFromObject(QString(), QStringLiteral("\"Order Lines\"")), QStringLiteral("ol"));
}

} // namespace
