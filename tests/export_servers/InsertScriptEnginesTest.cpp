// An INSERT script of a grid whose headings need quoting (reserved words,
// blanks, quotes, XML's special characters, a leading digit, non-ASCII
// letters, mixed case) runs unchanged on the engine the grid came from and
// gives back the same rows: names are quoted by that connection's rules, and
// values with backslashes are written as its literals read them.
#include "tests/db_access_engines/EngineFixture.h"

#include "core/io/EncodingMngr.h"
#include "db/IdentifierRules.h"
#include "export/InsertStmtExport.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/export/FakeGrid.h"
#include "tests/support/TestEnvironment.h"

namespace {

const char *const kHeadings[] = {"id",  "plain_name", "order", "limit", "key",  "my col", "a\"b", "a`b", "a]b",
                                 "a&b", "x<y",        "x>y",   "x:y",   "1st",  "größe",  "名前",  "MixedCase"};

class InsertScript : public EngineFixture
{
protected:
    // The name in the engine's quotes, whatever it holds.
    QString quoted(const QString &name) const
    {
        const QString delim = conn->databaseInfo().identifierQuoteString;
        const QString close = delim.right(1);
        return delim.left(1) + QString(name).replace(close, close + close) + close;
    }
};

TEST_P(InsertScript, RunsUnchangedOnTheEngineOfTheGridAndGivesBackItsRows)
{
    QList<FakeGrid::Column> columns;
    QStringList definitions, selected;
    for (const char *h : kHeadings) {
        const QString heading = QString::fromUtf8(h);
        columns.append({heading});
        definitions.append(quoted(heading) + QStringLiteral(" varchar(40)"));
        selected.append(quoted(heading));
    }
    QList<QList<QVariant>> rows;
    QStringList expected;
    for (int r = 1; r <= 2; ++r) {
        QList<QVariant> row;
        QStringList line;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QString value =
                c == 0 ? QString::number(r) : QStringLiteral("v%1 'é' C:\\temp\\%2\\").arg(r).arg(c);
            row.append(value);
            line.append(value);
        }
        rows.append(row);
        expected.append(line.join(u'|'));
    }
    FakeGrid grid(columns, rows);
    createTable(definitions.join(QStringLiteral(", ")));

    const TIdentifierRules rules = TIdentifierRules::FromDatabaseInfo(conn->databaseInfo());
    TInsertStmtExport writer;
    writer.Encoding = TEncoding::UTF8NoBOM();
    writer.QuoteColumnName = [rules](const QString &name) { return rules.QuoteIdentifierIfNeeded(name); };
    writer.QuoteTableName = [rules](const QString &name) { return rules.QuoteWrittenName(name); };
    writer.BackslashEscapes = std::string(GetParam().name) == "MariaDB";
    writer.SetGrid(&grid);
    const QString file = OLTest::makeTempDir() + QStringLiteral("/rows.sql");
    writer.Execute(file, Table);
    const QString script = QString::fromUtf8(ExportTest::fileBytes(file));

    const QStringList statements = script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(statements.size(), 2) << script.toStdString();
    // Plain names stay as they are.
    EXPECT_TRUE(statements.at(0).contains(QStringLiteral("(id,plain_name,"))) << statements.at(0).toStdString();
    for (const QString &statement : statements) {
        try {
            exec(statement);
        } catch (const EZDatabaseError &e) {
            FAIL() << e.message().toStdString() << "\n" << statement.toStdString();
        }
    }
    auto q = open(QStringLiteral("select %1 from %2 order by id").arg(selected.join(QStringLiteral(", ")), Table));
    QStringList seen;
    for (q->first(); !q->eof(); q->next()) {
        QStringList line;
        for (qsizetype c = 0; c < columns.size(); ++c)
            line.append(q->field(int(c)).value().toString());
        seen.append(line.join(u'|'));
    }
    EXPECT_EQ(seen, expected);
}

// Engines of each kind of quotes: double quotes (SQLite, DuckDB,
// PostgreSQL) and backticks (MariaDB).
const TestEngine kScriptEngines[] = {{"SQLite"}, {"DuckDB"}, {"PostgreSQL"}, {"MariaDB"}};

INSTANTIATE_TEST_SUITE_P(Engines, InsertScript, ::testing::ValuesIn(kScriptEngines),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
