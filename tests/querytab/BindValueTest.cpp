/*
 * Checks which texts ValidateBindValue accepts for a field type and what error text it leaves
 * behind. Both tests run under US format settings held for their scope, because the outcome for
 * floats depends on the global separators.
 */
#include "querytab/script/BindValue.h"

#include "tests/querytab/QueryTabTestSupport.h"

#include "db/access/ZFormats.h"

#include <gtest/gtest.h>

namespace {

// Fixes the three edit patterns, since the expected "Format expected: ..." texts quote them word
// for word.
TZFormats editFormats()
{
    TZFormats f = TZFormats::fromGlobalSettings();
    f.editDate.format = QStringLiteral("yyyy-mm-dd");
    f.editTime.format = QStringLiteral("hh:nn:ss");
    f.editTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    return f;
}

TEST(ValidateBindValue, ByDataType)
{
    // Makes the point the decimal separator whatever the machine's locale, so "1234.5" passes and
    // "1,5" fails below.
    UsFormatSettings us;
    const TZFormats formats = editFormats();
    struct Case { TFieldType type; const char16_t *value; bool valid; const char16_t *error; };
    const Case cases[] = {
        {ftInteger, u"", true, u""},
        {ftDate, u"[NULL]", true, u""},
        {ftInteger, u"[null]", true, u""},
        {ftInteger, u"42", true, u""},
        {ftInteger, u"-9223372036854775808", true, u""},
        {ftLargeint, u"9223372036854775807", true, u""},
        {ftLargeint, u"9223372036854775808", false, u""},   // one past 64 bits
        {ftInteger, u"4.5", false, u""},
        {ftSmallint, u"abc", false, u""},
        {ftFloat, u"1234.5", true, u""},
        {ftFloat, u"1e3", true, u""},
        {ftFloat, u"1,5", false, u""},
        {ftDate, u"2026-12-17", true, u""},
        {ftDate, u"17.12.2026", false, u"Format expected: yyyy-mm-dd"},
        {ftTime, u"10:15:00", true, u""},
        {ftTime, u"10.15", false, u"Format expected: hh:nn:ss"},
        {ftDateTime, u"2026-12-17 10:15:00", true, u""},
        {ftTimeStamp, u"17/12/2026 10:15", false, u"Format expected: yyyy-mm-dd hh:nn:ss"},
        {ftString, u"anything at all", true, u""},
        {ftBlob, u"xyz", true, u""},
    };
    for (const Case &c : cases) {
        // The leftover text shows that the call itself sets error: valid values and badly formed
        // numbers must both leave it empty, while a bad date or time names its pattern.
        QString error = QStringLiteral("stale");
        const bool valid = ValidateBindValue(c.type, QString::fromUtf16(c.value), formats, error);
        const std::string at = QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(valid, c.valid) << at;
        EXPECT_EQ(error, QString::fromUtf16(c.error)) << at;
    }
}

TEST(ValidateBindValue, FloatsFollowTheUsersFormat)
{
    UsFormatSettings us;
    // These assignments change the global settings; the destructor of us puts the earlier ones
    // back. With the comma as decimal separator, the "1,5" that ByDataType expects to fail is now
    // valid.
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u'.';
    QString error;
    EXPECT_TRUE(ValidateBindValue(ftFloat, QStringLiteral("1,5"), editFormats(), error));
}

} // namespace
