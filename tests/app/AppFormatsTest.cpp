/*
 * Checks how the program's date and time formats are derived from two options over a locale's
 * settings, and how option fields are tidied when the user leaves them. Both parts are tables of
 * input and expected output. The formats are tested first with a fixed base, then through an
 * option handler, where the real locale supplies whatever an option leaves empty.
 */
#include "app/AppFormats.h"

#include "app/OptionCleanups.h"
#include "core/options/BaseOptionHandler.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A fixed base keeps the results independent of the machine's locale. Its time format holds "mm"
// for minutes on purpose, so even with empty options a conversion to "nn" must be seen.
TFormatSettings localeBase()
{
    TFormatSettings base = TFormatSettings::Invariant();
    base.ShortDateFormat = u"dd.mm.yyyy"_s;
    base.DateSeparator = u'.';
    base.LongTimeFormat = u"h:mm:ss"_s;   // as a locale pattern may come, minutes as "mm"
    base.TimeSeparator = u':';
    return base;
}

TEST(ProgramFormats, DateAndTimeFormatsFromTheOptions)
{
    struct Case
    {
        const char *name;
        QString dateOption, timeOption;
        QString shortDate;
        QChar dateSeparator;
        QString longTime;
        QChar timeSeparator;
    };
    // An "mm" after an hour becomes "nn": "mm hh:mm" gives "mm hh:nn". The separator is the
    // punctuation found outside quotes, so in "'on: 'dd/mm" the colon is skipped and "/" is taken.
    const Case cases[] = {
        {"empty options: the locale's, minutes fixed", {}, {}, u"dd.mm.yyyy"_s, u'.', u"h:nn:ss"_s, u':'},
        {"hh:mm:ss", {}, u"hh:mm:ss"_s, u"dd.mm.yyyy"_s, u'.', u"hh:nn:ss"_s, u':'},
        {"mm/dd/yyyy keeps its months", u"mm/dd/yyyy"_s, {}, u"mm/dd/yyyy"_s, u'/', u"h:nn:ss"_s, u':'},
        {"dashes", u"yyyy-mm-dd"_s, u"hh.mm"_s, u"yyyy-mm-dd"_s, u'-', u"hh.nn"_s, u'.'},
        {"quoted parts are passed over", u"'on: 'dd/mm"_s, u"\"at. \"hh:mm"_s, u"'on: 'dd/mm"_s, u'/',
         u"\"at. \"hh:nn"_s, u':'},
        {"no punctuation keeps the locale's separators", u"yyyymmdd"_s, u"hhmmss"_s, u"yyyymmdd"_s, u'.',
         u"hhnnss"_s, u':'},
        {"m before any hour stays the month", {}, u"mm hh:mm"_s, u"dd.mm.yyyy"_s, u'.', u"mm hh:nn"_s, u':'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TFormatSettings s = DeriveProgramFormatSettings(localeBase(), c.dateOption, c.timeOption);
        EXPECT_EQ(s.ShortDateFormat, c.shortDate);
        EXPECT_EQ(s.DateSeparator, c.dateSeparator);
        EXPECT_EQ(s.LongTimeFormat, c.longTime);
        EXPECT_EQ(s.TimeSeparator, c.timeSeparator);
        // Fields that the two options do not cover have to come through unchanged from the base.
        EXPECT_EQ(s.ShortTimeFormat, localeBase().ShortTimeFormat);
        EXPECT_EQ(s.DecimalSeparator, localeBase().DecimalSeparator);
    }
}

// A minimal handler with just the two options that the derivation reads. SetupOptions must run
// before values are set, as it registers the names.
class FormatOptions : public TBaseOptionHandler
{
public:
    void SetupOptions() override
    {
        AddOption(u"DefaultDataDateFormat"_s, QString());
        AddOption(u"DefaultDataTimeFormat"_s, QString());
    }
};

TEST(ProgramFormats, FromTheOptionHandler)
{
    FormatOptions options;
    options.SetupOptions();
    options.SetOption(u"DefaultDataTimeFormat"_s, u"hh:mm:ss"_s);
    options.SetOption(u"DefaultDataDateFormat"_s, u"yyyy/mm/dd"_s);
    const TFormatSettings s = DeriveProgramFormatSettings(options);
    EXPECT_EQ(s.LongTimeFormat, u"hh:nn:ss"_s);
    EXPECT_EQ(s.ShortDateFormat, u"yyyy/mm/dd"_s);
    EXPECT_EQ(s.DateSeparator, u'/');

    // Emptying the date option brings back the locale's own short date, so an earlier value does
    // not stick.
    options.SetOption(u"DefaultDataDateFormat"_s, QString());
    EXPECT_EQ(DeriveProgramFormatSettings(options).ShortDateFormat, LocaleFormatSettings().ShortDateFormat);
}

TEST(OptionCleanups, FieldsAreCleanedWhenLeft)
{
    struct Case
    {
        QString (*clean)(const QString &);
        QString text, cleaned;
    };
    // A filter keeps only what follows the last dot, so "*.tar.gz" gives "GZ" and "*.*" gives
    // nothing. The extension field strips dots and commas at the ends only, which leaves "S.Q"
    // whole. A delay that is not a whole number, such as "12.5", falls back to 250. A folder gains
    // a closing slash unless it has one, and a blank folder stays empty instead of turning into
    // "/".
    const Case cases[] = {
        {CleanFavoritesFiltersField, u"*.sql; *.txt"_s, u"SQL,TXT"_s},
        {CleanFavoritesFiltersField, u"sql;;.kwf,"_s, u"SQL,KWF"_s},
        {CleanFavoritesFiltersField, u"*.tar.gz"_s, u"GZ"_s},
        {CleanFavoritesFiltersField, u"*.*"_s, QString()},
        {CleanFavoritesFiltersField, QString(), QString()},
        {CleanExtensionField, u".kwf"_s, u"KWF"_s},
        {CleanExtensionField, u",.sql.,"_s, u"SQL"_s},
        {CleanExtensionField, u"s.q"_s, u"S.Q"_s},
        {CleanTypingPopupDelayField, u"abc"_s, u"250"_s},
        {CleanTypingPopupDelayField, QString(), u"250"_s},
        {CleanTypingPopupDelayField, u"12.5"_s, u"250"_s},
        {CleanTypingPopupDelayField, u"400"_s, u"400"_s},
        {CleanFolderField, u"  /home/u/sql  "_s, u"/home/u/sql/"_s},
        {CleanFolderField, u"/home/u/sql/"_s, u"/home/u/sql/"_s},
        {CleanFolderField, u"   "_s, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.clean(c.text), c.cleaned) << c.text.toStdString();
}

} // namespace
