#pragma once

#include "core/format/FormatSettings.h"

#include <QString>

// One conversion convention of a connection or data set: the locale's
// separators and names, and the pattern in the class library's notation
// ("yyyy-mm-dd hh:nn:ss"). Timestamp settings also carry their date and time
// parts separately.
struct TZFormatSettings
{
    TFormatSettings locale = FormatSettings();
    QString format;
    QString datePartFormat;
    QString timePartFormat;
};

// Display formats turn values into the text a grid shows; edit formats parse
// the text a user types (parameters, edited cells). A connection holds one
// set; each data set takes a copy at creation that it may change.
// A plain value.
struct TZFormats
{
    TZFormatSettings displayDate;
    TZFormatSettings displayTime;
    TZFormatSettings displayTimestamp;
    TZFormatSettings editDate;
    TZFormatSettings editTime;
    TZFormatSettings editTimestamp;

    // Taken from the process-wide format settings.
    static TZFormats fromGlobalSettings();
};
