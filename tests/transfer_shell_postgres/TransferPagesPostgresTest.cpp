// The transfer pages of the import/export window on the PostgreSQL test
// server: an import through the page and the mapping dialog into a table
// whose name needs quotes, its export, and a server that kills the session
// in the middle of an import.
#include "tests/db_access_postgres/PostgresFixture.h"
#include "tests/transfer_shell/TransferPagesFixture.h"

#include <QProgressBar>
#include <QPushButton>

namespace {

// Works with two sessions: the connection manager's login, made under the key pg, and a separate
// connection that prepares and drops the table and can end a backend from outside.
class TransferPagesPostgres : public TransferPages
{
protected:
    void SetUp() override
    {
        server = PostgresServer::fromEnvironment();
        // A failed assertion leaves SetUp at once and skips the test body, but TearDown still
        // runs, with other still null.
        ASSERT_TRUE(server.running());
        auto item = std::make_unique<TLoginItem>();
        item->SetKeyName(QStringLiteral("pg"));
        item->Protocol = QStringLiteral("PostgreSQL");
        item->Username = server.user;
        item->Database = server.address();
        item->SetPassword(server.password);
        GetConnManager()->LoginListManager().AddLoginItem(std::move(item));
        GetConnManager()->Login(QStringLiteral("pg"));
        ASSERT_TRUE(GetConnManager()->Connected());
        other = server.connection();
        other->connect();
        // Each test has its own table, so that runs in parallel do not meet.
        table = QStringLiteral("Pages ")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run left behind. The name has a space and capitals,
        // so it must be quoted in every statement; PostgreSQL would fold it to lower case
        // otherwise.
        other->executeDirect(QStringLiteral("drop table if exists \"%1\"").arg(table));
    }

    void TearDown() override
    {
        // Both checks are needed, as SetUp may have stopped before the connection was created or
        // opened.
        if (other && other->connected())
            other->executeDirect(QStringLiteral("drop table if exists \"%1\"").arg(table));
    }

    PostgresServer server;
    std::unique_ptr<TZConnection> other;
    QString table;
};

TEST_F(TransferPagesPostgres, ImportThroughThePageThenExport)
{
    // The column order differs from the file's, which starts with the name, so the rows come out
    // right only if columns are matched by name.
    other->executeDirect(QStringLiteral("create table \"%1\" (id integer, \"Full Name\" text, born date)").arg(table));
    // The quoted comma checks that Smith, John stays one value, and ID against id checks that
    // matching ignores case.
    const QString csv = writeFile(QStringLiteral("people.csv"),
                                  "Full Name,ID,born\r\n\"Smith, John\",1,2024-02-29\r\nAnn,2,2023-12-31\r\n");
    TMainForm form;
    form.PageControl()->setCurrentWidget(form.ImportPage());
    form.ImportFrame()->ImportFilename->setText(csv);
    form.ImportFrame()->IgnoreFirstLine->setChecked(true);
    form.ImportFrame()->ImportTableName->setText(QStringLiteral("public.\"%1\"").arg(table));
    QStringList proposed;
    // Has to be arranged before StartImport(), since the dialog opens during the import; proposed
    // is filled then and is read after waitIdle().
    acceptMapping(proposed);
    form.StartImport();
    // StartImport() returns with the work still going on, so results may be checked only after
    // waitIdle().
    EXPECT_TRUE(form.Running);
    waitIdle(form);
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("File Col 1(Full Name)|Smith, John|Full Name|"),
                                     QStringLiteral("File Col 2(ID)|1|id|"),
                                     QStringLiteral("File Col 3(born)|2024-02-29|born|")}));
    EXPECT_TRUE(form.ImportFrame()->ImportStatus->toPlainText().contains(QStringLiteral("Records Commited: 2")))
        << form.ImportFrame()->ImportStatus->toPlainText().toStdString();
    EXPECT_EQ(query(QStringLiteral("select id, \"Full Name\", born from \"%1\" order by id").arg(table)),
              (QStringList{QStringLiteral("1|Smith, John|2024-02-29"), QStringLiteral("2|Ann|2023-12-31")}));

    form.PageControl()->setCurrentWidget(form.ExportPage());
    form.ExportFrame()->ExportTableName->setText(QStringLiteral("public.\"%1\"").arg(table));
    form.BuildExportQueryFromTable();
    // Only the name that needs quotes gets them: id and born stay bare.
    EXPECT_EQ(form.ExportFrame()->Script->toPlainText(),
              QStringLiteral("SELECT \n    id,\n    \"Full Name\",\n    born\nFROM public.\"%1\"").arg(table));
    // SQL promises no row order without this, and the exported bytes are compared exactly.
    form.ExportFrame()->Script->setPlainText(form.ExportFrame()->Script->toPlainText() + QStringLiteral(" order by id"));
    const QString target = FDir + QStringLiteral("/out.csv");
    form.ExportFrame()->ExportFilename->setText(target);
    form.StartExport();
    waitIdle(form);
    EXPECT_EQ(readFile(target), QByteArray("1,\"Smith, John\",2024-02-29\r\n2,Ann,2023-12-31\r\n"));
}

TEST_F(TransferPagesPostgres, ServerKilledMidImportEndsIdleWithAMessage)
{
    other->executeDirect(QStringLiteral("create table \"%1\" (n integer)").arg(table));
    QByteArray file;
    // About 2.7 MB of text, long enough to give progress reports between 0 and 100 before the
    // import ends.
    for (int i = 1; i <= 400000; ++i)
        file += QByteArray::number(i) + "\n";
    // The function returns the process of the session that asks, so it has to be asked over the
    // session the import will use, and before that session is busy.
    const QString pid = query(QStringLiteral("select pg_backend_pid()")).value(0);
    TMainForm form;
    // With 400000 records this means about 40 commits, so the kill can also fall on a commit.
    form.OptionsGroup()->CommitSizeSpinEdit->setText(QStringLiteral("10000"));
    form.ImportFrame()->ImportFilename->setText(writeFile(QStringLiteral("big.csv"), file));
    form.ImportFrame()->ImportTableName->setText(QStringLiteral("\"%1\"").arg(table));
    bool killed = false;
    QObject::connect(form.ImportFrame()->ProgressBar, &QProgressBar::valueChanged, [&](int v) {
        // Leaving out 0 and 100 keeps the kill inside the import, and the flag lets later reports
        // pass without a second one.
        if (v > 0 && v < 100 && !killed) {
            killed = true;
            // Sent over the other connection, which survives and can still drop the table in
            // TearDown.
            other->executeDirect(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        }
    });
    OLTest::ScriptedDialogs dialogs;
    // The kill lands on a record or on a commit (or the transaction after
    // it): the message names the record, else the lost connection.
    dialogs.AnswerMessage(mrOk);
    // Accepts the mapping dialog; like the message answer above, it must be set before
    // StartImport().
    OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
    form.StartImport();
    waitIdle(form);
    ASSERT_TRUE(killed) << "the import ended before its first progress report";
    // Exactly one message: a second one for the same lost connection would fail the test.
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.Asked().at(0).Message().DlgType, mtError);
    const QString message = dialogs.Asked().at(0).Text;
    EXPECT_TRUE(message.contains(QStringLiteral("  Import Error at record "))
                || message.contains(QStringLiteral("terminating connection"))
                || message.contains(QStringLiteral("closed the connection")))
        << message.toStdString();
    // The buttons must be back in their idle state, so that a new import can be started after the
    // failure.
    EXPECT_TRUE(form.ImportFrame()->StartImportButton->isEnabled());
    EXPECT_FALSE(form.ImportFrame()->CancelImportButton->isEnabled());
    const QString status = form.ImportFrame()->ImportStatus->toPlainText();
    EXPECT_TRUE(status.contains(QStringLiteral("Records Read: "))) << status.toStdString();
}

} // namespace
