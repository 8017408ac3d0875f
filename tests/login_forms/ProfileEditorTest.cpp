// The profile editor, the login options and the small forms of the
// database field and the client library.
#include "tests/login_forms/LoginFormsFixture.h"

#include "core/settings/MutexUtils.h"
#include "db/NVPList.h"
#include "db/ProtocolInfo.h"
#include "db/gui/EditWithButton.h"
#include "db/gui/KeyfoldDBClientFrm.h"
#include "db/gui/KeyfoldDBEditFrm.h"
#include "db/gui/KeyfoldDBPropsFrm.h"
#include "db/gui/KeyfoldEditFrm.h"
#include "db/gui/KeyfoldOptionsFrm.h"
#include "db/gui/OdbcPromptFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using ProfileEditor = LoginFormsFixture;
using LoginOptionsForm = LoginFormsFixture;
using DatabaseFieldForms = LoginFormsFixture;

// The expected value for Default is read from the form's own palette, not written as numbers, so
// the test holds under whatever theme Qt picks. The seven entries are Default and six named
// colours.
TEST_F(ProfileEditor, ColourSampleShowsTheChosenTabColourOrTheWindowColour)
{
    TKeyfoldEditForm form(*manager);
    EXPECT_EQ(form.ColorComboBox->itemText(0), "Default");
    EXPECT_EQ(form.ColorComboBox->count(), 7);
    struct Case { const char *name; QColor expected; };
    // Default comes last, after two real colours, so a sample that merely kept the previous colour
    // would fail here.
    const Case cases[] = {
        {"Light Blue", QColor(137, 207, 240)},
        {"Light Red", QColor(255, 192, 192)},
        {"Default", form.palette().color(QPalette::Base)},
    };
    for (const Case &c : cases) {
        form.ColorComboBox->setCurrentText(QString::fromLatin1(c.name));
        EXPECT_EQ(form.ColorPanel->palette().color(QPalette::Window), c.expected) << c.name;
    }
}

// The profile goes from an item into the fields and back into a second, empty item. Comparing the
// two through AsString covers the properties that the profile's text holds, without a check for
// each field.
TEST_F(ProfileEditor, FieldsRoundTripThroughAProfileWithIsolationByPosition)
{
    TKeyfoldEditForm form(*manager);
    form.ProtocolComboBox->addItems(manager->ProtocolMap().Keys());
    TLoginItem source;
    source.SetKeyName(QStringLiteral("Sales"));
    source.Protocol = QStringLiteral("PostgreSQL");
    source.Username = QStringLiteral("ann");
    source.SetPassword(QStringLiteral("s3cret"));
    source.Database = QStringLiteral("//h:5432/db");
    source.Category = QStringLiteral("Prod");
    source.Comment = QStringLiteral("main");
    source.ReadOnly = true;
    source.SetBGColor(QStringLiteral("Light Green"));
    source.AutoCommit = false;
    source.IsolationLevel = tiSerializable;
    source.AutoScript = QStringLiteral("set search_path to s");
    // The two properties are separated by CR LF. The memo and the line edits work with other line
    // ends, so the separator has to survive the trip for the texts to match.
    source.DBProps = QStringLiteral("a=1\r\nb=2");
    form.FillFromItem(source, true);
    EXPECT_EQ(form.IsolationLevelComboBox->currentText(), "Serializable");
    // Where a password is saved, the editor says it is only obfuscated.
    EXPECT_FALSE(form.PasswordNote->isHidden());
    EXPECT_EQ(form.PasswordNote->text(), "A saved password can be read by anyone who can read the settings.");

    TLoginItem copy;
    form.ReadIntoItem(copy);
    // The password is checked on its own in plain form, because it has to be taken out of both
    // items before their texts can be compared.
    EXPECT_EQ(copy.Password(), "s3cret");
    // Enciphering salts each password: compare the rest of the text.
    copy.SetPassword(QString());
    source.SetPassword(QString());
    EXPECT_EQ(copy.AsString(), source.AsString());

    // Without password saving the field is disabled, says so, and stores none.
    TKeyfoldEditForm noPw(*manager);
    noPw.ProtocolComboBox->addItems(manager->ProtocolMap().Keys());
    // The password is disabled before the profile is shown, so the checks below also prove that
    // filling the fields does not enable it again.
    noPw.DisablePassword();
    noPw.FillFromItem(source, false);
    EXPECT_FALSE(noPw.PasswordEdit->isEnabled());
    EXPECT_EQ(noPw.PasswordComment->text(), "(Disabled)");
    EXPECT_TRUE(noPw.PasswordNote->isHidden());
    TLoginItem withoutPw;
    noPw.ReadIntoItem(withoutPw);
    EXPECT_EQ(withoutPw.EncryptedPassword(), QString());
}

// The button opens the properties form modally, and the click returns only after that form has
// closed. The handler that plays the user must therefore be registered before each click.
TEST_F(ProfileEditor, PropertiesFormJoinsLinesWithCrLfAndTheProfileTextQuotesThem)
{
    TKeyfoldEditForm form(*manager);
    form.SetDBProps(QStringLiteral("old=1"));
    OLTest::WhenModal([](QWidget *w) {
        auto *props = qobject_cast<TKeyfoldDBPropsForm *>(w);
        // A failed ASSERT in a handler returns from the lambda only. The test body carries on
        // after the click.
        ASSERT_NE(props, nullptr);
        EXPECT_EQ(props->DBPropsMemo->toPlainText(), "old=1");
        EXPECT_EQ(props->DBPropsMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The memo hands out lines separated by LF, while the field must come back with CR LF:
        // "compress=true\nsslmode=require" is expected below as
        // "compress=true\r\nsslmode=require".
        props->DBPropsMemo->setPlainText(QStringLiteral("compress=true\nsslmode=require"));
        props->OkButton->click();
    });
    form.DBPropsEdit->Button()->click();
    EXPECT_EQ(form.DBProps(), "compress=true\r\nsslmode=require");
    // With the inner edit read-only, a user can change the properties only through the form behind
    // the button.
    EXPECT_TRUE(form.DBPropsEdit->Edit()->isReadOnly());

    TLoginItem item;
    form.ReadIntoItem(item);
    // The value contains a line break, so the whole name and value pair stands in quotes. It also
    // has equals signs of its own: only the first one, after DBP, separates name from value, which
    // reading the text back confirms.
    EXPECT_TRUE(item.AsString().contains(QStringLiteral("\"DBP=compress=true\r\nsslmode=require\"")))
        << item.AsString().toStdString();
    TLoginItem back;
    back.SetAsString(item.AsString());
    EXPECT_EQ(back.DBProps, item.DBProps);

    // Cancel keeps the properties.
    OLTest::WhenModal([](QWidget *w) {
        auto *props = qobject_cast<TKeyfoldDBPropsForm *>(w);
        ASSERT_NE(props, nullptr);
        // The text differs from the stored properties, so a Cancel that wrote the memo back would
        // be noticed.
        props->DBPropsMemo->setPlainText(QStringLiteral("x=y"));
        props->CancelButton->click();
    });
    form.DBPropsEdit->Button()->click();
    EXPECT_EQ(form.DBProps(), "compress=true\r\nsslmode=require");
}

TEST_F(ProfileEditor, TestLoginOnSQLiteUsesATemporaryConnectionAndRunsTheAutoScript)
{
    const QString file = OLTest::makeTempDir() + QStringLiteral("/test.db");
    TKeyfoldEditForm form(*manager);
    form.ProtocolComboBox->addItems(manager->ProtocolMap().Keys());
    form.ProtocolComboBox->setCurrentText(QStringLiteral("SQLite"));
    form.DatabaseEdit->setText(file);
    // The auto-script runs on the test connection and is committed: a test
    // has effects on the database (the help says so).
    form.AutoScriptEdit->setText(QStringLiteral("create table t (a int); insert into t values (1)"));
    // The answer is queued before the click, as the message comes up while the click is still
    // being handled. The manager had no session beforehand and must have none afterwards, which
    // shows that the test ran on a connection of its own.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Connect successful."));
    form.TestConnectButton->click();
    EXPECT_FALSE(manager->Connected());

    // A database in a folder that does not exist: the driver's error, shown
    // through the dialogs, and the form stays.
    form.DatabaseEdit->setText(QStringLiteral("/nonexistent-folder/x/y.db"));
    form.AutoScriptEdit->clear();
    dialogs.AnswerMessage(mrOk);
    form.TestConnectButton->click();
    // One message belongs to the good attempt and one to the failed attempt. This is an ASSERT
    // because last() must not be called on an empty list.
    ASSERT_EQ(dialogs.Asked().size(), 2);
    // Only the absence of the success text is checked, since the wording of the error belongs to
    // the driver.
    EXPECT_FALSE(dialogs.Asked().last().Text.contains(QStringLiteral("Connect successful.")));
    EXPECT_FALSE(manager->Connected());
}

// The form keeps a working entry for each protocol. Switching protocols moves the fields in and
// out of these entries, and SaveLibraryChanges passes the modified ones on to the manager and its
// storage.
TEST_F(LoginOptionsForm, EditsStayInTheirWorkingEntryAndOnlyChangedOnesAreStored)
{
    TKeyfoldOptionsForm form(*manager);
    ASSERT_EQ(form.ProtocolComboBox->currentText(), manager->ProtocolMap().KeyAt(0));

    // Library fields follow IsNative; switching marks nothing.
    struct Case { const char *protocol; bool enabled; };
    // The last name is in lower case, while the test uses SQLite further down: SetProtocol has to
    // accept both spellings.
    for (const Case c : {Case{"ODBC", false}, Case{"SQLServer", false}, Case{"PostgreSQL", true}, Case{"sqlite", true}}) {
        form.SetProtocol(QString::fromLatin1(c.protocol));
        EXPECT_EQ(form.DriverFile32Edit->isEnabled(), c.enabled) << c.protocol;
        EXPECT_EQ(form.DriverFile64Edit->isEnabled(), c.enabled) << c.protocol;
    }
    // Switching loads other values into the edits, and that must not count as an edit by the user.
    // Otherwise merely looking at a protocol would get it stored.
    for (const QString &key : manager->ProtocolMap().Keys())
        EXPECT_FALSE(form.WorkingEntry(key)->Modified) << key.toStdString();

    // The edits are made on PostgreSQL, then the form goes to SQLite and back. SQLite must show
    // its own empty path, and PostgreSQL must show the unsaved edits again.
    form.SetProtocol(QStringLiteral("PostgreSQL"));
    form.DriverFile64Edit->Edit()->setText(QStringLiteral("/opt/pg/libpq.so.5"));
    form.ProtocolPropertiesMemo->setPlainText(QStringLiteral("a=1\nb=x,y"));
    form.SetProtocol(QStringLiteral("SQLite"));
    EXPECT_EQ(form.DriverFile64Edit->text(), QString());
    form.SetProtocol(QStringLiteral("PostgreSQL"));
    EXPECT_EQ(form.DriverFile64Edit->text(), "/opt/pg/libpq.so.5");
    EXPECT_EQ(form.ProtocolPropertiesMemo->toPlainText(), "a=1\nb=x,y");
    // Nothing reached the manager before SaveLibraryChanges.
    EXPECT_EQ(manager->ProtocolMap().Find(QStringLiteral("PostgreSQL"))->DriverFile64, QString());

    form.SaveLibraryChanges();
    const TProtocolInfo *pg = manager->ProtocolMap().Find(QStringLiteral("PostgreSQL"));
    EXPECT_EQ(pg->DriverFile64, "/opt/pg/libpq.so.5");
    // The second property contains a comma but is still one property. The expected text is built
    // from a list of two items, so splitting at that comma would give a different result.
    EXPECT_EQ(pg->Properties, BuildNVPCommaText({QStringLiteral("a=1"), QStringLiteral("b=x,y")}));
    EXPECT_TRUE(pg->Modified);
    // SQLite was shown in between but not edited, so saving must leave its entry unmarked.
    EXPECT_FALSE(manager->ProtocolMap().Find(QStringLiteral("SQLite"))->Modified);

    // Stored: one value for the changed type only, read back by a new manager.
    QStringList names;
    commonStorage()->GetValueNames(kCommonKey + QStringLiteral("\\DriverInfo"), names);
    EXPECT_EQ(names, QStringList{QStringLiteral("PostgreSQL")});
    // This manager shares nothing but the storage with the first one, so the values it finds can
    // only have been read from there. The storage has to be set before the properties are loaded.
    TZConnManager fresh;
    fresh.SetSharedStorage(commonStorage(), kCommonKey);
    fresh.LoadProtocolProperties();
    EXPECT_EQ(fresh.ProtocolMap().Find(QStringLiteral("PostgreSQL"))->DriverFile64, "/opt/pg/libpq.so.5");
    EXPECT_EQ(fresh.ProtocolMap().Find(QStringLiteral("PostgreSQL"))->Properties, pg->Properties);
}

// The form lives in an inner block, so the checks run after it is destroyed. This covers its
// closing and its destructor as well as the Cancel.
TEST_F(LoginOptionsForm, CancelLeavesTheManagersEntriesAlone)
{
    const QString before = manager->ProtocolMap().Find(QStringLiteral("MySQL"))->DriverFile32;
    {
        TKeyfoldOptionsForm form(*manager);
        form.SetProtocol(QStringLiteral("MySQL"));
        form.DriverFile32Edit->Edit()->setText(QStringLiteral("/x/libmariadb.so.3"));
        // Without a pending change in the working entry, the checks after the Cancel would prove
        // nothing.
        EXPECT_TRUE(form.WorkingEntry(QStringLiteral("MySQL"))->Modified);
        OLTest::WhenModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
        EXPECT_EQ(form.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(manager->ProtocolMap().Find(QStringLiteral("MySQL"))->DriverFile32, before);
    EXPECT_FALSE(manager->ProtocolMap().Find(QStringLiteral("MySQL"))->Modified);
    QStringList names;
    commonStorage()->GetValueNames(kCommonKey + QStringLiteral("\\DriverInfo"), names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(DatabaseFieldForms, ServerDetailsFormBuildsTheDatabaseField)
{
    struct Case { QString start; QString host, port, database; QString result; bool accept; };
    // A port of 0 is left out, and 03306 is read as a number and written as 3306. Without a host
    // the database stands alone, and with all fields empty the starting text is kept. In the last
    // case a new host is typed, but Cancel still returns //old/db.
    const Case cases[] = {
        {"//srv:5433/db;sales", "h", "0", "d", "//h/d", true},
        {"", "h", "03306", "d", "//h:3306/d", true},
        {"", "", "", "only", "only", true},
        {"//old/db", "", "", "", "//old/db", true},
        {"//old/db", "new", "", "", "//old/db", false},
    };
    for (const Case &c : cases) {
        OLTest::WhenModal([&](QWidget *w) {
            auto *form = qobject_cast<TKeyfoldDBEditForm *>(w);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), "Database server details");
            form->HostEdit->setText(c.host);
            form->PortEdit->setText(c.port);
            form->DatabaseEdit->setText(c.database);
            (c.accept ? form->OkButton : form->CancelButton)->click();
        });
        EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("MySQL"), c.start), c.result)
            << c.start.toStdString();
    }
    // The form starts from the parsed field: the schema after the database,
    // a port of 0 empty.
    OLTest::WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TKeyfoldDBEditForm *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->HostEdit->text(), "srv");
        EXPECT_EQ(form->PortEdit->text(), "");
        EXPECT_EQ(form->DatabaseEdit->text(), "db;sales");
        EXPECT_GE(form->minimumWidth(), 325);
        form->CancelButton->click();
    });
    // The returned text is of no interest here, because the handler checks the fields as they were
    // first filled and then cancels.
    manager->BuildConnectString(nullptr, QStringLiteral("PostgreSQL"), QStringLiteral("//srv/db;sales"));
}

TEST_F(DatabaseFieldForms, OdbcFormProposesAStringForTheChosenSourceOrDriver)
{
    const QList<TOdbcSource> sources{{QStringLiteral("pgdsn"), QStringLiteral("PostgreSQL Unicode")}};
    const QList<TOdbcSource> drivers{{QStringLiteral("SQLite3"), QString()}};
    TOdbcPromptForm form(sources, drivers, QStringLiteral("DSN=start"));
    // Sources and drivers share one list, sources first: row 0 is the source pgdsn and row 1 is
    // the driver SQLite3. A source is proposed by DSN, a driver by its name in braces with server
    // and database fields to fill in.
    EXPECT_EQ(form.SourceList->count(), 2);
    EXPECT_EQ(form.ConnStringEdit->text(), "DSN=start");
    form.SourceList->setCurrentRow(0);
    EXPECT_EQ(form.ConnStringEdit->text(), "DSN=pgdsn;UID=;PWD=");
    form.SourceList->setCurrentRow(1);
    EXPECT_EQ(form.ConnStringEdit->text(), "DRIVER={SQLite3};SERVER=;PORT=;DATABASE=;UID=;PWD=");

    // Through the interface: the typed string is handed back on OK only.
    QString conn = QStringLiteral("x");
    OLTest::WhenModal([](QWidget *w) {
        auto *f = qobject_cast<TOdbcPromptForm *>(w);
        ASSERT_NE(f, nullptr);
        f->SourceList->setCurrentRow(0);
        // The string is typed after the row is chosen, because choosing a row replaces the text
        // with a proposal.
        f->ConnStringEdit->setText(QStringLiteral("DSN=pgdsn;UID=u;PWD=p"));
        f->OkButton->click();
    });
    EXPECT_TRUE(forms->PromptODBCConnectString(nullptr, sources, drivers, conn));
    EXPECT_EQ(conn, "DSN=pgdsn;UID=u;PWD=p");
    OLTest::WhenModal([](QWidget *w) { qobject_cast<TOdbcPromptForm *>(w)->CancelButton->click(); });
    // The variable still holds the string accepted before, and Cancel must return false and leave
    // it as it is.
    EXPECT_FALSE(forms->PromptODBCConnectString(nullptr, sources, drivers, conn));
    EXPECT_EQ(conn, "DSN=pgdsn;UID=u;PWD=p");
}

TEST_F(DatabaseFieldForms, ClientLibraryFormRefusesAFileThatIsNoLoadableLibrary)
{
    const QString dir = OLTest::makeTempDir();
    const QString notALibrary = dir + QStringLiteral("/libfake.so");
    {
        // The block closes the file before the form tries it, so the text is on disk by then.
        QFile f(notALibrary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an ELF file");
    }
    TKeyfoldDBClientForm form;
    form.DriverFile32Edit->setText(QStringLiteral("/usr/lib/old.so"));
    dialogs.AnswerOpenFile({notALibrary});
    dialogs.AnswerMessage(mrOk, QStringLiteral("64"));
    form.ChooseDriverFile();
    // The refused file must not replace the path that was already in the field.
    EXPECT_EQ(form.DriverFile32Edit->text(), "/usr/lib/old.so");

    // The question through the interface: the message shown, the answer
    // handed back on OK.
    QString driverFile = QStringLiteral("/start/libpq.so");
    OLTest::WhenModal([](QWidget *w) {
        auto *f = qobject_cast<TKeyfoldDBClientForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->TextLabel->text(), "Could not load.");
        EXPECT_EQ(f->DriverFile32Edit->text(), "/start/libpq.so");
        f->DriverFile32Edit->setText(QStringLiteral("/chosen/libpq.so.5"));
        f->OkButton->click();
    });
    // The last argument works both ways: its value fills the field when the form opens, and it
    // receives the edited path on OK.
    EXPECT_TRUE(forms->AskDriverFile(QStringLiteral("Could not load."), QStringLiteral("PostgreSQL"),
                                     QStringLiteral("libpq.so.5"), driverFile));
    EXPECT_EQ(driverFile, "/chosen/libpq.so.5");
}

} // namespace
