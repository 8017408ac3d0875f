/*
 * Lays the user's date and time options over a base set of formats. The handler overload fetches
 * the options and the locale's base, then calls the other one, which works on a copy and leaves
 * the base untouched.
 */
#include "app/AppFormats.h"

#include "core/options/BaseOptionHandler.h"
#include "core/text/ConvertUtils.h"
#include "core/text/TextUtils.h"

TFormatSettings DeriveProgramFormatSettings(const TFormatSettings &Base, const QString &DateFormatOption,
                                            const QString &TimeFormatOption)
{
    TFormatSettings settings = Base;
    if (!DateFormatOption.isEmpty()) {
        settings.ShortDateFormat = DateFormatOption;
        // "dd.mm.yyyy" gives "." as the separator; an option without punctuation gives a null
        // character, and the base's separator stays.
        const QChar separator = FirstUnquotedPunctuation(DateFormatOption);
        if (!separator.isNull())
            settings.DateSeparator = separator;
    }
    settings.LongTimeFormat = FixMinutesInDateFormat(TimeFormatOption.isEmpty() ? Base.LongTimeFormat
                                                                                : TimeFormatOption);
    // Searched in the option, not in the resulting format, so an empty option keeps the base's
    // separator.
    const QChar separator = FirstUnquotedPunctuation(TimeFormatOption);
    if (!separator.isNull())
        settings.TimeSeparator = separator;
    return settings;
}

TFormatSettings DeriveProgramFormatSettings(const TBaseOptionHandler &Options)
{
    return DeriveProgramFormatSettings(LocaleFormatSettings(),
                                       Options.GetOption(QStringLiteral("DefaultDataDateFormat")),
                                       Options.GetOption(QStringLiteral("DefaultDataTimeFormat")));
}
