#include "db/access/ZRowWriters.h"
#include "db/access/ZTextValues.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TextValues, DatesAndClockTimesOfTheTextProtocols)
{
    struct Case
    {
        const char *text;
        int maxDigits;   // year digits for a date, fraction digits for a clock time
        bool ok;
        qint64 value;     // Julian day, or microseconds of the day
        const char *rest; // what follows the form
    };
    const qint64 leapDay = QDate(2024, 2, 29).toJulianDay();
    const Case dates[] = {
        {"2024-02-29", 4, true, leapDay, ""},
        {"2024-02-29 BC", 4, true, leapDay, " BC"},
        {"2023-02-29", 4, false, 0, ""},          // no such day
        {"0000-01-01", 4, false, 0, ""},          // no year 0
        {"10000-01-01", 4, false, 0, ""},         // five year digits where four are the most
        {"10000-01-01", 9, true, QDate(10000, 1, 1).toJulianDay(), ""},
        {"024-01-01", 9, false, 0, ""},
        {"2024-1-01", 4, false, 0, ""},
        {"2024/01/01", 4, false, 0, ""},
    };
    for (const Case &c : dates) {
        SCOPED_TRACE(c.text);
        const char *p = c.text, *end = c.text + std::strlen(c.text);
        int y, m, d;
        qint64 day = 0;
        const bool ok = TZTextValues::readDate(p, end, c.maxDigits, y, m, d) && TZTextValues::julianDay(y, m, d, day);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(day, c.value);
            EXPECT_STREQ(p, c.rest);
        }
    }
    const Case clocks[] = {
        {"23:59:59", 6, true, 86'399'000'000, ""},
        {"23:59:59.5", 6, true, 86'399'500'000, ""},
        {"00:00:00.000001+02", 6, true, 1, "+02"},
        {"12:00:00.1234567", 6, false, 0, ""},    // more fraction digits than allowed
        {"12:00:00.1234567", TZTextValues::anyFractionDigits, true, 43'200'123'456, ""},   // cut to six
        {"12:00:00.", 6, false, 0, ""},
        {"24:00:00", 6, false, 0, ""},            // beyond the day
        {"12:60:00", 6, false, 0, ""},
        {"12:00", 6, false, 0, ""},
        {"838:59:59", 6, false, 0, ""},
    };
    for (const Case &c : clocks) {
        SCOPED_TRACE(c.text);
        const char *p = c.text, *end = c.text + std::strlen(c.text);
        qint64 us = 0;
        EXPECT_EQ(TZTextValues::readClock(p, end, c.maxDigits, us), c.ok);
        if (c.ok) {
            EXPECT_EQ(us, c.value);
            EXPECT_STREQ(p, c.rest);
        }
    }
}

TEST(TextValues, TimeStampsInTheFormsOfEachProtocol)
{
    const TZTextValues::TZDateForm plain;   // MariaDB's
    const TZTextValues::TZDateForm withEraAndZone{9, TZTextValues::anyFractionDigits, true, true};   // PostgreSQL's
    struct Case
    {
        const char *text;
        const TZTextValues::TZDateForm *form;
        bool ok;
        QDate date;
        qint64 microseconds;
    };
    const Case cases[] = {
        {"2024-02-29 23:59:59.999999", &plain, true, QDate(2024, 2, 29), 86'399'999'999},
        {"2024-02-29 23:59:59.999999+05:30", &plain, false, {}, 0},
        {"2024-02-29 23:59:59.999999+05:30", &withEraAndZone, true, QDate(2024, 2, 29), 86'399'999'999},
        {"1900-01-01 00:00:00+00:53:28", &withEraAndZone, true, QDate(1900, 1, 1), 0},
        {"0044-03-15 12:00:00 BC", &plain, false, {}, 0},
        {"0044-03-15 12:00:00 BC", &withEraAndZone, true, QDate(-44, 3, 15), 43'200'000'000},
        {"0001-01-01 00:00:00-08 BC", &withEraAndZone, true, QDate(-1, 1, 1), 0},
        {"2024-02-29T12:00:00", &withEraAndZone, false, {}, 0},
        {"2024-02-29 12:00:00 AD", &withEraAndZone, false, {}, 0},
        {"2024-02-29", &withEraAndZone, false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TZVariantRowWriter row;
        row.start(1);
        EXPECT_EQ(TZTextValues::writeTimestamp(row, 0, c.text, qsizetype(std::strlen(c.text)), *c.form), c.ok);
        qint64 day = 0, us = 0;
        if (c.ok && TZTextValues::parseTimestamp(c.text, qsizetype(std::strlen(c.text)), *c.form, day, us)) {
            EXPECT_EQ(day, c.date.toJulianDay());
            EXPECT_EQ(us, c.microseconds);
        }
        EXPECT_EQ(row.row().value(0).isValid(), c.ok);
    }
}

TEST(TextValues, NumbersAreWrittenOnlyWhenTheWholeTextIsOne)
{
    struct Case
    {
        const char *text;
        bool (*write)(IZRowWriter &, int, const char *, qsizetype);
        QVariant expected;   // invalid: refused, nothing written
    };
    const Case cases[] = {
        {"-9223372036854775808", TZTextValues::writeInt64, QVariant(qint64(INT64_MIN))},
        {"9223372036854775808", TZTextValues::writeInt64, QVariant()},   // out of range
        {"18446744073709551615", TZTextValues::writeUInt64, QVariant(quint64(UINT64_MAX))},
        {"-1", TZTextValues::writeUInt64, QVariant()},
        {"12 ", TZTextValues::writeInt64, QVariant()},
        {"2.2250738585072014e-308", TZTextValues::writeDouble, QVariant(2.2250738585072014e-308)},
        {"1.5x", TZTextValues::writeDouble, QVariant()},
        {"", TZTextValues::writeInt64, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TZVariantRowWriter row;
        row.start(1);
        EXPECT_EQ(c.write(row, 0, c.text, qsizetype(std::strlen(c.text))), c.expected.isValid());
        EXPECT_EQ(row.row().value(0), c.expected);
    }

    for (const char *decimal : {"-12.50", "7", ".5", "0."})
        EXPECT_TRUE(TZTextValues::isDecimalText(decimal, qsizetype(std::strlen(decimal)))) << decimal;
    for (const char *other : {"", "-", ".", "NaN", "1e5", "1.2.3", "+1", "Infinity"})
        EXPECT_FALSE(TZTextValues::isDecimalText(other, qsizetype(std::strlen(other)))) << other;
}

} // namespace
