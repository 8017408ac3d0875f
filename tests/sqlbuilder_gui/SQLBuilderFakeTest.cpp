// The SQL builder panel on the fake engine: failed requests, a slow worker
// with two quick selections, Firebird's system tables, MySQL's catalogs and
// synonyms.
#include "tests/sqlbuilder_gui/BuilderFixture.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/fake/ZFakeServer.h"
#include "tests/db/TaskFixture.h"
#include "tests/db_access/FakeMetadata.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Cells go by position: catalog, schema, name, type, and a fifth that stays empty.
QVariantList tableRow(const char *catalog, const char *schema, const char *name, const char *type)
{
    return {QString::fromLatin1(catalog), QString::fromLatin1(schema), QString::fromLatin1(name),
            QString::fromLatin1(type), QString()};
}

// Only table, column name and position vary. Each column is a nullable INTEGER in schema hr.
QVariantList columnRow(const char *table, const char *column, int position)
{
    return {QString(), QStringLiteral("hr"), QString::fromLatin1(table), QString::fromLatin1(column), int(stInteger),
            QStringLiteral("INTEGER"), 10, 0, QString(), QString(), position, QStringLiteral("YES")};
}

// A panel on an in-process server whose replies each test can change. Fixed rows set by setMeta
// answer the list requests, while metadataHandler computes the column replies and can fail or
// stall them. The handler runs on the worker thread, and for that reason the two gate flags are
// atomic.
class SQLBuilderFake : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        TZFakeServer::registerDriver();
        // The test's own name serves as server name and, in loginAs, as the profile's database, so
        // each test reaches its own server.
        name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server = TZFakeServer::create(name);
        setMeta(TZMetaRequest::Schemas, {{"hr", ""}, {"sys", ""}});
        setMeta(TZMetaRequest::Tables, {tableRow("", "hr", "emp", "TABLE"), tableRow("", "hr", "dept", "TABLE"),
                                        tableRow("", "hr", "RDB$PAGES", "SYSTEM TABLE")});
        // Columns by table, so that a stale result is told apart.
        server->metadataHandler = [this](TZMetaRequest request, const TZMetaArgs &args) -> TZResultTablePtr {
            // Null means the handler does not answer, which leaves the request to the rows stored
            // by setMeta.
            if (request != TZMetaRequest::Columns)
                return nullptr;
            // Read on the worker thread without a lock, so a test sets it before the panel exists
            // and sends requests.
            if (!failColumns.isEmpty())
                throw std::runtime_error(failColumns.toStdString());
            if (args.name == QLatin1String("dept")) {
                // A slow worker: the test opens the gate.
                inGate = true;
                // The worker is held here until the test clears gateClosed. The flag starts false,
                // so dept answers at once unless a test closes the gate.
                while (gateClosed)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                inGate = false;
                return metaTable(request, {columnRow("dept", "dept_id", 1)});
            }
            // Every table other than dept gets these two columns, whatever its name.
            return metaTable(request, {columnRow("emp", "emp_id", 1), columnRow("emp", "ename", 2)});
        };
    }

    void setMeta(TZMetaRequest request, const QList<QVariantList> &rows)
    {
        // Inserting under an existing key replaces its rows, so a later call changes what the next
        // request sees.
        server->metadata.insert(int(request), metaTable(request, rows));
    }

    void waitInGate()
    {
        QElapsedTimer timer;
        timer.start();
        // Sleeps without running the event loop: the panel handles no result meanwhile, and the
        // state the test set up stays as it was.
        while (!inGate && timer.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(inGate) << "the detail request never reached the server";
    }

    void loginAs(const QString &protocol)
    {
        const QString key = addProfile(QStringLiteral("Fake"), protocol, name, QStringLiteral("tester"));
        login(key);
    }

    QString name;
    QString failColumns;
    std::atomic<bool> gateClosed{false};
    std::atomic<bool> inGate{false};
    std::shared_ptr<TZFakeServer> server;
};

} // namespace

TEST_F(SQLBuilderFake, FailedRequestsShowTheirError)
{
    loginAs(QStringLiteral("fake"));
    failColumns = QStringLiteral("no such table: emp");
    makeBuilder();
    // The server lists emp first. The panel sorts, ignoring case: otherwise the capital R would
    // come before the small letters.
    ASSERT_EQ(objectCaptions(), (QStringList{"dept", "emp", "RDB$PAGES"}));
    selectObject(QStringLiteral("emp"));
    settle();
    ASSERT_EQ(detailTitles().size(), 1);
    EXPECT_TRUE(detailTitles().first().startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(detailTitles().first().contains(QStringLiteral("no such table: emp")));
    // After a failed load there is no current object, and so nothing for the detail popup to
    // offer.
    EXPECT_EQ(builder->CurrentObj(), nullptr);
    EXPECT_TRUE(builder->BuildDetailPopup()->isEmpty());

    // An object list that cannot be read: its error, cut to 100 characters, as the only title.
    const QString longError = QStringLiteral("tables unreadable ") + QString(200, u'x');
    // Replaced only after settle, when no request is using the old handler. The text has 18 + 200
    // = 218 characters, so the title should keep the first 18 and 82 of the x's.
    server->metadataHandler = [longError](TZMetaRequest request, const TZMetaArgs &) -> TZResultTablePtr {
        if (request == TZMetaRequest::Tables)
            throw std::runtime_error(longError.toStdString());
        return nullptr;
    };
    builder->RefreshSQLBuilder();
    settle();
    EXPECT_EQ(builder->ObjVListView->model()->columnCount(), 1);
    EXPECT_EQ(objectTitle(), longError.left(100));
    EXPECT_EQ(builder->ObjVListView->model()->rowCount(), 0);
    EXPECT_EQ(detailTitles(), (QStringList{"Error"}));
}

TEST_F(SQLBuilderFake, ALateResultForAnotherTableIsDropped)
{
    loginAs(QStringLiteral("fake"));
    makeBuilder();
    gateClosed = true;
    selectObject(QStringLiteral("dept"));
    // The dept request has to be running on the worker, not just queued, before the selection
    // moves on. Only then does its result arrive late.
    waitInGate();
    selectObject(QStringLiteral("emp"));
    // Gives the panel time to handle events. With the worker still held, neither table can have
    // filled the list.
    QTest::qWait(50);
    EXPECT_EQ(detailTitles(), (QStringList{"Loading..."}));
    gateClosed = false;
    settle();
    // A dept result let through would show dept_id here instead.
    EXPECT_EQ(detailNames(), (QStringList{"emp_id", "ename"}));
    ASSERT_NE(builder->CurrentObj(), nullptr);
    EXPECT_EQ(builder->CurrentObj()->Name(), QStringLiteral("emp"));

    // "Stop Loading" cancels what is in flight; a new request loads again.
    gateClosed = true;
    selectObject(QStringLiteral("dept"));
    waitInGate();
    builder->StopLoadingItem->trigger();
    // Opened only after the stop, so the request is cancelled while it is still running.
    gateClosed = false;
    settle();
    // dept was the last row selected, and selecting the same row again would signal no change.
    // Going through emp makes the second selection count.
    selectObject(QStringLiteral("emp"));
    selectObject(QStringLiteral("dept"));
    settle();
    EXPECT_EQ(detailNames(), (QStringList{"dept_id"}));
}

TEST_F(SQLBuilderFake, FirebirdHidesSystemTypesUnderTables)
{
    // A named local, so its scope covers the login and all requests of the test. A temporary would
    // end on this line.
    ScopedFakeProtocol served(QStringLiteral("firebird"));
    loginAs(QStringLiteral("Firebird"));
    makeBuilder();
    // RDB$PAGES has the type SYSTEM TABLE, which Firebird keeps out of this list and shows only
    // under its own kind.
    EXPECT_EQ(objectCaptions(), (QStringList{"dept", "emp"}));
    showKind("System Tables");
    EXPECT_EQ(objectCaptions(), (QStringList{"RDB$PAGES"}));
}

TEST_F(SQLBuilderFake, OtherDatabasesShowSystemTypesUnderTablesToo)
{
    loginAs(QStringLiteral("fake"));
    makeBuilder();
    // The same three rows as in the Firebird test, with nothing held back: dept, emp and
    // RDB$PAGES.
    EXPECT_EQ(objectCaptions().size(), 3);
    showKind("System Tables");
    EXPECT_EQ(objectCaptions(), (QStringList{"RDB$PAGES"}));
}

TEST_F(SQLBuilderFake, SynonymsShowTheirTargetsColumns)
{
    loginAs(QStringLiteral("fake"));
    // Replaces the three default tables, so the synonym is the only object. It has to happen
    // before makeBuilder loads the list.
    setMeta(TZMetaRequest::Tables, {tableRow("", "hr", "staff", "SYNONYM")});
    // The dictionary names the synonym's target: hr.emp.
    server->handler = [](const QString &sql, const QList<TZBindValue> &) -> QList<TZFakeResult> {
        // Other statements get one empty result, so only the dictionary query carries data.
        if (!sql.contains(QLatin1String("all_synonyms")))
            return {TZFakeResult{}};
        TZFakeResult result;
        for (const char *label : {"KIND", "TABLE_OWNER", "TABLE_NAME", "DB_LINK"}) {
            TZColumnDesc column;
            column.label = QString::fromLatin1(label);
            column.sqlType = stString;
            column.fieldType = ftString;
            result.columns.append(column);
        }
        // Cells follow the order of the labels above: KIND 0, owner hr, table emp, and no link.
        result.rows.append({QStringLiteral("0"), QStringLiteral("hr"), QStringLiteral("emp"), QString()});
        return {result};
    };
    makeBuilder();
    ASSERT_EQ(objectCaptions(), (QStringList{"staff"}));
    EXPECT_EQ(builder->ObjVListView->model()->index(0, 1).data().toString(), QStringLiteral("synonym"));
    selectObject(QStringLiteral("staff"));
    settle();
    EXPECT_EQ(detailNames(), (QStringList{"emp_id", "ename"}));
    ASSERT_NE(builder->CurrentObj(), nullptr);
    // The server would give staff the same two columns, so it is this name that shows the synonym
    // was followed to emp.
    EXPECT_EQ(builder->CurrentObj()->Name(), QStringLiteral("emp"));
}

TEST_F(SQLBuilderFake, MySqlCatalogsStandForSchemas)
{
    ScopedFakeProtocol served(QStringLiteral("mysql"));
    setMeta(TZMetaRequest::Catalogs, {{"shop"}, {"hr"}});
    loginAs(QStringLiteral("MySQL"));
    makeBuilder();
    QStringList schemas;
    for (int i = 0; i < builder->ShowSchemaComboBox->count(); ++i)
        schemas.append(builder->ShowSchemaComboBox->itemText(i));
    // A blank entry comes first and the catalogs follow sorted, although the server names shop
    // before hr. This puts shop at index 2, which is used below.
    EXPECT_EQ(schemas, (QStringList{"", "hr", "shop"}));

    // Drops the requests made while the panel opened, leaving those caused by the new choice.
    server->clearJournal();
    builder->ShowSchemaComboBox->setCurrentIndex(2);
    settle();
    QString catalog;
    // With several table requests in the journal, the last one counts.
    for (const auto &request : server->metadataRequests())
        if (request.first == TZMetaRequest::Tables)
            catalog = request.second.catalog;
    EXPECT_EQ(catalog, QStringLiteral("shop"));

    // The alias goes under the catalog.
    setMeta(TZMetaRequest::Tables, {tableRow("shop", "", "emp", "TABLE")});
    builder->RefreshSQLBuilder();
    settle();
    builder->ShowSchemaComboBox->setCurrentIndex(2);
    settle();
    selectObject(QStringLiteral("emp"));
    settle();
    builder->UseSchemaCheckBox->setChecked(true);
    // No settle is needed: the captions gain their prefix from rows already loaded.
    EXPECT_EQ(objectCaptions(), (QStringList{"shop.emp"}));
    selectObject(QStringLiteral("shop.emp"));
    settle();
    builder->AliasEdit->setText(QStringLiteral("s"));
    builder->AliasAcceptButton->trigger();
    // The row's schema is empty, so the alias is filed under the catalog name in its place.
    EXPECT_EQ(GetAliasManager()->GetAliasFromObject(QStringLiteral("shop"), QStringLiteral("emp")), QStringLiteral("s"));
    EXPECT_EQ(builder->ObjVListView->model()->index(0, 2).data().toString(), QStringLiteral("s"));
}
