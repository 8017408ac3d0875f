#pragma once

#include "db/access/ZDriver.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// How SQLite's declared column types and storage classes become the layer's
// types and values. Pure functions.
class TZSqliteTypes
{
public:
    // Fills sqlType, fieldType, size, precision and scale of `column` from a
    // declared type ("VARCHAR(20)", "NUMERIC(10,2)", "DATETIME"), following
    // SQLite's affinity rules for names it does not know. Without a declared
    // type (an expression) the storage class of the first value decides
    // (SQLITE_INTEGER ... SQLITE_NULL; 0 when there is no row).
    static void describe(TZColumnDesc &column, const QByteArray &declaredType, int firstStorageClass);

    // A date, time or timestamp (`type`) from SQLite's text forms
    // ("2024-12-31", "23:59:58.5", "2024-12-31 23:59:58.123456", "...T...",
    // a trailing "Z"), read from its UTF-8 bytes: the Julian day (0 for a
    // time) and the microseconds of the day (0 for a date; fraction digits
    // past the sixth are dropped). False when the text has another form.
    static bool parseTemporal(TZSQLType type, const char *text, int size, qint64 &julianDay,
                              qint64 &microsecondsOfDay);
    // Decimal text of a REAL stored in a decimal column: 15 significant
    // digits, never an exponent.
    static QString decimalText(double value);
    // The text SQLite's date functions read.
    static QString temporalText(const QVariant &value);
};
