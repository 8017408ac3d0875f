/*
 * Checks, without a server, how PostgreSQL's text values and type numbers become the layer's
 * values and column descriptions. written() sends one text through write() into a RecordingWriter,
 * which notes the setter called and its value, so a comparison covers both the chosen type and the
 * content. The remaining tests call moneyScaleOf and describe directly.
 */
#include "db/access/postgres/ZPostgresTypes.h"

#include <QDate>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TZPostgresTypes;

QString dayText(qint64 julianDay)
{
    // ISO text of QDate has no form for years before 1.
    const QDate d = QDate::fromJulianDay(julianDay);
    // Month and day are padded to two digits and the year is not, so 15 March 44 BC reads
    // -44-03-15.
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Records the one value written, as "kind value".
class RecordingWriter : public IZRowWriter
{
public:
    QString got;

    void setNull(int) override { got = QStringLiteral("null"); }
    void setBoolean(int, bool v) override { got = QStringLiteral("bool %1").arg(v); }
    void setInt64(int, qint64 v) override { got = QStringLiteral("int %1").arg(v); }
    void setUInt64(int, quint64 v) override { got = QStringLiteral("uint %1").arg(v); }
    // 17 significant digits identify a double exactly, which is why 0.1 is expected as
    // 0.10000000000000001.
    void setDouble(int, double v) override { got = QStringLiteral("double %1").arg(v, 0, 'g', 17); }
    void setDecimalText(int, const char *t, qsizetype n) override { got = QStringLiteral("decimal ") + QString::fromLatin1(t, n); }
    void setUtf8(int, const char *t, qsizetype n) override { got = QStringLiteral("text ") + QString::fromUtf8(t, n); }
    void setUtf16(int, const char16_t *, qsizetype) override { got = QStringLiteral("utf16"); }
    void setBytes(int, const void *d, qsizetype n) override
    {
        got = QStringLiteral("bytes ") + QString::fromLatin1(QByteArray(static_cast<const char *>(d), n).toHex());
    }
    void setDate(int, qint64 day) override { got = QStringLiteral("date ") + dayText(day); }
    // The value is microseconds since midnight, so half a second is 500000.
    void setTime(int, qint64 us) override { got = QStringLiteral("time %1").arg(us); }
    void setTimestamp(int, qint64 day, qint64 us) override
    {
        got = QStringLiteral("timestamp %1 %2").arg(dayText(day)).arg(us);
    }
};

QString written(Kind kind, const char *text, int moneyScale = 2)
{
    RecordingWriter w;
    // The length is passed without the terminating zero, and column index 0 is arbitrary because
    // the recorder ignores it.
    write(w, 0, kind, text, int(std::strlen(text)), moneyScale);
    return w.got;
}

TEST(PostgresTypes, TextValuesBecomeTypedValuesAndOddFormsStayText)
{
    struct Case
    {
        Kind kind;
        const char *text;
        const char *expected;
    };
    // Values the typed setters cannot express arrive as text: infinite dates, NaN as a decimal,
    // 24:00:00, a date in another style, bytes without the \x prefix. Money is negative with a
    // minus sign or in parentheses. In the timestamps 12:34:56 is 45296 seconds, so a last digit
    // of one microsecond gives 45296000001; a zone offset is dropped and does not shift the time.
    const Case cases[] = {
        {Kind::Boolean, "t", "bool 1"},
        {Kind::Boolean, "f", "bool 0"},
        {Kind::Integer, "-9223372036854775808", "int -9223372036854775808"},
        {Kind::Integer, "4294967295", "int 4294967295"},
        {Kind::Float, "0.1", "double 0.10000000000000001"},
        {Kind::Float, "-1.5e-300", "double -1.5000000000000001e-300"},
        {Kind::Float, "Infinity", "double inf"},
        {Kind::Float, "NaN", "double nan"},
        {Kind::Decimal, "12345678901234567890.0123456789", "decimal 12345678901234567890.0123456789"},
        {Kind::Decimal, "-0.50", "decimal -0.50"},
        {Kind::Decimal, "NaN", "text NaN"},
        {Kind::Decimal, "Infinity", "text Infinity"},
        {Kind::Money, "$1,234.56", "decimal 1234.56"},
        {Kind::Money, "-$0.05", "decimal -0.05"},
        {Kind::Money, "($3.00)", "decimal -3.00"},
        {Kind::Money, "-$92,233,720,368,547,758.08", "decimal -92233720368547758.08"},
        {Kind::Date, "2024-02-29", "date 2024-02-29"},
        {Kind::Date, "0044-03-15 BC", "date -44-03-15"},
        {Kind::Date, "infinity", "text infinity"},
        {Kind::Date, "29.02.2024", "text 29.02.2024"},
        {Kind::Time, "23:59:59.999999", "time 86399999999"},
        {Kind::Time, "00:00:00.5", "time 500000"},
        {Kind::Time, "24:00:00", "text 24:00:00"},
        {Kind::Timestamp, "2024-02-29 12:34:56.000001", "timestamp 2024-02-29 45296000001"},
        {Kind::Timestamp, "2024-02-29 12:34:56.123456+05:30", "timestamp 2024-02-29 45296123456"},
        {Kind::Timestamp, "1900-01-01 00:00:00+00:53:28", "timestamp 1900-01-01 0"},
        {Kind::Timestamp, "0001-01-01 00:00:00-08 BC", "timestamp -1-01-01 0"},
        {Kind::Timestamp, "-infinity", "text -infinity"},
        {Kind::Bytes, "\\x00ff10", "bytes 00ff10"},
        {Kind::Bytes, "\\x", "bytes "},
        {Kind::Bytes, "\\000", "text \\000"},
        {Kind::Text, "{1,2,NULL}", "text {1,2,NULL}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(c.kind, c.text), QString::fromUtf8(c.expected)) << c.text;
}

TEST(PostgresTypes, MoneyTakesTheDecimalsOfTheServersLocale)
{
    // The scale is the number of digits after the decimal separator of a sample amount, and the
    // length counts bytes. The literals with a multi-byte sign are split because a hex escape
    // would otherwise swallow the digits after it.
    EXPECT_EQ(moneyScaleOf("$1.50", 5), 2);
    EXPECT_EQ(moneyScaleOf("1,500 BD", 8), 3);
    EXPECT_EQ(moneyScaleOf("\xef\xbf\xa5" "2", 4), 0);
    // The scale decides what a separator means: with 3 the comma starts the fraction, while with 0
    // in the next check it only groups thousands.
    EXPECT_EQ(written(Kind::Money, "1.234,500 BD", 3), QStringLiteral("decimal 1234.500"));
    EXPECT_EQ(written(Kind::Money, "\xef\xbf\xa5" "1,235", 0), QStringLiteral("decimal 1235"));
    EXPECT_EQ(written(Kind::Money, "$0.07", 2), QStringLiteral("decimal 0.07"));
}

TEST(PostgresTypes, ColumnsTakeTheLayersTypesAndSizes)
{
    struct Case
    {
        unsigned oid;
        int typmod;
        TZSQLType sqlType;
        TFieldType fieldType;
        int size, precision, scale;
    };
    // A modifier of -1 means none was declared, so size, precision and scale stay 0. Otherwise
    // numeric packs precision above scale and adds 4: (38 << 16 | 10) + 4 gives 38 and 10. The
    // character types add 4 to the length, so 14 gives 10 and 5 gives 1, while a timestamp's 3 is
    // used as it is. The last case shows that an unknown type number falls back to a string.
    const Case cases[] = {
        {16, -1, stBoolean, ftBoolean, 0, 0, 0},
        {21, -1, stSmall, ftSmallint, 0, 0, 0},
        {23, -1, stInteger, ftInteger, 0, 0, 0},
        {20, -1, stLong, ftLargeint, 0, 0, 0},
        {1700, (38 << 16 | 10) + 4, stBigDecimal, ftFMTBcd, 0, 38, 10},
        {1700, -1, stBigDecimal, ftFMTBcd, 0, 0, 0},
        {790, -1, stCurrency, ftCurrency, 0, 0, 0},
        {1043, 14, stUnicodeString, ftWideString, 10, 0, 0},
        {1043, -1, stUnicodeStream, ftWideMemo, 0, 0, 0},
        {1042, 5, stUnicodeString, ftWideString, 1, 0, 0},
        {25, -1, stUnicodeStream, ftWideMemo, 0, 0, 0},
        {17, -1, stBinaryStream, ftBlob, 0, 0, 0},
        {1114, 3, stTimestamp, ftDateTime, 0, 0, 3},
        {1184, -1, stTimestamp, ftDateTime, 0, 0, 0},
        {1266, -1, stUnicodeString, ftWideString, 0, 0, 0},
        {2950, -1, stGUID, ftGuid, 0, 0, 0},
        {1007, -1, stArray, ftWideString, 0, 0, 0},
        {1790, -1, stResultSet, ftDataSet, 0, 0, 0},
        {123456, -1, stUnicodeString, ftWideString, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // A new description for each case keeps values from the previous one out of the
        // comparison.
        TZColumnDesc d;
        describe(d, c.oid, c.typmod);
        EXPECT_EQ(d.sqlType, c.sqlType) << c.oid;
        EXPECT_EQ(d.fieldType, c.fieldType) << c.oid;
        EXPECT_EQ(d.size, c.size) << c.oid;
        EXPECT_EQ(d.precision, c.precision) << c.oid;
        EXPECT_EQ(d.scale, c.scale) << c.oid;
    }
}

} // namespace
