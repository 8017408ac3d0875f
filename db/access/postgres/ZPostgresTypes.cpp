/*
 * Maps a PostgreSQL column's type OID and modifier to a column description, and the server's text
 * for a value to a typed write on a row. describe() looks the OID up in a fixed table and returns
 * a Kind; the caller passes that Kind to write() with each value, so no value needs another
 * lookup. write() parses by Kind, with the decoders here for bytea and money and with TZTextValues
 * for numbers, dates and times, and falls back to the plain text. Nothing is kept between calls:
 * the money scale comes in from the caller, and moneyScaleOf() can derive it from a sample text.
 */
#include "db/access/postgres/ZPostgresTypes.h"

#include "db/access/ZTextValues.h"

#include <cstring>


namespace TZPostgresTypes {

namespace {

// The type a column declares and the way its text is parsed are separate choices: uuid is declared
// stGUID and refcursor stResultSet, yet both are read as plain text.
struct TypeInfo
{
    unsigned oid;
    const char *name;
    TZSQLType sqlType;
    Kind kind;
};

// Built-in type OIDs are fixed by the server's catalog and never change.
constexpr TypeInfo types[] = {
    {16, "bool", stBoolean, Kind::Boolean},
    {17, "bytea", stBinaryStream, Kind::Bytes},
    {18, "char", stUnicodeString, Kind::Text},
    {19, "name", stUnicodeString, Kind::Text},
    {20, "int8", stLong, Kind::Integer},
    {21, "int2", stSmall, Kind::Integer},
    {23, "int4", stInteger, Kind::Integer},
    {25, "text", stUnicodeStream, Kind::Text},
    {26, "oid", stLongWord, Kind::Integer},
    {114, "json", stUnicodeStream, Kind::Text},
    {142, "xml", stUnicodeStream, Kind::Text},
    {700, "float4", stFloat, Kind::Float},
    {701, "float8", stDouble, Kind::Float},
    {705, "unknown", stUnicodeString, Kind::Text},
    {790, "money", stCurrency, Kind::Money},
    {1042, "bpchar", stUnicodeString, Kind::Text},
    {1043, "varchar", stUnicodeString, Kind::Text},
    {1082, "date", stDate, Kind::Date},
    {1083, "time", stTime, Kind::Time},
    {1114, "timestamp", stTimestamp, Kind::Timestamp},
    {1184, "timestamptz", stTimestamp, Kind::Timestamp},
    {1186, "interval", stUnicodeString, Kind::Text},
    {1266, "timetz", stUnicodeString, Kind::Text},
    {1560, "bit", stUnicodeString, Kind::Text},
    {1562, "varbit", stUnicodeString, Kind::Text},
    {1700, "numeric", stBigDecimal, Kind::Decimal},
    {1790, "refcursor", stResultSet, Kind::Text},
    {2950, "uuid", stGUID, Kind::Text},
    {3802, "jsonb", stUnicodeStream, Kind::Text},
    // Arrays, shown as the server's text.
    {199, "_json", stArray, Kind::Text},
    {791, "_money", stArray, Kind::Text},
    {1000, "_bool", stArray, Kind::Text},
    {1001, "_bytea", stArray, Kind::Text},
    {1002, "_char", stArray, Kind::Text},
    {1003, "_name", stArray, Kind::Text},
    {1005, "_int2", stArray, Kind::Text},
    {1007, "_int4", stArray, Kind::Text},
    {1009, "_text", stArray, Kind::Text},
    {1014, "_bpchar", stArray, Kind::Text},
    {1015, "_varchar", stArray, Kind::Text},
    {1016, "_int8", stArray, Kind::Text},
    {1021, "_float4", stArray, Kind::Text},
    {1022, "_float8", stArray, Kind::Text},
    {1028, "_oid", stArray, Kind::Text},
    {1115, "_timestamp", stArray, Kind::Text},
    {1182, "_date", stArray, Kind::Text},
    {1183, "_time", stArray, Kind::Text},
    {1185, "_timestamptz", stArray, Kind::Text},
    {1187, "_interval", stArray, Kind::Text},
    {1231, "_numeric", stArray, Kind::Text},
    {1270, "_timetz", stArray, Kind::Text},
    {2951, "_uuid", stArray, Kind::Text},
    {3807, "_jsonb", stArray, Kind::Text},
};

// Returns null for an OID that is not in the table, such as that of a user-defined type.
const TypeInfo *find(unsigned oid)
{
    for (const TypeInfo &t : types) {
        if (t.oid == oid)
            return &t;
    }
    return nullptr;
}

// ISO dates of years with four digits or more (dates reach 5874897), "BC"
// after the years before 1; time stamps with a zone show the session's.
constexpr TZTextValues::TZDateForm dateForm{9, TZTextValues::anyFractionDigits, true, true};

} // namespace

Kind describe(TZColumnDesc &column, unsigned oid, int typmod)
{
    const TypeInfo *info = find(oid);
    // A type missing from the table is named by its number and read as text: OID 50000 gets the
    // type name "50000" and stUnicodeString.
    column.typeName = info ? QString::fromLatin1(info->name) : QString::number(oid);
    column.sqlType = info ? info->sqlType : stUnicodeString;
    const Kind kind = info ? info->kind : Kind::Text;
    switch (oid) {
    case 1042:   // char(n), varchar(n): the modifier holds n + 4
    case 1043:
        // varchar(20) arrives with typmod 24 and gets size 20. A bpchar without a modifier keeps
        // the size the column came in with.
        if (typmod >= 4)
            column.size = typmod - 4;
        else if (oid == 1043)
            column.sqlType = stUnicodeStream;   // varchar without a length is unlimited text
        break;
    case 18:
        column.size = 1;
        break;
    case 19:
        column.size = 63;
        break;
    case 1700:   // numeric(p, s): ((p << 16) | s) + 4
        // numeric(10, 2) arrives as ((10 << 16) | 2) + 4 = 655366. Taking off the 4 leaves 655362,
        // whose upper half is 10 and lower half 2. Without a modifier, precision and scale stay
        // untouched.
        if (typmod >= 4) {
            column.precision = ((typmod - 4) >> 16) & 0xffff;
            column.scale = (typmod - 4) & 0xffff;
        }
        break;
    case 1083:
    case 1114:
    case 1184:
        // Here the modifier is the count of fractional digits itself, with no 4 added, so 0 is a
        // real value: timestamp(0) gives scale 0, and only a negative modifier means none was
        // given.
        if (typmod >= 0)
            column.scale = typmod;
        break;
    default:
        break;
    }
    // Derived last, because the varchar case above can still change sqlType.
    column.fieldType = fieldTypeOfSqlType(column.sqlType);
    return kind;
}

bool decodeHexBytes(const char *text, int length, QByteArray &bytes)
{
    // The prefix takes two characters and each byte two more, so a valid length is even. The
    // prefix alone is a valid empty value and gives true with no bytes.
    if (length < 2 || text[0] != '\\' || text[1] != 'x' || length % 2 != 0)
        return false;
    const int size = (length - 2) / 2;
    bytes.resize(size);
    char *out = bytes.data();
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (int i = 0; i < size; ++i) {
        const int hi = nibble(text[2 + 2 * i]), lo = nibble(text[3 + 2 * i]);
        // By now the buffer is resized and perhaps partly filled, so a caller that gets false must
        // not use its content.
        if (hi < 0 || lo < 0)
            return false;
        out[i] = char(hi << 4 | lo);
    }
    return true;
}

bool moneyToDecimal(const char *text, int length, int scale, QByteArray &decimal)
{
    // The server prints exactly `scale` decimals, so the digits are the
    // whole number: symbols, group and decimal separators of any locale
    // drop out. A minus sign or parentheses mark a negative amount.
    decimal.clear();
    bool negative = false;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            decimal.append(c);
        else if (c == '-' || c == '(')
            negative = true;
    }
    // Without a digit, or with the -1 that moneyScaleOf() returns for an unclear sample, there is
    // no amount to build, and write() passes the original text on.
    if (decimal.isEmpty() || scale < 0)
        return false;
    // Keeps at least one digit before the point: with scale 2, the digits "05" are padded to "005"
    // and become "0.05".
    while (decimal.size() <= scale)
        decimal.prepend('0');
    if (scale > 0)
        decimal.insert(decimal.size() - scale, '.');
    // The sign goes on last, since the padding and the place of the point count digits only.
    if (negative)
        decimal.prepend('-');
    return true;
}

int moneyScaleOf(const char *text, int length)
{
    // "…1<decimal point>5…": the digits after the "5" up to the next
    // non-digit, plus the "5" itself; no "5" means no decimals ("2").
    const char *one = static_cast<const char *>(std::memchr(text, '1', length));
    // A currency without decimals rounds 1.5 up to 2, so a text with a 2 and no 1 means scale 0.
    if (!one)
        return std::memchr(text, '2', length) ? 0 : -1;
    const char *end = text + length;
    const char *p = one + 1;
    // Skips every non-digit, as a locale's decimal separator can take more than one byte.
    while (p != end && (*p < '0' || *p > '9'))
        ++p;
    if (p == end || *p != '5')
        return -1;
    int scale = 0;
    // For "$1.50" this counts "50" and gives 2; a sample of "1.500" gives 3.
    while (p != end && *p >= '0' && *p <= '9') {
        ++scale;
        ++p;
    }
    return scale;
}

// A case returns as soon as its value is written, and one whose parse fails breaks out of the
// switch to the text write at the end. A new Kind has to keep to that, or a value would be written
// twice or lost.
void write(IZRowWriter &row, int column, Kind kind, const char *text, int length, int moneyScale)
{
    switch (kind) {
    case Kind::Boolean:
        if (length == 1 && (*text == 't' || *text == 'f')) {
            row.setBoolean(column, *text == 't');
            return;
        }
        break;
    case Kind::Integer:
        if (TZTextValues::writeInt64(row, column, text, length))
            return;
        break;
    case Kind::Float:
        if (TZTextValues::writeDouble(row, column, text, length))
            return;
        break;
    case Kind::Decimal:
        if (TZTextValues::isDecimalText(text, length)) {
            row.setDecimalText(column, text, length);
            return;
        }
        break;
    case Kind::Money: {
        QByteArray decimal;
        if (moneyToDecimal(text, length, moneyScale, decimal)) {
            row.setDecimalText(column, decimal.constData(), decimal.size());
            return;
        }
        break;
    }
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
    case Kind::Bytes: {
        QByteArray bytes;
        if (decodeHexBytes(text, length, bytes)) {
            row.setBytes(column, bytes.constData(), bytes.size());
            return;
        }
        break;
    }
    case Kind::Text:
        break;
    }
    // Reached by Kind::Text and by values that did not parse, such as a numeric "NaN". They go to
    // the row as text whatever sqlType describe() gave the column.
    row.setUtf8(column, text, length);
}

} // namespace TZPostgresTypes
