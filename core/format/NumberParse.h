#pragma once

#include "core/format/FormatSettings.h"

#include <QString>

// Text to numbers. Blanks and control characters at both ends are ignored.
// A decimal number is an optional sign, digits with at most one decimal
// separator of the settings (digits on at least one side), and an optional
// exponent ("E", "e", optional sign, digits). Thousand separators are not
// accepted: "1,234" under a comma thousand separator is no number, so a typed
// value is never read as a different one. The Try forms return false; the
// others raise EConvertError with a message that quotes the text.
// The default settings are the process-wide ones (UI thread only).

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings = FormatSettings());
double StrToFloat(const QString &text, const TFormatSettings &settings = FormatSettings());

// Optional sign and decimal digits; false or EConvertError outside the range.
bool TryStrToInt64(const QString &text, qint64 &value);
qint64 StrToInt64(const QString &text);
bool TryStrToInt(const QString &text, int &value);
int StrToInt(const QString &text);

// A decimal number in the settings' notation turned into exact C notation
// ("-1234.5", "1.5E-3"), for values that must not pass through a double.
bool TryStrToDecimal(const QString &text, QString &decimalText, const TFormatSettings &settings = FormatSettings());
QString StrToDecimal(const QString &text, const TFormatSettings &settings = FormatSettings());
