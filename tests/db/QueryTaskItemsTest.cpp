#include "db/QueryTaskManager.h"

#include "db/access/ZStoredProc.h"
#include "tests/db/TaskFixture.h"
#include "tests/db_access/FakeMetadata.h"

namespace {

QVariantList procColumn(const char *name, TZProcedureColumnType kind, TZSQLType type)
{
    return {QString(), QString(), QStringLiteral("proc"), QString::fromLatin1(name), int(kind), int(type),
            QString(), 0, 0, 0, 0, 1, QString()};
}

class ProcedureTasks : public TaskFixture
{
protected:
    // What the fake server was sent for each call.
    struct Call
    {
        QString sql;
        QList<TZBindValue> values;
    };

    void SetUp() override
    {
        TaskFixture::SetUp();
        server->handler = [this](const QString &sql, const QList<TZBindValue> &values) {
            calls.append({sql, values});
            if (sql.startsWith(QLatin1String("SELECT")))
                return QList<TZFakeResult>{TZFakeServer::numbers(1)};
            if (sql.startsWith(QLatin1String("CALL rows")))
                return QList<TZFakeResult>{TZFakeServer::numbers(250)};
            TZFakeResult none;
            none.rowsAffected = 0;
            return QList<TZFakeResult>{none};
        };
    }

    void describe(const QList<QVariantList> &rows)
    {
        server->metadata.insert(int(TZMetaRequest::ProcedureColumns), metaTable(TZMetaRequest::ProcedureColumns, rows));
    }

    TWorkItemPtr runProc(TSProcInfo &call, int fetchSize = 0, TCancelEvent event = {})
    {
        return run([&](TDoneMethod d) { return manager->QueueSProc(&call, d, event, fetchSize); });
    }

    QList<Call> calls;
};

} // namespace

TEST_F(ProcedureTasks, FunctionResultComesFirstAndShiftsTheValues)
{
    describe({procColumn("ret", pctReturn, stInteger), procColumn("amount", pctIn, stInteger),
              procColumn("note", pctIn, stUnicodeStream), procColumn("rows", pctResultSet, stInteger)});
    TSProcInfo call;
    call.ProcName = QStringLiteral("hr.raise");
    call.ParamVarValues = {QStringLiteral("5"), QStringLiteral("well done")};
    const TWorkItemPtr item = runProc(call);
    TTaskResult &r = item->TaskResult();
    EXPECT_EQ(r.FeedbackType, fbComplete) << qPrintable(r.ErrorMessage);
    EXPECT_EQ(r.Action, taSProc);
    EXPECT_EQ(r.Name.left(6), QStringLiteral("SProc "));
    EXPECT_TRUE(call.HasResult);
    EXPECT_EQ(r.RecordsWalked, 0);
    EXPECT_EQ(r.RunTime, 0);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].sql, QStringLiteral("SELECT hr.raise(?1, ?2)"));
    ASSERT_EQ(calls[0].values.size(), 2);
    EXPECT_EQ(calls[0].values[0].value, QVariant(qlonglong(5)));
    EXPECT_EQ(calls[0].values[1].value, QVariant(QStringLiteral("well done")));
    // A text parameter is sent as a plain string, not a memo.
    EXPECT_EQ(calls[0].values[1].sqlType, stUnicodeString);

    // The receiver owns the procedure's data set; the result parameter holds the value.
    ASSERT_TRUE(r.OwnedDataSet);
    EXPECT_EQ(r.DataSet, r.OwnedDataSet.get());
    auto *proc = dynamic_cast<TZStoredProc *>(r.DataSet);
    ASSERT_NE(proc, nullptr);
    ASSERT_EQ(proc->params().count(), 3);
    EXPECT_EQ(proc->params()[0].paramType(), ptResult);
    EXPECT_EQ(proc->params()[0].value().toInt(), 1);
    EXPECT_EQ(proc->params()[2].dataType(), ftWideString);
    std::unique_ptr<TZAbstractRODataset> taken = std::move(r.OwnedDataSet);
    EXPECT_EQ(taken->connection(), &manager->ZConn());
}

TEST_F(ProcedureTasks, EmptyValuesAreNotAssignedAndBadOnesAreReported)
{
    describe({procColumn("a", pctIn, stInteger), procColumn("b", pctInOut, stInteger),
              procColumn("c", pctOut, stInteger)});
    TSProcInfo call;
    call.ProcName = QStringLiteral("proc");
    call.ParamVarValues = {QString(), QStringLiteral("7"), QStringLiteral("9")};
    TWorkItemPtr item = runProc(call);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbComplete) << qPrintable(item->TaskResult().ErrorMessage);
    EXPECT_FALSE(call.HasResult);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].sql, QStringLiteral("CALL proc(?1, ?2, ?3)"));
    EXPECT_FALSE(calls[0].values[0].value.isValid());
    EXPECT_EQ(calls[0].values[1].value, QVariant(qlonglong(7)));
    // An output parameter takes no input value.
    EXPECT_FALSE(calls[0].values[2].value.isValid());
    auto *proc = static_cast<TZStoredProc *>(item->TaskResult().DataSet);
    EXPECT_FALSE(proc->params()[0].isBound());

    call.ParamVarValues = {QStringLiteral("seven")};
    item = runProc(call);
    const TTaskResult &r = item->TaskResult();
    EXPECT_EQ(r.FeedbackType, fbError);
    EXPECT_EQ(r.ErrorMessage, QStringLiteral("Could not convert parameter value, check that it is correct."));
    EXPECT_EQ(r.ErrorMessageShort, r.ErrorMessage);
    EXPECT_NE(r.DataSet, nullptr);
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(ProcedureTasks, RowsOfAProcedureAreWalkedUpToTheFetchSize)
{
    describe({procColumn("n", pctIn, stInteger)});
    TSProcInfo call;
    call.ProcName = QStringLiteral("rows");
    call.ReturnsDataSet = true;
    call.ParamVarValues = {QStringLiteral("1")};
    const TWorkItemPtr item = runProc(call, 100);
    const TTaskResult &r = item->TaskResult();
    EXPECT_EQ(r.FeedbackType, fbComplete) << qPrintable(r.ErrorMessage);
    EXPECT_EQ(r.DataSet->recordCount(), 100);
    EXPECT_EQ(r.DataSet->recNo(), 100);
    EXPECT_FALSE(r.DataSet->lastRowFetched());
}

TEST_F(ProcedureTasks, ACancelledProcedureReportsCancelled)
{
    describe({procColumn("n", pctIn, stInteger)});
    TSProcInfo call;
    call.ProcName = QStringLiteral("rows");
    call.ReturnsDataSet = true;
    auto event = std::make_shared<TManualResetEvent>();
    server->fetchHook = [event](int row) {
        if (row == 20)
            event->SetEvent();
    };
    TWorkItemPtr item = runProc(call, 0, event);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbCanceled);
    EXPECT_EQ(item->TaskResult().DataSet->recordCount(), 20);

    // Stopped before it began, the call is not made.
    calls.clear();
    item = runProc(call, 0, event);
    EXPECT_EQ(item->TaskResult().FeedbackType, fbCanceled);
    EXPECT_TRUE(calls.isEmpty());
}

namespace {

class MetaDataTasks : public TaskFixture
{
protected:
    void SetUp() override
    {
        TaskFixture::SetUp();
        // Every table has one column "id".
        server->metadataHandler = [](TZMetaRequest request, const TZMetaArgs &args) -> TZResultTablePtr {
            if (request != TZMetaRequest::Columns)
                return nullptr;
            return metaTable(request, {{args.catalog, args.schema, args.name, QStringLiteral("id"), int(stInteger),
                                        QStringLiteral("INTEGER"), 10, 0, QString(), QString(), 1,
                                        QStringLiteral("NO")}});
        };
        server->databaseInfo.productName = QStringLiteral("Fake DB");
        manager->ZConn().disconnect();
        manager->ZConn().connect();
    }

    TWorkItemPtr runMeta(TOzMetaType type, TCancelEvent event = {})
    {
        return run([&](TDoneMethod d) {
            return manager->QueueMetaData(type, QStringLiteral("cat"), QStringLiteral("hr"), QStringLiteral("emp"), d,
                                          event);
        });
    }

    TWorkItemPtr runMetaEx(TOzMetaType type, const TSchemaObject &object)
    {
        return run([&](TDoneMethod d) { return manager->QueueMetaDataEx(type, &object, d, {}); });
    }

    QList<QPair<TZMetaRequest, TZMetaArgs>> takeRequests()
    {
        const auto all = server->metadataRequests();
        const auto fresh = all.mid(FSeen);
        FSeen = all.size();
        return fresh;
    }

    // The resolution query: its values and the rows it answers.
    void answerSynonyms(const QList<QVariantList> &rows, bool fail = false)
    {
        server->handler = [this, rows, fail](const QString &sql, const QList<TZBindValue> &values) {
            TZFakeResult r;
            if (!sql.startsWith(QLatin1String("select 0, table_owner"))) {
                r.rowsAffected = 0;
                return QList<TZFakeResult>{r};
            }
            synonymValues = values;
            if (fail) {
                r.error = QStringLiteral("table or view does not exist");
                return QList<TZFakeResult>{r};
            }
            for (const char *label : {"0", "TABLE_OWNER", "TABLE_NAME", "DB_LINK"}) {
                TZColumnDesc c;
                c.label = QString::fromLatin1(label);
                c.sqlType = stString;
                c.fieldType = ftWideString;
                r.columns.append(c);
            }
            r.rows = rows;
            return QList<TZFakeResult>{r};
        };
    }

    QList<TZBindValue> synonymValues;

private:
    int FSeen = 0;
};

} // namespace

TEST_F(MetaDataTasks, EachRequestKindAsksTheServerForItsPart)
{
    struct Case
    {
        TOzMetaType type;
        int request;   // -1: no metadata request
        const char *name;   // name argument expected
        bool resultSet;
        bool object;
    };
    const Case cases[] = {
        {zolCatalogs, int(TZMetaRequest::Catalogs), "", true, false},
        {zolSchemas, int(TZMetaRequest::Schemas), "", true, false},
        {zolTableTypes, int(TZMetaRequest::TableTypes), "", true, false},
        {zolTables, int(TZMetaRequest::Tables), "", true, false},
        {zolSysTables, int(TZMetaRequest::Tables), "", true, false},
        {zolSProcs, int(TZMetaRequest::Procedures), "", true, false},
        {zolSequences, int(TZMetaRequest::Sequences), "emp", true, false},
        {zolTableInfo, int(TZMetaRequest::Columns), "emp", false, true},
        {zolSProcInfo, int(TZMetaRequest::ProcedureColumns), "emp", false, true},
        {zolDatabaseInfo, -1, "", false, false},
        {zolNone, -1, "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(MetaTypeToDisplayName(c.type).toStdString());
        const TWorkItemPtr item = runMeta(c.type);
        TTaskResultMetaData &r = item->MetaDataResult();
        EXPECT_EQ(r.Action, taMetaData);
        EXPECT_EQ(r.MetaType, c.type);
        EXPECT_TRUE(r.ErrorMessage.isEmpty()) << qPrintable(r.ErrorMessage);
        EXPECT_GE(r.ElapsedTime, 0);
        EXPECT_EQ(bool(r.ResultSet), c.resultSet);
        EXPECT_EQ(bool(r.ObjectInfo), c.object);
        EXPECT_EQ(bool(r.DBInfo), c.type == zolDatabaseInfo);
        const auto requests = takeRequests();
        if (c.request < 0) {
            EXPECT_TRUE(requests.isEmpty());
            continue;
        }
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(int(requests[0].first), c.request);
        if (c.type != zolCatalogs && c.type != zolSchemas && c.type != zolTableTypes) {
            // Procedure details are asked for without the catalog.
            EXPECT_EQ(requests[0].second.catalog, c.type == zolSProcInfo ? QString() : QStringLiteral("cat"));
            EXPECT_EQ(requests[0].second.name, QString::fromLatin1(c.name));
        }
    }
    const TWorkItemPtr info = runMeta(zolDatabaseInfo);
    EXPECT_EQ(info->MetaDataResult().DBInfo->productName, QStringLiteral("Fake DB"));
    const TWorkItemPtr details = runMeta(zolTableInfo);
    auto *tableInfo = dynamic_cast<TDBTableInfo *>(details->MetaDataResult().ObjectInfo.get());
    ASSERT_NE(tableInfo, nullptr);
    EXPECT_EQ(tableInfo->ColCount(), 1);
    // Table details ask for the primary key as well.
    EXPECT_EQ(takeRequests().last().first, TZMetaRequest::PrimaryKeys);
}

TEST_F(MetaDataTasks, FailedAndCancelledRequestsReportSo)
{
    manager->ZConn().disconnect();
    TWorkItemPtr item = runMeta(zolTables);
    EXPECT_EQ(item->MetaDataResult().ErrorMessage, QStringLiteral("Not connected."));
    EXPECT_EQ(item->MetaDataResult().ElapsedTime, 0);
    EXPECT_FALSE(item->MetaDataResult().ResultSet);

    manager->ZConn().connect();
    takeRequests();
    item = runMeta(zolTables, std::make_shared<TManualResetEvent>(true));
    EXPECT_TRUE(item->IsCanceled());
    EXPECT_EQ(item->MetaDataResult().ElapsedTime, 0);
    EXPECT_TRUE(item->MetaDataResult().ErrorMessage.isEmpty());
    EXPECT_TRUE(takeRequests().isEmpty());
}

TEST_F(MetaDataTasks, SchemaObjectsAreReadWhenTheItemRuns)
{
    TSchemaObject object;
    object.Catalog = QStringLiteral("cat");
    object.Schema = QStringLiteral("hr");
    object.ObjName = QStringLiteral("\"Emp Old\"");
    object.ObjNameRaw = QStringLiteral("Emp Old");
    object.ObjType = QStringLiteral("TABLE");
    TWorkItemPtr item = runMetaEx(zolTableInfo, object);
    auto requests = takeRequests();
    ASSERT_FALSE(requests.isEmpty());
    // Metadata wants the name as stored, not its quoted form.
    EXPECT_EQ(requests[0].second.name, QStringLiteral("Emp Old"));
    EXPECT_EQ(requests[0].second.schema, QStringLiteral("hr"));
    EXPECT_EQ(item->MetaDataResult().ObjectInfo->Name(), QStringLiteral("Emp Old"));

    // Sequences are not listed for a schema object.
    item = runMetaEx(zolSequences, object);
    EXPECT_FALSE(item->MetaDataResult().ResultSet);
    EXPECT_FALSE(item->MetaDataResult().ObjectInfo);
    EXPECT_TRUE(takeRequests().isEmpty());
}

TEST_F(MetaDataTasks, SynonymsResolveToTheirTargetBeforeTheLoad)
{
    TSchemaObject synonym;
    synonym.Schema = QStringLiteral("HR");
    synonym.ObjName = QStringLiteral("EMP");
    synonym.ObjType = QStringLiteral("synonym");
    struct Case
    {
        const char *what;
        QList<QVariantList> rows;
        bool fail;
        const char *schema;
        const char *name;
    };
    const Case cases[] = {
        {"own before public",
         {{0, QStringLiteral("HR"), QStringLiteral("EMP_T"), QVariant()},
          {1, QStringLiteral("SYS"), QStringLiteral("EMP_P"), QVariant()}},
         false, "HR", "EMP_T"},
        {"public only", {{1, QStringLiteral("SYS"), QStringLiteral("EMP_P"), QVariant()}}, false, "SYS", "EMP_P"},
        {"none", {}, false, "HR", "EMP"},
        {"lookup fails", {}, true, "HR", "EMP"},
        {"over a database link", {{0, QStringLiteral("X"), QStringLiteral("EMP_R"), QStringLiteral("remote")}},
         false, "HR", "EMP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answerSynonyms(c.rows, c.fail);
        const TWorkItemPtr item = runMetaEx(zolTableInfo, synonym);
        EXPECT_TRUE(item->MetaDataResult().ErrorMessage.isEmpty());
        const auto requests = takeRequests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests[0].second.schema, QString::fromLatin1(c.schema));
        EXPECT_EQ(requests[0].second.name, QString::fromLatin1(c.name));
        // :OBJNAME appears twice but is one parameter.
        ASSERT_EQ(synonymValues.size(), 2);
        EXPECT_EQ(synonymValues[0].value, QVariant(QStringLiteral("HR")));
        EXPECT_EQ(synonymValues[1].value, QVariant(QStringLiteral("EMP")));
    }
    // Other requests of a synonym are not resolved.
    synonymValues.clear();
    runMetaEx(zolSProcInfo, synonym);
    EXPECT_TRUE(synonymValues.isEmpty());
}
