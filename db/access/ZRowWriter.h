#pragma once

#include <QtGlobal>

// How a driver hands one fetched row to the data set: one call per column,
// in any order, each column set exactly once per row. The writer copies what
// it is given before the call returns, so the driver may pass pointers into
// its own buffers. A column never set holds NULL.
//
// Dates are Julian day numbers (as QDate::toJulianDay gives them); times are
// microseconds since midnight; time stamps are naive (no zone) and carry the
// server's full microsecond precision, which QDateTime alone would cut to
// milliseconds.
class IZRowWriter
{
public:
    virtual ~IZRowWriter() = default;

    virtual void setNull(int column) = 0;
    virtual void setBoolean(int column, bool value) = 0;
    virtual void setInt64(int column, qint64 value) = 0;
    virtual void setUInt64(int column, quint64 value) = 0;
    virtual void setDouble(int column, double value) = 0;
    // An exact number as decimal text ("-12.3400", "1E+5" is not allowed):
    // ASCII digits, an optional leading "-" and an optional ".".
    virtual void setDecimalText(int column, const char *text, qsizetype length) = 0;
    virtual void setUtf8(int column, const char *text, qsizetype length) = 0;
    virtual void setUtf16(int column, const char16_t *text, qsizetype length) = 0;
    virtual void setBytes(int column, const void *data, qsizetype length) = 0;
    virtual void setDate(int column, qint64 julianDay) = 0;
    virtual void setTime(int column, qint64 microsecondsOfDay) = 0;
    virtual void setTimestamp(int column, qint64 julianDay, qint64 microsecondsOfDay) = 0;
};
