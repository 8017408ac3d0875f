#include "tests/db_access/FakeFixture.h"

#include "db/access/ZDriverRegistry.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZStoredProc.h"
#include "tests/db_access/FakeMetadata.h"

namespace {

class StoredProcs : public FakeFixture
{
protected:
    void describe(const QList<QPair<QString, int>> &params, TZSQLType type = stInteger)
    {
        QList<QVariantList> rows;
        for (const auto &p : params)
            rows.append({QString(), QString(), QStringLiteral("p"), p.first, p.second, int(type)});
        server->metadata.insert(int(TZMetaRequest::ProcedureColumns), metaTable(TZMetaRequest::ProcedureColumns, rows));
    }

    QString callText(TZStoredProc &proc)
    {
        QString sent;
        server->handler = [&](const QString &sql, const QList<TZBindValue> &) {
            sent = sql;
            TZFakeResult r = TZFakeServer::numbers(1);
            return QList<TZFakeResult>{r};
        };
        proc.execProc();
        server->handler = nullptr;
        return sent;
    }
};

} // namespace

TEST_F(StoredProcs, CallTextsQuoteNamesAndNameParametersSafely)
{
    conn->connect();
    describe({{QStringLiteral("a"), pctIn}, {QString(), pctIn}, {QStringLiteral("a"), pctInOut},
              {QStringLiteral("odd name"), pctOut}});
    struct Case
    {
        const char *name;
        const char *call;
    };
    const Case cases[] = {
        {"p", "CALL p(?1, ?2, ?3, ?4)"},
        {"hr.p", "CALL hr.p(?1, ?2, ?3, ?4)"},
        {"\"My Schema\".\"p\"\"q\"", "CALL \"My Schema\".\"p\"\"q\"(?1, ?2, ?3, ?4)"},
        {"cat.hr.p", "CALL cat.hr.p(?1, ?2, ?3, ?4)"},
    };
    for (const Case &c : cases) {
        TZStoredProc proc;
        proc.setConnection(conn.get());
        proc.setStoredProcName(QString::fromLatin1(c.name));
        EXPECT_EQ(callText(proc), QString::fromLatin1(c.call)) << c.name;
        ASSERT_EQ(proc.params().count(), 4);
        EXPECT_EQ(proc.params()[0].name(), QStringLiteral("a"));
        EXPECT_EQ(proc.params()[1].name(), QStringLiteral("P2"));
        EXPECT_EQ(proc.params()[2].name(), QStringLiteral("P3"));
        EXPECT_EQ(proc.params()[3].name(), QStringLiteral("P4"));
        EXPECT_EQ(proc.params()[2].paramType(), ptInputOutput);
        EXPECT_EQ(proc.params()[3].paramType(), ptOutput);
    }
    for (const char *bad : {"", "a..b", "a.b.c.d", "\"open", "\"x\"y"}) {
        TZStoredProc proc;
        proc.setConnection(conn.get());
        proc.setStoredProcName(QString::fromLatin1(bad));
        EXPECT_THROW(proc.prepare(), EZDatabaseError) << bad;
    }
}

TEST_F(StoredProcs, NamesAreLookedUpAsTheServerStoresThem)
{
    server->databaseInfo.storesUpperCaseIdentifiers = true;
    server->databaseInfo.storesMixedCaseIdentifiers = false;
    conn->connect();
    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(QStringLiteral("hr.\"Mixed\""));
    proc.prepare();
    const auto requests = server->metadataRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].first, TZMetaRequest::ProcedureColumns);
    EXPECT_EQ(requests[0].second.schema, QStringLiteral("HR"));
    EXPECT_EQ(requests[0].second.name, QStringLiteral("Mixed"));
}

TEST_F(StoredProcs, FunctionsAreSelectedAndTheirValueKept)
{
    conn->connect();
    describe({{QStringLiteral("result"), pctReturn}, {QStringLiteral("x"), pctIn}, {QStringLiteral("y"), pctOut},
              {QStringLiteral("c"), pctResultSet}});
    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(QStringLiteral("f"));
    proc.prepare();
    ASSERT_EQ(proc.params().count(), 3);
    proc.params()[1].setValue(4);
    EXPECT_EQ(callText(proc), QStringLiteral("SELECT f(?1)"));
    EXPECT_EQ(proc.params()[0].value().toInt(), 1);
    EXPECT_FALSE(proc.active());
}

TEST_F(StoredProcs, NamePartsThatAreNoIdentifierOfTheServerAreQuoted)
{
    // Served by the fake driver with the MySQL dialect: there "#" opens a comment.
    const QString mysql = QStringLiteral("mysql");
    const std::shared_ptr<IZDriver> previous = TZDriverRegistry::isKnown(mysql) ? TZDriverRegistry::driver(mysql)
                                                                                 : nullptr;
    TZDriverRegistry::registerDriver(mysql, TZDriverRegistry::driver(QStringLiteral("fake")));
    server->databaseInfo.identifierQuoteString = QStringLiteral("`");
    conn->setProtocol(mysql);
    conn->connect();
    describe({{QStringLiteral("a"), pctIn}});
    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(QStringLiteral("app.audit#log"));
    proc.prepare();
    proc.params()[0].setValue(1);
    const QString sent = callText(proc);
    conn->disconnect();
    if (previous)
        TZDriverRegistry::registerDriver(mysql, previous);
    else
        TZDriverRegistry::unregisterDriver(mysql);
    EXPECT_EQ(sent, QStringLiteral("CALL app.`audit#log`(?1)"));

    // Where the server folds names, the quoted part is the folded one that was described.
    server->databaseInfo.identifierQuoteString = QStringLiteral("\"");
    server->databaseInfo.storesLowerCaseIdentifiers = true;
    server->databaseInfo.storesMixedCaseIdentifiers = false;
    conn->setProtocol(QStringLiteral("fake"));
    conn->connect();
    TZStoredProc folded;
    folded.setConnection(conn.get());
    folded.setStoredProcName(QStringLiteral("App.Audit#Log"));
    EXPECT_EQ(callText(folded), QStringLiteral("CALL App.\"audit#log\"(?1)"));
    EXPECT_EQ(server->metadataRequests().last().second.name, QStringLiteral("audit#log"));
}

TEST_F(StoredProcs, OverloadsArePickedByTheirArgumentCount)
{
    conn->connect();
    auto table = std::make_shared<TZResultTable>(
        IZDatabaseMetadata::resultColumns(TZMetaRequest::ProcedureColumns) << QStringLiteral("SPECIFIC_NAME"));
    const auto add = [&](const char *column, int type, const char *specific) {
        table->addRow({QString(), QString(), QStringLiteral("f"), QString::fromLatin1(column), type, int(stInteger),
                       QStringLiteral("int"), 10, 4, 0, 10, 1, QVariant(), QString::fromLatin1(specific)});
    };
    add("a", pctIn, "f_1");
    add("a", pctIn, "f_2");
    add("b", pctInOut, "f_2");
    add("c", pctOut, "f_2");
    server->metadata.insert(int(TZMetaRequest::ProcedureColumns), table);

    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(QStringLiteral("f"));
    try {
        proc.prepare();
        ADD_FAILURE() << "an overloaded name without an input count was taken";
    } catch (const EZDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Procedure f is ambiguous"));
    }
    proc.setArgumentCount(4);
    EXPECT_THROW(proc.prepare(), EZDatabaseError);
    // A call lists every argument (outputs too), or its inputs alone.
    for (const int count : {3, 2}) {
        proc.setArgumentCount(count);
        proc.prepare();
        ASSERT_EQ(proc.params().count(), 3) << count;
        EXPECT_EQ(proc.params()[2].name(), QStringLiteral("c"));
    }
    proc.setArgumentCount(1);
    proc.prepare();
    EXPECT_EQ(proc.params().count(), 1);
}

TEST_F(StoredProcs, OutputParametersTakeTheValuesTheCallReturns)
{
    conn->connect();
    describe({{QStringLiteral("x"), pctIn}, {QStringLiteral("y"), pctInOut}, {QStringLiteral("z"), pctOut}});
    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(QStringLiteral("p"));
    proc.prepare();
    proc.params()[0].setValue(1);
    proc.params()[1].setValue(2);

    // A row whose labels name the parameters: by name, whatever the order.
    TZFakeResult named;
    named.columns = {TZColumnDesc{QStringLiteral("z"), QStringLiteral("text"), stUnicodeString, ftWideString},
                     TZColumnDesc{QStringLiteral("Y"), QStringLiteral("int"), stInteger, ftInteger}};
    named.rows = {{QStringLiteral("zed"), 20}};
    server->setResult(QStringLiteral("CALL p(?1, ?2, ?3)"), named);
    proc.execProc();
    EXPECT_EQ(proc.params()[1].value().toInt(), 20);
    EXPECT_EQ(proc.params()[2].value().toString(), QStringLiteral("zed"));
    EXPECT_FALSE(proc.active());

    // Other labels: in the order of the output parameters.
    TZFakeResult positional = TZFakeServer::numbers(1, 2);
    server->setResult(QStringLiteral("CALL p(?1, ?2, ?3)"), positional);
    proc.execProc();
    EXPECT_EQ(proc.params()[1].value().toInt(), 1);
    EXPECT_EQ(proc.params()[2].value().toInt(), 1);

    // The driver's own call form, with values the library hands back.
    server->procedureCall = [](const TZProcedureDesc &d, bool returnsRows) {
        QStringList markers;
        for (const TZProcedureParam &p : d.params)
            markers.append(u':' + p.marker);
        TZProcedureCall call;
        call.sql = QStringLiteral("{call %1(%2)}%3")
                       .arg(d.callName, markers.join(u','), returnsRows ? QStringLiteral(" rows") : QString());
        call.outputs = TZProcedureOutputs::Statement;
        return std::optional<TZProcedureCall>(call);
    };
    TZFakeResult done;
    done.rowsAffected = 0;
    done.outputValues = {1, 30, QStringLiteral("out")};
    server->setResult(QStringLiteral("{call p(?1,?2,?3)}"), done);
    server->clearJournal();
    proc.execProc();
    EXPECT_EQ(server->journal().join(u';'), QStringLiteral("execute {call p(?1,?2,?3)}"));
    EXPECT_EQ(proc.params()[0].value().toInt(), 1);
    EXPECT_EQ(proc.params()[1].value().toInt(), 30);
    EXPECT_EQ(proc.params()[2].value().toString(), QStringLiteral("out"));
    server->procedureCall = nullptr;
}

TEST_F(StoredProcs, OpenGivesTheResultSetAndKeepsItsRows)
{
    conn->connect();
    describe({{QStringLiteral("n"), pctIn}, {QStringLiteral("v"), pctResultSet}});
    server->setResult(QStringLiteral("CALL s(?1)"), TZFakeServer::numbers(3));
    TZStoredProc proc;
    proc.setConnection(conn.get());
    proc.setStoredProcName(QStringLiteral("s"));
    proc.prepare();
    proc.params()[0].setValue(3);
    proc.open();
    proc.fetchUpTo(-1);
    EXPECT_EQ(proc.recordCount(), 3);
    EXPECT_EQ(proc.params()[0].value().toInt(), 3);
}
