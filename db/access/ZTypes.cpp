#include "db/access/ZTypes.h"

#include <array>

static_assert(stResultSet == 25, "TZSQLType ordinals are stored");
static_assert(ftSingle == 51, "TFieldType ordinals are stored");
static_assert(ptResult == 4 && pctResultSet == 5 && tiSerializable == 4);

TFieldType fieldTypeOfSqlType(TZSQLType type, bool fixedLength) noexcept
{
    switch (type) {
    case stBoolean: return ftBoolean;
    case stByte:
    case stShort:
    case stSmall: return ftSmallint;
    case stWord:
    case stInteger: return ftInteger;
    case stLongWord:
    case stULong:
    case stLong: return ftLargeint;
    case stFloat:
    case stDouble: return ftFloat;
    case stCurrency: return ftCurrency;
    case stBigDecimal: return ftFMTBcd;
    case stDate: return ftDate;
    case stTime: return ftTime;
    case stTimestamp: return ftDateTime;
    case stGUID: return ftGuid;
    case stString:
    case stUnicodeString:
    case stArray: return ftWideString;
    case stBytes: return fixedLength ? ftBytes : ftVarBytes;
    case stAsciiStream:
    case stUnicodeStream: return ftWideMemo;
    case stBinaryStream: return ftBlob;
    case stResultSet: return ftDataSet;
    case stUnknown: break;
    }
    return ftUnknown;
}

TZSQLType sqlTypeOfFieldType(TFieldType type) noexcept
{
    switch (type) {
    case ftBoolean: return stBoolean;
    case ftShortint:
    case ftByte:
    case ftSmallint: return stSmall;
    case ftWord:
    case ftInteger:
    case ftAutoInc: return stInteger;
    case ftLongWord:
    case ftLargeint: return stLong;
    case ftSingle:
    case ftExtended:
    case ftFloat: return stDouble;
    case ftCurrency: return stCurrency;
    case ftBCD:
    case ftFMTBcd: return stBigDecimal;
    case ftDate: return stDate;
    case ftTime: return stTime;
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftTimeStampOffset: return stTimestamp;
    case ftGuid: return stGUID;
    case ftString:
    case ftFixedChar: return stString;
    case ftWideString:
    case ftFixedWideChar: return stUnicodeString;
    case ftBytes:
    case ftVarBytes: return stBytes;
    case ftMemo:
    case ftFmtMemo: return stAsciiStream;
    case ftWideMemo:
    case ftOraClob: return stUnicodeStream;
    case ftBlob:
    case ftGraphic:
    case ftOraBlob:
    case ftTypedBinary: return stBinaryStream;
    case ftDataSet:
    case ftCursor: return stResultSet;
    case ftArray: return stArray;
    default: break;
    }
    return stUnknown;
}

bool isNumericField(TFieldType type) noexcept
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftLargeint: case ftFMTBcd: case ftLongWord: case ftShortint: case ftByte:
    case ftExtended: case ftSingle: case ftAutoInc:
        return true;
    default:
        return false;
    }
}

bool isDateTimeField(TFieldType type) noexcept
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

bool isBlobField(TFieldType type) noexcept
{
    return type == ftBlob || type == ftOraBlob || type == ftGraphic || type == ftTypedBinary;
}

bool isMemoField(TFieldType type) noexcept
{
    return type == ftMemo || type == ftWideMemo || type == ftFmtMemo || type == ftOraClob;
}

bool isBinaryField(TFieldType type) noexcept
{
    return type == ftBytes || type == ftVarBytes || isBlobField(type);
}

bool isTextSqlType(TZSQLType type) noexcept
{
    return type == stString || type == stUnicodeString || type == stAsciiStream
        || type == stUnicodeStream;
}

QString isolationLevelName(TZTransactIsolationLevel level)
{
    static const std::array<const char *, 5> names = {
        "None", "ReadUncommitted", "ReadCommitted", "RepeatableRead", "Serializable"};
    const int i = int(level);
    return (i >= 0 && i < int(names.size())) ? QString::fromLatin1(names[i]) : QString();
}

QString fieldTypeName(TFieldType type)
{
    static const std::array<const char *, 52> names = {
        "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency",
        "BCD", "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo",
        "Graphic", "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar",
        "WideString", "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob",
        "Variant", "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd", "FixedWideChar",
        "WideMemo", "OraTimeStamp", "OraInterval", "LongWord", "Shortint", "Byte", "Extended",
        "Connection", "Params", "Stream", "TimeStampOffset", "Object", "Single"};
    const int i = int(type);
    return (i >= 0 && i < int(names.size())) ? QString::fromLatin1(names[i]) : QString();
}
