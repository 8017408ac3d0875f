#include "db/access/ZLocalSort.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZRowWriters.h"
#include "db/access/ZValueConverter.h"
#include "tests/db_access/QtPrinters.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>

namespace {

// One value as a driver writes it, and what readers get back.
struct CellCase
{
    const char *name;
    std::function<void(IZRowWriter &, int)> write;
    TZCellKind kind;
    QVariant expected;
    std::optional<TZTimestamp> full = std::nullopt;   // date-times at full precision
};

void writeText(IZRowWriter &w, int c, const QString &s)
{
    w.setUtf16(c, reinterpret_cast<const char16_t *>(s.utf16()), s.size());
}

void writeUtf8(IZRowWriter &w, int c, const QByteArray &s)
{
    w.setUtf8(c, s.constData(), s.size());
}

QList<CellCase> cellCases()
{
    const qint64 day = QDate(2024, 12, 31).toJulianDay();
    const QString longAscii = QString(300, u'a') + QStringLiteral("Z");
    const QString veryLong = QString(5000, u'x');
    const QString cjk = QStringLiteral("漢字のテキストです");
    const QString loneSurrogate = QString(QChar(0xd800)) + QStringLiteral("x");
    QByteArray bytes3000(3000, '\0');
    for (int i = 0; i < bytes3000.size(); ++i)
        bytes3000[i] = char(i * 7);
    return {
        {"null", [](IZRowWriter &w, int c) { w.setNull(c); }, TZCellKind::Null, QVariant()},
        {"true", [](IZRowWriter &w, int c) { w.setBoolean(c, true); }, TZCellKind::Boolean, true},
        {"false", [](IZRowWriter &w, int c) { w.setBoolean(c, false); }, TZCellKind::Boolean, false},
        {"int64 min", [](IZRowWriter &w, int c) { w.setInt64(c, std::numeric_limits<qint64>::min()); },
         TZCellKind::Int64, qlonglong(std::numeric_limits<qint64>::min())},
        {"int64 -1", [](IZRowWriter &w, int c) { w.setInt64(c, -1); }, TZCellKind::Int64, qlonglong(-1)},
        {"uint64 max", [](IZRowWriter &w, int c) { w.setUInt64(c, std::numeric_limits<quint64>::max()); },
         TZCellKind::UInt64, qulonglong(std::numeric_limits<quint64>::max())},
        {"double", [](IZRowWriter &w, int c) { w.setDouble(c, 2.5); }, TZCellKind::Double, 2.5},
        {"infinity", [](IZRowWriter &w, int c) { w.setDouble(c, std::numeric_limits<double>::infinity()); },
         TZCellKind::Double, std::numeric_limits<double>::infinity()},
        {"short decimal", [](IZRowWriter &w, int c) { w.setDecimalText(c, "-12.5", 5); }, TZCellKind::Decimal,
         QStringLiteral("-12.5")},
        {"long decimal",
         [](IZRowWriter &w, int c) { w.setDecimalText(c, "12345678901234567890.000000001", 30); },
         TZCellKind::Decimal, QStringLiteral("12345678901234567890.000000001")},
        {"empty text", [](IZRowWriter &w, int c) { w.setUtf8(c, "", 0); }, TZCellKind::Text, QString()},
        {"seven", [](IZRowWriter &w, int c) { w.setUtf8(c, "1234567", 7); }, TZCellKind::Text,
         QStringLiteral("1234567")},
        {"eight", [](IZRowWriter &w, int c) { w.setUtf8(c, "12345678", 8); }, TZCellKind::Text,
         QStringLiteral("12345678")},
        {"long ascii", [=](IZRowWriter &w, int c) { writeUtf8(w, c, longAscii.toLatin1()); }, TZCellKind::Text,
         longAscii},
        {"very long", [=](IZRowWriter &w, int c) { writeText(w, c, veryLong); }, TZCellKind::Text, veryLong},
        {"latin", [](IZRowWriter &w, int c) { writeUtf8(w, c, QByteArray("Grüße aus Köln")); }, TZCellKind::Text,
         QStringLiteral("Grüße aus Köln")},
        {"cjk as utf-8", [=](IZRowWriter &w, int c) { writeUtf8(w, c, cjk.toUtf8()); }, TZCellKind::Text, cjk},
        {"cjk as utf-16", [=](IZRowWriter &w, int c) { writeText(w, c, cjk); }, TZCellKind::Text, cjk},
        {"emoji", [](IZRowWriter &w, int c) { writeText(w, c, QStringLiteral("smile 😀 now")); },
         TZCellKind::Text, QStringLiteral("smile 😀 now")},
        {"lone surrogate", [=](IZRowWriter &w, int c) { writeText(w, c, loneSurrogate); }, TZCellKind::Text,
         loneSurrogate},
        {"broken utf-8", [](IZRowWriter &w, int c) { w.setUtf8(c, "ab\xff\xfe-cdefgh", 11); }, TZCellKind::Text,
         QString::fromUtf8("ab\xff\xfe-cdefgh", 11)},
        {"empty bytes", [](IZRowWriter &w, int c) { w.setBytes(c, "", 0); }, TZCellKind::Bytes, QByteArray()},
        {"bytes with nul", [](IZRowWriter &w, int c) { w.setBytes(c, "\0\1\2", 3); }, TZCellKind::Bytes,
         QByteArray("\0\1\2", 3)},
        {"long bytes", [=](IZRowWriter &w, int c) { w.setBytes(c, bytes3000.constData(), bytes3000.size()); },
         TZCellKind::Bytes, bytes3000},
        {"date", [=](IZRowWriter &w, int c) { w.setDate(c, day); }, TZCellKind::Date, QDate(2024, 12, 31),
         TZTimestamp{day, 0}},
        {"time", [](IZRowWriter &w, int c) { w.setTime(c, 86'399'999'999LL); }, TZCellKind::Time,
         QTime(23, 59, 59, 999)},
        {"time stamp", [=](IZRowWriter &w, int c) { w.setTimestamp(c, day, 86'398'123'456LL); },
         TZCellKind::Timestamp, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 123), Qt::UTC),
         TZTimestamp{day, 86'398'123'456LL}},
        {"time stamp carried", [=](IZRowWriter &w, int c) { w.setTimestamp(c, day, -1); },
         TZCellKind::Timestamp, QDateTime(QDate(2024, 12, 30), QTime(23, 59, 59, 999), Qt::UTC),
         TZTimestamp{day - 1, 86'399'999'999LL}},
        {"far time stamp", [](IZRowWriter &w, int c) { w.setTimestamp(c, 200'000'000, 1); },
         TZCellKind::Timestamp, QDateTime(QDate::fromJulianDay(200'000'000), QTime(0, 0), Qt::UTC),
         TZTimestamp{200'000'000, 1}},
    };
}

void expectCell(const TZCell &cell, const CellCase &c, const char *where)
{
    EXPECT_EQ(cell.kind(), c.kind) << c.name << " " << where;
    EXPECT_EQ(cell.toVariant(), c.expected) << c.name << " " << where;
    EXPECT_EQ(cell.toVariant().typeId(), c.expected.typeId()) << c.name << " " << where;
    if (c.full) {
        EXPECT_EQ(cell.timestamp(), *c.full) << c.name << " " << where;
    }
}

TEST(RowCache, EveryKindOfValueRoundTripsAcrossBlocks)
{
    const QList<CellCase> cases = cellCases();
    const int columns = int(cases.size());
    TZRowCache cache;
    cache.reset(columns);
    const int rows = 2500;   // three blocks, several buffer chunks
    for (int r = 0; r < rows; ++r) {
        IZRowWriter &w = cache.beginRow();
        // Every row holds each case once, in a column that moves with the row.
        for (int c = 0; c < columns; ++c)
            cases[(c + r) % columns].write(w, c);
        cache.commitRow();
    }
    ASSERT_EQ(cache.rowCount(), rows);

    // A copy through the writer keeps kinds and full precision.
    TZRowCache copy;
    copy.reset(columns);
    for (int r = 0; r < rows; ++r) {
        cache.writeRow(r, copy.beginRow());
        copy.commitRow();
    }
    TZVariantRowWriter variants;
    for (int r : {0, 1, 1023, 1024, 1777, rows - 1}) {
        variants.start(columns);
        cache.writeRow(r, variants);
        for (int c = 0; c < columns; ++c) {
            const CellCase &expected = cases[(c + r) % columns];
            expectCell(cache.cell(r, c), expected, "held");
            expectCell(copy.cell(r, c), expected, "copied");
            EXPECT_EQ(variants.row().at(c), expected.expected) << expected.name;
            EXPECT_EQ(cache.value(r, c), expected.expected) << expected.name;
        }
    }
}

TEST(RowCache, ADiscardedRowLeavesNoTrace)
{
    TZRowCache cache;
    cache.reset(2);
    const QString longText = QString(1000, u'q');
    for (int r = 0; r < 3000; ++r) {
        IZRowWriter &w = cache.beginRow();
        w.setInt64(0, r);
        writeText(w, 1, longText + QString::number(r));
        if (r % 7 == 3) {
            cache.discardRow();
            continue;
        }
        cache.commitRow();
    }
    int expected = 0;
    for (int r = 0; r < cache.rowCount(); ++r, ++expected) {
        if (expected % 7 == 3)
            ++expected;
        ASSERT_EQ(cache.cell(r, 0).toInt64(), expected);
        ASSERT_EQ(cache.cell(r, 1).text(), longText + QString::number(expected));
    }
    EXPECT_EQ(cache.rowCount(), 3000 - 3000 / 7 - (3000 % 7 > 3 ? 1 : 0));
}

// Editing, inserting and removing rows anywhere, mixed with fetched rows,
// against a plain list of the same rows.
TEST(RowCache, EditedInsertedAndRemovedRowsKeepTheirPlaces)
{
    const unsigned seed = 20261217;
    std::mt19937 rng(seed);
    TZRowCache cache;
    cache.reset(3);
    QList<QVariantList> model;
    int next = 0;
    auto fetchOne = [&] {
        const QString text = QStringLiteral("fetched %1 ").arg(next) + QString(next % 40, u'f');
        IZRowWriter &w = cache.beginRow();
        w.setInt64(0, next);
        writeText(w, 1, text);
        w.setNull(2);
        cache.commitRow();
        model.append({qlonglong(next), text, QVariant()});
        ++next;
    };
    for (int i = 0; i < 1500; ++i)
        fetchOne();
    for (int step = 0; step < 3000; ++step) {
        const int rows = cache.rowCount();
        const int at = rows > 0 ? int(rng() % unsigned(rows)) : 0;
        switch (rng() % 4) {
        case 0: {
            const QVariant value = step % 2 ? QVariant(QStringLiteral("edited %1 漢字").arg(step))
                                            : QVariant(qlonglong(step));
            cache.setValue(at, 1 + step % 2, value);
            model[at][1 + step % 2] = value;
            break;
        }
        case 1: {
            const QVariantList row = {qlonglong(-step), QStringLiteral("inserted %1").arg(step),
                                      QByteArray(step % 50, 'b')};
            cache.insertRow(at, row);
            model.insert(at, row);
            break;
        }
        case 2:
            if (rows > 0) {
                cache.removeRow(at);
                model.removeAt(at);
            }
            break;
        default:
            fetchOne();
            break;
        }
    }
    ASSERT_EQ(cache.rowCount(), model.size()) << "seed " << seed;
    for (int r = 0; r < model.size(); ++r) {
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(cache.value(r, c), model[r][c]) << "row " << r << " column " << c << ", seed " << seed;
    }
}

// The sort reads cells in place; it must order them as it orders their values.
TEST(RowCache, CellsSortAsTheirValuesDo)
{
    QList<std::function<void(IZRowWriter &, int)>> writers;
    for (const CellCase &c : cellCases()) {
        if (c.kind != TZCellKind::Timestamp || !c.full || c.full->microsecondsOfDay % 1000 == 0)
            writers.append(c.write);
    }
    writers.append([](IZRowWriter &w, int c) { w.setDouble(c, std::nan("")); });
    writers.append([](IZRowWriter &w, int c) { w.setUtf8(c, "ABC", 3); });
    writers.append([](IZRowWriter &w, int c) { w.setUtf8(c, "abd", 3); });
    writers.append([](IZRowWriter &w, int c) { w.setDecimalText(c, "10.50", 5); });
    writers.append([](IZRowWriter &w, int c) { w.setUtf8(c, "9.99", 4); });
    writers.append([](IZRowWriter &w, int c) { w.setInt64(c, 3); });
    writers.append([](IZRowWriter &w, int c) { writeText(w, c, QStringLiteral("ÄBC")); });
    writers.append([](IZRowWriter &w, int c) { writeText(w, c, QStringLiteral("äbc")); });
    writers.append([](IZRowWriter &w, int c) { w.setTimestamp(c, QDate(2024, 12, 31).toJulianDay(), 0); });
    TZRowCache cache;
    cache.reset(1);
    for (const auto &write : writers) {
        write(cache.beginRow(), 0);
        cache.commitRow();
    }
    const int n = cache.rowCount();
    for (const TFieldType type : {ftUnknown, ftFMTBcd, ftWideString, ftLargeint}) {
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                const TZCell x = cache.cell(a, 0), y = cache.cell(b, 0);
                EXPECT_EQ(TZLocalSort::compareCells(x, y, type),
                          TZLocalSort::compareValues(x.toVariant(), y.toVariant(), type))
                    << "rows " << a << " and " << b << ", type " << type << ": "
                    << x.toVariant().toString().left(20).toStdString() << " / "
                    << y.toVariant().toString().left(20).toStdString();
            }
        }
    }
    // Microseconds count where the QVariant view cannot see them.
    TZRowCache stamps;
    stamps.reset(1);
    for (qint64 us : {1001, 1000}) {
        stamps.beginRow().setTimestamp(0, 2460000, us);
        stamps.commitRow();
    }
    EXPECT_EQ(TZLocalSort::compareCells(stamps.cell(0, 0), stamps.cell(1, 0), ftDateTime), 1);
}

// Display text straight from a cell is the display text of its value.
TEST(RowCache, CellsShowAsTheirValuesDo)
{
    TZFormats formats = TZFormats::fromGlobalSettings();
    for (TZFormatSettings *s : {&formats.displayDate, &formats.displayTime, &formats.displayTimestamp})
        s->locale = TFormatSettings::Invariant();
    formats.displayTimestamp.locale.DecimalSeparator = u',';
    formats.displayDate.format = QStringLiteral("dd.mm.yyyy");
    formats.displayTime.format = QStringLiteral("hh:nn:ss");
    formats.displayTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    const QList<CellCase> cases = cellCases();
    TZRowCache cache;
    cache.reset(1);
    for (const CellCase &c : cases) {
        c.write(cache.beginRow(), 0);
        cache.commitRow();
    }
    auto guarded = [](const std::function<QString()> &f) {
        try {
            return f();
        } catch (const std::exception &e) {
            return QStringLiteral("<raises %1>").arg(QString::fromUtf8(e.what()));
        }
    };
    for (int r = 0; r < cache.rowCount(); ++r) {
        const TZCell cell = cache.cell(r, 0);
        const QVariant value = cell.toVariant();
        for (const TFieldType type : {ftUnknown, ftFMTBcd, ftDate, ftTime, ftDateTime, ftLargeint, ftFloat}) {
            for (const char *pattern : {"", "#,##0.00", "yyyy-mm-dd hh:nn:ss.zzz"}) {
                const QString format = QString::fromLatin1(pattern);
                EXPECT_EQ(guarded([&] { return TZValueConverter::toDisplayText(cell, type, format, formats); }),
                          guarded([&] { return TZValueConverter::toDisplayText(value, type, format, formats); }))
                    << cases[r].name << ", type " << type << ", format " << pattern;
            }
        }
    }
}

} // namespace
