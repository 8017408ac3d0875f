#pragma once

#include "db/access/ZFormats.h"
#include "db/access/ZTypes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

class IZRowWriter;
class TDateTimeFormat;
class TDateTimeParser;
class TZCell;

// Conversions between held values and text, by field type.
//  - toText: integers in decimal; floats with 15 significant digits; exact
//    decimals as they are; both with the locale's decimal separator;
//    booleans "True"/"False"; dates, times and timestamps with the display
//    formats; binary values as upper-case hexadecimal; NULL as "".
//  - toDisplayText: through a display pattern when one is given, else toText.
//  - fromText: by type with the edit formats and the locale's separators;
//    empty text is NULL except for text types; a text that does not convert
//    raises EZConversionError.
// Pure functions, thread-safe.
class TZValueConverter
{
public:
    static QString toText(const QVariant &value, TFieldType type, const TZFormats &formats);
    static QString toDisplayText(const QVariant &value, TFieldType type, const QString &displayFormat,
                                 const TZFormats &formats);
    // The same for a held cell, without making a QVariant (a time stamp or
    // time through a display format shows what the format asks for).
    static QString toText(const TZCell &cell, TFieldType type, const TZFormats &formats);
    static QString toDisplayText(const TZCell &cell, TFieldType type, const QString &displayFormat,
                                 const TZFormats &formats);
    static QVariant fromText(const QString &text, TFieldType type, const TZFormats &formats);
    // Canonical decimal text ("-12.5") of a number given with `decimalSeparator`;
    // nullopt-like empty string when it is no number.
    static QString normalizeDecimal(const QString &text, QChar decimalSeparator);
    // The same into `out` (ASCII); false when it is no number.
    static bool normalizeDecimal(QStringView text, QChar decimalSeparator, QByteArray &out);
};

// toText for many cells under one set of formats: each display format is
// compiled the first time a cell needs it, then kept. Gives exactly what
// TZValueConverter::toText gives. Keeps a reference to `formats`, which must
// outlive it and not change while it is used; one thread at a time.
class TZCellTextFormatter
{
public:
    explicit TZCellTextFormatter(const TZFormats &formats);
    ~TZCellTextFormatter();
    TZCellTextFormatter(const TZCellTextFormatter &) = delete;
    TZCellTextFormatter &operator=(const TZCellTextFormatter &) = delete;

    QString toText(const TZCell &cell, TFieldType type) const;

private:
    const TDateTimeFormat &compiled(std::unique_ptr<TDateTimeFormat> &slot, const TZFormatSettings &settings) const;

    const TZFormats &FFormats;
    mutable std::unique_ptr<TDateTimeFormat> FDate;
    mutable std::unique_ptr<TDateTimeFormat> FTime;
    mutable std::unique_ptr<TDateTimeFormat> FTimestamp;
};

// fromText for many texts of one field type: the edit formats are compiled
// once, and each value goes straight to a row writer (no QVariant). Gives
// what fromText gives, in the writer's kinds (integers as 64-bit, exact
// decimals as their canonical text, dates as Julian days, date-times and
// times to the microsecond of the fraction the text holds, where fromText
// stops at the millisecond); raises EZConversionError with fromText's
// message. Immutable after construction; not copyable.
class TZTextParser
{
public:
    TZTextParser(TFieldType type, const TZFormats &formats);
    ~TZTextParser();
    TZTextParser(TZTextParser &&) noexcept;
    TZTextParser &operator=(TZTextParser &&) noexcept;

    void write(const QString &text, IZRowWriter &writer, int column) const;

private:
    [[noreturn]] void fail(const QString &text) const;

    TFieldType FType = ftUnknown;
    TFormatSettings FLocale;
    QChar FSeparator;
    // The format, then the date part format, as fromText tries them.
    std::unique_ptr<TDateTimeParser> FFormat;
    std::unique_ptr<TDateTimeParser> FDatePart;
    mutable QByteArray FScratch;
};
