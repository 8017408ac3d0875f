#pragma once

#include "core/format/NumberFormat.h"
#include "db/access/ZTypes.h"
#include "db/access/ZValueConverter.h"

#include <QByteArray>
#include <QDate>

#include <memory>

struct TZFormats;
class TZCell;

namespace Tranvex {

// A floating-point value as the export writes it: the fewest digits that
// read back as the same number (a single-precision column's value as that
// single), laid out as a number's display text is, with the display
// locale's decimal separator. A display text of fifteen digits would change
// the value that an import of the file stores.
class TExportFloatText
{
public:
    explicit TExportFloatText(const TZFormats &formats);
    QString text(double value, TFieldType type) const;

private:
    TNumberFormat FLayout;
};

// A held value's text as the export writes it, appended in UTF-8 to a byte
// buffer: the display text TZCellTextFormatter gives (empty for NULL), a
// binary value as upper-case hexadecimal. Integers, Booleans, exact
// decimals, texts and dates, times and time stamps go straight into the
// bytes, whatever the display formats hold; floats as TExportFloatText
// writes them; the rare values that are not well-formed text or lie outside
// the calendar go through the formatter's QString and come out as it
// encodes them.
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
    TExportFloatText FFloats;
    std::unique_ptr<TDateFormat> FDate;
    std::unique_ptr<TDateFormat> FTime;
    std::unique_ptr<TDateFormat> FTimestamp;
    QByteArray FDecimalSeparator;   // empty for "."
};

} // namespace Tranvex
