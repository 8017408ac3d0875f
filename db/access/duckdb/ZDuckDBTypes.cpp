/*
 * Translates DuckDB's column types, the values in its vectors and its error texts into the layer's
 * own forms. `describe` tells the layer which SQL type a column has, and `write` must then deliver
 * values that fit it: scalars go to the row writer in native form, the other types and infinite
 * dates through `text`. `text` calls itself for the elements of lists, maps, arrays, structs and
 * unions. These three switch on the same type id, so a new type has to be considered in each. Both
 * `write` and `text` check the validity mask before they touch a value. The error functions stand
 * apart and reduce the library's messages to a type name, a message and an offset.
 */
#include "db/access/duckdb/ZDuckDBTypes.h"

#include "platform/Utf8Text.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <cmath>

using namespace duckdb_c;

namespace {

// The Julian day number of 1970-01-01, the day from which DuckDB counts dates and time stamps.
constexpr qint64 unixEpochJulianDay = 2440588;
// The LL suffix makes the product 64 bits wide; 86,400,000,000 does not fit in a 32-bit int.
constexpr qint64 microsPerDay = 86400LL * 1000000;

// Releases a logical type the library handed out.
struct TypeHolder
{
    // Held by reference, so the API object must outlive the holder. Do not copy a holder: both
    // copies would destroy the same type.
    const TZDuckDBApi &api;
    duckdb_logical_type type;
    ~TypeHolder() { if (type) api.duckdb_destroy_logical_type(&type); }
};

// Takes over a string the library allocated: the text is copied first and the original then freed,
// so the pointer is dead after the call. Null gives an empty string.
QString takeString(const TZDuckDBApi &api, char *text)
{
    const QString s = QString::fromUtf8(text ? text : "");
    if (text)
        api.duckdb_free(text);
    return s;
}

// The mask has one bit per row, 64 rows to a word, and a set bit means the row has a value: row 70
// is bit 6 of word 1. No mask at all means that the vector holds no nulls.
bool isValid(const TZDuckDBApi &api, duckdb_vector vector, quint64 row)
{
    const uint64_t *validity = api.duckdb_vector_get_validity(vector);
    return !validity || ((validity[row / 64] >> (row % 64)) & 1);
}

// C++ division rounds towards zero; this rounds down, which matters for times before 1970.
// floorDiv(-1, 1000) is -1 where plain division gives 0, and floorDiv(-2000, 1000) stays -2
// because nothing is left over. `b` must not be zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Micros since the Unix epoch → Julian day and micros of that day.
void splitMicros(qint64 micros, qint64 &julianDay, qint64 &ofDay)
{
    // Rounding down keeps `ofDay` between 0 and one micro short of a day, also for negative input:
    // -1 gives day 2440587 and 86399999999 micros, the last micro of 1969.
    const qint64 days = floorDiv(micros, microsPerDay);
    julianDay = days + unixEpochJulianDay;
    ofDay = micros - days * microsPerDay;
}

// Brings the units of the time stamp types to micros. Callers test for infinity first, because
// multiplying the extreme values would overflow.
qint64 timestampMicros(duckdb_type id, int64_t raw)
{
    switch (id) {
    case DUCKDB_TYPE_TIMESTAMP_S: return raw * 1000000;
    case DUCKDB_TYPE_TIMESTAMP_MS: return raw * 1000;
    // Rounded down and not towards zero, so that a nanosecond before the epoch falls into the
    // micro before it and not into the one after.
    case DUCKDB_TYPE_TIMESTAMP_NS: return floorDiv(raw, 1000);
    // TIMESTAMP and TIMESTAMP WITH TIME ZONE are held in micros already.
    default: return raw;
    }
}

// DuckDB marks infinite dates and time stamps with the extreme values.
bool isInfinite(int64_t raw) { return raw == INT64_MAX || raw == -INT64_MAX; }

// Expects 0 to 999999. Padding to six digits puts the leading zeros in place before the trailing
// ones are cut: 1500 becomes ".001500" and then ".0015".
QString fraction(qint64 micros)
{
    // Without this return a zero would lose all its digits below and leave a lone point.
    if (micros == 0)
        return QString();
    QString f = QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
    while (f.endsWith(u'0'))
        f.chop(1);
    return f;
}

// Takes a count that is not negative; `intervalText` removes the sign beforehand. Hours are not
// wrapped at 24, so an interval of 90000000000 micros prints as 25:00:00.
QString timeText(qint64 microsOfDay)
{
    const qint64 seconds = microsOfDay / 1000000;
    return QStringLiteral("%1:%2:%3")
               .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
               .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        + fraction(microsOfDay % 1000000);
}

// Years are padded to four digits, so the year 987 starts with 0987. The time stamp case in `text`
// looks for the " (BC)" ending and moves it, so the spelling must be the same in both places.
QString dateText(qint64 julianDay)
{
    const QDate d = QDate::fromJulianDay(julianDay);
    if (d.year() <= 0)
        return QStringLiteral("%1-%2-%3 (BC)").arg(1 - d.year(), 4, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3").arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Months, days and micros are independent in a DuckDB interval and are not carried into each
// other; only months are split, into years and months. 14 months and 1 day print as "1 year 2
// months 1 day".
QString intervalText(const duckdb_interval &v)
{
    QStringList parts;
    // Division and remainder both round towards zero, so the parts keep the same sign: -14 months
    // are "-1 year -2 months".
    const int years = v.months / 12, months = v.months % 12;
    // Parts that are zero are left out, and 1 and -1 take the singular.
    auto unit = [&](qint64 n, const char *one) {
        if (n)
            parts.append(QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(one))
                             .arg(n == 1 || n == -1 ? QString() : QStringLiteral("s")));
    };
    unit(years, "year");
    unit(months, "month");
    unit(v.days, "day");
    // The time is printed when it is not zero, or when nothing else was, so that an empty interval
    // reads 00:00:00 and not as an empty text.
    if (v.micros || parts.isEmpty()) {
        // The sign is written separately because `timeText` works on a magnitude.
        const qint64 m = v.micros < 0 ? -qint64(v.micros) : v.micros;
        parts.append((v.micros < 0 ? QStringLiteral("-") : QString()) + timeText(m));
    }
    return parts.join(u' ');
}

QString uuidText(const duckdb_hugeint &v)
{
    // The top bit is flipped so that UUIDs sort as unsigned numbers.
    const quint64 upper = quint64(v.upper) ^ (quint64(1) << 63);
    // Each half is padded to 16 digits; a lost leading zero would shift the digits past the fixed
    // cuts at 8, 12, 16 and 20.
    const QString hex = QStringLiteral("%1%2").arg(upper, 16, 16, QLatin1Char('0')).arg(v.lower, 16, 16, QLatin1Char('0'));
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

// A stored offset of 57599 is the maximum and means +00; 50399 is 7200 less and means +02.
QString timeTzText(uint64_t bits)
{
    // Upper 40 bits: micros of the day; lower 24 bits: the offset in seconds,
    // stored inverted around its maximum so that the values sort.
    constexpr qint64 maxOffset = 16 * 60 * 60 - 1;
    const qint64 micros = qint64(bits >> 24);
    const qint64 offset = maxOffset - qint64(bits & 0xFFFFFF);
    // The sign is taken off before dividing so that hours and minutes both come from a positive
    // number.
    const qint64 a = offset < 0 ? -offset : offset;
    QString zone = QStringLiteral("%1%2").arg(QChar(offset < 0 ? u'-' : u'+')).arg(a / 3600, 2, 10, QLatin1Char('0'));
    // Minutes appear only when the offset is not a whole hour: 19800 seconds give +05:30, 7200
    // give just +02.
    if (a % 3600)
        zone += QStringLiteral(":%1").arg(a / 60 % 60, 2, 10, QLatin1Char('0'));
    return timeText(micros) + zone;
}

QString bitText(const duckdb_string_t &s)
{
    // First byte: the count of padding bits in the first data byte.
    const auto *data = reinterpret_cast<const unsigned char *>(s.data());
    if (s.size() == 0)
        return QString();
    QString bits;
    const int padding = data[0];
    // Starts at 1 because byte 0 holds the count and no data.
    for (uint32_t i = 1; i < s.size(); ++i)
        for (int b = 7; b >= 0; --b) {
            // The padding sits in the high bits of the first data byte. The value 101 has a
            // padding of 5, so bits 7 to 3 are skipped and bits 2 to 0 are printed.
            if (i == 1 && 7 - b < padding)
                continue;
            bits.append((data[i] >> b) & 1 ? u'1' : u'0');
        }
    return bits;
}

// The upper half is signed and carries the sign of the whole; the lower half is unsigned, so that
// or-ing it in does not spread a sign bit over the upper half.
__int128 hugeOf(const duckdb_hugeint &v)
{
    return (__int128(v.upper) << 64) | v.lower;
}

__int128 decimalValue(duckdb_type internal, const void *data, quint64 row)
{
    switch (internal) {
    case DUCKDB_TYPE_SMALLINT: return static_cast<const int16_t *>(data)[row];
    case DUCKDB_TYPE_INTEGER: return static_cast<const int32_t *>(data)[row];
    case DUCKDB_TYPE_BIGINT: return static_cast<const int64_t *>(data)[row];
    default: return hugeOf(static_cast<const duckdb_hugeint *>(data)[row]);
    }
}

// An enum value is stored as an index into its dictionary, and the size of the dictionary decides
// how wide the index is. The wrong width would read another row's bytes.
quint64 enumIndex(duckdb_type internal, const void *data, quint64 row)
{
    switch (internal) {
    case DUCKDB_TYPE_UTINYINT: return static_cast<const uint8_t *>(data)[row];
    case DUCKDB_TYPE_USMALLINT: return static_cast<const uint16_t *>(data)[row];
    default: return static_cast<const uint32_t *>(data)[row];
    }
}

// Doubles the quotes inside, as an SQL literal does: it's becomes 'it''s'.
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

} // namespace

namespace TZDuckDBTypes {

// Fills the buffer from its end, since the digits come out lowest first. The largest 128-bit
// number has 39 digits, so 48 bytes are enough. The do-while runs at least once, which makes zero
// print as "0".
QByteArray unsignedText(unsigned __int128 value)
{
    char buf[48];
    int i = sizeof buf;
    do {
        buf[--i] = char('0' + int(value % 10));
        value /= 10;
    } while (value);
    return QByteArray(buf + i, int(sizeof buf) - i);
}

// `value` is the number without its point and `scale` the count of digits behind it: -12345 with
// scale 2 is "-123.45". A scale of 0 adds no point, which is how HUGEINT uses it.
QByteArray decimalText(__int128 value, int scale)
{
    const bool negative = value < 0;
    // The lowest 128-bit value has no positive counterpart, so negating it directly would
    // overflow. Adding 1 before the negation and again afterwards, in unsigned arithmetic, gives
    // the right magnitude.
    const unsigned __int128 magnitude = negative ? (unsigned __int128)(-(value + 1)) + 1 : (unsigned __int128)value;
    QByteArray digits = unsignedText(magnitude);
    if (scale > 0) {
        // Ensures a digit before the point, also when there are exactly `scale` digits: 5 with
        // scale 2 is padded to "005" and becomes "0.05", 12 is padded to "012" and becomes "0.12".
        if (digits.size() <= scale)
            digits.prepend(QByteArray(scale - digits.size() + 1, '0'));
        digits.insert(digits.size() - scale, '.');
    }
    // The sign comes last because the padding and the place of the point are worked out from the
    // count of digits.
    if (negative)
        digits.prepend('-');
    return digits;
}

// The number is the index into the table, so the order of the names is fixed by the library's
// error enumeration: 0 is INVALID, 10 is TRANSACTION. New names may only go at the end.
QString errorTypeName(int errorType)
{
    static const char *const names[] = {
        "INVALID", "OUT_OF_RANGE", "CONVERSION", "UNKNOWN_TYPE", "DECIMAL", "MISMATCH_TYPE",
        "DIVIDE_BY_ZERO", "OBJECT_SIZE", "INVALID_TYPE", "SERIALIZATION", "TRANSACTION",
        "NOT_IMPLEMENTED", "EXPRESSION", "CATALOG", "PARSER", "PLANNER", "SCHEDULER", "EXECUTOR",
        "CONSTRAINT", "INDEX", "STAT", "CONNECTION", "SYNTAX", "SETTINGS", "BINDER", "NETWORK",
        "OPTIMIZER", "NULL_POINTER", "IO", "INTERRUPT", "FATAL", "INTERNAL", "INVALID_INPUT",
        "OUT_OF_MEMORY", "PERMISSION", "PARAMETER_NOT_RESOLVED", "PARAMETER_NOT_ALLOWED",
        "DEPENDENCY", "HTTP", "MISSING_EXTENSION", "AUTOLOAD", "SEQUENCE", "INVALID_CONFIGURATION"};
    // Numbers outside the table, negative ones included, still give a usable name with the number
    // in it.
    if (errorType >= 0 && errorType < int(std::size(names)))
        return QString::fromLatin1(names[errorType]);
    return QStringLiteral("ERROR_%1").arg(errorType);
}

// Reads the type from the front of the message: "Out of Memory Error: ..." gives OUT_OF_MEMORY,
// the spelling `errorTypeName` uses. An empty result means that the message has no such front
// part.
QString errorTypeOfMessage(const QString &message)
{
    const qsizetype end = message.indexOf(QStringLiteral(" Error:"));
    // The limit of 40 characters and the ban on line breaks keep an " Error:" somewhere in the
    // body of a message from being taken for the type.
    if (end <= 0 || end > 40 || message.left(end).contains(u'\n'))
        return QString();
    return message.left(end).toUpper().replace(u' ', u'_');
}

// Accepts an error as JSON, bare or behind an " Error: " prefix, and as plain text. Both ways end
// in a message of the form "Type Error: text"; the offset is set only from JSON.
ErrorText readError(const QString &text)
{
    ErrorText error;
    const qsizetype brace = text.indexOf(u'{');
    // A brace anywhere else belongs to the message itself, for example a struct value quoted in
    // it, and must not start the JSON parser.
    if (brace == 0 || (brace > 0 && text.left(brace).endsWith(QLatin1String(" Error: ")))) {
        // Text that does not parse gives an empty object and so an empty type, and the code falls
        // through to the plain reading below.
        const QJsonObject json = QJsonDocument::fromJson(text.mid(brace).toUtf8()).object();
        const QString type = json.value(QLatin1String("exception_type")).toString();
        if (!type.isEmpty()) {
            error.message = type + QLatin1String(" Error: ") + json.value(QLatin1String("exception_message")).toString();
            error.type = type.toUpper().replace(u' ', u'_');
            bool ok = false;
            // The position comes as a string inside the JSON. When it is missing or not a number,
            // `ok` is false and `byteOffset` keeps its initial value.
            const int offset = json.value(QLatin1String("position")).toString().toInt(&ok);
            if (ok && offset >= 0)
                error.byteOffset = offset;
            return error;
        }
    }
    error.message = text;
    error.type = errorTypeOfMessage(text);
    return error;
}

// Type name, SQL type and field type are set for each id; precision, scale and size are written
// just for the types that have them and otherwise keep what the caller had in `desc`.
void describe(const TZDuckDBApi &api, duckdb_logical_type type, TZColumnDesc &desc)
{
    const duckdb_type id = api.duckdb_get_type_id(type);
    // Cases that do not set `st` are delivered as text, and `write` must send them that way.
    TZSQLType st = stUnicodeString;
    QString name;
    switch (id) {
    case DUCKDB_TYPE_BOOLEAN: st = stBoolean; name = QStringLiteral("BOOLEAN"); break;
    case DUCKDB_TYPE_TINYINT: st = stShort; name = QStringLiteral("TINYINT"); break;
    case DUCKDB_TYPE_UTINYINT: st = stByte; name = QStringLiteral("UTINYINT"); break;
    case DUCKDB_TYPE_SMALLINT: st = stSmall; name = QStringLiteral("SMALLINT"); break;
    case DUCKDB_TYPE_USMALLINT: st = stWord; name = QStringLiteral("USMALLINT"); break;
    case DUCKDB_TYPE_INTEGER: st = stInteger; name = QStringLiteral("INTEGER"); break;
    case DUCKDB_TYPE_UINTEGER: st = stLongWord; name = QStringLiteral("UINTEGER"); break;
    case DUCKDB_TYPE_BIGINT: st = stLong; name = QStringLiteral("BIGINT"); break;
    case DUCKDB_TYPE_UBIGINT: st = stULong; name = QStringLiteral("UBIGINT"); break;
    case DUCKDB_TYPE_FLOAT: st = stFloat; name = QStringLiteral("FLOAT"); break;
    case DUCKDB_TYPE_DOUBLE: st = stDouble; name = QStringLiteral("DOUBLE"); break;
    // The largest 128-bit values have 39 decimal digits.
    case DUCKDB_TYPE_HUGEINT: st = stBigDecimal; name = QStringLiteral("HUGEINT"); desc.precision = 39; break;
    case DUCKDB_TYPE_UHUGEINT: st = stBigDecimal; name = QStringLiteral("UHUGEINT"); desc.precision = 39; break;
    case DUCKDB_TYPE_DECIMAL:
        st = stBigDecimal;
        desc.precision = api.duckdb_decimal_width(type);
        desc.scale = api.duckdb_decimal_scale(type);
        name = QStringLiteral("DECIMAL(%1,%2)").arg(desc.precision).arg(desc.scale);
        break;
    case DUCKDB_TYPE_DATE: st = stDate; name = QStringLiteral("DATE"); break;
    case DUCKDB_TYPE_TIME: st = stTime; name = QStringLiteral("TIME"); break;
    case DUCKDB_TYPE_TIME_NS: st = stTime; name = QStringLiteral("TIME_NS"); break;
    case DUCKDB_TYPE_TIMESTAMP: st = stTimestamp; name = QStringLiteral("TIMESTAMP"); break;
    case DUCKDB_TYPE_TIMESTAMP_S: st = stTimestamp; name = QStringLiteral("TIMESTAMP_S"); break;
    case DUCKDB_TYPE_TIMESTAMP_MS: st = stTimestamp; name = QStringLiteral("TIMESTAMP_MS"); break;
    case DUCKDB_TYPE_TIMESTAMP_NS: st = stTimestamp; name = QStringLiteral("TIMESTAMP_NS"); break;
    case DUCKDB_TYPE_TIMESTAMP_TZ: st = stTimestamp; name = QStringLiteral("TIMESTAMP WITH TIME ZONE"); break;
    // 32 hex digits and 4 hyphens, the length of what `uuidText` returns.
    case DUCKDB_TYPE_UUID: st = stGUID; name = QStringLiteral("UUID"); desc.size = 36; break;
    case DUCKDB_TYPE_VARCHAR: name = QStringLiteral("VARCHAR"); break;
    case DUCKDB_TYPE_BLOB: st = stBinaryStream; name = QStringLiteral("BLOB"); break;
    case DUCKDB_TYPE_INTERVAL: name = QStringLiteral("INTERVAL"); break;
    case DUCKDB_TYPE_TIME_TZ: name = QStringLiteral("TIME WITH TIME ZONE"); break;
    case DUCKDB_TYPE_ENUM: name = QStringLiteral("ENUM"); break;
    case DUCKDB_TYPE_BIT: name = QStringLiteral("BIT"); break;
    // Nested types get the bare kind as their name, without the types of their elements.
    case DUCKDB_TYPE_LIST: name = QStringLiteral("LIST"); break;
    case DUCKDB_TYPE_STRUCT: name = QStringLiteral("STRUCT"); break;
    case DUCKDB_TYPE_MAP: name = QStringLiteral("MAP"); break;
    case DUCKDB_TYPE_ARRAY: name = QStringLiteral("ARRAY"); break;
    case DUCKDB_TYPE_UNION: name = QStringLiteral("UNION"); break;
    case DUCKDB_TYPE_SQLNULL: name = QStringLiteral("NULL"); break;
    // A type id without a case is still described, as text, with its number in the name.
    default: name = QStringLiteral("TYPE_%1").arg(int(id)); break;
    }
    desc.typeName = name;
    desc.sqlType = st;
    desc.fieldType = fieldTypeOfSqlType(st);
}

// `type` must be the logical type of `vector`, because the id decides how the raw data is cast. A
// `return` in the switch means the value was written; a `break` leads to the text form at the end.
void write(const TZDuckDBApi &api, duckdb_vector vector, duckdb_logical_type type, quint64 row,
           IZRowWriter &writer, int column)
{
    // Has to come first: the data slot of a null row holds no meaningful value.
    if (!isValid(api, vector, row)) {
        writer.setNull(column);
        return;
    }
    const void *data = api.duckdb_vector_get_data(vector);
    const duckdb_type id = api.duckdb_get_type_id(type);
    switch (id) {
    case DUCKDB_TYPE_BOOLEAN: writer.setBoolean(column, static_cast<const bool *>(data)[row]); return;
    case DUCKDB_TYPE_TINYINT: writer.setInt64(column, static_cast<const int8_t *>(data)[row]); return;
    case DUCKDB_TYPE_SMALLINT: writer.setInt64(column, static_cast<const int16_t *>(data)[row]); return;
    case DUCKDB_TYPE_INTEGER: writer.setInt64(column, static_cast<const int32_t *>(data)[row]); return;
    case DUCKDB_TYPE_BIGINT: writer.setInt64(column, static_cast<const int64_t *>(data)[row]); return;
    case DUCKDB_TYPE_UTINYINT: writer.setInt64(column, static_cast<const uint8_t *>(data)[row]); return;
    case DUCKDB_TYPE_USMALLINT: writer.setInt64(column, static_cast<const uint16_t *>(data)[row]); return;
    case DUCKDB_TYPE_UINTEGER: writer.setInt64(column, static_cast<const uint32_t *>(data)[row]); return;
    // The one integer type here that needs the unsigned setter: its upper half does not fit in a
    // signed 64-bit number, whereas UINTEGER does.
    case DUCKDB_TYPE_UBIGINT: writer.setUInt64(column, static_cast<const uint64_t *>(data)[row]); return;
    case DUCKDB_TYPE_FLOAT: writer.setDouble(column, static_cast<const float *>(data)[row]); return;
    case DUCKDB_TYPE_DOUBLE: writer.setDouble(column, static_cast<const double *>(data)[row]); return;
    case DUCKDB_TYPE_HUGEINT: {
        const QByteArray t = decimalText(hugeOf(static_cast<const duckdb_hugeint *>(data)[row]), 0);
        writer.setDecimalText(column, t.constData(), t.size());
        return;
    }
    case DUCKDB_TYPE_UHUGEINT: {
        const duckdb_uhugeint v = static_cast<const duckdb_uhugeint *>(data)[row];
        // The upper half is widened before the shift; shifting a 64-bit number by 64 is undefined.
        const QByteArray t = unsignedText((static_cast<unsigned __int128>(v.upper) << 64) | v.lower);
        writer.setDecimalText(column, t.constData(), t.size());
        return;
    }
    case DUCKDB_TYPE_DECIMAL: {
        // Storage type and scale are asked from the logical type, as the vector holds nothing but
        // unscaled integers.
        const QByteArray t = decimalText(decimalValue(api.duckdb_decimal_internal_type(type), data, row),
                                         api.duckdb_decimal_scale(type));
        writer.setDecimalText(column, t.constData(), t.size());
        return;
    }
    case DUCKDB_TYPE_DATE: {
        const int32_t days = static_cast<const duckdb_date *>(data)[row].days;
        if (days == INT32_MAX || days == -INT32_MAX)
            break;   // infinity: as text
        // Day 0 becomes 2440588, the Julian day of the epoch. The constant is 64 bits wide, so the
        // sum cannot overflow for large day counts.
        writer.setDate(column, days + unixEpochJulianDay);
        return;
    }
    case DUCKDB_TYPE_TIME: writer.setTime(column, static_cast<const int64_t *>(data)[row]); return;
    // The stored value is in nanoseconds, while the TIME case above hands the writer micros.
    case DUCKDB_TYPE_TIME_NS: writer.setTime(column, static_cast<const int64_t *>(data)[row] / 1000); return;
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_S:
    case DUCKDB_TYPE_TIMESTAMP_MS:
    case DUCKDB_TYPE_TIMESTAMP_NS:
    case DUCKDB_TYPE_TIMESTAMP_TZ: {
        const int64_t raw = static_cast<const int64_t *>(data)[row];
        // An infinite value has no day or time to split, so it leaves the switch and is written as
        // "infinity" or "-infinity".
        if (isInfinite(raw))
            break;
        qint64 day = 0, ofDay = 0;
        splitMicros(timestampMicros(id, raw), day, ofDay);
        writer.setTimestamp(column, day, ofDay);
        return;
    }
    case DUCKDB_TYPE_VARCHAR: {
        const duckdb_string_t &s = static_cast<const duckdb_string_t *>(data)[row];
        // The size goes with the pointer because DuckDB's strings are not terminated by a zero.
        writer.setUtf8(column, s.data(), s.size());
        return;
    }
    case DUCKDB_TYPE_BLOB: {
        const duckdb_string_t &s = static_cast<const duckdb_string_t *>(data)[row];
        writer.setBytes(column, s.data(), s.size());
        return;
    }
    default:
        break;
    }
    // Handles the types without a native form here, such as INTERVAL, ENUM and LIST, and the
    // infinities from above. `nested` stays off, so an enum value arrives without quotes.
    const QString t = text(api, vector, type, row);
    writer.setUtf16(column, reinterpret_cast<const char16_t *>(t.utf16()), t.size());
}

// `nested` is set for values inside a container: strings are then quoted and a null is spelled
// out, so that ['NULL', NULL] shows which is which. At the top level a string is returned bare and
// a null is empty, so a caller who must tell null from empty has to check validity itself, as
// `write` does.
QString text(const TZDuckDBApi &api, duckdb_vector vector, duckdb_logical_type type, quint64 row, bool nested)
{
    if (!isValid(api, vector, row))
        return nested ? QStringLiteral("NULL") : QString();
    const void *data = api.duckdb_vector_get_data(vector);
    const duckdb_type id = api.duckdb_get_type_id(type);
    switch (id) {
    case DUCKDB_TYPE_BOOLEAN: return static_cast<const bool *>(data)[row] ? QStringLiteral("true") : QStringLiteral("false");
    case DUCKDB_TYPE_TINYINT: return QString::number(static_cast<const int8_t *>(data)[row]);
    case DUCKDB_TYPE_SMALLINT: return QString::number(static_cast<const int16_t *>(data)[row]);
    case DUCKDB_TYPE_INTEGER: return QString::number(static_cast<const int32_t *>(data)[row]);
    case DUCKDB_TYPE_BIGINT: return QString::number(static_cast<const int64_t *>(data)[row]);
    case DUCKDB_TYPE_UTINYINT: return QString::number(static_cast<const uint8_t *>(data)[row]);
    case DUCKDB_TYPE_USMALLINT: return QString::number(static_cast<const uint16_t *>(data)[row]);
    case DUCKDB_TYPE_UINTEGER: return QString::number(static_cast<const uint32_t *>(data)[row]);
    case DUCKDB_TYPE_UBIGINT: return QString::number(static_cast<const uint64_t *>(data)[row]);
    case DUCKDB_TYPE_FLOAT: return QString::number(static_cast<const float *>(data)[row], 'g', QLocale::FloatingPointShortest);
    case DUCKDB_TYPE_DOUBLE: return QString::number(static_cast<const double *>(data)[row], 'g', QLocale::FloatingPointShortest);
    case DUCKDB_TYPE_HUGEINT:
        return QString::fromLatin1(decimalText(hugeOf(static_cast<const duckdb_hugeint *>(data)[row]), 0));
    case DUCKDB_TYPE_UHUGEINT: {
        const duckdb_uhugeint v = static_cast<const duckdb_uhugeint *>(data)[row];
        return QString::fromLatin1(unsignedText((static_cast<unsigned __int128>(v.upper) << 64) | v.lower));
    }
    case DUCKDB_TYPE_DECIMAL:
        return QString::fromLatin1(decimalText(decimalValue(api.duckdb_decimal_internal_type(type), data, row),
                                               api.duckdb_decimal_scale(type)));
    case DUCKDB_TYPE_DATE: {
        const int32_t days = static_cast<const duckdb_date *>(data)[row].days;
        if (days == INT32_MAX)
            return QStringLiteral("infinity");
        if (days == -INT32_MAX)
            return QStringLiteral("-infinity");
        return dateText(days + unixEpochJulianDay);
    }
    case DUCKDB_TYPE_TIME: return timeText(static_cast<const int64_t *>(data)[row]);
    case DUCKDB_TYPE_TIME_NS: return timeText(static_cast<const int64_t *>(data)[row] / 1000);
    case DUCKDB_TYPE_TIME_TZ: return timeTzText(static_cast<const uint64_t *>(data)[row]);
    case DUCKDB_TYPE_TIMESTAMP:
    case DUCKDB_TYPE_TIMESTAMP_S:
    case DUCKDB_TYPE_TIMESTAMP_MS:
    case DUCKDB_TYPE_TIMESTAMP_NS:
    case DUCKDB_TYPE_TIMESTAMP_TZ: {
        const int64_t raw = static_cast<const int64_t *>(data)[row];
        if (raw == INT64_MAX)
            return QStringLiteral("infinity");
        if (raw == -INT64_MAX)
            return QStringLiteral("-infinity");
        qint64 day = 0, ofDay = 0;
        splitMicros(timestampMicros(id, raw), day, ofDay);
        QString t = dateText(day);
        // The era belongs behind the time, so it is cut off the date here and put back at the end:
        // "0044-03-15 (BC)" at noon reads "0044-03-15 12:00:00 (BC)".
        const QString bc = t.endsWith(QStringLiteral(" (BC)")) ? QStringLiteral(" (BC)") : QString();
        t.chop(bc.size());
        // DuckDB keeps time stamps with a time zone in UTC, so the offset is a constant.
        return t + u' ' + timeText(ofDay) + (id == DUCKDB_TYPE_TIMESTAMP_TZ ? QStringLiteral("+00") : QString()) + bc;
    }
    case DUCKDB_TYPE_INTERVAL: return intervalText(static_cast<const duckdb_interval *>(data)[row]);
    case DUCKDB_TYPE_UUID: return uuidText(static_cast<const duckdb_hugeint *>(data)[row]);
    case DUCKDB_TYPE_VARCHAR: {
        const duckdb_string_t &s = static_cast<const duckdb_string_t *>(data)[row];
        const QString v = Utf8ValueText(QByteArrayView(s.data(), s.size()));
        return nested ? quoted(v) : v;
    }
    case DUCKDB_TYPE_BLOB: {
        const duckdb_string_t &s = static_cast<const duckdb_string_t *>(data)[row];
        QString v;
        // As DuckDB prints blobs: printable ASCII as is, other bytes as \xHH.
        for (uint32_t i = 0; i < s.size(); ++i) {
            // Unsigned, so that bytes from 128 up do not turn negative and slip past the range
            // test or spoil the hex digits.
            const unsigned char c = static_cast<unsigned char>(s.data()[i]);
            // Backslash and both quotes are escaped although they are printable, so a backslash in
            // the output stands for an escape. A line feed prints as \x0A.
            if (c >= 32 && c < 127 && c != '\\' && c != '\'' && c != '"')
                v.append(QChar(c));
            else
                v.append(QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("\\X"), QStringLiteral("\\x")));
        }
        return nested ? quoted(v) : v;
    }
    case DUCKDB_TYPE_BIT: return bitText(static_cast<const duckdb_string_t *>(data)[row]);
    case DUCKDB_TYPE_ENUM: {
        // The library allocates the dictionary string, and `takeString` frees it.
        const QString v = takeString(api, api.duckdb_enum_dictionary_value(
                                              type, enumIndex(api.duckdb_enum_internal_type(type), data, row)));
        return nested ? quoted(v) : v;
    }
    case DUCKDB_TYPE_LIST:
    case DUCKDB_TYPE_MAP: {
        // The rows of a list vector share one child vector, and the entry marks this row's slice
        // of it: offset 5 and length 2 mean the child's rows 5 and 6. With length 0 the loops do
        // not run and the brackets stay empty.
        const duckdb_list_entry entry = static_cast<const duckdb_list_entry *>(data)[row];
        const duckdb_vector child = api.duckdb_list_vector_get_child(vector);
        QStringList items;
        if (id == DUCKDB_TYPE_MAP) {
            // A map is a list of STRUCT(key, value).
            const duckdb_vector keys = api.duckdb_struct_vector_get_child(child, 0);
            const duckdb_vector values = api.duckdb_struct_vector_get_child(child, 1);
            // Key and value types are new handles owned by this code; the holders release them on
            // return, after the loop has used them.
            TypeHolder keyType{api, api.duckdb_map_type_key_type(type)};
            TypeHolder valueType{api, api.duckdb_map_type_value_type(type)};
            // Keys and values are parallel, so one index serves both: {'a'=1, 'b'=2}.
            for (quint64 i = 0; i < entry.length; ++i)
                items.append(text(api, keys, keyType.type, entry.offset + i, true) + u'='
                             + text(api, values, valueType.type, entry.offset + i, true));
            return u'{' + items.join(QStringLiteral(", ")) + u'}';
        }
        TypeHolder childType{api, api.duckdb_list_type_child_type(type)};
        for (quint64 i = 0; i < entry.length; ++i)
            items.append(text(api, child, childType.type, entry.offset + i, true));
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case DUCKDB_TYPE_ARRAY: {
        // An array has a fixed size and therefore no entries: with size 3, row 2 has the child's
        // rows 6 to 8.
        const quint64 size = api.duckdb_array_type_array_size(type);
        const duckdb_vector child = api.duckdb_array_vector_get_child(vector);
        TypeHolder childType{api, api.duckdb_array_type_child_type(type)};
        QStringList items;
        for (quint64 i = 0; i < size; ++i)
            items.append(text(api, child, childType.type, row * size + i, true));
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case DUCKDB_TYPE_STRUCT: {
        const quint64 count = api.duckdb_struct_type_child_count(type);
        QStringList items;
        // The members of a struct are vectors as long as their parent, so they are read at the
        // same `row`, without an offset. The result looks like {'a': 1, 'b': NULL}.
        for (quint64 i = 0; i < count; ++i) {
            TypeHolder childType{api, api.duckdb_struct_type_child_type(type, i)};
            const QString name = takeString(api, api.duckdb_struct_type_child_name(type, i));
            items.append(quoted(name) + QStringLiteral(": ")
                         + text(api, api.duckdb_struct_vector_get_child(vector, i), childType.type, row, true));
        }
        return u'{' + items.join(QStringLiteral(", ")) + u'}';
    }
    case DUCKDB_TYPE_UNION: {
        // A union is a struct whose first member is the tag of the one that holds the value.
        const duckdb_vector tags = api.duckdb_struct_vector_get_child(vector, 0);
        // The tag counts members from 0, and child 0 is the tag itself, hence the + 1 below: tag 0
        // selects child 1.
        const quint64 tag = static_cast<const uint8_t *>(api.duckdb_vector_get_data(tags))[row];
        TypeHolder memberType{api, api.duckdb_struct_type_child_type(type, tag + 1)};
        // `nested` is passed on unchanged, so a union prints just as the value it holds would in
        // its place.
        return text(api, api.duckdb_struct_vector_get_child(vector, tag + 1), memberType.type, row, nested);
    }
    default:
        // An unknown type gives a readable placeholder, so one such column does not stop the rest
        // of the row.
        return QStringLiteral("(%1)").arg(QStringLiteral("unsupported type %1").arg(int(id)));
    }
}

} // namespace TZDuckDBTypes
