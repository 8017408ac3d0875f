#include "db/access/ZFormats.h"

TZFormats TZFormats::fromGlobalSettings()
{
    const TFormatSettings &fs = FormatSettings();
    TZFormatSettings date{fs, fs.ShortDateFormat, fs.ShortDateFormat, QString()};
    TZFormatSettings time{fs, fs.LongTimeFormat, QString(), fs.LongTimeFormat};
    TZFormatSettings stamp{fs, fs.ShortDateFormat + u' ' + fs.LongTimeFormat, fs.ShortDateFormat,
                           fs.LongTimeFormat};
    return TZFormats{date, time, stamp, date, time, stamp};
}
