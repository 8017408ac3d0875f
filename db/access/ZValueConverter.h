#pragma once

#include "db/access/ZFormats.h"
#include "db/access/ZTypes.h"

#include <QString>
#include <QVariant>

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
};
