#pragma once

#include "db/access/ZTypes.h"
#include "db/access/ZValueConverter.h"

#include <QByteArray>
#include <QDate>

#include <memory>

struct TZFormats;
class TZCell;

namespace Tranvex {

// A held value's text as the export writes it, appended in UTF-8 to a byte
// buffer: the display text TZCellTextFormatter gives (empty for NULL), a
// binary value as upper-case hexadecimal. Integers, Booleans, exact
// decimals, texts and dates, times and time stamps go straight into the
// bytes, whatever the display formats hold; floats, and the rare values
// that are not well-formed text or lie outside the calendar, go through
// the formatter's QString and come out as it encodes them.
//
// For the formats of one data set, which must outlive the object.
// Immutable after construction; one thread at a time.
class TExportUtf8Text
{
public:
    explicit TExportUtf8Text(const TZFormats &formats);
    ~TExportUtf8Text();
    TExportUtf8Text(const TExportUtf8Text &) = delete;
    TExportUtf8Text &operator=(const TExportUtf8Text &) = delete;

    // `binary`: the column's type holds bytes.
    void append(const TZCell &cell, TFieldType type, bool binary, QByteArray &out) const;

private:
    class TDateFormat;
    bool appendTemporal(const TZCell &cell, TFieldType type, QByteArray &out) const;
    void appendDecimal(const TZCell &cell, QByteArray &out) const;
    void appendText(const TZCell &cell, QByteArray &out) const;

    TZCellTextFormatter FTexts;
    std::unique_ptr<TDateFormat> FDate;
    std::unique_ptr<TDateFormat> FTime;
    std::unique_ptr<TDateFormat> FTimestamp;
    QByteArray FDecimalSeparator;   // empty for "."
};

} // namespace Tranvex
