#pragma once

#include "db/OrderedDict.h"
#include "db/access/ZTypes.h"

#include <QFlags>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TZConnection;

// What the database says about one table or one stored procedure: columns
// with types, defaults, comments and primary-key positions, optionally the
// indexes and imported (foreign) keys, and a procedure's parameters.
//
// An object is made with its catalog, schema and name and fills itself from
// the metadata of a connection (LoadFromDB). Loading runs on the calling
// thread and takes the connection's lock per request; errors of the server
// (EZSQLException, EZDatabaseError) reach the caller and the object keeps what
// was added so far. Once loaded an object is plain data: it may be handed to
// another thread, but is used by one thread at a time.
//
// Position access on a never-loaded object raises Exception "Table Info not
// loaded." or "Procedure Info not loaded."; a position outside a loaded list
// raises the list's range error.

// What TDBTableInfo::LoadFromDB loads besides the columns.
enum TZTableOption : quint8 { toPrimaryKey = 0x1, toImportedKeys = 0x2, toIndexes = 0x4 };
Q_DECLARE_FLAGS(TZTableOptions, TZTableOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZTableOptions)

class TDBBaseMetaInfo
{
public:
    TDBBaseMetaInfo() = default;
    // Splits a dotted name with the double quote as quote character (quotes
    // removed, doubled quotes give one, blanks kept): with two or more parts
    // the last two are schema and name; one part is the name. The catalog
    // stays empty, also for three parts.
    explicit TDBBaseMetaInfo(const QString &AFullName);
    TDBBaseMetaInfo(const QString &ACatalog, const QString &ASchema, const QString &AName);
    virtual ~TDBBaseMetaInfo() = default;

    const QString &Catalog() const noexcept { return FCatalog; }
    void SetCatalog(const QString &value) { FCatalog = value; }
    const QString &Schema() const noexcept { return FSchema; }
    void SetSchema(const QString &value) { FSchema = value; }
    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &value) { FName = value; }

private:
    QString FCatalog;
    QString FSchema;
    QString FName;
};

class TDBColumnInfo
{
public:
    QString Name;
    qint32 Datatype = 0;                 // TZSQLType ordinal
    TZSQLType ZSQLType = stUnknown;
    QString DatatypeName;
    QString DefaultVal;
    QString Descend;                     // not filled by LoadFromDB
    bool Nullable = false;
    qint32 ColumnID = 0;                 // 1-based position in the table
    qint32 PKOrdNum = 0;                 // position in the primary key, 0 when not in it
    qint32 ColSize = 0;
    qint32 ColDecDigits = 0;
    QString CheckISNOTNULLConstraintName;  // not filled by LoadFromDB
    bool NOTNULLDisabled = false;        // not filled by LoadFromDB
    QString Comment;

    // "varchar2(30)", "number(10,2)", "timestamp(6)"; from the type code,
    // with " *", when the driver gave no type name.
    QString GetDatatypeAsString() const;
    QString GetNullableAsString() const;   // "Yes" / "No"
    QString GetPKOrdAsString() const;      // "P1", or empty
};

// Columns of an index or key, in key order; they point at the table's columns.
using TDBColumnRefs = TOLOrderedDict<TDBColumnInfo *>;

class TDBIndexInfo
{
public:
    virtual ~TDBIndexInfo() = default;

    QString IndexName;
    QString TableName;
    bool UniqueFlag = false;
    TDBColumnRefs Columns;
};

// One imported (foreign) key.
class TDBKeyInfo
{
public:
    virtual ~TDBKeyInfo() = default;

    QString PkTableCatalog;
    QString PkTableSchema;
    QString PkTableName;
    QStringList PkColumnNames;           // referenced columns in key order
    QString PkName;
    QString FkName;
    TDBColumnRefs FkColumns;
    qint32 UpdateRule = 0;
    qint32 DeleteRule = 0;
    qint32 Deferrability = 0;
};

class TDBTableInfo : public TDBBaseMetaInfo
{
public:
    using TDBBaseMetaInfo::TDBBaseMetaInfo;

    const QString &TableType() const noexcept { return FTableType; }
    void SetTableType(const QString &value) { FTableType = value; }
    const QString &SynSchema() const noexcept { return FSynSchema; }
    void SetSynSchema(const QString &value) { FSynSchema = value; }
    const QString &SynTable() const noexcept { return FSynTable; }
    void SetSynTable(const QString &value) { FSynTable = value; }
    const QString &SynTableType() const noexcept { return FSynTableType; }
    void SetSynTableType(const QString &value) { FSynTableType = value; }
    const QString &TableComment() const noexcept { return FTableComment; }
    void SetTableComment(const QString &value) { FTableComment = value; }

    // Loads the columns (and with AOptions the primary key, indexes and
    // imported keys) of the table named by catalog, schema and name; loading
    // again replaces everything. Returns true.
    bool LoadFromDB(TZConnection &ZConn, TZTableOptions AOptions);

    int ColCount() const noexcept { return FColumns ? FColumns->Count() : 0; }
    int IndexCount() const noexcept { return FIndexes ? FIndexes->Count() : 0; }
    int FkCount() const noexcept { return FFkKeys ? FFkKeys->Count() : 0; }
    TDBColumnInfo &Column(int AIndex) const;
    TDBIndexInfo &Index(int AIndex) const;
    TDBKeyInfo &Fk(int AIndex) const;
    // Exact name; raises "Column not found in table information." when absent.
    TDBColumnInfo &ColumnFromName(const QString &AName) const;
    // False when never loaded or absent.
    bool TryGetColumn(const QString &AName, TDBColumnInfo *&AColInfo) const;

    bool HasPrimaryKey = false;
    bool HasColumnComments = false;
    bool HasColumnDefaults = false;

private:
    void loadPrimaryKey(TZConnection &ZConn);
    void loadIndexes(TZConnection &ZConn);
    void loadImportedKeys(TZConnection &ZConn);
    void requireLoaded() const;

    QString FTableType;
    QString FSynSchema;
    QString FSynTable;
    QString FSynTableType;
    QString FTableComment;
    // Indexes and keys point into the columns: declared after them, freed first.
    std::optional<TOLOrderedDict<std::unique_ptr<TDBColumnInfo>>> FColumns;
    std::optional<TOLOrderedDict<std::unique_ptr<TDBIndexInfo>>> FIndexes;
    std::optional<TOLOrderedDict<std::unique_ptr<TDBKeyInfo>>> FFkKeys;
};

class TDBSProcParamInfo
{
public:
    qint32 ParamID = 0;                  // 0-based row of the description
    QString ParamName;
    TZProcedureColumnType ParamType = pctUnknown;
    qint32 Datatype = 0;
    QString DatatypeName;
    TZSQLType ZSQLType = stUnknown;
    qint32 Precision = 0;
    qint32 Length = 0;
    qint32 Scale = 0;
    qint32 Radix = 0;
    qint32 Nullable = 0;                 // the driver's code
    QString Comment;

    // "VARCHAR2(0)", "NUMBER(10,2)"; the type name's case is kept.
    QString GetDataTypeAsString() const;
};

class TDBSProcInfo : public TDBBaseMetaInfo
{
public:
    using TDBBaseMetaInfo::TDBBaseMetaInfo;

    const QString &ProcType() const noexcept { return FProcType; }
    void SetProcType(const QString &value) { FProcType = value; }
    const QString &ProcComment() const noexcept { return FProcComment; }
    void SetProcComment(const QString &value) { FProcComment = value; }

    // Loads the parameters of the procedure named by schema and name (and
    // catalog where the server keeps procedures in catalogs). Returns true.
    bool LoadFromDB(TZConnection &ZConn);

    int ParamCount() const noexcept { return FParams ? FParams->Count() : 0; }
    TDBSProcParamInfo &Param(int AIndex) const;

private:
    QString FProcType;
    QString FProcComment;
    std::optional<TOLOrderedDict<std::unique_ptr<TDBSProcParamInfo>>> FParams;
};

// "Unknown", "In", "InOut", "Out", "Result", "ResultSet" by ordinal.
QString ProcedureColumnTypeName(TZProcedureColumnType AType);
