#include "db/access/mysql/ZMySQLTypes.h"

#include "db/access/ZTextValues.h"

namespace TZMySQLTypes {

namespace {

// The character-set number of binary strings.
constexpr unsigned binaryCharset = 63;
// Bytes per character of the connection's character set (utf8mb4).
constexpr int bytesPerCharacter = 4;
// Four-digit years, fractions of up to six digits, no era and no zone.
constexpr TZTextValues::TZDateForm dateForm;

// The integer types: the SQL type of a signed and of an unsigned column.
struct IntegerType
{
    enum_field_types type;
    TZSQLType signedType;
    TZSQLType unsignedType;
    const char *name;
};
constexpr IntegerType integerTypes[] = {
    {MYSQL_TYPE_TINY, stShort, stByte, "TINYINT"},
    {MYSQL_TYPE_SHORT, stSmall, stWord, "SMALLINT"},
    {MYSQL_TYPE_INT24, stInteger, stInteger, "MEDIUMINT"},
    {MYSQL_TYPE_LONG, stInteger, stLongWord, "INT"},
    {MYSQL_TYPE_LONGLONG, stLong, stULong, "BIGINT"},
};

} // namespace

Kind describe(TZColumnDesc &column, const MYSQL_FIELD &field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    const bool binary = field.charsetnr == binaryCharset;
    column.typeName.clear();
    column.precision = 0;
    column.scale = 0;
    column.size = 0;
    column.nullable = !(field.flags & NOT_NULL_FLAG);
    Kind kind = Kind::Text;
    bool fixed = false;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
        for (const IntegerType &t : integerTypes) {
            if (t.type == field.type) {
                column.sqlType = isUnsigned ? t.unsignedType : t.signedType;
                column.typeName = QString::fromLatin1(t.name);
            }
        }
        kind = isUnsigned ? Kind::Unsigned : Kind::Signed;
        break;
    case MYSQL_TYPE_YEAR:
        column.sqlType = stSmall;
        column.typeName = QStringLiteral("YEAR");
        kind = Kind::Signed;
        break;
    case MYSQL_TYPE_FLOAT:
        column.sqlType = stFloat;
        column.typeName = QStringLiteral("FLOAT");
        kind = Kind::Float;
        break;
    case MYSQL_TYPE_DOUBLE:
        column.sqlType = stDouble;
        column.typeName = QStringLiteral("DOUBLE");
        kind = Kind::Float;
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        column.sqlType = stBigDecimal;
        column.typeName = QStringLiteral("DECIMAL");
        column.scale = int(field.decimals);
        // The display width counts the sign and the point.
        column.precision = int(field.length) - (field.decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
        kind = Kind::Decimal;
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        column.sqlType = stDate;
        column.typeName = QStringLiteral("DATE");
        kind = Kind::Date;
        break;
    case MYSQL_TYPE_TIME:
        column.sqlType = stTime;
        column.typeName = QStringLiteral("TIME");
        column.scale = int(field.decimals);
        kind = Kind::Time;
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        column.sqlType = stTimestamp;
        column.typeName = field.type == MYSQL_TYPE_DATETIME ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");
        column.scale = int(field.decimals);
        kind = Kind::Timestamp;
        break;
    case MYSQL_TYPE_BIT:
        column.sqlType = stBytes;
        column.typeName = QStringLiteral("BIT");
        column.size = int((field.length + 7) / 8);
        kind = Kind::Bytes;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        column.sqlType = binary ? stBinaryStream : stUnicodeStream;
        column.typeName = binary ? QStringLiteral("BLOB") : QStringLiteral("TEXT");
        kind = binary ? Kind::Bytes : Kind::Text;
        break;
    case MYSQL_TYPE_JSON:
        column.sqlType = stUnicodeStream;
        column.typeName = QStringLiteral("JSON");
        break;
    case MYSQL_TYPE_GEOMETRY:
        column.sqlType = stBinaryStream;
        column.typeName = QStringLiteral("GEOMETRY");
        kind = Kind::Bytes;
        break;
    case MYSQL_TYPE_STRING:
        fixed = true;
        [[fallthrough]];
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        if (field.flags & (ENUM_FLAG | SET_FLAG)) {
            column.sqlType = stUnicodeString;
            column.typeName = field.flags & ENUM_FLAG ? QStringLiteral("ENUM") : QStringLiteral("SET");
            column.size = int(field.length) / bytesPerCharacter;
        } else if (binary) {
            column.sqlType = stBytes;
            column.typeName = fixed ? QStringLiteral("BINARY") : QStringLiteral("VARBINARY");
            column.size = int(field.length);
            kind = Kind::Bytes;
        } else {
            column.sqlType = stUnicodeString;
            column.typeName = fixed ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR");
            column.size = int(field.length) / bytesPerCharacter;
        }
        break;
    default:
        column.sqlType = binary ? stBytes : stUnicodeString;
        column.typeName = QStringLiteral("UNKNOWN");
        kind = binary ? Kind::Bytes : Kind::Text;
        break;
    }
    if (isUnsigned && kind == Kind::Unsigned)
        column.typeName += QStringLiteral(" UNSIGNED");
    column.fieldType = fieldTypeOfSqlType(column.sqlType, fixed && kind == Kind::Bytes);
    return kind;
}

TZSQLType sqlTypeOfSchemaType(const QString &dataType, const QString &columnType)
{
    const QString t = dataType.toLower();
    const bool isUnsigned = columnType.contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
    if (t == u"tinyint")
        return isUnsigned ? stByte : stShort;
    if (t == u"smallint")
        return isUnsigned ? stWord : stSmall;
    if (t == u"mediumint")
        return stInteger;
    if (t == u"int" || t == u"integer")
        return isUnsigned ? stLongWord : stInteger;
    if (t == u"bigint")
        return isUnsigned ? stULong : stLong;
    if (t == u"year")
        return stSmall;
    if (t == u"float")
        return stFloat;
    if (t == u"double" || t == u"real" || t == u"double precision")
        return stDouble;
    if (t == u"decimal" || t == u"numeric" || t == u"dec" || t == u"fixed")
        return stBigDecimal;
    if (t == u"date")
        return stDate;
    if (t == u"time")
        return stTime;
    if (t == u"datetime" || t == u"timestamp")
        return stTimestamp;
    if (t == u"bit" || t == u"binary" || t == u"varbinary")
        return stBytes;
    if (t.endsWith(u"blob") || t == u"geometry" || t.endsWith(u"point") || t.endsWith(u"linestring")
        || t.endsWith(u"polygon") || t == u"geometrycollection")
        return stBinaryStream;
    if (t.endsWith(u"text") || t == u"json" || t == u"longtext")
        return stUnicodeStream;
    if (t == u"char" || t == u"varchar" || t == u"enum" || t == u"set" || t == u"inet4" || t == u"inet6"
        || t == u"uuid")
        return stUnicodeString;
    return stUnknown;
}

void write(IZRowWriter &row, int column, Kind kind, const char *text, qsizetype length)
{
    switch (kind) {
    case Kind::Signed:
        if (TZTextValues::writeInt64(row, column, text, length))
            return;
        break;
    case Kind::Unsigned:
        if (TZTextValues::writeUInt64(row, column, text, length))
            return;
        break;
    case Kind::Float:
        if (TZTextValues::writeDouble(row, column, text, length))
            return;
        break;
    case Kind::Decimal:
        row.setDecimalText(column, text, length);
        return;
    case Kind::Date:
        if (TZTextValues::writeDate(row, column, text, length, dateForm))
            return;
        break;
    case Kind::Time:
        if (TZTextValues::writeTime(row, column, text, length, dateForm))
            return;
        break;
    case Kind::Timestamp:
        if (TZTextValues::writeTimestamp(row, column, text, length, dateForm))
            return;
        break;
    case Kind::Bytes:
        row.setBytes(column, text, length);
        return;
    case Kind::Text:
        break;
    }
    row.setUtf8(column, text, length);
}

} // namespace TZMySQLTypes
