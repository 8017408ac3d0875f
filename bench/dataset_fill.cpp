// Fills a data set's row cache with one million rows of eight mixed columns
// from an engine that makes its rows up, and prints rows per second and the
// heap bytes each held cell costs.
//
//   bench_dataset_fill [rows]

#include "db/access/ZConnection.h"
#include "db/access/ZDriverRegistry.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowWriters.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <malloc.h>

#include <cstdio>

namespace {

int rowTarget = 1000000;

class GeneratedCursor : public IZDriverCursor
{
public:
    GeneratedCursor()
    {
        const std::pair<const char *, TZSQLType> columns[] = {
            {"ID", stInteger}, {"BIG", stLong}, {"RATIO", stDouble}, {"PRICE", stBigDecimal},
            {"CODE", stUnicodeString}, {"NOTE", stUnicodeString}, {"DAY", stDate}, {"STAMP", stTimestamp}};
        for (const auto &[name, type] : columns) {
            TZColumnDesc d;
            d.label = QString::fromLatin1(name);
            d.sqlType = type;
            d.fieldType = fieldTypeOfSqlType(type);
            FColumns.append(d);
        }
    }

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }

    bool fetch(IZRowWriter &row) override
    {
        if (FNext >= rowTarget)
            return false;
        const int i = FNext++;
        char text[64];
        row.setInt64(0, i);
        row.setInt64(1, qint64(i) * 1000003LL);
        row.setDouble(2, i / 7.0);
        row.setDecimalText(3, text, std::snprintf(text, sizeof text, "%d.25", i));
        row.setUtf8(4, text, std::snprintf(text, sizeof text, "C%d", i % 1000));
        row.setUtf8(5, text, std::snprintf(text, sizeof text, "a longer note text for row %d", i));
        row.setDate(6, FFirstDay + i % 9000);
        row.setTimestamp(7, FFirstStamp + i / 86400, qint64(i % 86400) * 1000000);
        return true;
    }

private:
    QList<TZColumnDesc> FColumns;
    int FNext = 0;
    const qint64 FFirstDay = QDate(2000, 1, 1).toJulianDay();
    const qint64 FFirstStamp = QDate(2020, 1, 1).toJulianDay();
};

class GeneratedStatement : public IZDriverStatement
{
public:
    TZDriverResult execute(const QList<TZBindValue> &) override
    {
        TZDriverResult r;
        r.cursor = std::make_unique<GeneratedCursor>();
        return r;
    }
    std::optional<TZDriverResult> nextResult() override { return std::nullopt; }
};

class GeneratedConnection : public IZDriverConnection
{
public:
    TZDriverCapabilities capabilities() const override { return {}; }
    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &, const TZProperties &) override
    {
        return std::make_unique<GeneratedStatement>();
    }
    void begin(TZTransactIsolationLevel, bool) override {}
    void commit() override {}
    void rollback() override {}
    bool cancel() override { return false; }
    void ping() override {}
    TZDatabaseInfo databaseInfo() override { return {}; }
    QString clientVersion() override { return {}; }
    QString serverVersion() override { return {}; }
    TZServerProvider serverProvider() override { return spOther; }
    TZClientEncoding clientEncoding() override { return {}; }
    QString currentCatalog() override { return {}; }
    QString loadedLibraryPath() const override { return {}; }
    TZResultTablePtr metadata(TZMetaRequest, const TZMetaArgs &) override { return {}; }
};

class GeneratedDriver : public IZDriver
{
public:
    std::unique_ptr<IZDriverConnection> connect(const TZConnectInfo &) override
    {
        return std::make_unique<GeneratedConnection>();
    }
};

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        rowTarget = std::atoi(argv[1]);
    TZDriverRegistry::registerDriver(QStringLiteral("generated"), std::make_shared<GeneratedDriver>());
    TZConnection connection;
    connection.setProtocol(QStringLiteral("generated"));
    connection.connect();

    // The engine's own cost, for telling it apart from the data set's.
    QElapsedTimer engineTimer;
    engineTimer.start();
    {
        GeneratedCursor cursor;
        TZSkipRowWriter row;
        while (cursor.fetch(row)) {
        }
    }
    const double engineSeconds = engineTimer.nsecsElapsed() / 1e9;

    const size_t before = heapInUse();
    TZQuery query;
    query.setConnection(&connection);
    query.setSQL(QStringLiteral("select everything"));
    QElapsedTimer timer;
    timer.start();
    query.open();
    const int rows = query.fetchUpTo(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const size_t after = heapInUse();

    const double cells = double(rows) * query.fieldCount();
    std::printf("rows: %d, columns: %d\n", rows, query.fieldCount());
    std::printf("fill: %.3f s, %.0f rows/s (the engine making the rows alone: %.3f s)\n", seconds,
                rows / seconds, engineSeconds);
    std::printf("heap: %.1f MiB, %.1f bytes per cell\n", (after - before) / 1048576.0, (after - before) / cells);
    return 0;
}
