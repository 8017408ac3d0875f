#pragma once

#include "core/FormatSettings.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The layer's only calls into date, time and number patterns of the class
// library's notation ("yyyy-mm-dd hh:nn:ss.zzz", "#,##0.00"). Pure functions.
namespace TZFormatBridge {

QString formatDateTime(const QString &pattern, const QDateTime &value, const TFormatSettings &settings);
// `decimalText` is an exact decimal ("-1234.5").
QString formatNumber(const QString &pattern, const QString &decimalText, const TFormatSettings &settings);
// nullopt when `text` does not fit `pattern`.
std::optional<QDateTime> parseDateTime(const QString &text, const QString &pattern,
                                       const TFormatSettings &settings);

} // namespace TZFormatBridge
