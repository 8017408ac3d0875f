#pragma once

#include "core/format/FormatSettings.h"

#include <QString>

// A numeric column's display format as the user chose it in the number
// format dialog, and the number mask it stands for. A plain value type.
struct TColumnFormatNumeric
{
    int DecimalPlaces = 0;   // 0..100
    bool ThousandSeparator = false;
    bool CurrencySymbol = false;

    // "#,##" with the thousand separator, then "0", then "." and one "0" per
    // decimal place: "#,##0.00", "0". With the currency symbol, the settings'
    // currency string goes where their currency format puts it (0 before the
    // number, 1 after it, 2 before it with a blank, 3 after it with a blank),
    // in quotes so that its characters ("kr.") never read as mask characters.
    QString GetFormatString(const TFormatSettings &settings = FormatSettings()) const;

    bool operator==(const TColumnFormatNumeric &) const = default;
};

// `text` as a literal of a number mask: in double quotes, or in single quotes
// when it holds a double quote (a text holding both is quoted piecewise).
QString QuoteNumberFormatLiteral(const QString &text);
