#include "tests/db_access/FakeFixture.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZLocalSort.h"
#include "db/access/ZQuery.h"

#include <QDateTime>

#include <limits>

namespace {

class SortFilter : public FakeFixture
{
protected:
    void SetUp() override
    {
        FakeFixture::SetUp();
        TZFakeResult r;
        TZColumnDesc id, name, amount;
        id.label = QStringLiteral("ID");
        id.sqlType = stInteger;
        name.label = QStringLiteral("NAME");
        name.sqlType = stUnicodeString;
        amount.label = QStringLiteral("AMOUNT");
        amount.sqlType = stBigDecimal;
        r.columns = {id, name, amount};
        r.rows = {
            {1, QStringLiteral("b"), QStringLiteral("10.5")},
            {2, QStringLiteral("A"), QStringLiteral("-3")},
            {3, QVariant(), QStringLiteral("100")},
            {4, QStringLiteral("a"), QVariant()},
            {5, QStringLiteral("B"), QStringLiteral("9.99")},
            {6, QStringLiteral("O'Brien\\x"), QStringLiteral("10.50")},
            {7, QStringLiteral("a"), QStringLiteral("-3.5")},
        };
        server->setResult(QStringLiteral("people"), r);
        conn->connect();
        query.setConnection(conn.get());
        query.setSQL(QStringLiteral("people"));
        query.open();
        query.fetchUpTo(-1);   // callers fetch before sorting or filtering
    }

    void TearDown() override
    {
        query.setConnection(nullptr);
        FakeFixture::TearDown();
    }

    QList<int> ids()
    {
        QList<int> list;
        for (query.first(); !query.eof(); query.next())
            list << query.field(0).value().toInt();
        return list;
    }

    TZQuery query;
};

TEST_F(SortFilter, SortsOnSeveralFieldsWithNullsFirstAndCaseFolded)
{
    query.setIndexFieldNames(QStringLiteral("\"NAME\" ASC;\"ID\" DESC"));
    EXPECT_EQ(ids(), QList<int>({3, 7, 4, 2, 5, 1, 6}));
    query.setIndexFieldNames(QStringLiteral("name desc; id"));
    EXPECT_EQ(ids(), QList<int>({6, 1, 5, 2, 4, 7, 3}));
    query.setIndexFieldNames(QString());
    EXPECT_EQ(ids(), QList<int>({1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(SortFilter, ExactDecimalsSortByValue)
{
    query.setIndexFieldNames(QStringLiteral("\"AMOUNT\" DSC"));
    EXPECT_EQ(ids(), QList<int>({3, 1, 6, 5, 2, 7, 4}));
}

TEST_F(SortFilter, UnknownFieldRaisesAndKeepsTheOrder)
{
    query.setIndexFieldNames(QStringLiteral("\"ID\" DESC"));
    EXPECT_THROW(query.setIndexFieldNames(QStringLiteral("\"NOPE\" ASC")), EZDatabaseError);
    EXPECT_EQ(query.indexFieldNames(), QStringLiteral("\"ID\" DESC"));
    EXPECT_EQ(ids().first(), 7);
    EXPECT_THROW(query.setIndexFieldNames(QStringLiteral("\"ID\" SIDEWAYS")), EZDatabaseError);
}

TEST_F(SortFilter, SortKeepsTheCurrentRow)
{
    query.setRecNo(4);   // ID 4
    query.setIndexFieldNames(QStringLiteral("\"ID\" DESC"));
    EXPECT_EQ(query.field(0).value().toInt(), 4);
    EXPECT_EQ(query.recNo(), 4);
}

TEST_F(SortFilter, FilterFormsAndRecordNumbers)
{
    query.setFilter(QStringLiteral("\"NAME\" = 'O''Brien\\\\x'"));
    query.setFiltered(true);
    EXPECT_EQ(query.recordCount(), 1);
    EXPECT_EQ(ids(), QList<int>({6}));

    query.setFilter(QStringLiteral("NAME is null"));
    EXPECT_EQ(ids(), QList<int>({3}));

    query.setFilter(QStringLiteral("`NAME` = 'a'"));
    EXPECT_EQ(query.recordCount(), 2);
    query.setRecNo(2);
    EXPECT_EQ(query.field(0).value().toInt(), 7);

    // The display text is what the filter compares.
    query.setFilter(QStringLiteral("[AMOUNT] = '10.50'"));
    EXPECT_EQ(ids(), QList<int>({6}));

    query.setFiltered(false);
    EXPECT_EQ(query.recordCount(), 7);
}

TEST_F(SortFilter, FilterAndSortTogether)
{
    query.setFilter(QStringLiteral("\"NAME\" = 'a'"));
    query.setFiltered(true);
    query.setIndexFieldNames(QStringLiteral("\"ID\" DESC"));
    EXPECT_EQ(ids(), QList<int>({7, 4}));
}

TEST_F(SortFilter, BadFilterRaisesWhenSwitchedOn)
{
    query.setFilter(QStringLiteral("NAME like 'a%'"));
    EXPECT_THROW(query.setFiltered(true), EZDatabaseError);
    EXPECT_FALSE(query.filtered());
    EXPECT_EQ(query.recordCount(), 7);
    query.setFilter(QStringLiteral("NOPE is null"));
    EXPECT_THROW(query.setFiltered(true), EZDatabaseError);
    query.setFilter(QStringLiteral("NAME = 'unterminated"));
    EXPECT_THROW(query.setFiltered(true), EZDatabaseError);
}

TEST(LocalSort, DecimalComparisonIsExact)
{
    auto cmp = [](const char *a, const char *b) {
        return TZLocalSort::compareValues(QString::fromLatin1(a), QString::fromLatin1(b), ftFMTBcd);
    };
    EXPECT_EQ(cmp("12345678901234567890.000000001", "12345678901234567890.000000002"), -1);
    EXPECT_EQ(cmp("-0", "0.000"), 0);
    EXPECT_EQ(cmp("-10", "-9"), -1);
    EXPECT_EQ(cmp("007.5", "7.50"), 0);
    EXPECT_EQ(cmp("100", "99.999"), 1);
}

// SQLite keeps numbers, texts and blobs side by side in one column; a local
// sort over such a column needs one consistent order, or the sort itself
// misbehaves (an inconsistent comparison may even read outside the rows).
TEST(LocalSort, MixedKindsOfValueHaveOneConsistentOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<QVariant> values = {
        QVariant(qlonglong(5)), QVariant(QStringLiteral("abc")), QVariant(2.5),
        QVariant(QStringLiteral("10")), QVariant(qlonglong(-1)), QVariant(nan),
        QVariant(QByteArray("\x01")), QVariant(QDate(2024, 1, 5)), QVariant(true),
        QVariant(qulonglong(18446744073709551615ULL)), QVariant(QStringLiteral("ABC")),
        QVariant(QDateTime(QDate(2023, 1, 1), QTime(12, 0))), QVariant(QTime(8, 0)),
    };
    for (const TFieldType type : {ftUnknown, ftLargeint, ftWideString, ftFloat}) {
        for (const QVariant &a : values) {
            EXPECT_EQ(TZLocalSort::compareValues(a, a, type), 0) << a.toString().toStdString();
            for (const QVariant &b : values) {
                const int ab = TZLocalSort::compareValues(a, b, type);
                EXPECT_EQ(ab, -TZLocalSort::compareValues(b, a, type))
                    << a.toString().toStdString() << " / " << b.toString().toStdString();
                for (const QVariant &c : values) {
                    if (ab < 0 && TZLocalSort::compareValues(b, c, type) < 0) {
                        EXPECT_LT(TZLocalSort::compareValues(a, c, type), 0)
                            << a.toString().toStdString() << " < " << b.toString().toStdString()
                            << " < " << c.toString().toStdString();
                    }
                }
            }
        }
    }
    // Numbers come first, in numeric order, then date-times, times, texts and bytes.
    EXPECT_LT(TZLocalSort::compareValues(QVariant(qlonglong(-1)), QVariant(2.5), ftUnknown), 0);
    EXPECT_LT(TZLocalSort::compareValues(QVariant(2.5), QVariant(qlonglong(5)), ftUnknown), 0);
    EXPECT_LT(TZLocalSort::compareValues(QVariant(qlonglong(5)), QVariant(QStringLiteral("10")), ftUnknown), 0);
    EXPECT_LT(TZLocalSort::compareValues(QVariant(qlonglong(-1)), QVariant(qulonglong(3)), ftUnknown), 0);
}

} // namespace
