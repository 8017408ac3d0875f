// The profile editor's Test Login and the dialog path of a login on the
// PostgreSQL test server.
#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/login_forms/LoginFormsFixture.h"

#include "db/gui/EditWithButton.h"
#include "db/gui/KeyfoldEditFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

class LoginFormsPostgres : public WithServer<LoginFormsFixture, PostgresServer>
{
protected:
    void setUpOnServer() override
    {
        database = server.address();
    }

    void TearDown() override
    {
        if (manager)
            manager->Logout(false);
        WithServer::TearDown();
    }

    // Fills the simple login of the dialog as a user would.
    void fillDialog(QWidget *w, const QString &password, bool autoCommit)
    {
        auto *form = qobject_cast<TKeyfoldFormEx *>(w);
        ASSERT_NE(form, nullptr);
        form->ProtocolComboBox->setCurrentText(QStringLiteral("PostgreSQL"));
        // Typed, as a user does: a typed login is not the shown profile.
        form->UserName->clear();
        QTest::keyClicks(form->UserName, server.user);
        form->Password->setText(password);
        form->Database->setText(database);
        form->AutoCommitCheckBox->setChecked(autoCommit);
    }

    QString database;
};

TEST_F(LoginFormsPostgres, TestLoginConnectsAsideAndReportsTheDriverError)
{
    // An open session must stay as it is while the editor tests a login.
    addProfile(QStringLiteral("session"), QStringLiteral("PostgreSQL"), server.user, database, QString(), server.password);
    manager->Login(QStringLiteral("session"));
    ASSERT_TRUE(manager->Connected());
    const int counter = manager->LoginCounter();

    TKeyfoldEditForm form(*manager);
    form.ProtocolComboBox->addItems(manager->ProtocolMap().Keys());
    form.ProtocolComboBox->setCurrentText(QStringLiteral("PostgreSQL"));
    form.UsernameEdit->setText(server.user);
    form.DatabaseEdit->setText(database);

    form.PasswordEdit->setText(server.password + QStringLiteral("-wrong"));
    dialogs.AnswerMessage(mrOk, QStringLiteral("password"));
    form.TestConnectButton->click();

    form.PasswordEdit->setText(server.password);
    dialogs.AnswerMessage(mrOk, QStringLiteral("Connect successful."));
    form.TestConnectButton->click();

    EXPECT_TRUE(manager->Connected());
    EXPECT_EQ(manager->LoginCounter(), counter);
    EXPECT_EQ(manager->LoginItem().KeyName(), "session");
}

TEST_F(LoginFormsPostgres, DialogComesBackAfterAFailedLoginAndClosesAfterAGoodOne)
{
    // First a wrong password: the error is shown and the dialog opens again.
    OLTest::WhenModal([this](QWidget *w) {
        fillDialog(w, server.password + QStringLiteral("-wrong"), true);
        OLTest::WhenModal([this](QWidget *again) {
            fillDialog(again, server.password, false);
            qobject_cast<TKeyfoldFormEx *>(again)->LoginButton->click();
        });
        qobject_cast<TKeyfoldFormEx *>(w)->LoginButton->click();
    });
    dialogs.AnswerMessage(mrOk, QStringLiteral("password"));
    manager->Login(QString());
    ASSERT_TRUE(manager->Connected());
    EXPECT_FALSE(manager->ZConn().autoCommit());
    EXPECT_EQ(manager->LoginItem().Username, server.user);
    EXPECT_EQ(manager->LoginItem().Password(), server.password);
    ASSERT_NE(forms->KeyfoldForm(), nullptr);
    EXPECT_TRUE(forms->KeyfoldForm()->windowTitle().startsWith(QStringLiteral("Database Login - ")));
    // The good login was added to the list and remembered.
    EXPECT_NE(storedList()->FindLoginItem(server.user, database), nullptr);
    TLoginItem last;
    last.SetAsString(readProgram(QStringLiteral("LastLogin")));
    EXPECT_EQ(last.Database, database);

    // Closing the dialog ends the login and leaves the session.
    OLTest::WhenModal([](QWidget *w) { qobject_cast<TKeyfoldFormEx *>(w)->CloseButton->click(); });
    manager->Login(QString());
    EXPECT_TRUE(manager->Connected());
}

// The dialog's Read Only box makes the session read-only at the server, for
// a typed login and for a shown profile alike: a write is refused by the
// server itself.
TEST_F(LoginFormsPostgres, ReadOnlyBoxMakesTheSessionReadOnlyAtTheServer)
{
    const QString table = QStringLiteral("ro_dialog_%1").arg(QCoreApplication::applicationPid());
    auto writer = server.session();
    ASSERT_NE(writer, nullptr);
    writer->executeDirect(QStringLiteral("drop table if exists %1").arg(table));
    writer->executeDirect(QStringLiteral("create table %1 (n integer)").arg(table));
    const auto dropTable = qScopeGuard([&] { writer->executeDirect(QStringLiteral("drop table %1").arg(table)); });
    addProfile(QStringLiteral("writable"), QStringLiteral("PostgreSQL"), server.user, database, QString(),
               server.password);
    for (const bool fromProfile : {false, true}) {
        SCOPED_TRACE(fromProfile ? "shown profile" : "typed login");
        OLTest::WhenModal([&](QWidget *w) {
            auto *form = qobject_cast<TKeyfoldFormEx *>(w);
            ASSERT_NE(form, nullptr);
            if (fromProfile)
                form->CurrentLoginItem = list().GetLoginItem(QStringLiteral("writable"));
            fillDialog(w, server.password, true);
            form->ReadOnlyCheckbox->setChecked(true);
            form->LoginButton->click();
        });
        manager->Login(QString());
        ASSERT_TRUE(manager->Connected());
        EXPECT_TRUE(manager->ReadOnly());
        try {
            manager->ZConn().executeDirect(QStringLiteral("insert into %1 (n) values (1)").arg(table));
            ADD_FAILURE() << "write accepted";
        } catch (const EZSQLException &e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("25006")) << e.message().toStdString();
        }
        manager->Logout(false);
    }
    TZQuery count;
    count.setConnection(writer.get());
    count.setSQL(QStringLiteral("select count(*) from %1").arg(table));
    count.open();
    EXPECT_EQ(count.field(0).value().toInt(), 0);
}

TEST_F(LoginFormsPostgres, ImportExportProgramAlwaysLogsOnWithAutoCommit)
{
    manager->SetUI(nullptr);
    forms.reset();
    app.reset();
    makeApp(QStringLiteral("TranvexVuntal"));
    forms = std::make_unique<TConnManagerForms>(app.get(), options.get());
    manager->SetUI(forms.get());
    OLTest::WhenModal([this](QWidget *w) {
        fillDialog(w, server.password, false);
        qobject_cast<TKeyfoldFormEx *>(w)->LoginButton->click();
    });
    manager->Login(QString());
    ASSERT_TRUE(manager->Connected());
    EXPECT_TRUE(manager->LoginItem().AutoCommit);
    EXPECT_TRUE(manager->ZConn().autoCommit());
}

} // namespace
