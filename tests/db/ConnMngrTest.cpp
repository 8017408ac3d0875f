// The connection manager on scripted (fake) servers and real SQLite files:
// driver libraries and their settings, logging on and off, and the session
// services.
#include "tests/db/ConnMngrFixture.h"

#include "core/app/CmdLineUtils.h"
#include "core/format/FormatSettings.h"
#include "core/text/ConvertUtils.h"
#include "db/DLLBitnessUtils.h"
#include "db/access/ZDriverRegistry.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZSQLMonitor.h"
#include "db/access/fake/ZFakeServer.h"
#include "platform/ShellFolders.h"
#include "tests/db/TaskFixture.h"

#include <QDate>
#include <QFileInfo>

#include <elf.h>

namespace {

// The first bytes of an ELF file of the given class and machine: enough for
// the bitness check, not for the loader.
void writeElfHeader(const QString &path, int elfClass, int machine)
{
    // The size of a 64-bit ELF header. Bytes that are not set below stay zero.
    QByteArray head(64, '\0');
    head[0] = 0x7f;
    head[1] = 'E';
    head[2] = 'L';
    head[3] = 'F';
    head[EI_CLASS] = char(elfClass);
    head[EI_DATA] = ELFDATA2LSB;
    head[EI_VERSION] = EV_CURRENT;
    // Offset 16 holds the file type and offset 18 the machine, both as two-byte numbers with the
    // low byte first, to match ELFDATA2LSB. The type fits into one byte, so its high byte stays
    // zero.
    head[16] = ET_DYN;
    head[18] = char(machine & 0xff);
    head[19] = char(machine >> 8);
    QFile f(path);
    // A failed open leaves only this helper. On a normal return the QFile destructor closes the
    // file, so the header is on disk before the caller checks it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
}

// Opening with WriteOnly alone empties an existing file, so the text becomes its whole content.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A driver whose client library never loads.
class UnloadableDriver : public IZDriver
{
public:
    // Names the library it was told to load, or the default name when no location was given, in
    // the way a real driver reports a failed load. It throws before there is any connection, so a
    // login always takes the library failure path.
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &info) override
    {
        throw EZLibraryLoadError({info.libraryLocation.isEmpty() ? QStringLiteral("libfbclient.so.2")
                                                                 : info.libraryLocation},
                                 QStringLiteral("cannot open shared object file"));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Driver libraries

TEST(DriverLibrary, PickDriverDllTakesTheFirstUsableEntry)
{
    const QDir dir(OLTest::makeTempDir());
    const QString lib64 = dir.filePath(QStringLiteral("lib64.so"));
    const QString other64 = dir.filePath(QStringLiteral("other64.so"));
    const QString lib32 = dir.filePath(QStringLiteral("lib32.so"));
    const QString arm = dir.filePath(QStringLiteral("arm.so"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    const QString missing = dir.filePath(QStringLiteral("missing.so"));
    // Two usable libraries are needed to show that order decides, and the ARM one shows that being
    // 64-bit is not enough.
    writeElfHeader(lib64, ELFCLASS64, EM_X86_64);
    writeElfHeader(other64, ELFCLASS64, EM_X86_64);
    writeElfHeader(lib32, ELFCLASS32, EM_386);
    writeElfHeader(arm, ELFCLASS64, EM_AARCH64);
    writeText(text, "not a library at all\n");

    EXPECT_FALSE(IsDLL32Bit(lib64));
    // The answer is true not only for a 32-bit library but also for a 64-bit one of another
    // machine, a text file, a file that does not exist and an empty name. Callers can therefore
    // read it as not usable here.
    for (const QString &bad : {lib32, arm, text, missing, QString()})
        EXPECT_TRUE(IsDLL32Bit(bad)) << bad.toStdString();

    struct Case
    {
        QString list;
        QString expected;
    };
    const Case cases[] = {
        {lib32 + u'|' + lib64, lib64},          // stored 32-bit path passed over
        {lib64 + u'|' + other64, lib64},        // the first usable one wins
        {text + u'|' + lib64, lib64},           // not a library: passed over like 32-bit
        {missing + u'|' + arm, QString()},      // none usable: the driver's default name
        {lib32 + u'|' + lib32, QString()},
        {QStringLiteral("|"), QString()},
        {u'|' + lib64, lib64},                  // empty entries are skipped
        {u' ' + lib64, QString()},              // blanks are kept, so the name is wrong
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickDriverDLL(c.list, u'|'), c.expected) << c.list.toStdString();

    EXPECT_NO_THROW(CheckChosenDriverFile(lib64));
    // An empty name passes, although IsDLL32Bit answers true for it, because it means that no file
    // was chosen and the default library applies.
    EXPECT_NO_THROW(CheckChosenDriverFile(QString()));
    try {
        CheckChosenDriverFile(lib32);
        ADD_FAILURE() << "a 32-bit library was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), DriverFileRefusedMessage());
    }
}

TEST(DriverLibrary, ProtocolMapKeepsTableOrderAndIgnoresCase)
{
    const auto map = TProtocolMap::CreateDefault();
    EXPECT_EQ(map->Keys(), (QStringList{"Firebird", "MySQL", "Oracle", "PostgreSQL", "SQLite", "DuckDB",
                                         "SQLServer", "OleDB", "ODBC"}));
    // Runs parallel to the keys above, index by index. OleDB stands twice because SQLServer and
    // OleDB share one driver name, so this name cannot be used to find the key again.
    const QStringList zeos{"firebird", "mysql", "oracle", "postgresql", "sqlite", "duckdb", "OleDB", "OleDB",
                           "odbc_w"};
    for (int i = 0; i < map->Count(); ++i) {
        EXPECT_EQ(map->At(i).ZeosName, zeos.at(i));
        // The first six entries are native and suggest driver file names; SQLServer, OleDB and
        // ODBC at the end do neither. A new entry in the table has to keep this split or change
        // the limit here.
        EXPECT_EQ(map->At(i).IsNative, i < 6) << map->KeyAt(i).toStdString();
        EXPECT_EQ(map->At(i).SampleDriverFiles.isEmpty(), i >= 6);
    }
    // Checked first, because the comparison below would also hold if both lookups returned null.
    ASSERT_NE(map->Find(QStringLiteral("postgresql")), nullptr);
    EXPECT_EQ(map->Find(QStringLiteral("POSTGRESQL")), map->Find(QStringLiteral("PostgreSQL")));
    EXPECT_EQ(map->Find(QStringLiteral("Postgres")), nullptr);
    // A key that differs from an existing one only in case is refused, and the entry already in
    // the map stays.
    EXPECT_FALSE(map->Add(QStringLiteral("sqlite"), std::make_unique<TProtocolInfo>("x", false, "")));
}

TEST_F(ConnMngrFixture, DriverSettingsRoundTrip)
{
    const QString key = kCommonKey + QStringLiteral("\\DriverInfo");
    // The value is a comma-separated list, so an entry that itself holds a comma is quoted as a
    // whole. Its name ends at the first equals sign, which makes DPR the name and a=1,b=2 the
    // text. The lower-case value name still reaches the PostgreSQL entry.
    storage->WriteString(key, QStringLiteral("postgresql"),
                         QStringLiteral("D32=/opt/pg32/libpq.so,D64=/opt/pg/libpq.so,\"DPR=a=1,b=2\",Keep=me"));
    // A type that the map does not know must not disturb the loading of the others.
    storage->WriteString(key, QStringLiteral("NoSuchType"), QStringLiteral("D64=/x.so"));
    storage->WriteString(key, QStringLiteral("SQLite"), QStringLiteral("D64=/opt/sqlite.so"));

    manager->LoadProtocolProperties();
    const TProtocolInfo &pg = *manager->ProtocolMap().Find(QStringLiteral("PostgreSQL"));
    EXPECT_EQ(pg.DriverFile32, QStringLiteral("/opt/pg32/libpq.so"));
    EXPECT_EQ(pg.DriverFile64, QStringLiteral("/opt/pg/libpq.so"));
    EXPECT_EQ(pg.Properties, QStringLiteral("a=1,b=2"));
    const TProtocolInfo &lite = *manager->ProtocolMap().Find(QStringLiteral("SQLite"));
    EXPECT_EQ(lite.DriverFile32, QString());   // a missing entry gives empty text
    EXPECT_EQ(lite.DriverFile64, QStringLiteral("/opt/sqlite.so"));

    // Only modified entries are written; other entries of a value stay.
    TProtocolInfo &edited = *manager->ProtocolMap().Find(QStringLiteral("PostgreSQL"));
    edited.DriverFile64 = QStringLiteral("/usr/lib/libpq.so.5");
    // The flag decides what is written. The SQLite entry changed on the next line does not get it,
    // so that change stays in memory and never reaches the storage.
    edited.Modified = true;
    manager->ProtocolMap().Find(QStringLiteral("SQLite"))->DriverFile64 = QStringLiteral("/changed.so");
    manager->SaveProtocolProperties();
    EXPECT_TRUE(edited.Modified);   // saving does not clear it

    // A second manager on the same storage shows what was really written, not what the first one
    // still holds in memory.
    TZConnManager other;
    other.SetSharedStorage(storage, kCommonKey);
    other.LoadProtocolProperties();
    EXPECT_EQ(other.ProtocolMap().Find(QStringLiteral("PostgreSQL"))->DriverFile64,
              QStringLiteral("/usr/lib/libpq.so.5"));
    EXPECT_EQ(other.ProtocolMap().Find(QStringLiteral("PostgreSQL"))->Properties, QStringLiteral("a=1,b=2"));
    EXPECT_EQ(other.ProtocolMap().Find(QStringLiteral("SQLite"))->DriverFile64, QStringLiteral("/opt/sqlite.so"));
    // The manager has no use for this entry, but saving rewrites only its own parts of the value
    // and has to leave the rest in place.
    EXPECT_TRUE(storage->ReadString(key, QStringLiteral("PostgreSQL"), QString()).contains(QStringLiteral("Keep=me")));
}

TEST_F(ConnMngrFixture, ConnectionPropertiesFollowTheProtocol)
{
    struct Case
    {
        QString protocol;
        QStringList expected;
    };
    // Each list starts with the buffer size and grows by protocol. The comparison is of whole
    // lists, so the order and any additional entry matter as well.
    const Case cases[] = {
        {QStringLiteral("PostgreSQL"), {"internal_buffer_size=1048576"}},
        {QStringLiteral("Oracle"),
         {"internal_buffer_size=1048576", "BlobPrefetchSize=32768", "OCIMultiThreaded=True", "codepage=UTF16"}},
        {QStringLiteral("SQLServer"), {"internal_buffer_size=1048576", "StatementTimeOut=120"}},
        {QStringLiteral("OleDB"), {"internal_buffer_size=1048576", "StatementTimeOut=120", "identifier_quotes=\""}},
        {QStringLiteral("ODBC"), {"internal_buffer_size=1048576", "StatementTimeOut=120", "identifier_quotes=\""}},
    };
    TZConnection conn;
    for (const Case &c : cases) {
        // Put in before each case to show that the old properties are cleared; if the new ones
        // were only added, this entry would turn up in the result.
        conn.properties().setValue(QStringLiteral("stale"), QStringLiteral("1"));
        // The protocol is taken from the manager's own login item, so no login is needed to see
        // the properties.
        manager->LoginItem().Protocol = c.protocol;
        manager->SetConnectionProperties(conn);
        EXPECT_EQ(conn.properties().toStringList(), c.expected) << c.protocol.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Attempting a login

TEST_F(ConnMngrFixture, ProfilePropertiesWinOverProtocolProperties)
{
    // The names cover the three situations: foo is set on both sides and the profile wins, bar
    // comes from the protocol alone and baz from the profile alone. The protocol's list is
    // separated by commas, the profile's by line breaks.
    manager->ProtocolMap().Find(QStringLiteral("SQLite"))->Properties = QStringLiteral("foo=protocol,bar=protocol");
    TLoginItem item;
    item.Protocol = QStringLiteral("SQLite");
    item.Database = QDir(dir).filePath(QStringLiteral("props.db"));
    item.DBProps = QStringLiteral("foo=profile\r\nbaz=profile");
    TZConnection conn;
    // The caller's connection is filled in place, so the properties that were in force can be read
    // from it afterwards.
    ASSERT_TRUE(manager->AttemptLogin(&conn, item, false));
    EXPECT_TRUE(conn.isProtocol(QStringLiteral("sqlite")));
    EXPECT_EQ(conn.properties().value(QStringLiteral("foo")), QStringLiteral("profile"));
    EXPECT_EQ(conn.properties().value(QStringLiteral("bar")), QStringLiteral("protocol"));
    EXPECT_EQ(conn.properties().value(QStringLiteral("baz")), QStringLiteral("profile"));
    // No driver file is set for SQLite, and an empty location leaves the choice of library to the
    // driver.
    EXPECT_EQ(conn.libraryLocation(), QString());
    // SQLite creates the file, which shows that the login really opened the database.
    EXPECT_TRUE(QFileInfo::exists(item.Database));
}

TEST_F(ConnMngrFixture, AutoScriptRunsEachNonEmptyPiece)
{
    TLoginItem item;
    item.Protocol = QStringLiteral("SQLite");
    item.Database = QDir(dir).filePath(QStringLiteral("script.db"));
    // Cut at the semicolons this gives five pieces, two of them only blanks or a line break. Those
    // two are skipped, the last piece needs no semicolon, and a statement that returns rows is
    // allowed.
    item.AutoScript = QStringLiteral("create table t(a int);  ;\r\n ; insert into t values (1);select count(*) from t");
    TZConnection conn;
    ASSERT_TRUE(manager->AttemptLogin(&conn, item, false));
    TZQuery q;
    q.setConnection(&conn);
    q.setSQL(QStringLiteral("select count(*) from t"));
    q.open();
    // One row means that the insert ran exactly once and that the blank pieces did not stop the
    // script before it.
    EXPECT_EQ(q.field(0).value().toInt(), 1);
}

TEST_F(ConnMngrFixture, AutoScriptOnManualCommitCommitsAndBeginsAgain)
{
    TZFakeServer::registerDriver();
    auto server = TZFakeServer::create(QStringLiteral("autoscript-manual"));
    TLoginItem item;
    item.Protocol = QStringLiteral("fake");
    // The fake server is found by its name, so this must be the text given to create above.
    item.Database = QStringLiteral("autoscript-manual");
    item.AutoCommit = false;
    item.AutoScript = QStringLiteral("ALTER TABLE t ADD c int; ;  ;SELECT 1");
    TZConnection conn;
    ASSERT_TRUE(manager->AttemptLogin(&conn, item, false));
    // The script runs inside the transaction begun at connect. It is then committed, so that a
    // later rollback cannot undo it, and a new transaction is opened for the session. The blank
    // pieces never reach the server.
    EXPECT_EQ(server->journal(), (QStringList{"connect", "begin ReadCommitted", "execute ALTER TABLE t ADD c int",
                                              "execute SELECT 1", "commit", "begin ReadCommitted"}));
    EXPECT_TRUE(conn.inTransaction());
}

TEST_F(ConnMngrFixture, AutoScriptErrorIsShownOnceAndKeepsTheConnection)
{
    TZFakeServer::registerDriver();
    auto server = TZFakeServer::create(QStringLiteral("autoscript-error"));
    TZFakeResult failure;
    failure.error = QStringLiteral("relation \"nowhere\" does not exist");
    // The failure is tied to the exact statement text, so the connect itself and other statements
    // succeed.
    server->setResult(QStringLiteral("SELECT * FROM nowhere"), failure);
    TLoginItem item;
    item.Protocol = QStringLiteral("fake");
    item.Database = QStringLiteral("autoscript-error");
    // The script stops at the first error: the second statement must not appear in the journal,
    // although the login as a whole still counts as done.
    item.AutoScript = QStringLiteral("SELECT * FROM nowhere; SELECT 2");
    dialogs.AnswerMessage(mrOk, QStringLiteral("Error in login autoscript: \r\nrelation \"nowhere\" does not exist"));
    TZConnection conn;
    EXPECT_TRUE(manager->AttemptLogin(&conn, item, false));
    EXPECT_TRUE(conn.connected());
    EXPECT_FALSE(server->journal().contains(QStringLiteral("execute SELECT 2")));
    // The driver question belongs to libraries that fail to load. A script error comes after a
    // working connect and must not lead there.
    EXPECT_EQ(ui.driverQuestions, 0);
}

TEST_F(ConnMngrFixture, AutoScriptErrorIsNeverTakenForALibraryFailure)
{
    TZFakeServer::registerDriver();
    auto server = TZFakeServer::create(QStringLiteral("autoscript-raise"));
    TZFakeResult failure;
    failure.error = QStringLiteral("'x' is not a valid value");
    server->setResult(QStringLiteral("SELECT 'x'"), failure);
    TLoginItem item;
    item.Protocol = QStringLiteral("fake");
    item.Database = QStringLiteral("autoscript-raise");
    item.AutoScript = QStringLiteral("SELECT 'x'");
    // Should the driver question be asked by mistake, this answer would be taken as a confirmed
    // choice. The count at the end shows that it was not asked.
    ui.driverAnswer = QStringLiteral("/would/overwrite.so");
    TZConnection conn;
    try {
        manager->AttemptLogin(&conn, item, true);
        ADD_FAILURE() << "no exception";
    } catch (const EConnManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x' is not a valid value"));
    }
    // The script runs after the connect, so the connection is open even though AttemptLogin ended
    // with an exception.
    EXPECT_TRUE(conn.connected());
    EXPECT_EQ(ui.driverQuestions, 0);
}

TEST_F(ConnMngrFixture, BadPortIsAFailedLoginNotAnEscape)
{
    TLoginItem item;
    item.Protocol = QStringLiteral("PostgreSQL");
    // The port is part of the database text and is found to be wrong when that text is taken
    // apart.
    item.Database = QStringLiteral("//localhost:54x/postgres");
    dialogs.AnswerMessage(mrOk, QStringLiteral("The port \"54x\" is not a number."));
    EXPECT_FALSE(manager->AttemptLogin(nullptr, item, false));
    EXPECT_EQ(ui.driverQuestions, 0);
    // With the raise flag the same error arrives as an exception, so no dialog answer is queued
    // for this call.
    EXPECT_THROW(manager->AttemptLogin(nullptr, item, true), EConnManagerError);
}

TEST_F(ConnMngrFixture, LongErrorsAreWrappedAtSeventyColumns)
{
    TZFakeServer::registerDriver();
    auto server = TZFakeServer::create(QStringLiteral("wrap"));
    server->password = QStringLiteral("right");
    TLoginItem item;
    item.Protocol = QStringLiteral("fake");
    item.Database = QStringLiteral("wrap");
    // Long enough to push the message past the limit. The first line breaks after a hyphen at 69
    // characters, because the next piece, this-, would bring it to 74.
    item.Username = QStringLiteral("a-rather-long-user-name-for-this-test");
    item.SetPassword(QStringLiteral("wrong"));
    dialogs.AnswerMessage(mrOk, QStringLiteral("password authentication failed"));
    EXPECT_FALSE(manager->AttemptLogin(nullptr, item, false));
    // The queued answer matches on a part of the message only, so the complete text with its line
    // break is checked here.
    const QString shown = dialogs.Asked().at(0).Text;
    EXPECT_EQ(shown, QStringLiteral("password authentication failed for user \"a-rather-long-user-name-for-\r\nthis-test\""));
}

// Supplies a Firebird profile whose driver always fails to load, and a library file that passes
// the bitness check, so that the login's library failure path can be tested without a real client.
class ConnMngrLibraryTest : public ConnMngrFixture
{
protected:
    void SetUp() override
    {
        ConnMngrFixture::SetUp();
        // The registry is shared by the whole process, so the driver stands in for every Firebird
        // login until TearDown takes it out.
        TZDriverRegistry::registerDriver(QStringLiteral("firebird"), std::make_shared<UnloadableDriver>());
        item.Protocol = QStringLiteral("Firebird");
        item.Database = QStringLiteral("/data/employee.fdb");
        lib64 = QDir(dir).filePath(QStringLiteral("libfbclient.so"));
        // The header alone satisfies the bitness check, so the location is accepted and the
        // failure comes from the driver's connect.
        writeElfHeader(lib64, ELFCLASS64, EM_X86_64);
    }
    // The driver is taken out before the base cleans up; left in the registry, it would answer for
    // later tests as well.
    void TearDown() override
    {
        TZDriverRegistry::unregisterDriver(QStringLiteral("firebird"));
        ConnMngrFixture::TearDown();
    }

    TLoginItem item;
    QString lib64;
};

TEST_F(ConnMngrLibraryTest, WithoutLocationTheSystemPathIsNamed)
{
    const QString expected = QStringLiteral(
        "Error: Could not find a 64-bit database driver for Firebird in the system path. The correct driver file "
        "for Firebird is often named libfbclient.so.2.");
    dialogs.AnswerMessage(mrOk, expected);   // the user cancelled the question
    EXPECT_FALSE(manager->AttemptLogin(nullptr, item, false));
    // The question comes first and carries the message. As the user declined it, the same text is
    // then shown as an ordinary message, which is why it is expected in both places.
    EXPECT_EQ(ui.driverQuestions, 1);
    EXPECT_EQ(ui.driverMessage, expected);
    EXPECT_EQ(ui.driverStartFile, QString());
    EXPECT_EQ(dialogs.Asked().at(0).Text, expected);
}

TEST_F(ConnMngrLibraryTest, WithLocationTheFileIsNamedAndAConfirmedChoiceIsStored)
{
    // With a location set, the message names that file and no longer the system path, and the
    // question starts from it.
    manager->ProtocolMap().Find(QStringLiteral("Firebird"))->DriverFile64 = lib64;
    const QString chosen = QStringLiteral("/opt/firebird/lib/libfbclient.so.2");
    ui.driverAnswer = chosen;
    EXPECT_FALSE(manager->AttemptLogin(nullptr, item, false));   // this attempt still fails
    EXPECT_EQ(ui.driverMessage,
              QStringLiteral("Error: Could not load the database driver \"%1\". Make sure it points to the correct "
                             "file and is 64-bit. The correct driver file for Firebird is often named "
                             "libfbclient.so.2.")
                  .arg(lib64));
    EXPECT_EQ(ui.driverStartFile, lib64);
    const TProtocolInfo &info = *manager->ProtocolMap().Find(QStringLiteral("Firebird"));
    EXPECT_EQ(info.DriverFile64, chosen);
    EXPECT_TRUE(info.Modified);
    // A confirmed choice goes into the storage at once as the D64 entry, without a separate call
    // to save, so the next login can use it.
    EXPECT_TRUE(storage->ReadString(kCommonKey + QStringLiteral("\\DriverInfo"), QStringLiteral("Firebird"), QString())
                    .contains(QStringLiteral("D64=") + chosen));
    EXPECT_TRUE(dialogs.Asked().isEmpty());   // no message after a confirmed choice
}

TEST_F(ConnMngrLibraryTest, WithRaiseTheLibraryMessageIsRaised)
{
    try {
        // The raise flag turns the message into an exception, so no dialog answer is queued.
        manager->AttemptLogin(nullptr, item, true);
        ADD_FAILURE() << "no exception";
    } catch (const EConnManagerError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error: Could not find a 64-bit database driver")));
    }
}

TEST_F(ConnMngrFixture, DefaultDriverQuestionGoesThroughTheDialogService)
{
    const QDir d(dir);
    const QString lib32 = d.filePath(QStringLiteral("lib32.so"));
    const QString lib64 = d.filePath(QStringLiteral("lib64.so"));
    writeElfHeader(lib32, ELFCLASS32, EM_386);
    writeElfHeader(lib64, ELFCLASS64, EM_X86_64);
    // The plain base class is used here and not the recording one, so its own AskDriverFile runs
    // against the scripted dialogs.
    IConnManagerUI plain;
    // The answers follow the order of the dialogs: the message, a 32-bit file, the refusal, and a
    // second file dialog that is given a usable library. A refused file therefore leads back to
    // the choice and does not end the question.
    dialogs.AnswerMessage(mrOk, QStringLiteral("Could not load"))
        .AnswerOpenFile({lib32})
        .AnswerMessage(mrOk, DriverFileRefusedMessage())
        .AnswerOpenFile({lib64});
    // Goes in as the current file and comes out as the chosen one; it changes only when the
    // function returns true.
    QString file = QStringLiteral("/old/libpq.so");
    EXPECT_TRUE(plain.AskDriverFile(QStringLiteral("Could not load"), QStringLiteral("PostgreSQL"),
                                    QStringLiteral("libpq.so.5"), file));
    EXPECT_EQ(file, lib64);
    EXPECT_EQ(dialogs.Asked().at(0).Message().Caption, DriverFileDialogCaption());

    // Cancelling the first message ends the question without a file dialog, and the old path must
    // survive.
    dialogs.AnswerMessage(mrCancel);
    file = QStringLiteral("/old/libpq.so");
    EXPECT_FALSE(plain.AskDriverFile(QStringLiteral("x"), QString(), QString(), file));
    EXPECT_EQ(file, QStringLiteral("/old/libpq.so"));
}

// ---------------------------------------------------------------------------
// Keyed login, events and logout (fake server)

class ConnMngrSessionTest : public ConnMngrFixture
{
protected:
    // The profile's database is the name of the fake server, which is the name of the running
    // test, so each test logs on to a server with an empty journal.
    void SetUp() override
    {
        ConnMngrFixture::SetUp();
        TZFakeServer::registerDriver();
        name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server = TZFakeServer::create(name);
        key = addProfile(QStringLiteral("Fake"), QStringLiteral("fake"), name, QStringLiteral("tester"));
    }

    // Turning auto-commit off changes the stored profile, so it stays off for every later login of
    // the same test. Passing true does not turn it on again.
    void login(bool autoCommit = true)
    {
        if (!autoCommit)
            editProfile(key, [](TLoginItem &item) { item.AutoCommit = false; });
        manager->Login(key);
        // Events and log lines of the login may still be queued; they are delivered here so that
        // tests can check them straight after this call.
        processEvents();
        ASSERT_TRUE(manager->Connected());
    }

    QString name;
    QString key;
    std::shared_ptr<TZFakeServer> server;
};

TEST_F(ConnMngrSessionTest, KeyedLoginConnectsAndRaisesTheEvents)
{
    int connects = 0, disconnects = 0;
    // The handlers only count. The disconnect is checked after processEvents, because the event
    // need not have arrived when Logout returns.
    manager->ConnectEvent = [&](TZConnManager *) { ++connects; };
    manager->DisconnectEvent = [&](TZConnManager *) { ++disconnects; };
    login();
    EXPECT_EQ(manager->LoginCounter(), 1);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(manager->LoginItem().KeyName(), key);
    EXPECT_EQ(manager->ZConn().properties().value(QStringLiteral("internal_buffer_size")),
              QStringLiteral("1048576"));
    EXPECT_EQ(manager->GetOurProtocol(), QStringLiteral("fake"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Connect: tester : ") + name));

    EXPECT_TRUE(manager->Logout(true));
    processEvents();
    EXPECT_FALSE(manager->Connected());
    EXPECT_EQ(disconnects, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Disconnect")));
    // The password is cleared from the connection by the logout, so it does not stay in memory
    // there between two sessions.
    EXPECT_EQ(manager->ZConn().password(), QString());

    login();
    // The counter goes up with each successful login and is not reset by a logout.
    EXPECT_EQ(manager->LoginCounter(), 2);
}

TEST_F(ConnMngrSessionTest, UnknownKeyRaises)
{
    try {
        manager->Login(QStringLiteral("NoSuchProfile"));
        ADD_FAILURE() << "no exception";
    } catch (const EConnManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Login item not found in login list."));
    }
    // The unknown key is reported before anything else is tried, so the login dialog does not
    // open, in contrast to a known profile whose login fails.
    EXPECT_EQ(ui.dialogLogins, 0);
}

TEST_F(ConnMngrSessionTest, GivenPasswordOverridesTheStoredOne)
{
    // The stored password is wrong for every round below, so a login that fell back to it would
    // fail.
    editProfile(key, [](TLoginItem &item) { item.SetPassword(QStringLiteral("stale")); });
    // Also passwords the stored form cannot hold (outside Windows-1252): they
    // log on all the same.
    for (const QString &password : {QStringLiteral("secret"), QStringLiteral("caf\u00E9 \u20AC;{x}"),
                                    QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C"),
                                    QStringLiteral("\u0142\u00F3d\u017A \u5BC6\u7801")}) {
        SCOPED_TRACE(password.toStdString());
        server->password = password;
        // Exceptions are caught inside the loop, so one password that fails does not hide the
        // results of the others.
        try {
            manager->Login(key, password);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_TRUE(manager->Connected());
        EXPECT_EQ(manager->LoginItem().Password(), password);
        // The list's profile is not the session's.
        EXPECT_EQ(manager->LoginListManager().GetLoginItem(key)->Password(), QStringLiteral("stale"));
        // Ends the session so that the next round starts without one, and Login has nothing to log
        // out first.
        EXPECT_TRUE(manager->Logout(false));
    }
}

TEST_F(ConnMngrSessionTest, FailedKeyedLoginFallsThroughToTheDialog)
{
    server->password = QStringLiteral("secret");
    // The error message comes first, and then the login dialog is opened for the same key. Login
    // itself does not throw in this case.
    dialogs.AnswerMessage(mrOk, QStringLiteral("password authentication failed"));
    manager->Login(key);
    EXPECT_FALSE(manager->Connected());
    EXPECT_EQ(ui.dialogLogins, 1);
    EXPECT_EQ(ui.dialogKey, key);
}

TEST_F(ConnMngrSessionTest, EndTransactionFollowsTheOption)
{
    // One row for each option text, with the answer to give and the outcome. The last journal
    // entry tells commit, rollback and nothing done apart.
    struct Case
    {
        QString option;
        TModalResult answer;   // mrNone: no question expected
        bool result;
        QString last;          // the last journal entry afterwards
    };
    // Commit and rollback are recognised in either case. Cancelling the question and an unknown
    // text such as Later both return false and leave the transaction open, the latter without
    // asking.
    const Case cases[] = {
        {QStringLiteral("commit"), mrNone, true, QStringLiteral("commit")},
        {QStringLiteral("COMMIT"), mrNone, true, QStringLiteral("commit")},
        {QStringLiteral("ROLLBACK"), mrNone, true, QStringLiteral("rollback")},
        {QStringLiteral("Ask"), mrYes, true, QStringLiteral("commit")},
        {QStringLiteral("Ask"), mrNo, true, QStringLiteral("rollback")},
        {QStringLiteral("Ask"), mrCancel, false, QStringLiteral("execute UPDATE t SET a = 1")},
        {QStringLiteral("Later"), mrNone, false, QStringLiteral("execute UPDATE t SET a = 1")},
    };
    login(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString() + " " + std::to_string(int(c.answer)));
        options->SetOption(QStringLiteral("DisconnectTransactionAction"), c.option);
        // Makes sure that there is an open transaction, also after a round that has just ended
        // one, and leaves this statement as the last journal entry for the rounds in which nothing
        // is done.
        manager->ZConn().executeDirect(QStringLiteral("UPDATE t SET a = 1"));
        ASSERT_TRUE(manager->ZConn().inTransaction());
        if (c.answer != mrNone)
            dialogs.AnswerMessage(c.answer, QStringLiteral("There is an existing transaction.  What would you like"));
        EXPECT_EQ(manager->EndTransaction(), c.result);
        // The last entry is the commit or rollback itself, so EndTransaction begins no new
        // transaction, unlike TransactionCommit and TransactionRollback.
        EXPECT_EQ(server->journal().constLast(), c.last);
        // The rounds that return false leave their transaction open; it is rolled back here so
        // that it does not run on into the next round.
        if (manager->ZConn().inTransaction())
            manager->ZConn().rollback();
    }
    // The rows before the first Ask put no question, so the first dialog on record belongs to the
    // row answered with mrYes.
    const TMessageDialogRequest &asked = dialogs.Asked().at(0).Message();
    EXPECT_EQ(asked.Caption, QStringLiteral("Transaction"));
    EXPECT_EQ(asked.ButtonCaptions, (QStringList{"Commit", "Rollback", "Cancel"}));
    EXPECT_EQ(asked.DefaultButton, mbYes);
}

TEST_F(ConnMngrSessionTest, CancelledLogoutKeepsTheSession)
{
    login(false);
    manager->ZConn().executeDirect(QStringLiteral("UPDATE t SET a = 1"));
    // Two cancels are queued: one for the Logout below, and one for the logout that Login tries
    // before it opens a new session.
    dialogs.AnswerMessage(mrCancel).AnswerMessage(mrCancel);
    EXPECT_FALSE(manager->Logout(true));
    EXPECT_TRUE(manager->Connected());
    EXPECT_TRUE(manager->ZConn().inTransaction());
    // A keyed login over it cannot log the session out either.
    try {
        // Login first has to end the current session. When that is cancelled it raises and leaves
        // the session as it was, transaction included.
        manager->Login(key);
        ADD_FAILURE() << "no exception";
    } catch (const EConnManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not logout current session."));
    }
    EXPECT_TRUE(manager->Connected());
}

TEST_F(ConnMngrSessionTest, ConnectLogLineMasksPasswords)
{
    // This text is both the name of the second fake server and the profile's database, so the
    // login succeeds with a connection string that holds a password.
    const QString database = QStringLiteral("DSN=fakedsn;UID=tester;PWD=hunter2;Server=x");
    auto other = TZFakeServer::create(database);
    editProfile(key, [&](TLoginItem &item) { item.Database = database; });
    login();
    const QString log = logText();
    EXPECT_FALSE(log.contains(QStringLiteral("hunter2")));
    // Only the value of PWD is replaced; the other parts stay readable, in their order.
    EXPECT_TRUE(log.contains(QStringLiteral("Connect: tester : DSN=fakedsn;UID=tester;PWD=***;Server=x")));
}

TEST(ConnMngrMask, MaskConnectionSecrets)
{
    // The key must be PWD or Password as a whole, in any case and with blanks around it, so a
    // source called pwdserver is left alone. In {ab}}cd;ef}};g} the doubled braces belong to the
    // value, which ends at the single brace before ;UID. A brace that is never closed masks the
    // rest of the text.
    const std::pair<const char *, const char *> cases[] = {
        {"/data/file.db", "/data/file.db"},
        {"DSN=x;PWD=abc", "DSN=x;PWD=***"},
        {"Provider=SQLOLEDB;Password=abc;User ID=u", "Provider=SQLOLEDB;Password=***;User ID=u"},
        {"password = abc", "password = ***"},
        {"DSN=x; pwd={a;b};UID=u", "DSN=x; pwd=***;UID=u"},
        {"DSN=pwdserver;Uid=u", "DSN=pwdserver;Uid=u"},
        // A braced value holds doubled "}" and ";", and may follow blanks.
        {"DSN=x;PWD={ab}}cd;ef}};g};UID=u", "DSN=x;PWD=***;UID=u"},
        {"DSN=x;PWD= {ab;cd};UID=u", "DSN=x;PWD= ***;UID=u"},
        {"DSN=x;PWD={ab;cd", "DSN=x;PWD=***"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskConnectionSecrets(QString::fromUtf8(c.first)), QString::fromUtf8(c.second)) << c.first;
}

TEST(ConnMngrMask, SessionCaptionNamesTheProfileAndShowsNoPassword)
{
    struct Case
    {
        const char *key, *user, *database, *caption;
    };
    // The protocol goes in front of the key unless the key already starts with it in any case.
    // Without a key the caption is the user and ten characters of the database. Masking has to
    // come before cutting: PWD=Hunter2;DSN=x becomes PWD=***;DSN=x and then PWD=***;DS, whereas an
    // uncovered text cut at ten would show PWD=Hunter.
    const Case cases[] = {
        {"Sales", "ann", "//h/sales", "PostgreSQL Sales"},
        {"postgresql prod", "ann", "//h/sales", "postgresql prod"},
        {"", "ann", "//host/salesdb", "ann@//host/sal"},
        // A keyless login's connection string that begins with its password.
        {"", "ann", "PWD=Hunter2;DSN=x", "ann@PWD=***;DS"},
        {"", "ann", "Pwd={Hu;nter2};DSN=x", "ann@Pwd=***;DS"},
    };
    for (const Case &c : cases) {
        TLoginItem item;
        item.SetKeyName(QString::fromUtf8(c.key));
        item.Username = QString::fromUtf8(c.user);
        item.Database = QString::fromUtf8(c.database);
        EXPECT_EQ(SessionCaption(item, QStringLiteral("PostgreSQL")), QString::fromUtf8(c.caption)) << c.database;
    }
}

TEST_F(ConnMngrSessionTest, SqlLogReplacesTheDaysFile)
{
    // The switch lives in a process-wide object. The destructor removes it even when an assertion
    // leaves the test early, so other tests do not start to log.
    struct SqlLogSwitch
    {
        SqlLogSwitch() { CLManager().AddCLParam(QStringLiteral("SQLLog"), QString()); }
        ~SqlLogSwitch() { CLManager().DeleteCLParam(QStringLiteral("SQLLog")); }
    } sqlLog;
    const QString folder = ShellFolders::roamingAppData() + QStringLiteral("/Olvarin Software/")
                           + QCoreApplication::applicationName();
    // The name holds the current day, so runs on the same day share one file, and the text written
    // below stands for an earlier run.
    const QString file = folder + QStringLiteral("/DBLog") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                         + QStringLiteral(".log");
    QDir().mkpath(folder);
    writeText(file, "an earlier run\n");
    // The manager was built in SetUp, before the switch was set, so the switch is read no earlier
    // than this login.
    login();
    manager->ZConn().executeDirect(QStringLiteral("SELECT 42"));
    // Destroying the manager ends the logging. The monitor has to be inactive before the file is
    // read, or the last lines might not be in it yet.
    manager.reset();
    EXPECT_FALSE(TZSQLMonitor::instance().active());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("an earlier run")));
    EXPECT_TRUE(text.contains(QStringLiteral("SELECT 42")));
    // Statements can hold private data, so group and others must have no right to read the log.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

// ---------------------------------------------------------------------------
// Session services

TEST_F(ConnMngrFixture, QueryWithLimitByProtocol)
{
    struct Case
    {
        QString protocol;
        int rows;
        QString expected;
    };
    // Zero is a real limit and gives LIMIT 0, while a negative number means no limit at all. SQL
    // Server takes the limit before the columns and the others after the table. ODBC gets none, so
    // a caller must be ready for more rows than it asked for.
    const Case cases[] = {
        {QStringLiteral("MySQL"), 10, QStringLiteral("select * from t LIMIT 10")},
        {QStringLiteral("SQLite"), 10, QStringLiteral("select * from t LIMIT 10")},
        {QStringLiteral("DuckDB"), 10, QStringLiteral("select * from t LIMIT 10")},
        {QStringLiteral("PostgreSQL"), 0, QStringLiteral("select * from t LIMIT 0")},
        {QStringLiteral("Oracle"), 5, QStringLiteral("select * from t FETCH FIRST 5 ROWS ONLY")},
        {QStringLiteral("SQLServer"), 5, QStringLiteral("select top 5 * from t")},
        {QStringLiteral("Firebird"), 5, QStringLiteral("select * from t ROWS 5")},
        {QStringLiteral("ODBC"), 5, QStringLiteral("select * from t")},
        {QStringLiteral("PostgreSQL"), -1, QStringLiteral("select * from t")},
        {QStringLiteral("SQLServer"), -1, QStringLiteral("select * from t")},
    };
    for (const Case &c : cases) {
        // Only the login item's protocol is read, so the text can be built without a session.
        manager->LoginItem().Protocol = c.protocol;
        EXPECT_EQ(manager->GetQueryWithLimit(QStringLiteral("t"), c.rows), c.expected) << c.protocol.toStdString();
    }
}

TEST_F(ConnMngrSessionTest, PingAtMostOncePerSecond)
{
    quint64 now = 100000;
    // The clock moves only when the test changes now, so the intervals below are exact and nothing
    // has to wait.
    manager->SetTickSource([&] { return now; });
    login();
    // The ping of this session is a small metadata request, so counting the metadata entries
    // counts the pings. The journal is cleared next because the login makes such requests too.
    const auto pings = [&] { return int(server->journal().count(QStringLiteral("metadata"))); };
    server->clearJournal();

    manager->PingServer();   // stamped at connect, no time has passed
    EXPECT_EQ(pings(), 0);
    // 1001 ms is just over the limit, so the first call pings. The second finds 0 ms elapsed and
    // does nothing, which leaves the count at 1.
    now += 1001;
    manager->PingServer();
    manager->PingServer();
    EXPECT_EQ(pings(), 1);
    EXPECT_EQ(server->metadataRequests().constLast().second.name, QStringLiteral("ZPINGZ"));

    // A queued query is a round trip: no ping for another second.
    now += 1500;
    TZQuery q;
    q.setConnection(&manager->ZConn());
    q.setSQL(QStringLiteral("SELECT 1"));
    // Atomic because the callback may set it on another thread than the one that waits in the loop
    // below.
    std::atomic<bool> ran{false};
    manager->QueueQuery(&q, 0, TDoneMethod([&](TWorkItem &) { ran = true; }), nullptr, 0);
    while (!ran)
        processEvents();
    manager->PingServer();
    // Although 1500 ms had passed before the query, running it has stamped the time again, so the
    // count does not move.
    EXPECT_EQ(pings(), 1);
    EXPECT_EQ(manager->PingElapsedMS(), 0u);

    // A queued procedure is not.
    now += 1500;
    // A procedure need not touch the server, so it does not renew the stamp and the full 1500 ms
    // remain on the clock.
    manager->QueueAProc([] {});
    EXPECT_EQ(manager->PingElapsedMS(), 1500u);

    // Disconnected: stamped, but no call reaches the driver.
    manager->Logout(false);
    server->clearJournal();
    manager->PingServer();
    EXPECT_EQ(manager->PingElapsedMS(), 0u);
    EXPECT_TRUE(server->journal().isEmpty());
}

TEST_F(ConnMngrSessionTest, PostgreSQLSessionsUseTheServerPing)
{
    // For as long as this object lives, logins for postgresql are served by the fake server, so
    // the test runs the manager's PostgreSQL branch without a real one.
    ScopedFakeProtocol served(QStringLiteral("postgresql"));
    TZFakeResult schema;
    TZColumnDesc column;
    column.label = QStringLiteral("current_schema");
    column.sqlType = stString;
    column.fieldType = ftString;
    schema.columns = {column};
    schema.rows = {{QStringLiteral("app")}};
    // The result is tied to the exact text of the statement by which the manager asks for the
    // current schema; another spelling there would not find it.
    server->setResult(QStringLiteral("select current_schema() as CURRENT_SCHEMA"), schema);
    editProfile(key, [](TLoginItem &item) { item.Protocol = QStringLiteral("PostgreSQL"); });
    quint64 now = 5000;
    manager->SetTickSource([&] { return now; });
    login();
    EXPECT_EQ(manager->Schema(), QStringLiteral("app"));
    EXPECT_EQ(manager->Catalog(), QString());
    server->clearJournal();
    now += 2000;
    manager->PingServer();
    // A single ping entry shows that this protocol has a call of its own and sends no metadata
    // request.
    EXPECT_EQ(server->journal(), QStringList{QStringLiteral("ping")});
}

TEST_F(ConnMngrSessionTest, SqliteSessionHasNoSchema)
{
    const QString path = QDir(dir).filePath(QStringLiteral("session.db"));
    editProfile(key, [&](TLoginItem &item) {
        item.Protocol = QStringLiteral("SQLite");
        item.Database = path;
    });
    login();
    EXPECT_EQ(manager->GetConnectedSchema(), QString());
    EXPECT_EQ(manager->GetConnectedCatalog(), QString());
    EXPECT_TRUE(manager->IsDBType(spSQLite));
    EXPECT_TRUE(manager->IsProtocol(QStringLiteral("SQLITE")));
    manager->Logout(false);
    // The type comes from the live session, so it is unknown after the logout, even though the
    // profile still says SQLite.
    EXPECT_TRUE(manager->IsDBType(spUnknown));
    EXPECT_FALSE(manager->IsDBType(spSQLite));
}

TEST_F(ConnMngrSessionTest, DiagnosticsReport)
{
    EXPECT_EQ(manager->GetDatabaseDiagnostics(),
              QStringLiteral("Connection Information:\r\n\r\n  No current connection\r\n"));
    // The flags are reported one by one, so storing both lower and mixed case gives two Schema
    // Info Case lines in the text below.
    server->databaseInfo.supportsMixedCaseIdentifiers = true;
    server->databaseInfo.storesLowerCaseIdentifiers = true;
    server->databaseInfo.storesMixedCaseIdentifiers = true;
    // Manual commit, so that the report has an isolation level to show and says that autocommit is
    // off.
    login(false);
    EXPECT_EQ(manager->GetDatabaseDiagnostics(),
              QStringLiteral("Connection Information:\r\n"
                             "\r\n"
                             "  Session Connected\r\n"
                             "  Session Type: FAKE\r\n"
                             "  Client Version: fake client 1.0\r\n"
                             "  Server Version: fake server 1.0\r\n"
                             "  Encoding: UTF8 (Id: 6 Cp: 65001)\r\n"
                             "  Catalog result: main\r\n"
                             "  Identifier Case: Sensitive\r\n"
                             "  Schema Info Case: Lower\r\n"
                             "  Schema Info Case: Mixed\r\n"
                             "  Isolation Level: ReadCommitted\r\n"
                             "  Autocommit is False\r\n"));
}

TEST_F(ConnMngrFixture, DefaultFormats)
{
    const TFormatSettings &fs = FormatSettings();
    // Empty formats stand for the application's own: the short form for dates and the long form
    // for times.
    manager->SetDefaultFormats(QString(), QString());
    const TZFormats &f = manager->ZConn().formats();
    EXPECT_EQ(f.displayDate.format, fs.ShortDateFormat);
    EXPECT_EQ(f.editTime.format, FixMinutesInDateFormat(fs.LongTimeFormat));

    // In the date mm means the month and stays; in the time it means minutes and has to become nn,
    // so hh:mm turns into hh:nn.
    manager->SetDefaultFormats(QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:mm"));
    for (const TZFormatSettings *date : {&f.displayDate, &f.editDate})
        EXPECT_EQ(date->format, QStringLiteral("yyyy-mm-dd"));
    for (const TZFormatSettings *time : {&f.displayTime, &f.editTime})
        EXPECT_EQ(time->format, QStringLiteral("hh:nn"));
    // A timestamp joins the date and the time with a blank and keeps both parts separately, so all
    // three texts have to change together.
    for (const TZFormatSettings *stamp : {&f.displayTimestamp, &f.editTimestamp}) {
        EXPECT_EQ(stamp->format, QStringLiteral("yyyy-mm-dd hh:nn"));
        EXPECT_EQ(stamp->datePartFormat, QStringLiteral("yyyy-mm-dd"));
        EXPECT_EQ(stamp->timePartFormat, QStringLiteral("hh:nn"));
    }
}

TEST_F(ConnMngrSessionTest, TransactionsOnManualCommit)
{
    int rollbacks = 0;
    manager->RollbackEvent = [&](TZConnManager *) { ++rollbacks; };
    login(false);
    manager->ZConn().executeDirect(QStringLiteral("UPDATE t SET a = 1"));
    // Drops the entries of the login and the update, so what follows comes from the commit alone.
    server->clearJournal();
    manager->TransactionCommit();
    // On manual commit the next transaction is begun straight after the commit, so the session is
    // not left without one. The rollback below does the same.
    EXPECT_EQ(server->journal(), (QStringList{"commit", "begin ReadCommitted"}));
    server->clearJournal();
    manager->TransactionRollback();
    EXPECT_EQ(server->journal(), (QStringList{"rollback", "begin ReadCommitted"}));
    // The event and the log line are delivered through the queue, so the checks have to wait for
    // it.
    processEvents();
    EXPECT_EQ(rollbacks, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Rollback")));
}

TEST_F(ConnMngrSessionTest, TransactionsOnAutoCommitDoNothing)
{
    login();
    server->clearJournal();
    // There is no transaction to end on auto-commit, so neither call may send anything to the
    // server.
    manager->TransactionCommit();
    manager->TransactionRollback();
    EXPECT_TRUE(server->journal().isEmpty());
    // An explicit start still works on auto-commit and begins a transaction of its own.
    manager->TransactionStart();
    EXPECT_EQ(server->journal(), QStringList{QStringLiteral("begin ReadCommitted")});
}

TEST_F(ConnMngrSessionTest, LostConnectionIsReconnectedAndTold)
{
    login(false);
    manager->ZConn().executeDirect(QStringLiteral("UPDATE t SET a = 1"));
    // The loss goes unnoticed until the next statement is sent, so the exception comes from the
    // second update.
    server->loseConnections();
    // The update has left work uncommitted, and a reconnect cannot bring that back, so the user is
    // told that it is lost.
    dialogs.AnswerMessage(mrOk, QStringLiteral("The open transaction was lost"));
    try {
        manager->ZConn().executeDirect(QStringLiteral("UPDATE t SET a = 2"));
        ADD_FAILURE() << "no exception";
    } catch (const EZDatabaseError &e) {
        processEvents();
        EXPECT_TRUE(logText().contains(QStringLiteral("Connection Lost")));
        // True means that the error has been dealt with: the manager has connected again, which
        // raises the login counter to 2, and the caller need not show anything.
        EXPECT_TRUE(manager->HandleException(e));
    }
    EXPECT_TRUE(manager->Connected());
    EXPECT_EQ(manager->LoginCounter(), 2);
    EXPECT_EQ(dialogs.Asked().at(0).Message().DlgType, mtWarning);

    // Other errors are the caller's to show.
    EXPECT_FALSE(manager->HandleException(EZSQLException(QStringLiteral("syntax error"))));
    EXPECT_FALSE(manager->HandleException(std::runtime_error("x")));
}

TEST_F(ConnMngrSessionTest, FailedReconnectIsReportedNotThrown)
{
    login();
    server->loseConnections();
    // The session still has the old password, so the connection is lost and the attempt to restore
    // it fails as well.
    server->password = QStringLiteral("changed");
    dialogs.AnswerMessage(mrOk, QStringLiteral("could not be re-established"));
    try {
        manager->ZConn().ping();
        ADD_FAILURE() << "no exception";
    } catch (const EZDatabaseError &e) {
        // Still true, because the message has been shown already. The caller learns from Connected
        // that there is no session.
        EXPECT_TRUE(manager->HandleException(e));
    }
    EXPECT_FALSE(manager->Connected());
}

TEST_F(ConnMngrSessionTest, AbortStopsTheRunningStatement)
{
    login();
    // While the hold is on, a statement stays at the server as if it ran for a long time, which
    // gives the abort something to stop.
    server->setHold(true);
    TZQuery q;
    q.setConnection(&manager->ZConn());
    q.setSQL(QStringLiteral("SELECT pg_sleep(30)"));
    std::atomic<bool> ran{false};
    manager->QueueQuery(&q, 0, TDoneMethod([&](TWorkItem &) { ran = true; }), nullptr, 0);
    // The query runs in the background. Without this wait the abort could come before the
    // statement has reached the server.
    server->waitUntilHeld();
    EXPECT_TRUE(manager->AbortOperation());
    // The hold is still on, so this loop ends only because the cancel has released the statement.
    while (!ran)
        processEvents();
    EXPECT_TRUE(server->journal().contains(QStringLiteral("cancel")));
    server->setHold(false);
}

TEST_F(ConnMngrSessionTest, FirebirdAbortIsSkipped)
{
    ScopedFakeProtocol served(QStringLiteral("firebird"));
    editProfile(key, [](TLoginItem &item) { item.Protocol = QStringLiteral("Firebird"); });
    login();
    server->setHold(true);
    TZQuery q;
    q.setConnection(&manager->ZConn());
    q.setSQL(QStringLiteral("SELECT 1"));
    std::atomic<bool> ran{false};
    manager->QueueQuery(&q, 0, TDoneMethod([&](TWorkItem &) { ran = true; }), nullptr, 0);
    server->waitUntilHeld();
    // The call reports true although no cancel is sent for Firebird, so the result does not prove
    // that the statement has stopped.
    EXPECT_TRUE(manager->AbortOperation());
    EXPECT_FALSE(server->journal().contains(QStringLiteral("cancel")));
    // No cancel has freed the statement, so the test has to let it go; otherwise the loop below
    // would never end.
    server->release();
    while (!ran)
        processEvents();
    server->setHold(false);
}

TEST_F(ConnMngrSessionTest, QueryObjectsKeepRowsAfterDisconnect)
{
    server->setResult(QStringLiteral("SELECT 3"), TZFakeServer::numbers(3));
    // The option is read when a query object is made: true gives OnLoad here, and after the change
    // below a new query gets OnAccess.
    options->SetOption(QStringLiteral("ZCacheLobs"), true);
    login();
    std::unique_ptr<TZQuery> q = manager->GetQuery();
    EXPECT_EQ(q->properties().value(QStringLiteral("LobCacheMode")), QStringLiteral("OnLoad"));
    q->setSQL(QStringLiteral("SELECT 3"));
    q->open();
    // Moving to the last row fetches all three, so they are in memory before the connection goes
    // away.
    q->last();
    manager->Logout(false);
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_FALSE(q->resultClosed());
    options->SetOption(QStringLiteral("ZCacheLobs"), false);
    EXPECT_EQ(manager->GetQueryReadOnly()->properties().value(QStringLiteral("LobCacheMode")),
              QStringLiteral("OnAccess"));
    // Ownership passes to the manager, so the pointer must not be used after this line.
    manager->QueueFreeDataSet(std::move(q));
}

TEST_F(ConnMngrFixture, SqliteWholeSessionByProfileKey)
{
    const QString path = QDir(dir).filePath(QStringLiteral("whole.db"));
    const QString key = addProfile(QStringLiteral("Lite"), QStringLiteral("SQLite"), path);
    editProfile(key, [](TLoginItem &item) {
        item.AutoCommit = false;
        item.AutoScript = QStringLiteral("create table if not exists t(a int); insert into t values (1); select count(*) from t");
    });
    quint64 now = 50000;
    manager->SetTickSource([&] { return now; });
    // Counts through a connection of its own, which sees only what the session has committed; the
    // session's connection would also count its open changes.
    const auto committedRows = [&] {
        TZConnection reader;
        reader.setProtocol(QStringLiteral("sqlite"));
        reader.setDatabase(path);
        reader.connect();
        TZQuery q;
        q.setConnection(&reader);
        q.setSQL(QStringLiteral("select count(*) from t"));
        q.open();
        return q.field(0).value().toInt();
    };
    const auto insertRow = [&] { manager->ZConn().executeDirect(QStringLiteral("insert into t values (2)")); };

    manager->Login(key);
    processEvents();
    ASSERT_TRUE(manager->Connected());
    EXPECT_EQ(committedRows(), 1);   // the auto-script was committed
    EXPECT_EQ(manager->Schema(), QString());
    now += 2000;
    // SQLite has no server to reach, but the ping must still work and renew the stamp after 2000
    // ms.
    EXPECT_NO_THROW(manager->PingServer());
    EXPECT_EQ(manager->PingElapsedMS(), 0u);

    insertRow();
    manager->TransactionRollback();
    // The rolled-back row is gone, so the count stays at the one row of the script. The next
    // insert is committed and makes it 2.
    EXPECT_EQ(committedRows(), 1);
    insertRow();
    manager->TransactionCommit();
    EXPECT_EQ(committedRows(), 2);

    // The logout now finds an open transaction and commits it without asking, which brings the
    // count to 3.
    options->SetOption(QStringLiteral("DisconnectTransactionAction"), QStringLiteral("Commit"));
    insertRow();
    EXPECT_TRUE(manager->Logout(true));
    EXPECT_EQ(committedRows(), 3);

    manager->Login(key);
    ASSERT_TRUE(manager->Connected());
    options->SetOption(QStringLiteral("DisconnectTransactionAction"), QStringLiteral("Rollback"));
    insertRow();
    EXPECT_TRUE(manager->Logout(true));
    // The script ran again at the second login and was committed there, giving 4, while the row
    // inserted afterwards was rolled back by the logout.
    EXPECT_EQ(committedRows(), 4);   // the second login's auto-script added one
}

TEST_F(ConnMngrFixture, TypesWithoutADriverHereSaySo)
{
    // Each type fails with a message of its own kind. The driver question is not asked, since no
    // library file could make these types work.
    for (const QString &protocol : {QStringLiteral("Oracle"), QStringLiteral("SQLServer"), QStringLiteral("OleDB")}) {
        SCOPED_TRACE(protocol.toStdString());
        TLoginItem item;
        item.Protocol = protocol;
        item.Database = QStringLiteral("orcl");
        dialogs.AnswerMessage(mrOk, QStringLiteral("not available on this platform"));
        EXPECT_FALSE(manager->AttemptLogin(nullptr, item, false));
    }
    EXPECT_EQ(ui.driverQuestions, 0);
}

TEST_F(ConnMngrFixture, MySqlLibraryLocationSetsThePluginFolder)
{
    // A header is enough here, since the location is only checked for bitness and the library is
    // never loaded.
    const QString lib = QDir(dir).filePath(QStringLiteral("libmariadb.so.3"));
    writeElfHeader(lib, ELFCLASS64, EM_X86_64);
    manager->ProtocolMap().Find(QStringLiteral("MySQL"))->DriverFile64 = lib;
    TLoginItem item;
    item.Protocol = QStringLiteral("MySQL");
    item.Database = QStringLiteral("//localhost:3306/test");
    // No MySQL driver in this build: the attempt fails after the set-up.
    dialogs.AnswerMessage(mrOk);
    TZConnection conn;
    // The caller's connection keeps what was set before the failure, so the checks below can read
    // it although there is no session.
    EXPECT_FALSE(manager->AttemptLogin(&conn, item, false));
    EXPECT_EQ(conn.libraryLocation(), lib);
    // The folder is derived from the library's own place: a plugin folder beside the chosen file.
    EXPECT_EQ(conn.properties().value(QStringLiteral("MYSQL_PLUGIN_DIR")), dir + QStringLiteral("/plugin"));
    // The text //localhost:3306/test is split into host, port and database before the connect is
    // tried.
    EXPECT_EQ(conn.port(), 3306);
    EXPECT_EQ(conn.hostName(), QStringLiteral("localhost"));
    EXPECT_EQ(conn.database(), QStringLiteral("test"));
}

TEST_F(ConnMngrSessionTest, EventsFromTheWorkerArriveOnTheUiThread)
{
    QList<QThread *> threads;
    // The handlers record the thread they run on, and the list is not locked, so they rely on
    // being called on the UI thread, which the test then checks.
    manager->StartTransactionEvent = [&](TZConnManager *) { threads.append(QThread::currentThread()); };
    manager->CommitEvent = [&](TZConnManager *) { threads.append(QThread::currentThread()); };
    login(false);
    TZQuery q;
    q.setConnection(&manager->ZConn());
    q.setSQL(QStringLiteral("UPDATE t SET a = 1"));
    std::atomic<bool> ran{false};
    manager->QueueCommand(&q, TDoneMethod([&](TWorkItem &) { ran = true; }), nullptr);
    while (!ran)
        processEvents();
    // The callback may come before the last queued event, so the queue is emptied once more before
    // the next step.
    processEvents();
    manager->TransactionCommit();   // commits and begins the next one here
    // Three events are expected: the begin at login, the commit, and the begin that follows the
    // commit. The size is asserted first because the loop would pass on an empty list.
    ASSERT_EQ(threads.size(), 3);
    for (QThread *thread : std::as_const(threads))
        EXPECT_EQ(thread, QThread::currentThread());
}
