/*
 * Covers where format settings come from. Qt's locale patterns are translated into the notation
 * that the formatter and parser use, and TFormatSettings::FromLocale is checked field by field for
 * three locales and then through real formatting and parsing calls, since fields that look right
 * must also work together. The last test deals with the program-wide settings, which it changes
 * and has to put back.
 */
#include "core/format/FormatSettings.h"

#include "core/format/DateTimeFormat.h"
#include "core/format/DateTimeParse.h"
#include "core/format/NumberFormat.h"
#include "core/format/NumberParse.h"

#include <QLocale>

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSettings, QtPatternsInTheClassLibraryNotation)
{
    // `separator` is the character the locale uses in its pattern, and `placeholder` is what the
    // translation writes for it. A separator of 0 becomes a null QChar, so no character is
    // replaced.
    struct Case { const char *qt; char16_t separator; char16_t placeholder; const char *expected; };
    // Qt tells months (MM) from minutes (mm) by case; here they become mm and nn. The time zone
    // mark t is dropped together with its blank or brackets. With "." as separator, the "/" of
    // dd/MM/yyyy is plain text and must be quoted, otherwise it would later be written as the date
    // separator. With "-" as separator, dd-MM-yyyy simply becomes dd/mm/yyyy. Texts such as 年 need
    // no quotes because they cannot be read as specifiers.
    const Case cases[] = {
        {"dd.MM.yyyy", u'.', u'/', "dd/mm/yyyy"}, {"M/d/yy", u'/', u'/', "m/d/yy"},
        {"d MMM yyyy", 0, u'/', "d mmm yyyy"}, {"dddd, MMMM d, yyyy", 0, u'/', "dddd, mmmm d, yyyy"},
        {"HH:mm:ss", u':', u':', "hh:nn:ss"}, {"H.mm.ss", u'.', u':', "h:nn:ss"},
        {"h:mm:ss AP t", u':', u':', "h:nn:ss ampm"}, {"h:mm ap", u':', u':', "h:nn ampm"},
        {"AP h:mm", u':', u':', "ampm h:nn"}, {"h:mm A", u':', u':', "h:nn ampm"},
        {"HH:mm:ss.zzz", u':', u':', "hh:nn:ss.zzz"}, {"HH:mm:ss t", u':', u':', "hh:nn:ss"},
        {"H:mm:ss (t)", u':', u':', "h:nn:ss"}, {"t HH:mm", u':', u':', "hh:nn"},
        // Literal text is quoted where it would read as a specifier.
        {"d 'de' MMMM 'de' yyyy", 0, u'/', "d \"de\" mmmm \"de\" yyyy"},
        {"H 'h' mm", u':', u':', "h \"h\" nn"}, {"yyyy'年'M'月'd'日'", 0, u'/', "yyyy年m月d日"},
        {"HH 'o''clock'", 0, u':', "hh \"o'clock\""}, {"h''mm", 0, u':', "h\"'\"nn"},
        {"dd/MM/yyyy", u'.', u'/', "dd\"/\"mm\"/\"yyyy"}, {"HH:mm", u'.', u':', "hh\":\"nn"},
        {"dd-MM-yyyy", u'-', u'/', "dd/mm/yyyy"}, {"x", 0, u'/', "\"x\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QtToClassLibraryFormat(QString::fromUtf8(c.qt), QChar(c.separator), QChar(c.placeholder)),
                  QString::fromUtf8(c.expected))
            << c.qt;
    }
}

TEST(FormatSettings, FilledFromALocale)
{
    const QDate date(2024, 3, 5);
    const QTime time(14, 7, 9);

    const TFormatSettings us = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral("m/d/yyyy"));   // Qt's two-digit year widened
    EXPECT_EQ(us.LongTimeFormat, QStringLiteral("h:nn:ss ampm"));
    EXPECT_EQ(us.TimePMString, QStringLiteral("PM"));
    EXPECT_EQ(us.DateSeparator, u'/');
    EXPECT_EQ(us.DecimalSeparator, u'.');
    EXPECT_EQ(us.ThousandSeparator, u',');
    EXPECT_EQ(us.ListSeparator, u',');
    EXPECT_EQ(us.CurrencyString, QStringLiteral("$"));
    EXPECT_EQ(us.CurrencyFormat, 0);
    // Runs the fields together: date pattern, 12-hour time pattern, separators and the PM text all
    // have to agree to give this line. The parse two lines below goes the opposite way.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), date, time, us), QStringLiteral("3/5/2024 2:07:09 PM"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddddd"), date, time, us), QStringLiteral("Tuesday, March 5, 2024"));
    EXPECT_EQ(StrToDateTime(QStringLiteral("3/5/2024 2:07:09 PM"), us), QDateTime(date, time, Qt::UTC));

    const TFormatSettings de = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    // The German pattern is stored with slashes and the point goes into DateSeparator, so the
    // stored pattern does not depend on the separator.
    EXPECT_EQ(de.ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(de.DateSeparator, u'.');
    EXPECT_EQ(de.LongTimeFormat, QStringLiteral("hh:nn:ss"));
    EXPECT_EQ(de.DecimalSeparator, u',');
    EXPECT_EQ(de.ThousandSeparator, u'.');
    EXPECT_EQ(de.ListSeparator, u';');
    EXPECT_EQ(de.CurrencyFormat, 3);   // "1 €"
    EXPECT_EQ(de.NegCurrFormat, 8);    // "-1 €"
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("März"));
    // Qt numbers weekdays from Monday as 1, but these lists start with Sunday at index 0.
    EXPECT_EQ(de.LongDayNames[0], QStringLiteral("Sonntag"));
    EXPECT_EQ(DateTimeToStr(QDateTime(date, time, Qt::UTC), de), QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddddd"), date, time, de), QStringLiteral("Dienstag, 5. März 2024"));
    // In the mask the comma and point keep their fixed roles; the output swaps them according to
    // the settings.
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, de), QStringLiteral("1.234,50"));
    EXPECT_EQ(StrToDate(QStringLiteral("05.03.2024"), de), date);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1234,5"), de), 1234.5);

    // Finnish separates hours and minutes with a point.
    const TFormatSettings fi = TFormatSettings::FromLocale(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(fi.TimeSeparator, u'.');
    EXPECT_EQ(fi.LongTimeFormat, QStringLiteral("h:nn:ss"));
    EXPECT_EQ(TimeToStr(time, fi), QStringLiteral("14.07.09"));
    // The parser has to take the point as a separator of hours, minutes and seconds here, not as
    // the start of a fraction.
    EXPECT_EQ(StrToTime(QStringLiteral("14.07.09"), fi), time);
}

TEST(FormatSettings, StartUpTakesTheLocale)
{
    // FormatSettings() hands out a modifiable object shared by the whole program. Its state is
    // saved so that tests running later in the same process are not affected.
    const TFormatSettings saved = FormatSettings();
    const TFormatSettings &locale = LocaleFormatSettings();
    // Comparing addresses shows that both calls return the same object and not a fresh copy.
    EXPECT_EQ(&locale, &LocaleFormatSettings());
    EXPECT_EQ(locale.LongMonthNames.size(), 12);
    EXPECT_EQ(locale.ShortDayNames.size(), 7);
    // Loads the shared settings from the locale again, whatever an earlier test left in them.
    InitFormatSettings();
    EXPECT_EQ(FormatSettings().ShortDateFormat, locale.ShortDateFormat);
    EXPECT_EQ(FormatSettings().DecimalSeparator, locale.DecimalSeparator);
    // Copies are independent: a query's own formats leave the program's alone.
    TFormatSettings copy = FormatSettings();
    copy.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    EXPECT_EQ(FormatSettings().ShortDateFormat, locale.ShortDateFormat);
    // The checks above are EXPECTs, which go on after a failure, so a failed check does not skip
    // this restore.
    FormatSettings() = saved;
}

} // namespace
