#include "db/access/ZRowWriters.h"

#include "db/access/ZDriver.h"
#include "db/access/ZTemporal.h"
#include "platform/Utf8Text.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

void TZVariantRowWriter::start(int columnCount)
{
    FRow.resize(columnCount);
    for (QVariant &v : FRow)
        v = QVariant();
}

QVariant &TZVariantRowWriter::at(int column)
{
    // A driver that reports more values than columns grows the row rather
    // than writing past it.
    if (column >= FRow.size())
        FRow.resize(column + 1);
    return FRow[column];
}

void TZVariantRowWriter::setNull(int column)
{
    at(column) = QVariant();
}

void TZVariantRowWriter::setBoolean(int column, bool value)
{
    at(column) = value;
}

void TZVariantRowWriter::setInt64(int column, qint64 value)
{
    at(column) = qlonglong(value);
}

void TZVariantRowWriter::setUInt64(int column, quint64 value)
{
    at(column) = qulonglong(value);
}

void TZVariantRowWriter::setDouble(int column, double value)
{
    at(column) = value;
}

void TZVariantRowWriter::setDecimalText(int column, const char *text, qsizetype length)
{
    at(column) = QString::fromLatin1(text, length);
}

void TZVariantRowWriter::setUtf8(int column, const char *text, qsizetype length)
{
    at(column) = Utf8ValueText(QByteArrayView(text, length));
}

void TZVariantRowWriter::setUtf16(int column, const char16_t *text, qsizetype length)
{
    at(column) = QString(reinterpret_cast<const QChar *>(text), length);
}

void TZVariantRowWriter::setBytes(int column, const void *data, qsizetype length)
{
    at(column) = QByteArray(static_cast<const char *>(data), length);
}

void TZVariantRowWriter::setDate(int column, qint64 julianDay)
{
    at(column) = QDate::fromJulianDay(julianDay);
}

void TZVariantRowWriter::setTime(int column, qint64 microsecondsOfDay)
{
    at(column) = timeOfMicroseconds(microsecondsOfDay);
}

void TZVariantRowWriter::setTimestamp(int column, qint64 julianDay, qint64 microsecondsOfDay)
{
    at(column) = TZTimestamp::normalized(julianDay, microsecondsOfDay).toDateTime();
}

void writeVariant(IZRowWriter &writer, int column, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        writer.setNull(column);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        writer.setBoolean(column, value.toBool());
        return;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        writer.setInt64(column, value.toLongLong());
        return;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        writer.setUInt64(column, value.toULongLong());
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        writer.setDouble(column, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        writer.setBytes(column, bytes.constData(), bytes.size());
        return;
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (d.isValid())
            writer.setDate(column, d.toJulianDay());
        else
            writer.setNull(column);
        return;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (t.isValid())
            writer.setTime(column, microsecondsOfTime(t));
        else
            writer.setNull(column);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.isValid()) {
            const TZTimestamp ts = TZTimestamp::fromDateTime(dt);
            writer.setTimestamp(column, ts.julianDay, ts.microsecondsOfDay);
        } else {
            writer.setNull(column);
        }
        return;
    }
    default: {
        if (value.metaType() == QMetaType::fromType<TZTimestamp>()) {
            const TZTimestamp ts = value.value<TZTimestamp>();
            writer.setTimestamp(column, ts.julianDay, ts.microsecondsOfDay);
            return;
        }
        const QString text = value.toString();
        writer.setUtf16(column, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        return;
    }
    }
}

QList<QVariantList> ZReadAllRows(IZDriverCursor &cursor)
{
    QList<QVariantList> rows;
    TZVariantRowWriter row;
    for (;;) {
        row.start(cursor.columnCount());
        if (!cursor.fetch(row))
            break;
        rows.append(row.takeRow());
    }
    return rows;
}
