#pragma once

#include "db/access/ZRowWriter.h"

#include <QVariant>
#include <QVariantList>

// Row writers for the places that read a result outside a data set, and the
// way back from a QVariant to the writer's calls. Same thread rules as the
// row they fill: one thread at a time.

class IZDriverCursor;

// Collects one row as QVariants of the kinds a data set's values have:
// bool, qlonglong, qulonglong, double, QString (exact decimals as their
// text), QByteArray, QDate, QTime and QDateTime (naive, Qt::UTC, cut to
// milliseconds); NULL is an invalid QVariant.
class TZVariantRowWriter : public IZRowWriter
{
public:
    // Makes the row `columnCount` NULLs.
    void start(int columnCount);
    QVariantList &row() noexcept { return FRow; }
    QVariantList takeRow() { return std::move(FRow); }

    void setNull(int column) override;
    void setBoolean(int column, bool value) override;
    void setInt64(int column, qint64 value) override;
    void setUInt64(int column, quint64 value) override;
    void setDouble(int column, double value) override;
    void setDecimalText(int column, const char *text, qsizetype length) override;
    void setUtf8(int column, const char *text, qsizetype length) override;
    void setUtf16(int column, const char16_t *text, qsizetype length) override;
    void setBytes(int column, const void *data, qsizetype length) override;
    void setDate(int column, qint64 julianDay) override;
    void setTime(int column, qint64 microsecondsOfDay) override;
    void setTimestamp(int column, qint64 julianDay, qint64 microsecondsOfDay) override;

private:
    QVariant &at(int column);
    QVariantList FRow;
};

// Every row `cursor` gives from where it stands on, as TZVariantRowWriter
// collects them.
QList<QVariantList> ZReadAllRows(IZDriverCursor &cursor);

// Takes a row and keeps nothing (for results read only to their end).
class TZSkipRowWriter : public IZRowWriter
{
public:
    void setNull(int) override {}
    void setBoolean(int, bool) override {}
    void setInt64(int, qint64) override {}
    void setUInt64(int, quint64) override {}
    void setDouble(int, double) override {}
    void setDecimalText(int, const char *, qsizetype) override {}
    void setUtf8(int, const char *, qsizetype) override {}
    void setUtf16(int, const char16_t *, qsizetype) override {}
    void setBytes(int, const void *, qsizetype) override {}
    void setDate(int, qint64) override {}
    void setTime(int, qint64) override {}
    void setTimestamp(int, qint64, qint64) override {}
};

// Hands `value` to `writer` with the call of its kind: integers of any width
// as 64-bit (unsigned ones unsigned), floats as doubles, texts as UTF-16,
// QByteArray as bytes, QDate/QTime/QDateTime (date and clock time as they
// read) as date, time and time stamp; an invalid value, or an invalid date
// or time, as NULL; any other kind as its text.
void writeVariant(IZRowWriter &writer, int column, const QVariant &value);
