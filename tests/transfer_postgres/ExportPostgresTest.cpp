// The export on the PostgreSQL test server: rows read forward from a
// streamed result, exact numbers and binary values as the server sent them.
#include "tests/transfer_postgres/PostgresTransferFixture.h"

#include "core/format/NumberFormat.h"

using namespace Tranvex;

namespace {

class ExportPostgres : public PostgresTransferFixture
{
protected:
    void setUpSession() override
    {
        options.FImportTable.clear();
        options.FExportFileEncoding = QStringLiteral("UTF-8");
        options.FRecordDelimiter = QStringLiteral("<lf>");
    }

    QByteArray output() const
    {
        QFile f(options.FExportFilename);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(ExportPostgres, WritesEveryRowOfAStreamedResultAsTheServerSentIt)
{
    options.FExportSQL = QStringLiteral(
        "select g as n, (g * 1.25)::numeric(12,2) as price, case when g % 2 = 0 then null else '\\x00ff'::bytea end "
        "as b, 'r' || g || ', \"x\"' as t from generate_series(1, 3000) g order by g;");
    options.FExportFileHeader = QStringLiteral("ColumnNames");
    TTranvex engine;
    wire(engine);
    EXPECT_TRUE(engine.RunExport(*session, options));
    EXPECT_EQ(engine.FRecordsAffectedCount, 3000);
    const QList<QByteArray> lines = output().split('\n');
    ASSERT_EQ(lines.size(), 3002);   // header, rows, and the empty text after the last delimiter
    EXPECT_EQ(lines.at(0), QByteArray("n,price,b,t"));
    EXPECT_EQ(lines.at(1), QByteArray("1,1.25,00FF,\"r1, \"\"x\"\"\""));
    EXPECT_EQ(lines.at(2), QByteArray("2,2.50,,\"r2, \"\"x\"\"\""));
    EXPECT_EQ(lines.at(3000), QByteArray("3000,3750.00,,\"r3000, \"\"x\"\"\""));
    EXPECT_EQ(infosStarting(QStringLiteral("Wrote")), QStringList{QStringLiteral("Wrote: ") + FloatToStrF(3000, ffNumber, 18, 0) + QStringLiteral(" Records")});
    // The session is free for the next statement.
    EXPECT_EQ(rowsOf(*session, QStringLiteral("select 1")), QStringList{QStringLiteral("1")});
}

} // namespace
