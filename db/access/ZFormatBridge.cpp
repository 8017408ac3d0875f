#include "db/access/ZFormatBridge.h"

#include "core/DateTimeFormat.h"
#include "core/DateTimeParse.h"
#include "core/DecimalDigits.h"
#include "core/NumberFormat.h"

QString TZFormatBridge::formatDateTime(const QString &pattern, const QDateTime &value, const TFormatSettings &settings)
{
    return FormatDateTime(pattern, value, settings);
}

QString TZFormatBridge::formatNumber(const QString &pattern, const QString &decimalText, const TFormatSettings &settings)
{
    TDecimalDigits value;
    // A value the driver gave as text of another form is shown unformatted
    // rather than failing the whole row.
    if (!TDecimalDigits::fromText(decimalText, value))
        return decimalText;
    return TNumberFormat(pattern, settings).format(value);
}

QString TZFormatBridge::formatFloat(const QString &pattern, double value, const TFormatSettings &settings)
{
    return FormatFloat(pattern, value, settings);
}

QString TZFormatBridge::floatText(double value, const TFormatSettings &settings)
{
    return FloatToStr(value, settings);
}

std::optional<QDateTime> TZFormatBridge::parseDateTime(const QString &text, const QString &pattern,
                                                       const TFormatSettings &settings)
{
    QDateTime value;
    if (!TryStrToDateTimeFmt(text, pattern, value, settings))
        return std::nullopt;
    return value;
}
