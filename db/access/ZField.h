#pragma once

#include "db/access/ZDriver.h"
#include "db/access/ZRowCache.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class TZAbstractRODataset;

// One column of an open data set, read at the data set's current row.
// Names are the server's labels; several fields may share a name.
// Owned by its data set and valid until the data set closes or moves to its
// next result. Same thread rules as the data set.
class TZField
{
public:
    TZField(TZAbstractRODataset &dataSet, int index, const TZColumnDesc &desc);

    int index() const noexcept { return FIndex; }
    const QString &fieldName() const noexcept { return FDesc.label; }
    // The label shown to users: the display label when one was set, else the name.
    QString displayName() const { return FDisplayLabel.isEmpty() ? FDesc.label : FDisplayLabel; }
    void setDisplayLabel(const QString &label) { FDisplayLabel = label; }
    TFieldType dataType() const noexcept { return FDesc.fieldType; }
    TZSQLType sqlType() const noexcept { return FDesc.sqlType; }
    int size() const noexcept { return FDesc.size; }
    int precision() const noexcept { return FDesc.precision; }
    int scale() const noexcept { return FDesc.scale; }
    const TZColumnDesc &columnDesc() const noexcept { return FDesc; }
    // Right for numbers, left for everything else.
    Qt::Alignment alignment() const noexcept;

    bool visible() const noexcept { return FVisible; }
    void setVisible(bool visible) noexcept { FVisible = visible; }
    bool readOnly() const noexcept { return FReadOnly; }
    void setReadOnly(bool readOnly) noexcept { FReadOnly = readOnly; }

    // A pattern in the class library's number or date-time notation; empty
    // for the data set's defaults.
    const QString &displayFormat() const noexcept { return FDisplayFormat; }
    void setDisplayFormat(const QString &format) { FDisplayFormat = format; }

    bool isBlob() const noexcept;     // binary or text large object
    bool isNull() const;
    // The held value: invalid for NULL; the kinds are TZCell::toVariant's
    // (time stamps and times cut to milliseconds).
    QVariant value() const;
    // The held value in place, at full precision: a time stamp's or time's
    // microseconds (TZCell::timestamp(), microsecondsOfDay()), an exact
    // decimal's text. Valid until the data set moves, fetches or changes.
    TZCell cell() const noexcept;
    // The value as text with the data set's display formats (NULL gives "").
    QString asString() const;
    // Like asString(), but through the field's display format when set.
    QString displayText() const;
    QByteArray asBytes() const;

    // Change the held value of the current row (no server write). A text is
    // converted with the data set's edit formats (EZConversionError).
    void setValue(const QVariant &value);
    void setAsString(const QString &text);
    // A clock time with its microseconds.
    void setTimeOfDay(qint64 microsecondsOfDay);
    void clear();

    // Writes the bytes (text as UTF-8) to a file; loads a file's bytes into
    // the field. Raise EZDatabaseError when the file cannot be used.
    void saveToFile(const QString &fileName) const;
    void loadFromFile(const QString &fileName);

private:
    TZAbstractRODataset &FDataSet;
    int FIndex;
    TZColumnDesc FDesc;
    QString FDisplayLabel;
    QString FDisplayFormat;
    bool FVisible = true;
    bool FReadOnly = false;
};
