#include "db/QueryWorkProcs.h"

#include "core/text/TextUtils.h"
#include "db/access/ZConnection.h"
#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZReadOnlyQuery.h"
#include "db/access/ZStoredProc.h"
#include "platform/ThreadId.h"

#include <QElapsedTimer>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

const QString synonymSql = QStringLiteral(
    "select 0, table_owner, table_name, db_link from all_synonyms where owner = :OBJOWNER and synonym_name = "
    ":OBJNAME union select 1, table_owner, table_name, db_link from all_synonyms where owner = 'PUBLIC' and "
    "synonym_name = :OBJNAME order by 1");

// Sleeps until the item, started when `started` was, has lasted the minimum
// duration. Measured to the nanosecond: whole milliseconds would let every
// item overrun the minimum by the fraction of a millisecond left off.
void sleepUpTo(const QElapsedTimer &started)
{
    const std::chrono::nanoseconds left =
        std::chrono::milliseconds(MinimumTaskDurationMs) - std::chrono::nanoseconds(started.nsecsElapsed());
    if (left.count() > 0)
        std::this_thread::sleep_for(left);
}

// Fills the error fields from the exception being handled.
void setError(TTaskResult &r, const TZAbstractRODataset *dataSet)
{
    r.FeedbackType = fbError;
    r.ErrorMessageShort.clear();
    try {
        throw;
    } catch (const EZSQLException &e) {
        r.ErrorMessageShort = e.sqlState();
        r.ErrorMessage = e.message();
        const TZConnection *conn = dataSet ? dataSet->connection() : nullptr;
        if (conn && conn->protocol().toUpper() == QLatin1String("POSTGRESQL"))
            r.ErrorMessage = PostgreSQLTaskMessage(r.ErrorMessage, r.ErrorMessageShort);
    } catch (...) {
        r.ErrorMessage = CurrentExceptionMessage();
    }
}

// Walks from the current row: each row counts until the fetch size or the
// record limit is reached or the cancel test says stop. Returns the count.
int walkRows(TZAbstractRODataset &dataSet, int fetchSize, int recLimit, TWorkItem &item)
{
    int count = 0;
    while (!dataSet.eof()) {
        ++count;
        if (fetchSize > 0 && count >= fetchSize)
            break;
        if (recLimit > 0 && count >= recLimit)
            break;
        if (item.CancelTest())
            break;
        dataSet.next();
    }
    return count;
}

TTaskResult startResult(const TTaskData &d)
{
    TTaskResult r;
    r.Action = d.Action;
    r.Name = d.Name;
    r.DataSet = d.DataSet;
    r.TaskThreadID = CurrentThreadId();
    r.FeedbackType = fbCanceled;
    return r;
}

// The frame of queries, commands and fetches: the cancel test, connecting
// the data set's connection, then `work` (which fills the counts and times),
// the outcome and the error mapping.
template <typename Work>
void runDataSetItem(TWorkItem &item, Work work)
{
    const TTaskData &d = item.TaskData();
    TTaskResult r = startResult(d);
    try {
        if (!item.CancelTest()) {
            if (!d.DataSet)
                throw Exception(QStringLiteral("The work item has no data set."));
            if (TZConnection *conn = d.DataSet->connection(); conn && !conn->connected())
                conn->connect();
            if (!item.IsCanceled()) {
                work(*d.DataSet, r);
                r.FeedbackType = item.IsCanceled() ? fbCanceled : fbComplete;
            }
        }
    } catch (...) {
        setError(r, d.DataSet);
    }
    item.SetResult(std::move(r));
}

void runQuery(TWorkItem &item, TZAbstractRODataset &dataSet, TTaskResult &r)
{
    const TTaskData &d = item.TaskData();
    // The record limit cuts the result itself, so that later fetches on the
    // UI thread stop there as well. It is set on every run: the data set keeps
    // the limit of an earlier run of the same query otherwise.
    dataSet.setMaxRows(qMax(0, d.RecLimit));
    QElapsedTimer run;
    run.start();
    dataSet.open();
    const qint64 runMs = run.elapsed();
    QElapsedTimer fetch;
    fetch.start();
    r.RecordsWalked = walkRows(dataSet, d.FetchSize, d.RecLimit, item);
    // Stopped while the server still sends the rows: it stops too, so that
    // the next statement does not wait for the rest of them.
    if (item.IsCanceled())
        dataSet.abortPendingRows();
    const qint64 fetchMs = fetch.elapsed();
    sleepUpTo(run);
    r.RunTime = qint32(runMs);
    r.FetchTime = qint32(fetchMs);
}

void runCommand(TZAbstractRODataset &dataSet, TTaskResult &r)
{
    QElapsedTimer run;
    run.start();
    r.RecordsWalked = qint32(dataSet.execSQL());
    const qint64 runMs = run.elapsed();
    sleepUpTo(run);
    r.RunTime = qint32(runMs);
}

void runFetch(TWorkItem &item, TZAbstractRODataset &dataSet, TTaskResult &r)
{
    int count = 0;
    QElapsedTimer fetch;
    fetch.start();
    if (!dataSet.lastRowFetched()) {
        dataSet.setRecNo(dataSet.recordCount());
        while (!dataSet.eof() && count < FetchItemRows) {
            dataSet.next();
            // A move that found no further row walked nothing.
            if (dataSet.eof())
                break;
            ++count;
            if (item.CancelTest())
                break;
        }
    }
    const qint64 elapsed = fetch.elapsed();
    sleepUpTo(fetch);
    r.RunTime = r.FetchTime = qint32(elapsed);
    r.RecordsWalked = count;
}

bool isEmptyText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

void runStoredProc(TWorkItem &item, TZConnection &conn)
{
    const TTaskData &d = item.TaskData();
    TTaskResult r;
    r.Action = taSProc;
    r.Name = d.Name;
    r.TaskThreadID = CurrentThreadId();
    auto proc = std::make_unique<TZStoredProc>();
    try {
        TSProcInfo *info = d.SProcInfo;
        if (!info)
            throw Exception(QStringLiteral("The work item has no procedure call."));
        proc->setConnection(&conn);
        // A call the user stopped before it began is not made at all.
        if (item.CancelTest()) {
            r.FeedbackType = fbCanceled;
        } else {
            proc->setStoredProcName(info->ProcName);
            // The call's own argument count picks among overloads.
            proc->setArgumentCount(int(qMax(info->ParamVarList.size(), info->ParamVarValues.size())));
            proc->prepare();
            TZParams &params = proc->params();
            info->HasResult = params.count() > 0 && params[0].paramType() == ptResult;
            const int first = info->HasResult ? 1 : 0;
            for (int i = first; i < params.count(); ++i) {
                TZParam &param = params[i];
                const bool input = param.paramType() == ptInput || param.paramType() == ptInputOutput;
                if (input && i - first < info->ParamVarValues.size()) {
                    const QVariant &value = info->ParamVarValues.at(i - first);
                    if (!isEmptyText(value)) {
                        try {
                            if (value.typeId() == QMetaType::QString)
                                param.setAsString(value.toString());
                            else
                                param.setValue(value);
                        } catch (const EZConversionError &) {
                            throw Exception(
                                QStringLiteral("Could not convert parameter value, check that it is correct."));
                        }
                    }
                }
                if (param.dataType() == ftMemo || param.dataType() == ftWideMemo)
                    param.setDataType(ftWideString);
            }
            if (info->ReturnsDataSet) {
                proc->open();
                walkRows(*proc, d.FetchSize, d.RecLimit, item);
            } else {
                proc->execProc();
            }
            r.FeedbackType = item.IsCanceled() ? fbCanceled : fbComplete;
        }
    } catch (...) {
        r.FeedbackType = fbError;
        r.ErrorMessage = CurrentExceptionMessage();
        r.ErrorMessageShort = r.ErrorMessage;
    }
    r.DataSet = proc.get();
    r.OwnedDataSet = std::move(proc);
    item.SetResult(std::move(r));
}

// The name and schema a synonym stands for: the owner's own synonym wins
// over a public one. A synonym over a database link names a remote object;
// a local object of that name would be the wrong one, so it stays as it is.
// Failures of the lookup leave the names as they are.
void resolveSynonym(TZConnection &conn, QString &schema, QString &name)
{
    try {
        TZReadOnlyQuery query;
        query.setConnection(&conn);
        query.setSQL(synonymSql);
        query.params().paramByName(QStringLiteral("OBJOWNER")).setValue(schema);
        query.params().paramByName(QStringLiteral("OBJNAME")).setValue(name);
        query.open();
        if (query.eof() || query.fieldCount() < 4)
            return;
        if (!query.field(3).asString().isEmpty())
            return;
        schema = query.field(1).asString();
        name = query.field(2).asString();
    } catch (...) {
        // As documented: an unresolved synonym is loaded under its own name.
    }
}

} // namespace

QString PostgreSQLTaskMessage(const QString &message, const QString &sqlState)
{
    QString text = message;
    const qsizetype at = text.indexOf(QLatin1String("source file:"));
    if (at > 0)
        text = TrimChars(text.left(at - 1), TCharSet().addRange(0, u' '), tsBoth);
    if (sqlState == QLatin1String("25P02"))
        text += QStringLiteral("\r\nYou must use rollback to start a new transaction.");
    return text;
}

void ProcessWorkItem(TWorkItem &item, TZConnection &managerConnection)
{
    std::lock_guard crit(managerConnection.lock());
    switch (item.TaskData().Action) {
    case taQuery:
        runDataSetItem(item, [&](TZAbstractRODataset &q, TTaskResult &r) { runQuery(item, q, r); });
        break;
    case taCommand:
        runDataSetItem(item, [](TZAbstractRODataset &q, TTaskResult &r) { runCommand(q, r); });
        break;
    case taSProc:
        runStoredProc(item, managerConnection);
        break;
    case taFetch:
        runDataSetItem(item, [&](TZAbstractRODataset &q, TTaskResult &r) { runFetch(item, q, r); });
        break;
    default: {
        TTaskResult r = startResult(item.TaskData());
        r.FeedbackType = fbError;
        r.ErrorMessage = QStringLiteral("Work items of this kind are not run by the query worker.");
        item.SetResult(std::move(r));
        break;
    }
    }
}

void ProcessMetaData(TWorkItem &item, TZConnection &connection, const TMetaDataRequest &request)
{
    TTaskResultMetaData r;
    r.MetaType = request.MetaType;
    try {
        IZDatabaseMetadata &metadata = connection.metadata();
        std::lock_guard crit(connection.lock());
        QElapsedTimer timer;
        timer.start();
        // An item cancelled before it began asks the server nothing.
        if (!item.CancelTest()) {
            QString catalog = request.Catalog;
            QString schema = request.Schema;
            QString name = request.Name;
            if (const TSchemaObject *object = request.Object) {
                catalog = object->Catalog;
                schema = object->Schema;
                // Metadata requests take names as the server stores them; the
                // object's display name may carry identifier quotes.
                name = object->ObjNameRaw.isEmpty() ? object->ObjName : object->ObjNameRaw;
                if (request.MetaType == zolTableInfo && object->IsSynonym())
                    resolveSynonym(connection, schema, name);
            }
            switch (request.MetaType) {
            case zolDatabaseInfo:
                r.DBInfo = std::make_shared<const TZDatabaseInfo>(metadata.getDatabaseInfo());
                break;
            case zolCatalogs:
                r.ResultSet = metadata.getCatalogs();
                break;
            case zolSchemas:
                r.ResultSet = metadata.getSchemas();
                break;
            case zolTableTypes:
                r.ResultSet = metadata.getTableTypes();
                break;
            case zolTables:
            case zolSysTables:
                r.ResultSet = metadata.getTables(catalog, schema, QString());
                break;
            case zolSProcs:
                r.ResultSet = metadata.getProcedures(catalog, schema, QString());
                break;
            case zolSequences:
                if (!request.Object)
                    r.ResultSet = metadata.getSequences(catalog, schema, name);
                break;
            case zolTableInfo: {
                auto table = std::make_unique<TDBTableInfo>(catalog, schema, name);
                table->LoadFromDB(connection, toPrimaryKey);
                r.ObjectInfo = std::move(table);
                break;
            }
            case zolSProcInfo: {
                auto proc = std::make_unique<TDBSProcInfo>(catalog, schema, name);
                proc->LoadFromDB(connection);
                r.ObjectInfo = std::move(proc);
                break;
            }
            case zolNone:
                break;
            }
        }
        if (item.CancelTest()) {
            r.ElapsedTime = 0;
        } else {
            r.ElapsedTime = qint32(timer.elapsed());
        }
    } catch (...) {
        r.ElapsedTime = 0;
        r.ErrorMessage = CurrentExceptionMessage();
    }
    item.SetResult(std::move(r));
}
