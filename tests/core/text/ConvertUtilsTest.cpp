/*
 * Checks conversions between values and display text, from booleans, numbers and byte sizes to
 * date formats, file name templates and elapsed times. Some of them read the process-wide
 * FormatSettings(), so those checks run inside a block with a WithSeparators guard, whose
 * destructor restores the earlier settings before the next guard is built. Most tests walk a table
 * of inputs and expected texts and print the failing input.
 */
#include "core/text/ConvertUtils.h"

#include "core/format/DateTimeFormat.h"
#include "core/format/FormatSettings.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Runs a test under given separators and puts the process-wide ones back.
class WithSeparators
{
public:
    // The settings are copied in the initialiser list, before the body overwrites them; the
    // destructor relies on that copy.
    WithSeparators(QChar thousand, QChar decimal, QChar date = u'/', QChar time = u':')
        : FSaved(FormatSettings())
    {
        FormatSettings().ThousandSeparator = thousand;
        FormatSettings().DecimalSeparator = decimal;
        FormatSettings().DateSeparator = date;
        FormatSettings().TimeSeparator = time;
    }
    ~WithSeparators() { FormatSettings() = FSaved; }

private:
    TFormatSettings FSaved;
};

TEST(ConvertUtils, Booleans)
{
    EXPECT_EQ(BoolToOneZero(true), "1");
    EXPECT_EQ(BoolToOneZero(false), "0");
    EXPECT_EQ(BoolToTrueFalse(true), "True");
    EXPECT_EQ(BoolToTrueFalse(false), "False");
    struct Case { QString text; bool value; };
    // Just the empty text, "0" and "false" in whatever case read as false. There is no trimming
    // and no number parsing, so " 0" and "00" are true, and so is "no".
    const Case cases[] = {
        {"", false}, {"0", false}, {"false", false}, {"FALSE", false}, {"False", false},
        {"1", true}, {"no", true}, {"00", true}, {" 0", true}, {"true", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OneZeroToBool(c.text), c.value) << c.text.toStdString();
}

TEST(ConvertUtils, Numbers)
{
    {
        WithSeparators comma(u',', u'.');
        struct Case { qint64 value; QString text; };
        // The sign does not count as a digit when grouping. The smallest qint64 has no positive
        // counterpart, so a routine that negated the value first would overflow on it.
        const Case cases[] = {
            {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
            {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
        };
        for (const Case &c : cases)
            EXPECT_EQ(FormatInt64Thousands(c.value), c.text) << c.value;
        EXPECT_EQ(FormatIntThousands(std::numeric_limits<qint32>::max()), "2,147,483,647");

        struct Size { qint64 bytes; bool forceKB; QString text; };
        // A size exactly on a boundary stays in the smaller unit: 1048576 bytes are 1024 KB. At
        // most two decimals are shown, without trailing zeros: 5000000 / 1048576 = 4.768 gives
        // "4.77 MB". Unforced sizes start at 1 KB, even for 0 bytes, while forceKB shows fractions
        // without a leading zero: 512 / 1024 gives ".5 KB".
        const Size sizes[] = {
            {0, false, "1 KB"}, {1024, false, "1 KB"}, {1025, false, "1 KB"}, {1536, false, "1.5 KB"},
            {2048, false, "2 KB"}, {1048576, false, "1024 KB"}, {5000000, false, "4.77 MB"},
            {1073741824, false, "1024 MB"}, {3LL * 1073741824 / 2, false, "1.5 GB"},
            {512, true, ".5 KB"}, {1048576, true, "1024 KB"}, {10, true, ".01 KB"},
        };
        for (const Size &s : sizes)
            EXPECT_EQ(FormatByteSize(s.bytes, s.forceKB), s.text) << s.bytes;
    }
    {
        WithSeparators german(u'.', u',');
        EXPECT_EQ(FormatInt64Thousands(1234567), "1.234.567");
        EXPECT_EQ(FormatByteSize(1536, false), "1,5 KB");
    }

    // The length is passed explicitly, because the data starts with a zero byte, which would
    // otherwise end it at once.
    EXPECT_EQ(BytesToHex(QByteArray("\x00\x0A\xFF", 3)), "000AFF");
    EXPECT_EQ(BytesToHex(QByteArray()), "");
    const QUuid guid(0x0123ABCD, 0x4567, 0x89EF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF);
    EXPECT_EQ(GuidToHex32(guid), "0123ABCD456789EF0123456789ABCDEF");

    struct Extract { QString text; QString marker; bool found; int value; };
    // The number is the first one after the marker, not the first in the text. It has to fit an
    // int: 2147483647 is accepted, and one more counts as not found, just like a marker without
    // digits behind it.
    const Extract extracts[] = {
        {"ERROR at line 12, column 5", "line", true, 12},
        {"ERROR at line 12, column 5", "column", true, 5},
        {"Position: 57", "Position:", true, 57},
        {"line: none", "line", false, 0},
        {"no marker 12", "line", false, 0},
        {"line 2147483647", "line", true, 2147483647},
        {"line 2147483648", "line", false, 0},
        {"line 99999999999999999999", "line", false, 0},
        {"line 007", "line", true, 7},
    };
    for (const Extract &e : extracts) {
        // No case expects -1, so a routine that reports success without setting the value is
        // noticed. After a failure the value is not checked.
        int value = -1;
        EXPECT_EQ(ExtractIntAfter(e.text, e.marker, value), e.found) << e.text.toStdString();
        if (e.found) {
            EXPECT_EQ(value, e.value) << e.text.toStdString();
        }
    }
}

TEST(ConvertUtils, FixMinutesInDateFormat)
{
    struct Case { QString format; QString fixed; };
    // An "m" means minutes when the last format letter before it was an "h", and then becomes "n"
    // in the same case. In "dd.mm.yyyy hh:mm" the first "mm" follows "d" and stays a month, the
    // second follows "h" and changes. In "hh:ss:mm" the "s" comes between, so nothing changes.
    const Case cases[] = {
        {"hh:mm:ss", "hh:nn:ss"},
        {"hmm", "hnn"},
        {"dd.mm.yyyy hh:mm", "dd.mm.yyyy hh:nn"},
        {"mm/dd", "mm/dd"},
        {"HH:MM", "HH:NN"},
        {"h 'mm' mm", "h 'mm' nn"},                        // quoted letters are neither changed nor remembered
        {"h \"m's\" m", "h \"m's\" n"},
        {"hh:nn:ss", "hh:nn:ss"},
        {"hh:ss:mm", "hh:ss:mm"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FixMinutesInDateFormat(c.format), c.fixed) << c.format.toStdString();
}

TEST(ConvertUtils, ExpandFileNameTemplate)
{
    WithSeparators dots(u',', u'.', u'-', u'.');
    // Month, day, hour, minute and second have one digit each, so that missing zero padding would
    // show.
    const QDateTime now(QDate(2024, 3, 7), QTime(9, 5, 4));
    // "%TS%" lays the time stamp out by the machine's locale, whatever it is,
    // with the program's separators.
    TFormatSettings stampSettings = LocaleFormatSettings();
    stampSettings.DateSeparator = u'-';
    stampSettings.TimeSeparator = u'.';
    const QString stamp = FormatDateTime(stampSettings.ShortDateFormat + u' ' + stampSettings.LongTimeFormat, now,
                                         stampSettings);
    struct Case { QString text; QString expanded; };
    const Case cases[] = {
        {"export_%YMD%.csv", "export_20240307.csv"},
        {"%YYYY%/%MM%/%DD%", "2024/03/07"},
        {"log_%ISOTS%", "log_20240307T090504"},
        {"%TS%", stamp},
        {"%ymd% %YMD", "%ymd% %YMD"},                      // exact placeholders only
        {"plain.txt", "plain.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandFileNameTemplate(c.text, now), c.expanded) << c.text.toStdString();
    // Without a time argument the result depends on the clock, so just the length of the year is
    // checked.
    EXPECT_EQ(ExpandFileNameTemplate(QStringLiteral("%YYYY%")).size(), 4);
}

TEST(ConvertUtils, ElapsedTime)
{
    // The tick count wraps at 2^32 = 4294967296: 296 ticks up to the wrap plus 200 after it make
    // 496.
    EXPECT_EQ(TickCountDiff(4294967000u, 200u), 496u);
    EXPECT_EQ(TickCountDiff(100u, 100u), 0u);
    EXPECT_EQ(TickCountDiff(100u, 350u), 250u);

    struct Case { quint64 ms; QString shortText; QString clock; QString caption; };
    // The largest unit that is not zero picks the form. From one hour on the milliseconds are
    // dropped: 3723004 = 3600000 + 120000 + 3000 + 4 gives "1h 2m 3s". Hours do not roll over into
    // days, so 25 and 100 hours stay as they are.
    const Case cases[] = {
        {3723004, "1h 2m 3s", "01:02:03", "Hours:Minutes:Seconds"},
        {65250, "1m 5.250s", "01:05.250", "Minutes:Seconds.Milliseconds"},
        {5250, "5.250s", "5.250", "Seconds.Milliseconds"},
        {25 * 3600000ULL, "25h 0m 0s", "25:00:00", "Hours:Minutes:Seconds"},
        {0, "0.000s", "0.000", "Seconds.Milliseconds"},
        {7, "0.007s", "0.007", "Seconds.Milliseconds"},
        {3600000ULL * 100 + 61000, "100h 1m 1s", "100:01:01", "Hours:Minutes:Seconds"},
        {3600000, "1h 0m 0s", "01:00:00", "Hours:Minutes:Seconds"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatElapsedMs(c.ms, true), c.shortText) << c.ms;
        EXPECT_EQ(FormatElapsedMs(c.ms, false), c.clock) << c.ms;
        EXPECT_EQ(ElapsedMsCaption(c.ms), c.caption) << c.ms;
        // The chrono forms must agree with the millisecond forms on the same values.
        EXPECT_EQ(FormatElapsedTime(std::chrono::milliseconds(c.ms), true), c.shortText) << c.ms;
        EXPECT_EQ(ElapsedTimeCaption(std::chrono::milliseconds(c.ms)), c.caption) << c.ms;
    }
}

} // namespace
