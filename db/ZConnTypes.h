#pragma once

#include "core/events/ManualResetEvent.h"
#include "db/WorkerFeedback.h"
#include "db/ZDBStruct.h"
#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZDatabaseInfo.h"
#include "db/access/ZResultTable.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

// The small types that travel between the UI thread and the query workers:
// kinds of work and of metadata requests, the description of a queued item
// and the results that come back.
//
// Ownership: the caller of a queue operation owns the data set of a query,
// command or fetch item, the TSProcInfo of a stored-procedure item and the
// TSchemaObject of a metadata request; they must stay alive, untouched, until
// the item's done delegate has run. The receiver of a result owns what the
// worker created: the stored-procedure data set and the metadata object.
// Result tables and database information are shared, immutable values.

// Kind of queued work. taLocal is never queued. The order is fixed.
enum TTaskAction : quint8 { taLocal, taQuery, taCommand, taSProc, taMetaData, taFetch };

// Kind of metadata request. The ordinals (0..10) are stored by the SQL
// builder, so the order is fixed.
enum TOzMetaType : quint8 {
    zolNone, zolDatabaseInfo, zolCatalogs, zolSchemas, zolTableTypes, zolTables, zolTableInfo,
    zolSysTables, zolSProcs, zolSProcInfo, zolSequences
};

int MetaTypeToOrdinal(TOzMetaType AMetaType) noexcept;
// "None", "Database Details", "Catalogs", ... "Sequences".
QString MetaTypeToDisplayName(TOzMetaType AMetaType);
// True for 0..10: test a stored number before turning it into a TOzMetaType.
bool IsValidMetaTypeOrdinal(int AOrdinal) noexcept;

// The cancel event a query tab shares with the worker.
using TCancelEvent = TManualResetEventPtr;

// One object of a schema.
class TSchemaObject
{
public:
    QString Catalog;
    QString Schema;
    QString ObjNameRaw;       // exactly as the server's metadata returned it
    QString ObjName;          // the form to paste into SQL (quoted where needed)
    QString ObjType;          // "TABLE", "VIEW", "SYNONYM", ...
    QString SynTableSchema;   // for a synonym: what it stands for
    QString SynTableName;
    QString SynTabletype;
    QString Comment;

    // A copy the caller owns.
    std::unique_ptr<TSchemaObject> Clone() const { return std::make_unique<TSchemaObject>(*this); }
    // ObjType is "SYNONYM", ignoring case.
    bool IsSynonym() const;
};

// One stored-procedure call. HasResult is set by the worker when it prepares
// the call and read by the caller after the done delegate.
class TSProcInfo
{
public:
    QString ProcName;
    bool HasResult = false;
    QString ResultVarName;
    bool ReturnsDataSet = false;
    QStringList ParamVarList;      // bind variables of the arguments, by position, no result
    QVariantList ParamVarValues;   // their values, same order

    // The bind variable of driver parameter position AIndex (the result
    // parameter, when there is one, is position 0); empty when there is none.
    QString GetParamVarFromIndex(int AIndex) const;
};

// One queued work item as the worker receives it.
struct TTaskData
{
    TTaskAction Action = taLocal;
    TOzMetaType MetaType = zolNone;             // not read by the work procedures
    QString Name;                               // "Query 7", "SProc 8", "Fetch 9"
    qint32 Sleep = 0;                           // not read
    TZAbstractRODataset *DataSet = nullptr;     // the caller's
    TSProcInfo *SProcInfo = nullptr;            // the caller's
    TCancelEvent CancelEvent;                   // may be empty
    qint32 RecLimit = 0;                        // 0 or less: no limit
    qint32 FetchSize = 0;                       // 0 or less: no limit
};

// The result of a query, command, stored-procedure or fetch item.
// Move-only: it may own the stored-procedure data set.
struct TTaskResult
{
    TTaskAction Action = taLocal;
    QString Name;
    // The data set the item worked on. For a stored-procedure item it is the
    // data set the worker created, held by OwnedDataSet until the receiver
    // takes it.
    TZAbstractRODataset *DataSet = nullptr;
    std::unique_ptr<TZAbstractRODataset> OwnedDataSet;
    TZResultTablePtr MemTable;                  // an in-memory copy; the worker leaves it empty
    quint32 TaskThreadID = 0;
    qint32 RecordsWalked = 0;                   // rows walked, or rows affected by a command
    qint32 RunTime = 0;                         // ms
    qint32 FetchTime = 0;                       // ms
    TFeedbackType FeedbackType = fbCanceled;
    QString ErrorMessage;
    // The SQL status code of a database error ("25P02"); for stored
    // procedures the message again.
    QString ErrorMessageShort;
};

// The result of a metadata item. Move-only: it owns ObjectInfo.
struct TTaskResultMetaData
{
    TTaskAction Action = taMetaData;
    TOzMetaType MetaType = zolNone;
    TZResultTablePtr ResultSet;                            // catalogs, schemas, tables, ...
    std::shared_ptr<const TZDatabaseInfo> DBInfo;          // zolDatabaseInfo
    std::unique_ptr<TDBBaseMetaInfo> ObjectInfo;           // zolTableInfo, zolSProcInfo
    qint32 ElapsedTime = 0;                                // ms; 0 when cancelled or failed
    QString ErrorMessage;
};
