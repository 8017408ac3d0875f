#pragma once

#include "db/access/ZTypes.h"

#include <QString>

struct TZFormats;

// Whether a value typed into the bind-variable prompt suits the variable's
// data type (the prompt maps the type's name to a field type first). Empty
// and "[null]" (any letter case) are always valid. Integers must fit 64 bits,
// floats follow the process-wide format settings, dates, times and time
// stamps the edit formats of the query; a refused date or time sets
// ErrorText to "Format expected: " and that format. Other types take any
// text. UI thread (it reads the process-wide format settings).
bool ValidateBindValue(TFieldType DataType, const QString &Value, const TZFormats &EditFormats, QString &ErrorText);

// The same for a data type given as the bind-parameter editor's text
// ("Integer", "BigInt", "Timestamp", "String", ...), mapped to a field type
// as bind variables map their declared types; a text that names no type
// (such as "BigDecimal") takes any value.
bool ValidateBindValueText(const QString &DataTypeText, const QString &Value, const TZFormats &EditFormats,
                           QString &ErrorText);
