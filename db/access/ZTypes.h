#pragma once

#include <QString>

// Enumerations of the database-access layer. Their ordinals are stored in
// settings and compared by number elsewhere, so the order of every list is
// fixed: append nothing in the middle.

// SQL types as the drivers describe columns and parameters (0..25). Metadata
// results carry these ordinals in DATA_TYPE.
enum TZSQLType : int {
    stUnknown, stBoolean, stByte, stShort, stWord, stSmall, stLongWord, stInteger,
    stULong, stLong, stFloat, stDouble, stCurrency, stBigDecimal, stDate, stTime,
    stTimestamp, stGUID, stString, stUnicodeString, stBytes, stAsciiStream,
    stUnicodeStream, stBinaryStream, stArray, stResultSet
};

// Field types of data-set fields and parameters (0..51).
enum TFieldType : int {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
    ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
    ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
    ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
    ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

// Direction of a parameter (0..4).
enum TParamType : int { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// Kind of a stored-procedure column in GetProcedureColumns' COLUMN_TYPE (0..5).
enum TZProcedureColumnType : int { pctUnknown, pctIn, pctInOut, pctOut, pctReturn, pctResultSet };

// Transaction isolation levels as profiles store them (0..4).
enum TZTransactIsolationLevel : int {
    tiNone, tiReadUncommitted, tiReadCommitted, tiRepeatableRead, tiSerializable
};

// The kind of server behind a connection.
enum TZServerProvider : int {
    spUnknown, spPostgreSQL, spMySQL, spFirebird, spSQLite, spDuckDB, spMSSQL, spOracle, spOther
};

// What an identifier names; an argument type that no behaviour depends on.
enum TZIdentifierQualifier : int { iqCatalog, iqSchema, iqTable, iqStoredProcedure, iqColumn };

// The field type a column of the given SQL type gets. Fixed-length binary
// columns map to ftBytes through `fixedLength`.
TFieldType fieldTypeOfSqlType(TZSQLType type, bool fixedLength = false) noexcept;

// The SQL type a parameter of the given field type is sent as.
TZSQLType sqlTypeOfFieldType(TFieldType type) noexcept;

// Type groups the callers rely on.
bool isNumericField(TFieldType type) noexcept;       // small/large integers, floats, currency, BCD
bool isDateTimeField(TFieldType type) noexcept;      // date, time, date-time, timestamp
bool isBlobField(TFieldType type) noexcept;          // binary large objects
bool isMemoField(TFieldType type) noexcept;          // text large objects
bool isBinaryField(TFieldType type) noexcept;        // bytes, var bytes, BLOBs
bool isTextSqlType(TZSQLType type) noexcept;         // string, Unicode string, text streams

// Names for diagnostics and parameter editors: "ReadCommitted", "WideString".
QString isolationLevelName(TZTransactIsolationLevel level);
QString fieldTypeName(TFieldType type);
