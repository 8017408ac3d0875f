/*
 * Translates the column types and text values of MariaDB/MySQL into those of the layer. describe()
 * first looks a field up in a table of types that need no more than their number, and turns to a
 * switch for those that also depend on flags, length or character set. The Kind it returns has to
 * be handed to write() with that column's values, since write() picks the parser by it alone.
 * sqlTypeOfSchemaType() makes a like mapping from the type names in information_schema, so a
 * change to one mapping should be checked against the other. No call leaves state behind for the
 * next.
 */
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

// The types whose description depends on the field's type alone: the SQL
// type, and for integers that of an unsigned column (stUnknown: no such
// form); `scaled` types take the field's decimals as their scale.
struct PlainType
{
    enum_field_types type;
    TZSQLType sqlType;
    TZSQLType unsignedType;
    const char *name;
    Kind kind;
    bool scaled;
};
// MEDIUMINT has the same SQL type in both forms, as 24 bits fit a signed 32-bit integer either
// way; its unsigned entry still matters, because it turns the kind to Unsigned and adds the suffix
// to the name. YEAR has none, so it stays a signed small integer even when the server flags the
// column as unsigned.
constexpr PlainType plainTypes[] = {
    {MYSQL_TYPE_TINY, stShort, stByte, "TINYINT", Kind::Signed, false},
    {MYSQL_TYPE_SHORT, stSmall, stWord, "SMALLINT", Kind::Signed, false},
    {MYSQL_TYPE_INT24, stInteger, stInteger, "MEDIUMINT", Kind::Signed, false},
    {MYSQL_TYPE_LONG, stInteger, stLongWord, "INT", Kind::Signed, false},
    {MYSQL_TYPE_LONGLONG, stLong, stULong, "BIGINT", Kind::Signed, false},
    {MYSQL_TYPE_YEAR, stSmall, stUnknown, "YEAR", Kind::Signed, false},
    {MYSQL_TYPE_FLOAT, stFloat, stUnknown, "FLOAT", Kind::Float, false},
    {MYSQL_TYPE_DOUBLE, stDouble, stUnknown, "DOUBLE", Kind::Float, false},
    {MYSQL_TYPE_DATE, stDate, stUnknown, "DATE", Kind::Date, false},
    {MYSQL_TYPE_NEWDATE, stDate, stUnknown, "DATE", Kind::Date, false},
    {MYSQL_TYPE_TIME, stTime, stUnknown, "TIME", Kind::Time, true},
    {MYSQL_TYPE_DATETIME, stTimestamp, stUnknown, "DATETIME", Kind::Timestamp, true},
    {MYSQL_TYPE_TIMESTAMP, stTimestamp, stUnknown, "TIMESTAMP", Kind::Timestamp, true},
    {MYSQL_TYPE_JSON, stUnicodeStream, stUnknown, "JSON", Kind::Text, false},
    {MYSQL_TYPE_GEOMETRY, stBinaryStream, stUnknown, "GEOMETRY", Kind::Bytes, false},
};

// A null result is no error: it sends describe() to its switch, so a type listed in the table
// never reaches the switch.
const PlainType *plainType(enum_field_types type)
{
    for (const PlainType &t : plainTypes) {
        if (t.type == type)
            return &t;
    }
    return nullptr;
}

} // namespace

Kind describe(TZColumnDesc &column, const MYSQL_FIELD &field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    // The server reports this number for numeric and date columns too, so it is consulted only for
    // the string, blob and unlisted types below.
    const bool binary = field.charsetnr == binaryCharset;
    column.typeName.clear();
    column.precision = 0;
    column.scale = 0;
    column.size = 0;
    column.nullable = !(field.flags & NOT_NULL_FLAG);
    Kind kind = Kind::Text;
    bool fixed = false;
    if (const PlainType *t = plainType(field.type)) {
        // The flag alone is not enough. INT UNSIGNED has an unsigned form and becomes stLongWord,
        // while DOUBLE UNSIGNED has none and stays stDouble with Kind::Float.
        const bool asUnsigned = isUnsigned && t->unsignedType != stUnknown;
        column.sqlType = asUnsigned ? t->unsignedType : t->sqlType;
        column.typeName = QString::fromLatin1(t->name);
        if (t->scaled)
            column.scale = int(field.decimals);
        kind = asUnsigned ? Kind::Unsigned : t->kind;
    } else {
        switch (field.type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            // DECIMAL(10,2) arrives with length 12, and 12 - 1 for the point - 1 for the sign
            // gives precision 10. The unsigned column arrives with length 11 and loses only the
            // point, which gives 10 again.
            column.sqlType = stBigDecimal;
            column.typeName = QStringLiteral("DECIMAL");
            column.scale = int(field.decimals);
            // The display width counts the sign and the point.
            column.precision = int(field.length) - (field.decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
            kind = Kind::Decimal;
            break;
        case MYSQL_TYPE_BIT:
            column.sqlType = stBytes;
            column.typeName = QStringLiteral("BIT");
            // The length of a BIT column counts bits, so it is rounded up to whole bytes: BIT(10)
            // gives (10 + 7) / 8 = 2.
            column.size = int((field.length + 7) / 8);
            kind = Kind::Bytes;
            break;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            // TEXT columns arrive under the same type numbers as BLOB columns; only the character
            // set tells them apart. The size stays 0 for both.
            column.sqlType = binary ? stBinaryStream : stUnicodeStream;
            column.typeName = binary ? QStringLiteral("BLOB") : QStringLiteral("TEXT");
            kind = binary ? Kind::Bytes : Kind::Text;
            break;
        case MYSQL_TYPE_STRING:
            fixed = true;
            [[fallthrough]];
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET:
            // ENUM and SET columns arrive as plain strings marked by a flag, so the flags are
            // tested before the character set; otherwise an ENUM with a binary collation would be
            // described as BINARY.
            if (field.flags & (ENUM_FLAG | SET_FLAG)) {
                column.sqlType = stUnicodeString;
                column.typeName = field.flags & ENUM_FLAG ? QStringLiteral("ENUM") : QStringLiteral("SET");
                column.size = int(field.length) / bytesPerCharacter;
            } else if (binary) {
                column.sqlType = stBytes;
                column.typeName = fixed ? QStringLiteral("BINARY") : QStringLiteral("VARBINARY");
                // Binary strings count one byte per character, so the length is not divided here.
                column.size = int(field.length);
                kind = Kind::Bytes;
            } else {
                column.sqlType = stUnicodeString;
                column.typeName = fixed ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR");
                // The length is the most bytes the column can take: VARCHAR(50) arrives as 200,
                // and 200 / 4 gives 50.
                column.size = int(field.length) / bytesPerCharacter;
            }
            break;
        default:
            column.sqlType = binary ? stBytes : stUnicodeString;
            column.typeName = QStringLiteral("UNKNOWN");
            kind = binary ? Kind::Bytes : Kind::Text;
            break;
        }
    }
    if (isUnsigned && kind == Kind::Unsigned)
        column.typeName += QStringLiteral(" UNSIGNED");
    // This has to come last, as it needs the final SQL type and kind. `fixed` is also set for CHAR
    // and possibly for ENUM, so it is passed on only together with Kind::Bytes.
    column.fieldType = fieldTypeOfSqlType(column.sqlType, fixed && kind == Kind::Bytes);
    return kind;
}

// DATA_TYPE carries no sign, so that is looked for in COLUMN_TYPE: "bigint" with "bigint(20)
// unsigned" gives stULong. A name that matches no test gives stUnknown.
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
    // The suffix tests take in whole families: "tinyblob" and "longblob", or "multipoint" and
    // "multipolygon" beside their single forms.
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

// In this switch `return` means the value was written and `break` means the parser did not accept
// the text, which then goes to setUtf8() at the end. A new kind has to keep to this, or a value
// would be written twice or not at all.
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
    // The digits are handed over as text without a pass through floating point, so none of them
    // are lost.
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
