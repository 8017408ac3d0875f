#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowWriter.h"

#include <QByteArray>

// PostgreSQL column types and values in the server's text format, as the
// driver receives them with DateStyle ISO, IntervalStyle postgres and
// bytea_output hex (set at connect). Pure functions, thread-safe.
//
// Mapping: bool; int2/int4/int8 and oid as integers; float4/float8; numeric
// as exact decimal text; money as exact decimal text of the server's
// currency scale; date, time and timestamp to the microsecond; timestamptz
// as the naive wall time the server shows in the session's time zone;
// timetz, interval, bit strings, arrays and every other type as the text the
// server sends (arrays typed stArray); uuid as text typed stGUID; bytea as
// bytes; text, json, jsonb and xml as memo text; refcursor as the cursor's
// name typed stResultSet.
namespace TZPostgresTypes {

// How the values of one column are read.
enum class Kind : quint8 { Text, Boolean, Integer, Float, Decimal, Money, Date, Time, Timestamp, Bytes };

// Fills the type members of `column` for the type `oid` with modifier
// `typmod` (-1 none) and returns how its values are read.
Kind describe(TZColumnDesc &column, unsigned oid, int typmod);

// Writes the value `text` (not NUL-terminated, `length` bytes) of a column
// read as `kind` to `row`. A value without the expected form (infinity,
// "NaN", a date in a style the user set) is written as its text, so nothing
// is lost. `moneyScale` is the number of decimal places the server shows
// for money. Dates, times and time stamps are read in ZTextValues' forms
// with years of four digits or more, " BC" and zones ("2024-02-29",
// "0044-03-15 BC", "2024-02-29 23:59:59.999999+05:30", zone dropped).
void write(IZRowWriter &row, int column, Kind kind, const char *text, int length, int moneyScale);

// The decoders write() uses, for tests.
bool decodeHexBytes(const char *text, int length, QByteArray &bytes);   // "\x00ff"
// "$1,234.56", "-$0.05", "($3.00)" with `scale` decimals -> "1234.56", "-0.05", "-3.00".
bool moneyToDecimal(const char *text, int length, int scale, QByteArray &decimal);
// The decimals of money from its text for 1.5 ("$1.50" -> 2), -1 when unclear.
int moneyScaleOf(const char *textOfOneAndAHalf, int length);

} // namespace TZPostgresTypes
