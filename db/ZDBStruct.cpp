#include "db/ZDBStruct.h"

#include "core/text/SplitUtils.h"
#include "db/access/ZConnection.h"
#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZStoredProc.h"

#include <array>

namespace {

const QString tableNotLoaded = QStringLiteral("Table Info not loaded.");

// Column texts by TZSQLType ordinal for columns the driver gave no type name;
// the string types take their size.
const std::array<const char *, 26> columnTypeNames = {
    "unknown", "boolean", "byte", "short", "word", "small", "longword", "integer", "unsignedlong", "long",
    "float", "double", "currency", "bigdecimal", "date", "time", "timestamp", "guid", nullptr, nullptr,
    "bytes", "asciistream", "unicodestream", "binarystream", "array", "resultset"};

const std::array<const char *, 26> paramTypeNames = {
    "Unknown", "Boolean", "Byte", "Short", "Word", "Small", "LongWord", "Integer", "UnsignedLong", "Long",
    "Float", "Double", "Currency", "BigDecimal", "Date", "Time", "TimeStamp", "GUID", "varchar", "varchar",
    "Bytes", "AsciiStream", "UnicodeStream", "BinaryStream", "Array", "ResultSet"};

bool isSqlTypeOrdinal(int code)
{
    return code >= int(stUnknown) && code <= int(stResultSet);
}

bool oneOf(const QString &text, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (text == QLatin1String(name))
            return true;
    }
    return false;
}

// Walks metadata rows grouped by the name in `groupColumn`: a row whose name
// differs from the previous row's starts (or goes back to) the group of that
// name, `make` building a new one from its first row. Rows without a name
// (statistics rows, SQLite's unnamed keys) belong to no group. `add` gets
// each row whose `columnColumn` names a loaded column.
template <typename T, typename Make, typename Add>
void groupRows(const TZResultTable &rows, const QString &groupColumn, const QString &columnColumn,
               TOLOrderedDict<std::unique_ptr<T>> &groups,
               const TOLOrderedDict<std::unique_ptr<TDBColumnInfo>> &columns, Make make, Add add)
{
    T *current = nullptr;
    QString currentName;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(r, groupColumn);
        if (name.isEmpty())
            continue;
        if (!current || name != currentName) {
            if (auto *known = groups.Find(name)) {
                current = known->get();
            } else {
                std::unique_ptr<T> group = make(name, r);
                current = group.get();
                groups.Add(name, std::move(group));
            }
            currentName = name;
        }
        const QString columnName = rows.text(r, columnColumn);
        if (const auto *column = columns.Find(columnName))
            add(*current, r, columnName, column->get());
    }
}

} // namespace

// --- TDBBaseMetaInfo -------------------------------------------------------

TDBBaseMetaInfo::TDBBaseMetaInfo(const QString &AFullName)
{
    QStringList parts;
    SplitDelimitedText(AFullName, u'.', u'"', parts, false);
    if (parts.size() >= 2) {
        FSchema = parts.at(parts.size() - 2);
        FName = parts.last();
    } else if (parts.size() == 1) {
        FName = parts.first();
    }
}

TDBBaseMetaInfo::TDBBaseMetaInfo(const QString &ACatalog, const QString &ASchema, const QString &AName)
    : FCatalog(ACatalog)
    , FSchema(ASchema)
    , FName(AName)
{
}

// --- TDBColumnInfo ---------------------------------------------------------

QString TDBColumnInfo::GetDatatypeAsString() const
{
    if (!DatatypeName.isEmpty()) {
        const QString name = DatatypeName.toLower();
        if (name.contains(u'('))
            return name;
        if (oneOf(name, {"char", "nchar", "varchar", "varchar2", "nvarchar2"}))
            return ColSize > 0 ? QStringLiteral("%1(%2)").arg(name).arg(ColSize) : name;
        if (oneOf(name, {"time", "timestamp", "timestamptz"}))
            return QStringLiteral("%1(%2)").arg(name).arg(ColDecDigits);
        if (name == QLatin1String("timestamp with timezone"))
            return QStringLiteral("timestamptz(%1)").arg(ColDecDigits);
        if (oneOf(name, {"number", "numeric", "decimal"}) && ColSize > 0) {
            return ColDecDigits > 0 ? QStringLiteral("%1(%2,%3)").arg(name).arg(ColSize).arg(ColDecDigits)
                                    : QStringLiteral("%1(%2)").arg(name).arg(ColSize);
        }
        return name;
    }
    if (!isSqlTypeOrdinal(Datatype))
        return QStringLiteral(" *");
    const char *name = columnTypeNames[size_t(Datatype)];
    const QString text = name ? QString::fromLatin1(name) : QStringLiteral("varchar(%1)").arg(ColSize);
    return text + QStringLiteral(" *");
}

QString TDBColumnInfo::GetNullableAsString() const
{
    return Nullable ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString TDBColumnInfo::GetPKOrdAsString() const
{
    return PKOrdNum > 0 ? QStringLiteral("P%1").arg(PKOrdNum) : QString();
}

// --- TDBSProcParamInfo -----------------------------------------------------

QString TDBSProcParamInfo::GetDataTypeAsString() const
{
    if (!DatatypeName.isEmpty()) {
        const QString upper = DatatypeName.toUpper();
        if (oneOf(upper, {"CHAR", "NCHAR", "VARCHAR", "VARCHAR2", "NVARCHAR2"}))
            return QStringLiteral("%1(%2)").arg(DatatypeName).arg(Length);
        if (oneOf(upper, {"NUMBER", "NUMERIC", "DECIMAL"}) && Precision > 0) {
            return Scale > 0 ? QStringLiteral("%1(%2,%3)").arg(DatatypeName).arg(Precision).arg(Scale)
                             : QStringLiteral("%1(%2)").arg(DatatypeName).arg(Precision);
        }
        return DatatypeName;
    }
    if (!isSqlTypeOrdinal(Datatype))
        return QStringLiteral(" *");
    return QString::fromLatin1(paramTypeNames[size_t(Datatype)]) + QStringLiteral(" *");
}

QString ProcedureColumnTypeName(TZProcedureColumnType AType)
{
    static const std::array<const char *, 6> names = {"Unknown", "In", "InOut", "Out", "Result", "ResultSet"};
    const int ordinal = int(AType);
    if (ordinal < 0 || ordinal >= int(names.size()))
        return QStringLiteral("Unknown");
    return QString::fromLatin1(names[size_t(ordinal)]);
}

// --- TDBTableInfo ----------------------------------------------------------

void TDBTableInfo::requireLoaded() const
{
    if (!FColumns)
        throw Exception(tableNotLoaded);
}

TDBColumnInfo &TDBTableInfo::Column(int AIndex) const
{
    requireLoaded();
    return *FColumns->At(AIndex);
}

TDBIndexInfo &TDBTableInfo::Index(int AIndex) const
{
    if (!FIndexes)
        throw Exception(tableNotLoaded);
    return *FIndexes->At(AIndex);
}

TDBKeyInfo &TDBTableInfo::Fk(int AIndex) const
{
    if (!FFkKeys)
        throw Exception(tableNotLoaded);
    return *FFkKeys->At(AIndex);
}

TDBColumnInfo &TDBTableInfo::ColumnFromName(const QString &AName) const
{
    requireLoaded();
    const auto *found = FColumns->Find(AName);
    if (!found)
        throw Exception(QStringLiteral("Column not found in table information."));
    return **found;
}

bool TDBTableInfo::TryGetColumn(const QString &AName, TDBColumnInfo *&AColInfo) const
{
    if (!FColumns)
        return false;
    const auto *found = FColumns->Find(AName);
    if (!found)
        return false;
    AColInfo = found->get();
    return true;
}

bool TDBTableInfo::LoadFromDB(TZConnection &ZConn, TZTableOptions AOptions)
{
    // Indexes and keys point into the columns, so they go first.
    if (FFkKeys)
        FFkKeys->Clear();
    else
        FFkKeys.emplace();
    if (FIndexes)
        FIndexes->Clear();
    else
        FIndexes.emplace();
    if (FColumns)
        FColumns->Clear();
    else
        FColumns.emplace();

    HasPrimaryKey = false;
    HasColumnDefaults = false;
    HasColumnComments = false;
    const TZResultTablePtr rows = ZConn.metadata().getColumns(Catalog(), Schema(), Name());
    for (int r = 0; r < rows->rowCount(); ++r) {
        // The request is by exact name; a row of another table would mean a
        // driver that matched the name as a pattern ("emp_1" matching "empx1").
        const QString tableName = rows->text(r, QStringLiteral("TABLE_NAME"));
        if (!tableName.isEmpty() && tableName.compare(Name(), Qt::CaseInsensitive) != 0)
            continue;
        auto column = std::make_unique<TDBColumnInfo>();
        column->Name = rows->text(r, QStringLiteral("COLUMN_NAME"));
        column->Datatype = rows->intValue(r, QStringLiteral("DATA_TYPE"));
        column->ZSQLType = isSqlTypeOrdinal(column->Datatype) ? TZSQLType(column->Datatype) : stUnknown;
        column->DatatypeName = rows->text(r, QStringLiteral("TYPE_NAME"));
        column->DefaultVal = rows->text(r, QStringLiteral("COLUMN_DEF"));
        column->Nullable = rows->text(r, QStringLiteral("IS_NULLABLE")) == QLatin1String("YES");
        column->ColumnID = rows->intValue(r, QStringLiteral("ORDINAL_POSITION"));
        column->ColSize = rows->intValue(r, QStringLiteral("COLUMN_SIZE"));
        column->ColDecDigits = rows->intValue(r, QStringLiteral("DECIMAL_DIGITS"));
        column->Comment = rows->text(r, QStringLiteral("REMARKS"));
        if (!column->DefaultVal.isEmpty())
            HasColumnDefaults = true;
        if (!column->Comment.isEmpty())
            HasColumnComments = true;
        const QString name = column->Name;
        FColumns->Add(name, std::move(column));
    }

    if (AOptions.testFlag(toPrimaryKey))
        loadPrimaryKey(ZConn);
    if (AOptions.testFlag(toIndexes))
        loadIndexes(ZConn);
    if (AOptions.testFlag(toImportedKeys))
        loadImportedKeys(ZConn);
    return true;
}

void TDBTableInfo::loadPrimaryKey(TZConnection &ZConn)
{
    const TZResultTablePtr rows = ZConn.metadata().getPrimaryKeys(Catalog(), Schema(), Name());
    for (int r = 0; r < rows->rowCount(); ++r) {
        HasPrimaryKey = true;
        if (auto *column = FColumns->Find(rows->text(r, QStringLiteral("COLUMN_NAME"))))
            (*column)->PKOrdNum = rows->intValue(r, QStringLiteral("KEY_SEQ"));
    }
}

void TDBTableInfo::loadIndexes(TZConnection &ZConn)
{
    const TZResultTablePtr rows = ZConn.metadata().getIndexInfo(Catalog(), Schema(), Name(), false);
    groupRows<TDBIndexInfo>(
        *rows, QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME"), *FIndexes, *FColumns,
        [&](const QString &name, int r) {
            auto index = std::make_unique<TDBIndexInfo>();
            index->IndexName = name;
            index->TableName = Name();
            index->UniqueFlag = !rows->value(r, QStringLiteral("NON_UNIQUE")).toBool();
            return index;
        },
        [&](TDBIndexInfo &index, int r, const QString &columnName, TDBColumnInfo *column) {
            if (rows->intValue(r, QStringLiteral("ORDINAL_POSITION")) == index.Columns.Count() + 1)
                index.Columns.Add(columnName, column);
        });
}

void TDBTableInfo::loadImportedKeys(TZConnection &ZConn)
{
    const TZResultTablePtr rows = ZConn.metadata().getImportedKeys(Catalog(), Schema(), Name());
    groupRows<TDBKeyInfo>(
        *rows, QStringLiteral("FK_NAME"), QStringLiteral("FKCOLUMN_NAME"), *FFkKeys, *FColumns,
        [&](const QString &name, int r) {
            auto key = std::make_unique<TDBKeyInfo>();
            key->FkName = name;
            key->PkName = rows->text(r, QStringLiteral("PK_NAME"));
            key->PkTableCatalog = rows->text(r, QStringLiteral("PKTABLE_CAT"));
            key->PkTableSchema = rows->text(r, QStringLiteral("PKTABLE_SCHEM"));
            key->PkTableName = rows->text(r, QStringLiteral("PKTABLE_NAME"));
            key->UpdateRule = rows->intValue(r, QStringLiteral("UPDATE_RULE"));
            key->DeleteRule = rows->intValue(r, QStringLiteral("DELETE_RULE"));
            key->Deferrability = rows->intValue(r, QStringLiteral("DEFERRABILITY"));
            return key;
        },
        [&](TDBKeyInfo &key, int r, const QString &columnName, TDBColumnInfo *column) {
            if (rows->intValue(r, QStringLiteral("KEY_SEQ")) == key.FkColumns.Count() + 1) {
                key.FkColumns.Add(columnName, column);
                key.PkColumnNames.append(rows->text(r, QStringLiteral("PKCOLUMN_NAME")));
            }
        });
}

// --- TDBSProcInfo ----------------------------------------------------------

TDBSProcParamInfo &TDBSProcInfo::Param(int AIndex) const
{
    if (!FParams)
        throw Exception(QStringLiteral("Procedure Info not loaded."));
    return *FParams->At(AIndex);
}

bool TDBSProcInfo::LoadFromDB(TZConnection &ZConn)
{
    if (FParams)
        FParams->Clear();
    else
        FParams.emplace();
    const QString catalog = ZProceduresLiveInCatalogs(ZConn) ? Catalog() : QString();
    const TZResultTablePtr rows = ZConn.metadata().getProcedureColumns(catalog, Schema(), Name());
    for (int r = 0; r < rows->rowCount(); ++r) {
        auto param = std::make_unique<TDBSProcParamInfo>();
        param->ParamID = r;
        param->ParamName = rows->text(r, QStringLiteral("COLUMN_NAME"));
        const int columnType = rows->intValue(r, QStringLiteral("COLUMN_TYPE"));
        param->ParamType = columnType >= int(pctUnknown) && columnType <= int(pctResultSet)
                               ? TZProcedureColumnType(columnType)
                               : pctUnknown;
        param->Datatype = rows->intValue(r, QStringLiteral("DATA_TYPE"));
        param->ZSQLType = isSqlTypeOrdinal(param->Datatype) ? TZSQLType(param->Datatype) : stUnknown;
        param->DatatypeName = rows->text(r, QStringLiteral("TYPE_NAME"));
        param->Precision = rows->intValue(r, QStringLiteral("PRECISION"));
        param->Length = rows->intValue(r, QStringLiteral("LENGTH"));
        param->Scale = rows->intValue(r, QStringLiteral("SCALE"));
        param->Radix = rows->intValue(r, QStringLiteral("RADIX"));
        param->Nullable = rows->intValue(r, QStringLiteral("NULLABLE"));
        param->Comment = rows->text(r, QStringLiteral("REMARKS"));
        FParams->Add(QString::number(r), std::move(param));
    }
    return true;
}
