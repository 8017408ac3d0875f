#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowWriter.h"

#include <QString>

#include <mysql.h>

// MariaDB/MySQL column types and values in the text protocol, as the driver
// receives them over a utf8mb4 connection. Pure functions, thread-safe.
//
// Mapping: TINYINT, SMALLINT, MEDIUMINT, INT and BIGINT as integers (signed
// or unsigned as declared; TINYINT(1) stays an integer); YEAR as a small
// integer; FLOAT and DOUBLE as floating point; DECIMAL as exact decimal text;
// DATE, TIME, DATETIME and TIMESTAMP to the microsecond; BIT as its bytes
// (most significant first); CHAR and VARCHAR as strings, BINARY and VARBINARY
// as bytes; the TEXT family (and JSON) as memo text, the BLOB family and
// GEOMETRY as binary large objects; ENUM and SET as strings. A value without
// the expected form (the zero date "0000-00-00", a TIME beyond one day) is
// written as its text, so nothing is lost.
namespace TZMySQLTypes {

// How the values of one column are read.
enum class Kind : quint8 { Text, Bytes, Signed, Unsigned, Float, Decimal, Date, Time, Timestamp };

// Fills the type members of `column` for `field` and returns how its values
// are read.
Kind describe(TZColumnDesc &column, const MYSQL_FIELD &field);

// The SQL type of a column or parameter that information_schema describes by
// its DATA_TYPE ("varchar", "bigint") and COLUMN_TYPE ("bigint(20) unsigned",
// "tinyint(1)").
TZSQLType sqlTypeOfSchemaType(const QString &dataType, const QString &columnType);

// Writes the value `text` (`length` bytes) of a column read as `kind`.
// Dates, times and time stamps are read in ZTextValues' forms with
// four-digit years and fractions of up to six digits ("2024-02-29
// 23:59:59.999999").
void write(IZRowWriter &row, int column, Kind kind, const char *text, qsizetype length);

} // namespace TZMySQLTypes
