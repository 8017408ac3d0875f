#include "core/format/DateTimeParse.h"

#include "core/format/ConvertError.h"
#include "tests/core/format/ExpectConvertError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the table. An invalid `date`, written {}, marks a text that must be refused; `time`
// is then not looked at.
struct Case
{
    const char *format;
    const char *text;
    QDate date;     // invalid: the text must be refused
    QTime time;
};

const QTime Midnight(0, 0);

TEST(DateTimeParse, TextsByFormat)
{
    // Formats without date parts yield this zero date, so a valid date still marks those rows as
    // accepted.
    const QDate zero = ZeroDate();
    // "mm/dd" has no year, and the parser fills in the current one. The expected value therefore
    // has to be computed at run time.
    const int thisYear = QDate::currentDate().year();
    // Some neighbouring rows differ on purpose. After ".zzz" the digits are a fraction, so .5
    // means 500 ms, but after ".z" they are a count, so .5 means 5 ms. Separated numbers may be
    // short, as in 1/2/2024, whereas touching ones need their full width, so "2024035" fails for
    // yyyymmdd. Text may end before a part of the time but not after a dangling separator: "14"
    // passes for hh:nn:ss and "14:" does not. Without its mark, an ampm format reads the 24-hour
    // clock, so "14:07" passes while "13:00 pm" is refused.
    const Case cases[] = {
        // Formats the program itself uses and offers.
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045", {2024, 3, 5}, {14, 7, 9, 45}},
        {"dd-mmm-yyyy", "31-DEC-2021", {2021, 12, 31}, Midnight},
        {"dd-mmm-yyyy", "31-December-2021", {2021, 12, 31}, Midnight},
        {"hh:nn ampm", "11:59 PM", zero, {23, 59}},
        {"hh:nn ampm", "12:05 am", zero, {0, 5}},
        {"hh:nn ampm", "12:05 PM", zero, {12, 5}},
        {"HH:NN:SS.ZZZ AMPM", "11:59:32.123 PM", zero, {23, 59, 32, 123}},
        {"mm/dd/yyyy", "12/31/2021", {2021, 12, 31}, Midnight},
        {"dd/mm/yyyy", "31/12/2021", {2021, 12, 31}, Midnight},
        {"yyyymmdd", "20240305", {2024, 3, 5}, Midnight},
        {"yyyymmddhhnnss", "20240305140709", {2024, 3, 5}, {14, 7, 9}},

        // Numbers take one or two digits; blanks are loose; letters ignore case.
        {"dd/mm/yyyy", "1/2/2024", {2024, 2, 1}, Midnight},
        {"d/m/yyyy", "01/02/2024", {2024, 2, 1}, Midnight},
        {"dd/mm/yyyy", "  01/02/2024 ", {2024, 2, 1}, Midnight},
        {"hh:nn", "9:5", zero, {9, 5}},
        {"yyyy-mm-dd hh:nn", "2024-03-05    14:07", {2024, 3, 5}, {14, 7}},
        {"yyyy-mm-dd hh:nn", "2024-03-05T14:07", {}, {}},
        {"yyyy-mm-dd'T'hh:nn", "2024-03-05t14:07", {2024, 3, 5}, {14, 7}},
        {"hh:nn ampm", "11:59PM", zero, {23, 59}},
        {"h:nn a/p", "1:15 p", zero, {13, 15}},
        {"h:nn am/pm", "1:15 AM", zero, {1, 15}},
        {"ddd, d mmm yyyy", "Tue, 5 Mar 2024", {2024, 3, 5}, Midnight},
        {"dddd d mmmm yyyy", "tuesday 5 march 2024", {2024, 3, 5}, Midnight},

        // The minutes rule applies to parsing as well.
        {"dd.mm.yyyy hh:mm", "05.03.2024 14:07", {2024, 3, 5}, {14, 7}},

        // Fractions of a second.
        {"hh:nn:ss.zzz", "10:00:00.5", zero, {10, 0, 0, 500}},
        {"hh:nn:ss.zzz", "10:00:00.123456", zero, {10, 0, 0, 123}},
        {"hh:nn:ss.z", "10:00:00.5", zero, {10, 0, 0, 5}},
        {"hh:nn:ss", "10:00:00.25", zero, {10, 0, 0, 250}},
        {"hh:nn:ss ampm", "10:00:00.25 pm", zero, {22, 0, 0, 250}},
        {"hh:nn:ss", "10:00:00.", {}, {}},

        // Two-digit years fall within the century window.
        {"dd/mm/yy", "01/02/24", {2024, 2, 1}, Midnight},
        {"dd/mm/yyyy", "01/02/24", {2024, 2, 1}, Midnight},
        {"dd/mm/yyyy", "01/02/999", {999, 2, 1}, Midnight},
        // A year typed in full is taken as it stands, also where the format
        // shows two digits; touching numbers keep the format's width.
        {"dd/mm/yy", "01/02/2024", {2024, 2, 1}, Midnight},
        {"dd.mm.yy hh:nn", "01.02.1999 10:30", {1999, 2, 1}, {10, 30}},
        {"yymmdd", "240305", {2024, 3, 5}, Midnight},
        {"dd/mm/yy", "01/02/20245", {}, {}},

        // The text may stop where only the time is left.
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05", {2024, 3, 5}, Midnight},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07", {2024, 3, 5}, {14, 7}},
        {"hh:nn:ss", "14", zero, {14, 0}},
        {"hh:nn:ss", "14:", {}, {}},
        {"hh:nn ampm", "14:07", zero, {14, 7}},
        {"yyyy-mm-dd", "2024-03", {}, {}},
        {"yyyy-mm-dd'Z'", "2024-03-05", {}, {}},
        {"c", "03/05/2024", {2024, 3, 5}, Midnight},
        {"c", "03/05/2024 14:07:09", {2024, 3, 5}, {14, 7, 9}},

        // Missing date parts.
        {"mm/dd", "03/05", {thisYear, 3, 5}, Midnight},
        {"mmmm yyyy", "March 2024", {2024, 3, 1}, Midnight},

        // Refused: impossible values, wrong separators, junk.
        {"yyyy-mm-dd", "2024-02-30", {}, {}},
        {"yyyy-mm-dd", "2023-02-29", {}, {}},
        {"yyyy-mm-dd", "2024-02-29", {2024, 2, 29}, Midnight},
        {"yyyy-mm-dd", "2024-13-01", {}, {}},
        {"yyyy-mm-dd", "2024-00-01", {}, {}},
        {"yyyy-mm-dd", "0000-01-01", {}, {}},
        {"yyyy-mm-dd", "2024/03/05", {}, {}},
        {"yyyy-mm-dd", "2024-03-05x", {}, {}},
        {"yyyy-mm-dd", "", {}, {}},
        {"yyyy-mm-dd", "x2024-03-05", {}, {}},
        {"yyyy-mm-dd", "2024-003-05", {}, {}},
        {"hh:nn", "24:00", {}, {}},
        {"hh:nn", "12:60", {}, {}},
        {"hh:nn:ss", "12:00:60", {}, {}},
        {"hh:nn ampm", "13:00 pm", {}, {}},
        {"dd-mmm-yyyy", "31-Dez-2021", {}, {}},
        {"yyyymmdd", "2024035", {}, {}},
    };
    const TFormatSettings fs = TFormatSettings::Invariant();
    for (const Case &c : cases) {
        const TDateTimeParser parser(QString::fromUtf8(c.format), fs);
        // Presets that no row expects as a result. They make it visible when a failed parse writes
        // to its output arguments.
        QDate date(1, 1, 1);
        QTime time(1, 1);
        const bool ok = parser.tryParse(QString::fromUtf8(c.text), date, time);
        // The validity of the expected date is the verdict for the row, for acceptance and refusal
        // alike.
        EXPECT_EQ(ok, c.date.isValid()) << c.format << " <- \"" << c.text << "\"";
        // Values are compared when both sides accept. If the verdicts differ, the check above has
        // already reported the row, and comparing with an invalid date would add noise.
        if (ok && c.date.isValid()) {
            EXPECT_EQ(date, c.date) << c.format << " <- " << c.text;
            EXPECT_EQ(time, c.time) << c.format << " <- " << c.text;
        }
        // A refused text must leave the caller's variables untouched, so tryParse may write them
        // after the whole text has been accepted, but not piece by piece.
        if (!ok) {
            EXPECT_EQ(date, QDate(1, 1, 1)) << "changed on failure: " << c.text;
            EXPECT_EQ(time, QTime(1, 1)) << "changed on failure: " << c.text;
        }
    }
}

TEST(DateTimeParse, SettingsGiveSeparatorsAndFormats)
{
    TFormatSettings de = TFormatSettings::Invariant();
    de.DateSeparator = u'.';
    de.DecimalSeparator = u',';
    // The slashes stand for DateSeparator, so with these settings the format reads texts with
    // points.
    de.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    de.LongTimeFormat = QStringLiteral("hh:nn:ss");
    de.LongMonthNames[2] = QStringLiteral("März");
    de.TimeAMString = QStringLiteral("vorm.");
    de.TimePMString = QStringLiteral("nachm.");

    EXPECT_EQ(StrToDate(QStringLiteral("05.03.2024"), de), QDate(2024, 3, 5));
    QDate date;
    // A slash in the text is refused, since the placeholder matches the separator from the
    // settings and not itself.
    EXPECT_FALSE(TryStrToDate(QStringLiteral("05/03/2024"), date, de));
    EXPECT_EQ(StrToTime(QStringLiteral("14:07"), de), QTime(14, 7));
    // The fraction is accepted although LongTimeFormat has no z. It follows DecimalSeparator, here
    // a comma, and ",5" is half a second, or 500 ms.
    EXPECT_EQ(StrToTime(QStringLiteral("14:07:09,5"), de), QTime(14, 7, 9, 500));
    EXPECT_EQ(StrToDateTime(QStringLiteral("05.03.2024 14:07:09"), de),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    // LongTimeFormat may be missing from the text altogether; the time is then midnight.
    EXPECT_EQ(StrToDateTime(QStringLiteral("05.03.2024"), de), QDateTime(QDate(2024, 3, 5), Midnight, Qt::UTC));
    // Month names match without regard to case, and that includes letters outside ASCII such as Ä.
    EXPECT_EQ(StrToDateFmt(QStringLiteral("5. MÄRZ 2024"), QStringLiteral("d. mmmm yyyy"), de), QDate(2024, 3, 5));
    // The afternoon mark comes from the settings: 2:07 with "nachm." is 12 hours later, 14:07.
    EXPECT_EQ(StrToTimeFmt(QStringLiteral("2:07 nachm."), QStringLiteral("h:nn ampm"), de), QTime(14, 7));
    // Results carry UTC, so an hour that local clocks skip in spring is returned as typed.
    EXPECT_EQ(StrToDateTimeFmt(QStringLiteral("2024-03-31 02:30"), QStringLiteral("yyyy-mm-dd hh:nn"), de),
              QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));

    // A century window of 0 keeps two-digit years in the current century.
    TFormatSettings noWindow = TFormatSettings::Invariant();
    noWindow.TwoDigitYearCenturyWindow = 0;
    // Integer division cuts the year down to its century: 2024 / 100 * 100 is 2000, and "99" is
    // then expected as 2099, even though 1999 may be nearer.
    const int century = QDate::currentDate().year() / 100 * 100;
    EXPECT_EQ(StrToDateFmt(QStringLiteral("99-01-01"), QStringLiteral("yy-mm-dd"), noWindow),
              QDate(century + 99, 1, 1));
}

TEST(DateTimeParse, ErrorsNameTextAndFormat)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    // The functions under test differ in name and arguments, so each row wraps its call in a
    // std::function for expectConvertError to run.
    struct ErrorCase { std::function<void()> call; const char *message; };
    // The messages show which format was used. StrToDate quotes ShortDateFormat, StrToTime quotes
    // LongTimeFormat, and StrToDateTime quotes the two joined by a blank. The functions that take
    // a format quote it as passed, so "c" appears as "c" and not expanded.
    const ErrorCase cases[] = {
        {[&] { StrToDate(QStringLiteral("31/12/2021"), fs); },
         "'31/12/2021' is not a valid date (format mm/dd/yyyy)"},
        {[&] { StrToTime(QStringLiteral("25:00"), fs); }, "'25:00' is not a valid time (format hh:nn:ss)"},
        {[&] { StrToDateTime(QStringLiteral("x"), fs); },
         "'x' is not a valid date and time (format mm/dd/yyyy hh:nn:ss)"},
        {[&] { StrToDateFmt(QStringLiteral("2021-12-32"), QStringLiteral("yyyy-mm-dd"), fs); },
         "'2021-12-32' is not a valid date (format yyyy-mm-dd)"},
        {[&] { StrToTimeFmt(QStringLiteral("noon"), QStringLiteral("hh:nn"), fs); },
         "'noon' is not a valid time (format hh:nn)"},
        {[&] { StrToDateTimeFmt(QStringLiteral(""), QStringLiteral("c"), fs); },
         "'' is not a valid date and time (format c)"},
    };
    for (const ErrorCase &c : cases)
        expectConvertError(c.call, c.message);
}

TEST(DateTimeParse, WhatIsFormattedParsesBack)
{
    const TFormatSettings fs = TFormatSettings::Invariant();
    // The values sit on edges: one millisecond after midnight, which is 12 AM on the 12-hour
    // clock; noon, which is 12 PM; and the last millisecond of a day.
    const QDateTime values[] = {
        QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45), Qt::UTC),
        QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 1), Qt::UTC),
        QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(2021, 6, 15), QTime(23, 59, 59, 999), Qt::UTC),
    };
    // Every format here carries the full date and the time down to zzz, or the comparison with the
    // original would fail. Among them are touching numbers, an "m" that means month first and
    // minute later, and an hour placed between the day and the month name.
    const char *formats[] = {
        "yyyy-mm-dd hh:nn:ss.zzz", "dd-mmm-yyyy hh:nn:ss.zzz ampm", "dddd, mmmm d, yyyy h:nn:ss.zzz am/pm",
        "yyyymmddhhnnsszzz", "d/m/yyyy h:m:s.zzz", "d hh mmm yyyy nn:ss.zzz", "hh mmmm d yyyy, nn:ss.zzz",
    };
    for (const char *format : formats) {
        const TDateTimeFormat formatter(QString::fromUtf8(format), fs);
        const TDateTimeParser parser(QString::fromUtf8(format), fs);
        for (const QDateTime &v : values) {
            const QString text = formatter.format(v);
            QDate date;
            QTime time;
            // ASSERT ends the test here, because after a failed parse `date` and `time` hold no
            // result worth comparing.
            ASSERT_TRUE(parser.tryParse(text, date, time)) << format << " <- " << text.toStdString();
            EXPECT_EQ(QDateTime(date, time, Qt::UTC), v) << format << " <- " << text.toStdString();
        }
    }
}

} // namespace
