#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZValueConverter.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

TZFormats germanFormats()
{
    TZFormats f = TZFormats::fromGlobalSettings();
    for (TZFormatSettings *s : {&f.displayDate, &f.displayTime, &f.displayTimestamp, &f.editDate, &f.editTime,
                                &f.editTimestamp}) {
        s->locale = TFormatSettings::Invariant();
        s->locale.DecimalSeparator = u',';
        s->locale.ThousandSeparator = u'.';
        s->locale.DateSeparator = u'.';
    }
    f.displayDate.format = QStringLiteral("dd/mm/yyyy");
    f.displayTime.format = QStringLiteral("hh:nn:ss");
    f.displayTimestamp.format = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    f.editDate.format = QStringLiteral("dd/mm/yyyy");
    f.editTime.format = QStringLiteral("hh:nn:ss");
    f.editTimestamp.format = QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz");
    f.editTimestamp.datePartFormat = QStringLiteral("dd/mm/yyyy");
    return f;
}

struct TextCase
{
    QVariant value;
    TFieldType type;
    const char *expected;
};

TEST(ValueConverter, TextOfEachKindOfValue)
{
    const TZFormats f = germanFormats();
    const QDateTime stamp(QDate(2024, 12, 31), QTime(23, 59, 58, 123), Qt::UTC);
    const TextCase cases[] = {
        {QVariant(), ftInteger, ""},
        {qlonglong(-9007199254740993LL), ftLargeint, "-9007199254740993"},
        {1234.5, ftFloat, "1234,5"},
        {0.1 + 0.2, ftFloat, "0,3"},
        {1e20, ftFloat, "1E20"},
        {1.5e-7, ftFloat, "1,5E-7"},
        {QStringLiteral("12345678901234567890.0123456789"), ftFMTBcd, "12345678901234567890,0123456789"},
        {true, ftBoolean, "True"},
        {false, ftBoolean, "False"},
        {QDate(2024, 2, 29), ftDate, "29.02.2024"},
        {QTime(7, 5, 3, 999), ftTime, "07:05:03"},
        {stamp, ftDateTime, "31.12.2024 23:59:58"},
        {QByteArray("\x01\xab", 2), ftVarBytes, "01AB"},
        {QStringLiteral("as it is"), ftWideString, "as it is"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(TZValueConverter::toText(c.value, c.type, f), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ValueConverter, DisplayFormatsApplyToNumbersAndDates)
{
    const TZFormats f = germanFormats();
    EXPECT_EQ(TZValueConverter::toDisplayText(1234567.891, ftFloat, QStringLiteral("#,##0.00"), f),
              QStringLiteral("1.234.567,89"));
    EXPECT_EQ(TZValueConverter::toDisplayText(-0.001, ftFloat, QStringLiteral("0.00"), f), QStringLiteral("0,00"));
    EXPECT_EQ(TZValueConverter::toDisplayText(qlonglong(-42), ftInteger, QStringLiteral("000"), f),
              QStringLiteral("-042"));
    EXPECT_EQ(TZValueConverter::toDisplayText(QStringLiteral("2.5"), ftFMTBcd, QStringLiteral("0.000"), f),
              QStringLiteral("2,500"));
    const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 9, 45), Qt::UTC);
    EXPECT_EQ(TZValueConverter::toDisplayText(stamp, ftDateTime, QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), f),
              QStringLiteral("2024-03-05 14:07:09.045"));
    // "am/pm" shows in the letter case written; "ampm" takes the settings' texts.
    EXPECT_EQ(TZValueConverter::toDisplayText(stamp, ftDateTime, QStringLiteral("d mmm yy h:n am/pm"), f),
              QStringLiteral("5 Mar 24 2:7 pm"));
    EXPECT_EQ(TZValueConverter::toDisplayText(stamp, ftDateTime, QStringLiteral("d mmm yy h:n ampm"), f),
              QStringLiteral("5 Mar 24 2:7 PM"));
    EXPECT_EQ(TZValueConverter::toDisplayText(QVariant(), ftFloat, QStringLiteral("0.00"), f), QString());
}

TEST(ValueConverter, TextToValuesWithTheEditFormats)
{
    const TZFormats f = germanFormats();
    EXPECT_EQ(TZValueConverter::fromText(QStringLiteral("1,5"), ftFloat, f), QVariant(1.5));
    EXPECT_EQ(TZValueConverter::fromText(QStringLiteral("-0012,3400"), ftFMTBcd, f),
              QVariant(QStringLiteral("-12.3400")));
    EXPECT_EQ(TZValueConverter::fromText(QStringLiteral("true"), ftBoolean, f), QVariant(true));
    EXPECT_EQ(TZValueConverter::fromText(QStringLiteral("31.12.2024"), ftDate, f), QVariant(QDate(2024, 12, 31)));
    EXPECT_EQ(TZValueConverter::fromText(QStringLiteral("23:59:58"), ftTime, f), QVariant(QTime(23, 59, 58)));
    // ".5" after the seconds is half a second, as servers print it.
    EXPECT_EQ(TZValueConverter::fromText(QStringLiteral("31.12.2024 23:59:58.5"), ftDateTime, f).toDateTime(),
              QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 500), Qt::UTC));
    EXPECT_EQ(TZValueConverter::fromText(QStringLiteral("31.12.2024"), ftDateTime, f).toDateTime(),
              QDateTime(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(TZValueConverter::fromText(QString(), ftWideString, f), QVariant(QString()));
    EXPECT_FALSE(TZValueConverter::fromText(QStringLiteral("  "), ftInteger, f).isValid());

    for (const auto &[text, type] : {std::pair{"12a", ftInteger}, std::pair{"1.2.3", ftFMTBcd},
                                     std::pair{"yes please", ftBoolean}, std::pair{"31.02.2024", ftDate},
                                     std::pair{"25:00:00", ftTime}, std::pair{"2024-12-31", ftDate}}) {
        EXPECT_THROW(TZValueConverter::fromText(QString::fromLatin1(text), type, f), EZConversionError) << text;
    }
}

// An import converts many texts per column through a compiled parser; it
// must give exactly what fromText gives, and fail with the same message.
TEST(ValueConverter, CompiledParserGivesWhatFromTextGives)
{
    const TZFormats f = germanFormats();
    const std::pair<const char *, TFieldType> cases[] = {
        {"42", ftInteger}, {"  -42 ", ftLargeint}, {"+7", ftSmallint}, {"9223372036854775807", ftLargeint},
        {"9223372036854775808", ftLargeint}, {"12a", ftInteger}, {"", ftInteger}, {"  ", ftInteger},
        {"1,5", ftFloat}, {"-2,25", ftFloat}, {"x", ftFloat},
        {"-0012,3400", ftFMTBcd}, {"+,5", ftFMTBcd}, {"0,000", ftFMTBcd}, {"-0", ftFMTBcd}, {"-0,00", ftFMTBcd},
        {"5,", ftFMTBcd}, {"007", ftBCD}, {" 12.5 ", ftFMTBcd}, {",", ftFMTBcd}, {"-", ftFMTBcd},
        {"1.234,5", ftFMTBcd}, {"1,2,3", ftFMTBcd}, {"1e5", ftFMTBcd}, {"12,34", ftCurrency},
        {"true", ftBoolean}, {"FALSE", ftBoolean}, {"1", ftBoolean}, {"0", ftBoolean}, {"yes", ftBoolean},
        {"31.12.2024", ftDate}, {"1.2.2024", ftDate}, {"31.02.2024", ftDate}, {"2024-12-31", ftDate},
        {"23:59:58", ftTime}, {"25:00:00", ftTime},
        {"31.12.2024 23:59:58.5", ftDateTime}, {"31.12.2024", ftDateTime}, {"31.12.2024 23:59", ftDateTime},
        {"31.12.2024 24:00:00", ftDateTime},
        {" text with blanks ", ftWideString}, {"", ftWideString}, {"{guid}", ftGuid}, {"abc", ftBlob},
    };
    for (const auto &[literal, type] : cases) {
        const QString text = QString::fromUtf8(literal);
        QVariant expected;
        QString expectedError;
        try {
            expected = TZValueConverter::fromText(text, type, f);
        } catch (const EZConversionError &e) {
            expectedError = e.message();
        }
        const TZTextParser parser(type, f);
        TZRowCache rows;
        rows.reset(1);
        IZRowWriter &row = rows.beginRow();
        try {
            parser.write(text, row, 0);
            rows.commitRow();
            EXPECT_TRUE(expectedError.isEmpty()) << literal;
            const QVariant got = rows.cell(0, 0).toVariant();
            EXPECT_EQ(got, expected) << literal << " " << qPrintable(got.toString());
            EXPECT_EQ(got.isValid(), expected.isValid()) << literal;
        } catch (const EZConversionError &e) {
            rows.discardRow();
            EXPECT_EQ(e.message(), expectedError) << literal;
        }
    }
}

} // namespace
