#pragma once

#include "core/format/FormatSettings.h"

#include <QString>

class TBaseOptionHandler;

// The program's date and time formats from the options
// "DefaultDataDateFormat" and "DefaultDataTimeFormat", on the base of the
// locale's conventions:
// - short date format: the date option when it is not empty, its date
//   separator the option's first punctuation character outside quotes (the
//   base's separator when it has none); otherwise the base's format and
//   separator;
// - long time format: the time option when it is not empty, else the base's,
//   in both cases with every "m"/"M" after an hour letter turned into the
//   minute letter (FixMinutesInDateFormat); its time separator is found in the
//   option as the date separator is, and is the base's for an empty option or
//   one without punctuation.
// Everything else is the base's. Formats are in the class library's notation;
// they are not checked here (the options dialog does). Pure; thread-safe.
TFormatSettings DeriveProgramFormatSettings(const TFormatSettings &Base, const QString &DateFormatOption,
                                            const QString &TimeFormatOption);

// The same from an option handler, on the base of LocaleFormatSettings().
TFormatSettings DeriveProgramFormatSettings(const TBaseOptionHandler &Options);
