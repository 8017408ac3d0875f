// The ODBC driver's text routines: connection strings and the value forms
// read from drivers' text.
#include "db/access/odbc/ZOdbcConnectString.h"
#include "db/access/odbc/ZOdbcTypes.h"
#include "tests/db_access/QtPrinters.h"

#include <QDate>

#include <gtest/gtest.h>

// Checks pure text routines, with no database or driver manager involved. Each test walks local
// tables of inputs and expected results, and a failed expectation prints its input and lets the
// remaining cases run.
TEST(OdbcConnectString, UserAndPasswordAreAddedAsValuesOnly)
{
    struct Case
    {
        const char *database, *user, *password, *expected;
    };
    // A bare name is trimmed and becomes the DSN entry, while a string of entries is kept and
    // extended, without doubling a final semicolon. An empty user or password adds nothing. Braces
    // go round values with a semicolon, a brace or a leading space, and a closing brace inside is
    // doubled: x}y{ becomes {x}}y{}.
    const Case cases[] = {
        {"Sales", "", "", "DSN=Sales"},
        {" Sales ", "ann", "pw", "DSN=Sales;UID=ann;PWD=pw"},
        {"Driver=PG;Server=h", "ann", "", "Driver=PG;Server=h;UID=ann"},
        {"Driver=PG;Server=h;", "ann", "pw", "Driver=PG;Server=h;UID=ann;PWD=pw"},
        // The string's own entries win.
        {"DSN=Sales;uid=bob;Pwd=x", "ann", "pw", "DSN=Sales;uid=bob;Pwd=x"},
        // A value that could end the entry stays one value.
        {"DSN=Sales", "ann", "a;UID=root", "DSN=Sales;UID=ann;PWD={a;UID=root}"},
        {"DSN=Sales", "ann", "x}y{", "DSN=Sales;UID=ann;PWD={x}}y{}"},
        {"DSN=Sales", "ann", " pw", "DSN=Sales;UID=ann;PWD={ pw}"},
        {"My;Source", "", "", "DSN={My;Source}"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZOdbcConnectString(QString::fromUtf8(c.database), QString::fromUtf8(c.user),
                                     QString::fromUtf8(c.password)),
                  QString::fromUtf8(c.expected))
            << c.database << " / " << c.password;
    }
    // A keyword inside a braced value is no entry of its own.
    EXPECT_EQ(ZOdbcConnectStringKeys(QStringLiteral("Driver={a;PWD=b}};c};Server=h")),
              (QStringList{QStringLiteral("DRIVER"), QStringLiteral("SERVER")}));
}

TEST(OdbcTypes, TextFormsOfDriversParse)
{
    struct Case
    {
        const char *text;
        bool ok;
        QDate date;
        // Counted from midnight: 23:59:58.123456 is 86398 seconds and 123456 microseconds, so
        // 86398123456.
        qint64 microseconds;
    };
    // A zone offset is accepted but not applied: 03:04:05.5+02 stays 11045.5 seconds. Digits past
    // the sixth are cut, not rounded. Impossible dates, hour 24 and trailing text are refused.
    const Case cases[] = {
        {"2024-02-29 23:59:58.123456", true, QDate(2024, 2, 29), 86'398'123'456LL},
        {"2024-02-29T00:00:01", true, QDate(2024, 2, 29), 1'000'000LL},
        {"2024-02-29", true, QDate(2024, 2, 29), 0},
        {"2024-01-02 03:04:05.5+02", true, QDate(2024, 1, 2), 11'045'500'000LL},
        {"2024-01-02 03:04:05-05:30", true, QDate(2024, 1, 2), 11'045'000'000LL},
        {"2024-01-02 03:04:05.123456789", true, QDate(2024, 1, 2), 11'045'123'456LL},
        {"2024-02-30 00:00:00", false, {}, 0},
        {"2024-01-02 24:00:00", false, {}, 0},
        {"infinity", false, {}, 0},
        {"2024-01-02 03:04:05 garbage", false, {}, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows whether the parser really sets the time to 0 for a date alone.
        qint64 day = 0, us = -1;
        const bool ok = TZOdbcTypes::parseTimestamp(QString::fromLatin1(c.text), day, us);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The outputs are compared only where parsing succeeded and was meant to.
        if (ok && c.ok) {
            EXPECT_EQ(QDate::fromJulianDay(day), c.date) << c.text;
            EXPECT_EQ(us, c.microseconds) << c.text;
        }
    }

    struct Decimal
    {
        const char *text;
        const char *expected;   // nullptr: not a plain decimal
    };
    // Normalizing drops a plus sign, outer spaces and a bare final point, and puts a zero before a
    // leading point; the trailing zero of -12.50 stays. Exponents are refused.
    const Decimal decimals[] = {
        {"-12.50", "-12.50"}, {"+3", "3"}, {" 7 ", "7"}, {".5", "0.5"}, {"-.5", "-0.5"}, {"12.", "12"},
        {"1E+5", nullptr}, {"NaN", nullptr}, {"", nullptr}, {"-", nullptr}, {"1.2.3", nullptr},
    };
    for (const Decimal &d : decimals) {
        QByteArray out;
        const bool ok = TZOdbcTypes::normalizedDecimal(QString::fromLatin1(d.text), out);
        EXPECT_EQ(ok, d.expected != nullptr) << d.text;
        if (ok && d.expected)
            EXPECT_EQ(out, QByteArray(d.expected)) << d.text;
    }
}
