#pragma once

#include "db/access/ZDriver.h"

#include <QByteArray>
#include <QStringView>

#include <sql.h>
#include <sqlext.h>

// ODBC SQL types and the forms the driver reads values in. Pure functions,
// thread-safe.
//
// Mapping: BIT as boolean; TINYINT, SMALLINT, INTEGER and BIGINT as integers
// (unsigned where the driver says so); REAL, FLOAT and DOUBLE as floating
// point; NUMERIC and DECIMAL as exact decimal text; DATE, TIME and TIMESTAMP
// (ODBC 2 and 3 codes) to the microsecond, read from the driver's text so
// that a fraction is never cut; GUID as text typed stGUID, in small letters;
// CHAR and VARCHAR (narrow and wide) as strings; LONGVARCHAR (narrow and
// wide) as memo text; BINARY and VARBINARY as bytes; LONGVARBINARY as binary
// large objects; intervals and every type the driver invents as the text the driver gives.
// A value without the expected form (a date the driver writes its own way,
// "infinity") is written as its text, so nothing is lost.
namespace TZOdbcTypes {

// How the values of one column are read.
enum class Kind : quint8 { Text, Bytes, Boolean, Signed, Unsigned, Float, Decimal, Date, Time, Timestamp, Guid };

// The layer's SQL type of an ODBC SQL type code.
TZSQLType sqlTypeOf(int odbcType, bool isUnsigned = false) noexcept;

// Fills the type members of `column` (sqlType, fieldType, size, precision,
// scale) and returns how its values are read.
Kind describe(TZColumnDesc &column, int odbcType, qint64 columnSize, int decimalDigits, bool isUnsigned);

// The ODBC SQL type a value of the layer's SQL type is sent as.
SQLSMALLINT odbcTypeOf(TZSQLType type) noexcept;

// Writes a value the driver gave as text (read as `kind`): dates, times and
// time stamps parsed, decimals checked, GUIDs in lower case as the servers
// write them, anything else (or a value without the expected form) as the text.
void writeText(IZRowWriter &row, int column, Kind kind, QStringView text);

// The parsers writeText() uses, for tests. A time stamp takes " " or "T"
// between date and time, up to nine fraction digits (cut to six) and drops
// a zone after the time ("+02", "-05:30", "Z"): the wall time is kept.
bool parseDate(QStringView text, qint64 &julianDay);                 // "2024-02-29"
bool parseTime(QStringView text, qint64 &microseconds);              // "23:59:59.999999"
bool parseTimestamp(QStringView text, qint64 &julianDay, qint64 &microseconds);
// "-12.50", "+3", " 7 ", ".5" -> "-12.50", "3", "7", "0.5"; false for
// anything else (exponents, "NaN").
bool normalizedDecimal(QStringView text, QByteArray &decimal);

} // namespace TZOdbcTypes
