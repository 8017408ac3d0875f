/*
 * Pins down how a date and time are written from a format string and a TFormatSettings. A large
 * table runs single specifiers and their combinations through FormatDateTime with invariant
 * settings, and later tests change the settings to show which parts of the output come from them.
 * The last tests cover formats that name other formats, where expansion has to end and stay
 * bounded, and a compiled TDateTimeFormat used for several values. Expected texts are compared
 * exactly, blanks and letter case included.
 */
#include "core/format/DateTimeFormat.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Tuesday 5 March 2024, 14:07:09.045.
const QDate Tuesday(2024, 3, 5);
const QTime Afternoon(14, 7, 9, 45);

// One row of the table: `format` applied to `date` and `time` must give `expected`. Both texts are
// read as UTF-8.
struct Case
{
    const char *format;
    QDate date;
    QTime time;
    const char *expected;
};

TEST(DateTimeFormat, EverySpecifier)
{
    // Midnight matters to "c", which leaves the time out when it is exactly 00:00:00.000. One
    // millisecond later the time is written, although it still reads 00:00:00.
    const QTime midnight(0, 0);
    const QTime earlyMorning(0, 5, 3, 5);
    const QTime noon(12, 0);
    // Several rows depend on what stands around a specifier. In "hh:mm:ss mm" the first mm follows
    // the hour and gives the minute 07, the second follows the seconds and gives the month 03; in
    // "hh dd mm" the day in between makes mm the month again. An am/pm mark switches the nearest
    // hour before it to the 12-hour clock, so "h hh ampm" gives "14 02 PM", and an hour after it
    // as well, as in "ampm h". Quoted marks and the plain "a" of "apple" switch nothing.
    const Case cases[] = {
        // Formats the program itself uses.
        {"yyyy-mm-dd hh:nn:ss.zzz", Tuesday, Afternoon, "2024-03-05 14:07:09.045"},
        {"yyyymmdd", Tuesday, Afternoon, "20240305"},
        {"dd-mmm-yyyy", Tuesday, Afternoon, "05-Mar-2024"},
        {"DD-MMM-YYYY", QDate(2021, 12, 31), Afternoon, "31-Dec-2021"},
        {"hh:nn ampm", Tuesday, Afternoon, "02:07 PM"},
        {"HH:NN:SS.ZZZ AMPM", Tuesday, QTime(23, 59, 32, 123), "11:59:32.123 PM"},

        // Days, months, years.
        {"d", Tuesday, Afternoon, "5"}, {"dd", Tuesday, Afternoon, "05"}, {"ddd", Tuesday, Afternoon, "Tue"},
        {"dddd", Tuesday, Afternoon, "Tuesday"}, {"ddddd", Tuesday, Afternoon, "03/05/2024"},
        {"dddddd", Tuesday, Afternoon, "Tuesday, March 5, 2024"},
        {"ddddddd", Tuesday, Afternoon, "Tuesday, March 5, 2024"},
        {"dddd", QDate(2024, 3, 3), Afternoon, "Sunday"}, {"ddd", QDate(2024, 3, 9), Afternoon, "Sat"},
        {"m", Tuesday, Afternoon, "3"}, {"mm", Tuesday, Afternoon, "03"}, {"mmm", Tuesday, Afternoon, "Mar"},
        {"mmmm", Tuesday, Afternoon, "March"}, {"mmmmm", Tuesday, Afternoon, "March"},
        {"y", Tuesday, Afternoon, "24"}, {"yy", Tuesday, Afternoon, "24"}, {"yyy", Tuesday, Afternoon, "2024"},
        {"yyyy", Tuesday, Afternoon, "2024"}, {"yyyy", QDate(5, 1, 1), Afternoon, "0005"},
        {"yy", QDate(2000, 1, 1), Afternoon, "00"}, {"d/m/yy", Tuesday, Afternoon, "5/3/24"},

        // Hours, minutes, seconds, milliseconds.
        {"h", Tuesday, earlyMorning, "0"}, {"hh", Tuesday, earlyMorning, "00"}, {"hhh", Tuesday, Afternoon, "14"},
        {"n", Tuesday, earlyMorning, "5"}, {"nn", Tuesday, earlyMorning, "05"}, {"s", Tuesday, earlyMorning, "3"},
        {"ss", Tuesday, earlyMorning, "03"}, {"z", Tuesday, earlyMorning, "5"}, {"zz", Tuesday, earlyMorning, "05"},
        {"zzz", Tuesday, earlyMorning, "005"}, {"zzzz", Tuesday, earlyMorning, "005"}, {"z", Tuesday, Afternoon, "45"},
        {"n:s", Tuesday, Afternoon, "7:9"},

        // "m" is the minute right after an hour, else the month.
        {"h:m", Tuesday, Afternoon, "14:7"}, {"hh:mm", Tuesday, Afternoon, "14:07"}, {"HH:MM", Tuesday, Afternoon, "14:07"},
        {"hhmm", Tuesday, Afternoon, "1407"}, {"hh 'h' mm", Tuesday, Afternoon, "14 h 07"},
        {"mm/dd hh:mm", Tuesday, Afternoon, "03/05 14:07"}, {"hh dd mm", Tuesday, Afternoon, "14 05 03"},
        {"hh:mm:ss mm", Tuesday, Afternoon, "14:07:09 03"},
        // Month names stay month names after an hour.
        {"h:mmm", Tuesday, Afternoon, "14:Mar"}, {"hh mmm", Tuesday, Afternoon, "14 Mar"},
        {"hh mmmm yyyy", Tuesday, Afternoon, "14 March 2024"}, {"hh mmm mm", Tuesday, Afternoon, "14 Mar 03"},
        {"mm:ss", Tuesday, Afternoon, "03:09"},

        // The 12-hour clock.
        {"h:nn am/pm", Tuesday, Afternoon, "2:07 pm"}, {"h:nn AM/PM", Tuesday, Afternoon, "2:07 PM"},
        {"h:nn Am/Pm", Tuesday, earlyMorning, "12:05 Am"}, {"h:nn a/p", Tuesday, Afternoon, "2:07 p"},
        {"h:nn A/P", Tuesday, earlyMorning, "12:05 A"}, {"hh:nn:ss ampm", Tuesday, earlyMorning, "12:05:03 AM"},
        {"h ampm", Tuesday, noon, "12 PM"}, {"h ampm", Tuesday, QTime(11, 59), "11 AM"},
        {"ampm h", Tuesday, Afternoon, "PM 2"}, {"h 'am/pm'", Tuesday, Afternoon, "14 am/pm"},
        {"h:nn 'at' ampm", Tuesday, Afternoon, "2:07 at PM"}, {"h:nn apple", Tuesday, Afternoon, "14:07 apple"},
        {"h hh ampm", Tuesday, Afternoon, "14 02 PM"},

        // Named formats, separators, literals.
        {"c", Tuesday, Afternoon, "03/05/2024 14:07:09"}, {"c", Tuesday, midnight, "03/05/2024"},
        {"c", Tuesday, QTime(0, 0, 0, 1), "03/05/2024 00:00:00"}, {"", Tuesday, Afternoon, "03/05/2024 14:07:09"},
        {"c 'x'", Tuesday, midnight, "03/05/2024 x"}, {"t", Tuesday, Afternoon, "14:07"},
        {"tt", Tuesday, Afternoon, "14:07:09"}, {"ddddd t", Tuesday, Afternoon, "03/05/2024 14:07"},
        {"'quoted' \"dq\" x", Tuesday, Afternoon, "quoted dq x"}, {"\"it's\"", Tuesday, Afternoon, "it's"},
        {"'unterminated", Tuesday, Afternoon, "unterminated"}, {"yyyy'-'mm", Tuesday, Afternoon, "2024-03"},
        {"#!.,;-_ []", Tuesday, Afternoon, "#!.,;-_ []"}, {"xbfjkquvw", Tuesday, Afternoon, "xbfjkquvw"},

        // Invalid values are the zero date and midnight.
        {"yyyy-mm-dd hh:nn", QDate(), QTime(), "1899-12-30 00:00"},
    };
    // Invariant settings keep the expected texts independent of the locale of the machine that
    // runs the test.
    const TFormatSettings fs = TFormatSettings::Invariant();
    for (const Case &c : cases) {
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.date, c.time, fs), QString::fromUtf8(c.expected))
            << "format " << c.format;
    }
}

TEST(DateTimeFormat, SettingsGiveSeparatorsNamesAndFormats)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DateSeparator = u'.';
    fs.TimeSeparator = u'-';
    // The slash here is a placeholder, not a literal: with DateSeparator set to a point,
    // "dd/mm/yyyy" writes 05.03.2024. The colon stands for TimeSeparator in the same way.
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    fs.TimeAMString = QStringLiteral("vorm.");
    fs.TimePMString = QStringLiteral("nachm.");
    // Name lists count from 0. Index 2 is March among the months and Tuesday among the days, as
    // the day lists begin with Sunday.
    fs.LongMonthNames[2] = QStringLiteral("März");
    fs.ShortDayNames[2] = QStringLiteral("Di");
    // "c" joins ShortDateFormat and LongTimeFormat with a blank, so both changed formats and both
    // changed separators show in one result.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), Tuesday, Afternoon, fs), QStringLiteral("05.03.2024 14-07-09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddd d. mmmm"), Tuesday, Afternoon, fs), QStringLiteral("Di 5. März"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn ampm"), Tuesday, Afternoon, fs), QStringLiteral("2-07 nachm."));
    EXPECT_EQ(DateToStr(Tuesday, fs), QStringLiteral("05.03.2024"));
    EXPECT_EQ(TimeToStr(Afternoon, fs), QStringLiteral("14-07-09"));
    // DateTimeToStr follows "c" in dropping the time at midnight, so just the date remains.
    EXPECT_EQ(DateTimeToStr(QDateTime(Tuesday, QTime(0, 0), Qt::UTC), fs), QStringLiteral("05.03.2024"));

    // A named format keeps its own clock: an am/pm in it does not reach the
    // hours of the format that names it, nor the other way round.
    fs.ShortTimeFormat = QStringLiteral("h:nn ampm");
    // The "t" part uses the 12-hour clock because its own format holds ampm, giving 2-07, while
    // the outer hh still writes 14.
    EXPECT_EQ(FormatDateTime(QStringLiteral("t hh"), Tuesday, Afternoon, fs), QStringLiteral("2-07 nachm. 14"));
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    // The reverse case: the outer ampm turns the outer hh into 02, and the hours inside "t" stay
    // at 14.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ampm t hh"), Tuesday, Afternoon, fs),
              QStringLiteral("nachm. 14-07 02"));

    // A null separator writes nothing at all, so day and month touch: 05 and 03 become "0503".
    fs.DateSeparator = QChar();
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm"), Tuesday, Afternoon, fs), QStringLiteral("0503"));

    // Settings filled field by field may lack names: English fills in.
    TFormatSettings bare;
    // A default-constructed settings object has had no names assigned here, yet the lookup must
    // not fail or yield blanks.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddd mmm"), Tuesday, Afternoon, bare), QStringLiteral("Tue Mar"));
}

TEST(DateTimeFormat, FormatsThatNameThemselvesStop)
{
    // Both settings refer to themselves: "c" expands ShortDateFormat, which is "c" again, and "tt"
    // expands LongTimeFormat, which contains "tt". Expansion without a stop would never end.
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.ShortDateFormat = QStringLiteral("c");
    fs.LongTimeFormat = QStringLiteral("tt|");
    const QString out = FormatDateTime(QStringLiteral("c"), Tuesday, Afternoon, fs);
    EXPECT_FALSE(out.isEmpty());
    // The exact text is left open. A result that is neither empty nor long is enough to show that
    // the expansion stopped early.
    EXPECT_LT(out.size(), 100);
}

// A named format is expanded once, so long settings that name formats again
// cannot make the compiled form grow with a power of their length.
TEST(DateTimeFormat, NamedFormatsExpandOnce)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy t");
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    // The "t" inside ShortDateFormat is one level too deep and writes nothing, but the blank in
    // front of it is a literal and stays, hence the trailing blank in the expected text.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), Tuesday, Afternoon, fs), QStringLiteral("05/03/2024 "));
    EXPECT_EQ(FormatDateTime(QStringLiteral("t"), Tuesday, Afternoon, fs), QStringLiteral("14:07"));

    // The three settings name one another and are 200 characters long, which makes settingsLength
    // 600. The format below has 225 characters, so the limit is 225 * 600 = 135000 tokens.
    // Expanding the nested names as well would multiply by the settings' lengths again and go far
    // past it.
    fs.ShortDateFormat = QStringLiteral("c d ").repeated(50);
    fs.LongDateFormat = QStringLiteral("ddddd m ").repeated(25);
    fs.LongTimeFormat = QStringLiteral("t s ").repeated(50);
    const QString format = QStringLiteral("c dddddd ").repeated(25);
    const TDateTimeFormat compiled(format, fs);
    const qsizetype settingsLength = fs.ShortDateFormat.size() + fs.LongDateFormat.size() + fs.LongTimeFormat.size();
    EXPECT_LE(qsizetype(compiled.tokens().size()), format.size() * settingsLength);
    // The token count alone would miss a few tokens with very long literals, so the text they
    // carry is added up and held to the same limit.
    qsizetype literalLength = 0;
    for (const TDateTimeFormat::TToken &token : compiled.tokens())
        literalLength += token.Text.size();
    EXPECT_LE(literalLength, format.size() * settingsLength);
}

TEST(DateTimeFormat, CompiledFormatIsReusedAndValuesStayNaive)
{
    // One compiled object serves a date, a time and a date with time in turn; formatting one value
    // must leave nothing behind that changes the next.
    const TDateTimeFormat f(QStringLiteral("yyyy-mm-dd hh:nn:ss"), TFormatSettings::Invariant());
    EXPECT_EQ(f.pattern(), QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    // A date without a time counts as midnight, and a time without a date takes the zero date,
    // 1899-12-30.
    EXPECT_EQ(f.format(Tuesday), QStringLiteral("2024-03-05 00:00:00"));
    EXPECT_EQ(f.format(Afternoon), QStringLiteral("1899-12-30 14:07:09"));
    // 02:30 on 31 March 2024 does not exist in central Europe; a naive value keeps it.
    const QDateTime gap(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC);
    // The value is built as UTC, which has no daylight saving, so Qt has no reason to move 02:30
    // and the formatter must write it unchanged.
    EXPECT_EQ(f.format(gap), QStringLiteral("2024-03-31 02:30:00"));
}

} // namespace
