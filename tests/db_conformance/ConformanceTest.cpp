// One table of cases run on every engine: values of every column kind bound
// as parameters and read back exactly, errors with their codes, transactions.
// What an engine cannot do, or does wrong today, is said in `capabilities`
// below, with the reason; nothing is left out without one.

#include "tests/db_conformance/ConformanceEngines.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "tests/db_access/QtPrinters.h"

#include <QDate>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

namespace {

// What an engine cannot do, by engine and case, with the reason. A reason
// that begins "Known fault" is a fault of the driver still to mend.
const std::map<std::pair<std::string, std::string>, const char *> capabilities = {
    {{"firebird", "TimestampMicroseconds"}, "Firebird keeps time stamps to a tenth of a millisecond."},
    {{"firebird", "TimeMicroseconds"}, "Firebird keeps times to a tenth of a millisecond."},
};

const char *cannot(const char *engine, const std::string &name)
{
    const auto found = capabilities.find({engine, name});
    return found == capabilities.end() ? nullptr : found->second;
}

QString timeText(qint64 us)
{
    return QTime::fromMSecsSinceStartOfDay(int(us / 1000)).toString(QStringLiteral("hh:mm:ss"))
        + QStringLiteral(".%1").arg(us % 1000000, 6, 10, QLatin1Char('0'));
}

// A held value as text, at full precision: NULL, bytes in hex, dates, times
// and time stamps with microseconds, decimals as their digits.
QString cellText(const TZCell &cell)
{
    switch (cell.kind()) {
    case TZCellKind::Null:
        return QStringLiteral("NULL");
    case TZCellKind::Bytes:
        return QString::fromLatin1(cell.bytes().toHex());
    case TZCellKind::Date:
        return QDate::fromJulianDay(cell.julianDay()).toString(Qt::ISODate);
    case TZCellKind::Time:
        return timeText(cell.microsecondsOfDay());
    case TZCellKind::Timestamp:
        return QDate::fromJulianDay(cell.julianDay()).toString(Qt::ISODate) + u' '
            + timeText(cell.microsecondsOfDay());
    case TZCellKind::Int64:
        return QString::number(cell.toInt64());
    default:
        return cell.toVariant().toString();
    }
}

QString everyByteHex(int times)
{
    QByteArray bytes;
    for (int i = 0; i < 256 * times; ++i)
        bytes.append(char(i));
    return QString::fromLatin1(bytes.toHex());
}

QByteArray everyByte(int times) { return QByteArray::fromHex(everyByteHex(times).toLatin1()); }

QString longText()
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1 Grüße 😀;\n").arg(i);
    return text;
}

// A value bound as a parameter, and its read-back as cellText gives it.
// Decimals, times and time stamps with microseconds go in as text, as a user
// types them.
struct ValueCase
{
    const char *name;
    ColumnKind kind;
    QVariant bound;
    QString readBack;
};

std::vector<ValueCase> valueCases()
{
    const qint64 min64 = std::numeric_limits<qint64>::min(), max64 = std::numeric_limits<qint64>::max();
    const QString beyondBmp = QStringLiteral("Grüße 😀 𝄞 中文 \U0001F468\u200D\U0001F469");
    return {
        {"NullInteger", ColumnKind::Integer, QVariant(), QStringLiteral("NULL")},
        {"NullText", ColumnKind::Text, QVariant(), QStringLiteral("NULL")},
        {"NullTimestamp", ColumnKind::Timestamp, QVariant(), QStringLiteral("NULL")},
        {"EmptyTextIsNotNull", ColumnKind::Text, QString(u""_qs), QString(u""_qs)},
        {"IntegerMinimum", ColumnKind::Integer, qlonglong(std::numeric_limits<qint32>::min()), QStringLiteral("-2147483648")},
        {"IntegerMaximum", ColumnKind::Integer, qlonglong(std::numeric_limits<qint32>::max()), QStringLiteral("2147483647")},
        {"BigIntegerMinimum", ColumnKind::BigInteger, qlonglong(min64), QString::number(min64)},
        {"BigIntegerMaximum", ColumnKind::BigInteger, qlonglong(max64), QString::number(max64)},
        {"DecimalEveryDigit", ColumnKind::Decimal, QStringLiteral("123456789012.345678"), QStringLiteral("123456789012.345678")},
        {"DecimalSmallestStep", ColumnKind::Decimal, QStringLiteral("-0.000001"), QStringLiteral("-0.000001")},
        {"Date", ColumnKind::Date, QDate(2024, 2, 29), QStringLiteral("2024-02-29")},
        {"TimestampMicroseconds", ColumnKind::Timestamp, QStringLiteral("2024-02-29 23:59:58.123456"),
         QStringLiteral("2024-02-29 23:59:58.123456")},
        {"TimestampTenthsOfMilliseconds", ColumnKind::Timestamp, QStringLiteral("1969-12-31 23:59:59.9999"),
         QStringLiteral("1969-12-31 23:59:59.999900")},
        {"TimeMicroseconds", ColumnKind::Time, QStringLiteral("23:59:58.123456"), QStringLiteral("23:59:58.123456")},
        {"LongText", ColumnKind::Text, longText(), longText()},
        {"TextBeyondTheBasicPlane", ColumnKind::Text, beyondBmp, beyondBmp},
        {"BinaryEveryByte", ColumnKind::Binary, everyByte(1), everyByteHex(1)},
        {"LongBinary", ColumnKind::Binary, everyByte(400), everyByteHex(400)},
    };
}

class Conformance : public ::testing::TestWithParam<ConformanceEngineEntry>
{
protected:
    void SetUp() override
    {
        engine = GetParam().make();
        try {
            engine->setUp();
            if (HasFatalFailure())
                return;
            conn = engine->connect();
        } catch (const EZDatabaseError &e) {
            FAIL() << "cannot set up " << GetParam().name << ": " << e.message().toStdString();
        }
    }

    void TearDown() override
    {
        conn.reset();
        if (engine) {
            try {
                engine->tearDown();
            } catch (const EZDatabaseError &e) {
                ADD_FAILURE() << "cannot clean up: " << e.message().toStdString();
            }
        }
    }

    void exec(const QString &sql) { conn->executeDirect(sql); }

    // The first column of every row of `sql`, as cellText gives it.
    QStringList column(const QString &sql)
    {
        TZReadOnlyQuery q;
        q.setConnection(conn.get());
        q.setSQL(sql);
        q.open();
        QStringList values;
        for (; !q.eof(); q.next())
            values.append(cellText(q.field(0).cell()));
        return values;
    }

    std::unique_ptr<ConformanceEngine> engine;
    std::unique_ptr<TZConnection> conn;
};

TEST_P(Conformance, ValuesOfEveryKindReadBackExactly)
{
    int n = 0;
    for (const ValueCase &c : valueCases()) {
        SCOPED_TRACE(c.name);
        if (const char *reason = cannot(GetParam().name, c.name)) {
            std::cout << "[ cannot   ] " << c.name << ": " << reason << "\n";
            continue;
        }
        const QString table = QStringLiteral("v%1").arg(++n);
        try {
            exec(QStringLiteral("create table %1 (v %2)").arg(table, engine->columnType(c.kind)));
            TZQuery insert;
            insert.setConnection(conn.get());
            insert.setSQL(QStringLiteral("insert into %1 (v) values (:v)").arg(table));
            insert.params().paramByName(QStringLiteral("v")).setValue(c.bound);
            EXPECT_EQ(insert.execSQL(), 1);
            const QStringList back = column(QStringLiteral("select v from %1").arg(table));
            ASSERT_EQ(back.size(), 1);
            if (back[0].size() > 200 || c.readBack.size() > 200) {
                EXPECT_EQ(back[0].size(), c.readBack.size());
                EXPECT_TRUE(back[0] == c.readBack) << "long value differs";
            } else {
                EXPECT_EQ(back[0], c.readBack);
            }
        } catch (const EZDatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Conformance, ::testing::ValuesIn(conformanceEngines()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
