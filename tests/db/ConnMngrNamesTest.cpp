// The connection manager's identifiers, schema and table lists and the
// database field, on scripted (fake) servers and real SQLite files.
#include "tests/db/ConnMngrFixture.h"

#include "db/access/ZQuery.h"
#include "db/access/fake/ZFakeServer.h"

namespace {

// The connection manager's options with the table paste case.
class CaseOptions : public ConnTestOptions
{
public:
    // The storage is moved on to the base, so the parameter must not be read in the constructor
    // body.
    explicit CaseOptions(IOLStoragePtr storage) : ConnTestOptions(std::move(storage))
    {
        // The starting value means no case change, so a test that leaves the option alone gets
        // names in the case the server reports them.
        AddOption(QStringLiteral("TableCasePastes"), QStringLiteral("Unchanged"));
    }
};

// Answers the Ctrl-key test and the ODBC prompt as the test says; the
// server-details question goes to the base (the dialog service).
class FieldUI : public RecordingUI
{
public:
    // The field is read on each call, so a test can set ctrlHeld between two BuildConnectString
    // calls.
    bool ControlKeyHeld() override { return ctrlHeld; }
    // Counts the call and records the incoming text before it decides, so a cancelled prompt can
    // be checked too. A null answer returns false and leaves AConnString as it came; an empty
    // answer that is not null counts as confirmed.
    bool PromptODBCConnectString(QObject *, const QList<TOdbcSource> &, const QList<TOdbcSource> &,
                                 QString &AConnString) override
    {
        ++odbcPrompts;
        odbcStart = AConnString;
        if (odbcAnswer.isNull())
            return false;
        AConnString = odbcAnswer;
        return true;
    }
    bool ctrlHeld = false;
    int odbcPrompts = 0;
    // Differs from an empty string, so a test can tell a prompt that was given no text from a
    // prompt that never ran.
    QString odbcStart = QStringLiteral("unset");
    QString odbcAnswer;   // null: the user cancels
};

// Builds the kind of result a server gives for a table list. Each row must hold its values in the
// order of the five columns below.
TZResultTablePtr tablesTable(const QList<QVariantList> &rows)
{
    auto t = std::make_shared<TZResultTable>(
        QStringList{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
    for (const QVariantList &row : rows)
        t->addRow(row);
    return t;
}

// Gives each test a profile that points at a fake server of its own, with the options and the UI
// above in place of the base fixture's.
class ConnMngrNames : public ConnMngrFixture
{
protected:
    // The base set-up has to run first, because it supplies the storage and the manager used here.
    // The profile's database is the server's name, and by that name the login finds the server.
    void SetUp() override
    {
        ConnMngrFixture::SetUp();
        // The fixture keeps ownership of the options and the UI. The manager gets plain pointers,
        // so neither object may be replaced while a test is using the manager.
        caseOptions = std::make_unique<CaseOptions>(storage);
        manager->SetOptionHandler(caseOptions.get());
        manager->SetUI(&fieldUI);
        TZFakeServer::registerDriver();
        // The running test's name serves as the server name, so the tests of this fixture do not
        // share results or journals.
        name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server = TZFakeServer::create(name);
        key = addProfile(QStringLiteral("Fake"), QStringLiteral("fake"), name, QStringLiteral("tester"));
    }

    // Events queued by the login are delivered before the check. A failed ASSERT_TRUE leaves only
    // this helper; the calling test carries on.
    void login()
    {
        manager->Login(key);
        processEvents();
        ASSERT_TRUE(manager->Connected());
    }

    // A SQLite session on a file of the test with a few tables and a view.
    void loginSqlite()
    {
        const QString path = QDir(dir).filePath(QStringLiteral("names.db"));
        // The profile from SetUp is turned into a SQLite one before the login, so the session goes
        // to the file and not to the fake server.
        editProfile(key, [&](TLoginItem &item) {
            item.Protocol = QStringLiteral("SQLite");
            item.Database = path;
        });
        login();
        // The tables are made after the login and still show up in the lists, because the table
        // cache is filled by the first lookup and not by the connect.
        for (const char *sql : {"create table emp (id int)", "create table \"Order Lines\" (id int)",
                                "create table Dept (id int)", "create view emp_v as select * from emp"})
            manager->ZConn().executeDirect(QString::fromLatin1(sql));
    }

    std::unique_ptr<CaseOptions> caseOptions;
    FieldUI fieldUI;
    QString name;
    QString key;
    std::shared_ptr<TZFakeServer> server;
};

} // namespace

// Without a session there are no server rules to go by, so names come back as given, both before
// the login and after the logout.
TEST_F(ConnMngrNames, IdentQuoteFollowsTheServersRulesOnlyWhileConnected)
{
    // A server that stores plain names in upper case would turn Emp into EMP, so a name with
    // lower-case letters keeps its spelling only inside quotes.
    server->databaseInfo.storesUpperCaseIdentifiers = true;
    server->databaseInfo.storesMixedCaseIdentifiers = false;
    EXPECT_EQ(manager->IdentQuote(QStringLiteral("select")), QStringLiteral("select"));
    EXPECT_EQ(manager->IdentQuote(QStringLiteral("Emp")), QStringLiteral("Emp"));
    login();
    EXPECT_TRUE(manager->DBStoresUpper());
    // This word is a keyword and also has lower-case letters, so the check alone does not tell
    // which of the two brings the quotes.
    EXPECT_EQ(manager->IdentQuote(QStringLiteral("select")), QStringLiteral("\"select\""));
    EXPECT_EQ(manager->IdentQuote(QStringLiteral("Emp")), QStringLiteral("\"Emp\""));
    // EMP needs no quotes on this server, so ccLower can turn it into a bare emp. A name that
    // arrives in quotes is left as it is, even under ccUpper.
    EXPECT_EQ(manager->IdentQuote(QStringLiteral("EMP"), ikTable, ccLower), QStringLiteral("emp"));
    EXPECT_EQ(manager->IdentQuote(QStringLiteral("\"emp\""), ikTable, ccUpper), QStringLiteral("\"emp\""));
    manager->Logout(false);
    EXPECT_EQ(manager->IdentQuote(QStringLiteral("Emp")), QStringLiteral("Emp"));
}

// The option text is compared letter for letter: Uppercase gives ccUpper, while uppercase and
// Upper both fall back to ccUnchanged. The last case shows that a case-sensitive server turns the
// change off although the option asks for it.
TEST_F(ConnMngrNames, CaseChangeReadsTheOptionExactlyUnlessTheServerIsCaseSensitive)
{
    struct Case { const char *option; bool caseSensitive; TCaseChange expected; };
    const Case cases[] = {
        {"Uppercase", false, ccUpper}, {"Lowercase", false, ccLower}, {"uppercase", false, ccUnchanged},
        {"Unchanged", false, ccUnchanged}, {"Upper", false, ccUnchanged}, {"Uppercase", true, ccUnchanged},
    };
    for (const Case &c : cases) {
        caseOptions->SetOption(QStringLiteral("TableCasePastes"), QString::fromLatin1(c.option));
        // The server's flag is set before the login, and each case ends with a logout, so every
        // case meets a session that was opened under its own rules.
        server->databaseInfo.supportsMixedCaseIdentifiers = c.caseSensitive;
        login();
        EXPECT_EQ(manager->CaseChange(), c.expected) << c.option << " " << c.caseSensitive;
        manager->Logout(false);
    }
    // The change goes letter by letter and keeps the length: the sharp s has no single capital
    // here and stays, so six letters remain six and the result is not STRASSE.
    EXPECT_EQ(TZConnManager::ChangeCase(QStringLiteral("Straße"), ccUpper), QStringLiteral("STRAßE"));
    EXPECT_EQ(TZConnManager::ChangeCase(QStringLiteral("AbC"), ccLower), QStringLiteral("abc"));
    EXPECT_EQ(TZConnManager::ChangeCase(QStringLiteral("AbC"), ccUnchanged), QStringLiteral("AbC"));
}

TEST_F(ConnMngrNames, TableDictionarySkipsSequencesAndSystemRowsAndKeepsTheFirstOfADuplicate)
{
    // The keys ignore case, so ORDERS in archive repeats orders in sales as long as the schema is
    // not part of the key. The row that comes first in this table is the one kept.
    server->metadata[int(TZMetaRequest::Tables)] = tablesTable({
        {"db", "sales", "orders", "TABLE", "the orders"},
        {"db", "sales", "Customers", "VIEW", QVariant()},
        {"db", "sales", "order_seq", "SEQUENCE", QVariant()},
        {"db", "sys", "catalog", "SYSTEM TABLE", QVariant()},
        {"db", "archive", "ORDERS", "TABLE", "old orders"},
        {"db", "sales", "lines", "sequence", QVariant()},   // the tests are exact: not a sequence
        {"db", "sales", "Order Lines", "TABLE", QVariant()},
    });
    login();

    std::unique_ptr<TZTableDictionary> dict = manager->GetZTableDictionary(QStringLiteral("db"), QString());
    // Of seven rows the sequence, the system table and the second orders drop out, which leaves
    // four. The keys are sorted without regard to case, and the quoted name leads because the
    // quote character sorts before letters.
    EXPECT_EQ(dict->Keys(), (QStringList{"\"Order Lines\"", "Customers", "lines", "orders"}));
    ASSERT_NE(dict->Find(QStringLiteral("ORDERS")), nullptr);
    const TDBTableInfo &orders = *dict->Find(QStringLiteral("ORDERS"));
    EXPECT_EQ(orders.Schema(), QStringLiteral("sales"));
    EXPECT_EQ(orders.Catalog(), QStringLiteral("db"));
    EXPECT_EQ(orders.TableType(), QStringLiteral("TABLE"));
    EXPECT_EQ(orders.TableComment(), QStringLiteral("the orders"));
    // The table list brings no column details, so an entry starts with a column count of 0.
    EXPECT_EQ(orders.ColCount(), 0);

    // With the schema in the key, sales.orders and archive.ORDERS no longer collide, and
    // tloIncludeSys lets sys.catalog in. Six of the seven rows remain, as the sequence is still
    // left out. Names in these keys carry no quotes, as in sales.Order Lines.
    dict = manager->GetZTableDictionary(QStringLiteral("db"), QString(), tloIncludeSys | tloKeyIncludesSchema);
    EXPECT_EQ(dict->Keys(), (QStringList{"archive.ORDERS", "sales.Customers", "sales.lines", "sales.Order Lines",
                                         "sales.orders", "sys.catalog"}));
    EXPECT_EQ(dict->Find(QStringLiteral("SALES.ORDERS"))->TableComment(), QStringLiteral("the orders"));
}

// Follows the table cache through its life: filled by the first lookup, untouched by pattern
// queries, emptied by a reconnect and read again on RefreshCurrentSchema.
TEST_F(ConnMngrNames, SqliteTableCacheAndLists)
{
    loginSqlite();
    EXPECT_TRUE(manager->GetSchemaList().isEmpty());
    // This lookup fills the cache. It ignores case, so EMP finds emp, and a view counts as a
    // table, but SQLite's own sqlite_master does not.
    EXPECT_TRUE(manager->IsIdentATable(QStringLiteral("EMP")));
    EXPECT_TRUE(manager->IsIdentATable(QStringLiteral("emp_v")));
    EXPECT_FALSE(manager->IsIdentATable(QStringLiteral("sqlite_master")));
    EXPECT_FALSE(manager->IsIdentATable(QStringLiteral("nothing")));

    const TSchemaObjectList tables = manager->GetTableList(QString(), QString());
    QStringList names;
    for (const TSchemaListEntry &e : tables)
        names.append(e.Name);
    // The quoted name stands where its bare form falls by character code, after Dept and before
    // emp, since capitals sort before small letters. The dictionary of the test above orders its
    // keys differently.
    EXPECT_EQ(names, (QStringList{"Dept", "\"Order Lines\"", "emp", "emp_v"}));
    // An assertion and not an expectation, because the next lines dereference the object.
    ASSERT_TRUE(tables.at(3).Object);
    EXPECT_EQ(tables.at(3).Object->ObjType, QStringLiteral("VIEW"));
    EXPECT_EQ(tables.at(3).Object->Catalog, QStringLiteral("main"));
    // Name is the form to put into SQL, quoted where needed, while ObjName holds the bare name.
    EXPECT_EQ(tables.at(1).Object->ObjName, QStringLiteral("Order Lines"));

    // A pattern answers from the server and leaves the cache whole.
    EXPECT_EQ(manager->GetTableListWithSchema(QString(), QStringLiteral("emp%")), (QStringList{"emp", "emp_v"}));
    // The case change applies to the returned name, so Dept comes back as DEPT. Entries found by a
    // pattern carry no object, unlike those from the cache.
    const TSchemaObjectList pattern = manager->GetTableList(QString(), QStringLiteral("D%"), ccUpper);
    ASSERT_EQ(pattern.size(), 1);
    EXPECT_EQ(pattern.at(0).Name, QStringLiteral("DEPT"));
    EXPECT_FALSE(pattern.at(0).Object);
    EXPECT_EQ(manager->TableList().size(), 4);
    EXPECT_EQ(manager->GetTableListWithSchema(QString(), QString()),
              (QStringList{"Dept", "\"Order Lines\"", "emp", "emp_v"}));

    // The cache is read once per connect: a new table shows after a reconnect.
    manager->ZConn().executeDirect(QStringLiteral("create table later (id int)"));
    EXPECT_FALSE(manager->IsIdentATable(QStringLiteral("later")));
    manager->Logout(false);
    login();
    // A login leaves the list empty; the lookup on the next line fills it, and that is when the
    // table made in the earlier session appears.
    EXPECT_TRUE(manager->TableList().isEmpty());
    EXPECT_TRUE(manager->IsIdentATable(QStringLiteral("LATER")));
    // The cache was filled by the lookup of LATER, so without the refresh this table would stay
    // unknown until the next connect.
    manager->ZConn().executeDirect(QStringLiteral("create table latest (id int)"));
    manager->RefreshCurrentSchema();
    EXPECT_TRUE(manager->IsIdentATable(QStringLiteral("latest")));
}

// SALES repeats sales when case is ignored, so four rows give three names, and the spelling that
// came first stays.
TEST_F(ConnMngrNames, SchemaListIsSortedWithoutRepeats)
{
    auto schemas = std::make_shared<TZResultTable>(QStringList{"TABLE_SCHEM", "TABLE_CATALOG"});
    for (const char *s : {"sales", "Archive", "SALES", "public"})
        schemas->addRow({QString::fromLatin1(s), QStringLiteral("db")});
    server->metadata[int(TZMetaRequest::Schemas)] = schemas;
    login();
    EXPECT_TRUE(manager->IsIdentASchema(QStringLiteral("ARCHIVE")));
    EXPECT_FALSE(manager->IsIdentASchema(QStringLiteral("other")));
    EXPECT_EQ(manager->GetSchemaList(), (QStringList{"Archive", "public", "sales"}));
}

TEST_F(ConnMngrNames, ResolveSynonymOnlyAsksForSynonymsAndSwallowsErrors)
{
    login();
    TDBTableInfo table(QString(), QStringLiteral("S"), QStringLiteral("T"));
    table.SetTableType(QStringLiteral("TABLE"));
    // The login has written to the journal already. Clearing it here lets an empty journal prove
    // that an ordinary table causes no statement at all.
    server->clearJournal();
    EXPECT_FALSE(manager->ResolveSynonym(table));
    EXPECT_TRUE(server->journal().isEmpty());

    // The labels C0 to C3 say nothing about their content, so the values are picked by position:
    // the schema from the second column, the table from the third and the table type from the
    // fourth.
    TZFakeResult target;
    for (int i = 0; i < 4; ++i) {
        TZColumnDesc column;
        column.label = QStringLiteral("C%1").arg(i);
        column.sqlType = i == 0 ? stInteger : stString;
        column.fieldType = i == 0 ? ftInteger : ftString;
        target.columns.append(column);
    }
    target.rows = {{0, QStringLiteral("OWNER"), QStringLiteral("BASE"), QVariant()}};
    // A handler can check the statement and its bound values, which a fixed result cannot. It
    // captures target by reference, so target must live as long as the handler is in use.
    server->handler = [&](const QString &sql, const QList<TZBindValue> &values) {
        EXPECT_TRUE(sql.contains(QStringLiteral("all_synonyms")));
        EXPECT_FALSE(values.isEmpty());
        return QList<TZFakeResult>{target};
    };
    TDBTableInfo synonym(QString(), QStringLiteral("S"), QStringLiteral("SYN"));
    // The lower-case spelling is enough, so the table type is compared without regard to case.
    synonym.SetTableType(QStringLiteral("synonym"));
    // Set beforehand so the test can see that a null from the server clears the type and does not
    // leave the old text.
    synonym.SetSynTableType(QStringLiteral("x"));
    EXPECT_TRUE(manager->ResolveSynonym(synonym));
    EXPECT_EQ(synonym.SynSchema(), QStringLiteral("OWNER"));
    EXPECT_EQ(synonym.SynTable(), QStringLiteral("BASE"));
    EXPECT_EQ(synonym.SynTableType(), QString());

    TZFakeResult failure;
    failure.error = QStringLiteral("no such table all_synonyms");
    server->handler = [&](const QString &, const QList<TZBindValue> &) { return QList<TZFakeResult>{failure}; };
    EXPECT_FALSE(manager->ResolveSynonym(synonym));
}

// ---------------------------------------------------------------------------
// The database field

TEST_F(ConnMngrNames, ServerDetailsBuildTheField)
{
    struct Case { const char *start, *host, *port, *database, *expected; };
    // A port that is empty, 0 or not a number is left out, and 03306 is read as a number and
    // written back as 3306. Without a host only the database counts; if that is empty too, the old
    // field stays and the port is ignored.
    const Case cases[] = {
        {"", "h", "", "d", "//h/d"},
        {"", "h", "0", "d", "//h/d"},
        {"", "h", "03306", "d", "//h:3306/d"},
        {"", "h", "x1", "d", "//h/d"},
        {"", "h", "3306", "", "//h:3306"},
        {"old", "", "", "d", "d"},
        {"old", "", "3306", "", "old"},
    };
    for (const Case &c : cases) {
        // The answers must be queued before the call, since BuildConnectString asks its three
        // questions while it runs.
        dialogs.AnswerInput(QString::fromUtf8(c.host), QStringLiteral("Host:"))
            .AnswerInput(QString::fromUtf8(c.port), QStringLiteral("Port:"))
            .AnswerInput(QString::fromUtf8(c.database), QStringLiteral("Database:"));
        EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("MySQL"), QString::fromUtf8(c.start)),
                  QString::fromUtf8(c.expected))
            << c.host << "/" << c.port << "/" << c.database;
    }
}

TEST_F(ConnMngrNames, ServerDetailsStartFromTheFieldAndCancelKeepsIt)
{
    // The text after the slash is the database as a whole, semicolon included, so the third
    // question is offered db;sales.
    const QString field = QStringLiteral("//srv:5433/db;sales");
    dialogs.AnswerInput(QStringLiteral("srv"), QStringLiteral("Host:"))
        .AnswerInput(QStringLiteral("5433"), QStringLiteral("Port:"))
        .AnswerInput(QStringLiteral("db;sales"), QStringLiteral("Database:"));
    // Confirming the offered values must rebuild the same field, so taking it apart and putting it
    // together lose nothing here.
    EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("PostgreSQL"), field), field);
    const QList<TAskedDialog> &asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].Input().Value, QStringLiteral("srv"));
    EXPECT_EQ(asked[0].Input().Caption, QStringLiteral("Database server details"));
    EXPECT_EQ(asked[1].Input().Value, QStringLiteral("5433"));
    EXPECT_EQ(asked[2].Input().Value, QStringLiteral("db;sales"));

    // Cancelling the last question also discards the two answers given before it, so the result is
    // //a/b and nothing of srv gets in.
    dialogs.AnswerInput(QStringLiteral("srv"), QStringLiteral("Host:"))
        .AnswerInput(QString(), QStringLiteral("Port:"))
        .CancelInput(QStringLiteral("Database:"));
    EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("PostgreSQL"), QStringLiteral("//a/b")),
              QStringLiteral("//a/b"));
    // The first call asked three questions, numbered 0 to 2, so number 4 is the port question of
    // the second call.
    EXPECT_EQ(dialogs.Asked()[4].Input().Value, QString());   // port "0" shown empty
}

TEST_F(ConnMngrNames, FileDatabasesAndCtrlChooseAFile)
{
    dialogs.AnswerOpenFile({QStringLiteral("/data/x.db")});
    EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("SQLite"), QStringLiteral("old.db")),
              QStringLiteral("/data/x.db"));
    const TFileDialogRequest &request = dialogs.Asked().last().File();
    EXPECT_EQ(request.DefaultExtension, QStringLiteral("db"));
    EXPECT_TRUE(request.EncodingList.isEmpty());
    ASSERT_EQ(request.FileTypes.size(), 1);
    EXPECT_EQ(request.FileTypes[0].first, QStringLiteral("All Files (*.*)"));

    // The lower-case protocol name still leads to the file dialog, and a cancelled dialog gives
    // back the text that was passed in.
    dialogs.CancelFile(TFileDialogKind::Open);
    EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("duckdb"), QStringLiteral("old.duckdb")),
              QStringLiteral("old.duckdb"));

    // Firebird otherwise counts as a server type; with Ctrl held the file dialog opens in place of
    // the host, port and database questions.
    fieldUI.ctrlHeld = true;
    dialogs.AnswerOpenFile({QStringLiteral("/data/y.fdb")});
    EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("Firebird"), QString()),
              QStringLiteral("/data/y.fdb"));
}

TEST_F(ConnMngrNames, CancelledOdbcPromptKeepsTheField)
{
    EXPECT_EQ(manager->BuildConnectString(nullptr, QStringLiteral("odbc"), QStringLiteral("DSN=old")),
              QStringLiteral("DSN=old"));
    EXPECT_EQ(fieldUI.odbcPrompts, 1);
    // The prompt starts from an empty text and not from the field's DSN=old. The field survives
    // because the cancelled prompt makes BuildConnectString return its input.
    EXPECT_EQ(fieldUI.odbcStart, QString());
}

TEST_F(ConnMngrNames, TheBaseOdbcPromptOffersSourcesAndDriversThroughTheDialogService)
{
    IConnManagerUI base;
    QList<TOdbcSource> sources{{QStringLiteral("OlTestPg"), QStringLiteral("OlPgUnicode")}};
    QList<TOdbcSource> drivers{{QStringLiteral("OlPgUnicode"), QString()}};
    // The picked index counts through one joined list, sources first and drivers after them. With
    // one source, index 1 is therefore the first driver.
    dialogs.AnswerPickList(1).AnswerInput(QStringLiteral("DRIVER={OlPgUnicode};UID=u"), QStringLiteral("Connection string:"));
    QString text;
    EXPECT_TRUE(base.PromptODBCConnectString(nullptr, sources, drivers, text));
    EXPECT_EQ(text, QStringLiteral("DRIVER={OlPgUnicode};UID=u"));
    EXPECT_EQ(dialogs.Asked()[0].Pick().Items,
              (QStringList{"Data source: OlTestPg (OlPgUnicode)", "Driver: OlPgUnicode"}));
    // Picking a driver offers a template with its name filled in and the other parts blank. What
    // the user enters replaces the template completely.
    EXPECT_EQ(dialogs.Asked()[1].Input().Value,
              QStringLiteral("DRIVER={OlPgUnicode};SERVER=;PORT=;DATABASE=;UID=;PWD="));

    // An index of -1 means that nothing was picked, and the prompt then counts as cancelled.
    dialogs.AnswerPickList(-1);
    EXPECT_FALSE(base.PromptODBCConnectString(nullptr, sources, drivers, text));
}

TEST(OdbcPrompt, DriverOutputLosesOnlyATrailingNulOrSemicolon)
{
    struct Case { QString input, expected; };
    // A trailing NUL goes first and then at most one semicolon, so a text ending in both loses
    // both, while DSN=x;; keeps one semicolon. An empty input stays empty.
    const Case cases[] = {
        {QStringLiteral("DSN=x;UID=sa"), QStringLiteral("DSN=x;UID=sa")},
        {QStringLiteral("DSN=x;UID=sa;"), QStringLiteral("DSN=x;UID=sa")},
        {QStringLiteral("DSN=x;UID=sa") + QChar(u'\0'), QStringLiteral("DSN=x;UID=sa")},
        {QStringLiteral("DSN=x;UID=sa;") + QChar(u'\0'), QStringLiteral("DSN=x;UID=sa")},
        {QStringLiteral("DSN=x;;"), QStringLiteral("DSN=x;")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrimDriverConnectOutput(c.input), c.expected) << c.input.toStdString();
}

TEST_F(ConnMngrNames, OleDbSaysTheDataLinkDialogDoesNotExist)
{
    // Each of the three types shows the message once and then hands back the field unchanged, so a
    // text entered earlier is not lost.
    for (const char *protocol : {"OleDB", "SQLServer", "ADO"}) {
        dialogs.AnswerMessage(mrOk, QStringLiteral("not available on this platform"));
        EXPECT_EQ(manager->BuildConnectString(nullptr, QString::fromLatin1(protocol), QStringLiteral("Provider=X")),
                  QStringLiteral("Provider=X"));
    }
}
