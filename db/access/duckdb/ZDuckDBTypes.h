#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowWriter.h"
#include "db/access/duckdb/ZDuckDBApi.h"

#include <QString>

// Column descriptions and value decoding for DuckDB's data chunks. Pure
// functions of their arguments; the caller holds the connection's lock while
// the chunk lives.
//
// Values go to the row writer as the library holds them: integers, floats,
// booleans, dates, times and time stamps (naive; TIMESTAMPTZ as its UTC
// value) natively; DECIMAL, HUGEINT and UHUGEINT as exact decimal text;
// VARCHAR as text and BLOB as bytes; every other kind (INTERVAL, UUID, ENUM,
// BIT, TIME WITH TIME ZONE, LIST, STRUCT, MAP, ARRAY, UNION) as its text,
// nested values in DuckDB's literal notation.
namespace TZDuckDBTypes {

// Fills the type members of `desc` from a column's logical type.
void describe(const TZDuckDBApi &api, duckdb_c::duckdb_logical_type type, TZColumnDesc &desc);

// Writes row `row` of `vector` (of logical type `type`) into `column`.
void write(const TZDuckDBApi &api, duckdb_c::duckdb_vector vector, duckdb_c::duckdb_logical_type type,
           quint64 row, IZRowWriter &writer, int column);

// The text of row `row` of `vector`; `nested` quotes strings as literals.
QString text(const TZDuckDBApi &api, duckdb_c::duckdb_vector vector, duckdb_c::duckdb_logical_type type,
             quint64 row, bool nested = false);

// Exact decimal text of a 128-bit integer scaled by 10^-scale.
QByteArray decimalText(__int128 value, int scale);
QByteArray unsignedText(unsigned __int128 value);

// The error-type name the library gives a result error ("CATALOG").
QString errorTypeName(int errorType);
// The error-type name at the start of an error text ("Parser Error: …" → "PARSER").
QString errorTypeOfMessage(const QString &message);

// An error text of the library, read. With the setting "errors_as_json" (the
// driver turns it on at open) the library writes a JSON object, behind
// "Parser Error: " for a syntax error, holding the error's type, its text
// and, where it knows one, "position": the byte offset of the fault in the
// UTF-8 text of the statements it was given. A plain text ("Binder Error:
// …", also when a session turned the setting off) stands as it is, with the
// type its start names and no offset.
struct ErrorText
{
    QString message;      // "Binder Error: Referenced column …"
    QString type;         // "BINDER"; empty when the text names none
    int byteOffset = -1;  // -1 when unknown
};
ErrorText readError(const QString &text);

} // namespace TZDuckDBTypes
