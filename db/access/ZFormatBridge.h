#pragma once

#include "core/FormatSettings.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The layer's only calls into date, time and number patterns of the class
// library's notation ("yyyy-mm-dd hh:nn:ss.zzz", "#,##0.00"), all served by the
// format engine in core. Pure functions.
namespace TZFormatBridge {

QString formatDateTime(const QString &pattern, const QDateTime &value, const TFormatSettings &settings);
// `decimalText` is an exact decimal ("-1234.5"); a text that is not one is
// returned as it is.
QString formatNumber(const QString &pattern, const QString &decimalText, const TFormatSettings &settings);
QString formatFloat(const QString &pattern, double value, const TFormatSettings &settings);
// The class library's float text: 15 significant digits, "1E20" exponents.
QString floatText(double value, const TFormatSettings &settings);
// nullopt when `text` does not fit `pattern`.
std::optional<QDateTime> parseDateTime(const QString &text, const QString &pattern,
                                       const TFormatSettings &settings);

} // namespace TZFormatBridge
