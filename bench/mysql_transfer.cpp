// The transfer engine's import into the MariaDB test server beside the
// server's own bulk load and a plain C client, in one run.
//
//   bench_mysql_transfer [rows]          (default 1000000)
//
// Generates a CSV of `rows` rows and eight columns (as postgres_transfer
// does) into a temporary folder, then prints rows per second and peak memory
// of: the engine's import (a commit every 5,000 records) of the whole file
// and of half of it; the mariadb client's LOAD DATA LOCAL INFILE; and a C
// client on the client library that sends a prepared INSERT, one round trip
// per row, in one transaction (on at most 100,000 rows). Each measured run
// is a child process of its own, so that every peak is that run's alone.
// scripts/bench starts the server and passes its details in OL_TEST_MY_*.

#include "bench/MySQLBench.h"
#include "bench/TransferBench.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace TransferBench;

const char *const table = "bench_transfer";
const char *const columns =
    "i integer, b bigint, m decimal(12,2), t text, q text, d date, ts datetime, f varchar(5)";
// (MariaDB's boolean is a small integer, which takes no "True": the flag is kept as text.)

// The fields of one CSV line (quotes removed, doubled quotes single).
void splitCsv(const char *line, std::vector<std::string> &fields)
{
    fields.clear();
    std::string field;
    bool quoted = false;
    for (const char *p = line;; ++p) {
        const char ch = *p;
        if (quoted) {
            if (ch == '"' && p[1] == '"') {
                field += '"';
                ++p;
            } else if (ch == '"') {
                quoted = false;
            } else if (ch) {
                field += ch;
            } else {
                break;
            }
            continue;
        }
        if (ch == '"') {
            quoted = true;
        } else if (ch == ',' || ch == '\r' || ch == '\n' || !ch) {
            fields.push_back(field);
            field.clear();
            if (ch != ',')
                break;
        } else {
            field += ch;
        }
    }
}

// The C client: a prepared INSERT of eight text values (empty: NULL),
// executed once per row, in one transaction.
int childInsertLoop(const QString &csv, int limit)
{
    MYSQL *my = mysql_init(nullptr);
    if (!mysql_real_connect(my, qPrintable(qEnvironmentVariable("OL_TEST_MY_HOST")),
                            qPrintable(qEnvironmentVariable("OL_TEST_MY_USER")),
                            qPrintable(qEnvironmentVariable("OL_TEST_MY_PASSWORD")),
                            qPrintable(qEnvironmentVariable("OL_TEST_MY_DATABASE")),
                            unsigned(qEnvironmentVariableIntValue("OL_TEST_MY_PORT")), nullptr, 0)) {
        std::fprintf(stderr, "connect: %s\n", mysql_error(my));
        return 1;
    }
    FILE *in = std::fopen(qPrintable(csv), "rb");
    if (!in)
        return 1;
    QElapsedTimer timer;
    timer.start();
    MYSQL_STMT *stmt = mysql_stmt_init(my);
    const std::string sql = std::string("insert into ") + table + " values (?, ?, ?, ?, ?, ?, ?, ?)";
    if (mysql_stmt_prepare(stmt, sql.c_str(), sql.size()) || mysql_query(my, "start transaction")) {
        std::fprintf(stderr, "prepare: %s\n", mysql_error(my));
        return 1;
    }
    std::vector<std::string> fields;
    MYSQL_BIND binds[8];
    unsigned long lengths[8];
    my_bool nulls[8];
    char line[4096];
    int rows = 0;
    while (rows < limit && std::fgets(line, sizeof line, in)) {
        splitCsv(line, fields);
        fields.resize(8);
        std::memset(binds, 0, sizeof binds);
        for (int c = 0; c < 8; ++c) {
            lengths[c] = fields[size_t(c)].size();
            nulls[c] = fields[size_t(c)].empty();
            binds[c].buffer_type = MYSQL_TYPE_STRING;
            binds[c].buffer = fields[size_t(c)].data();
            binds[c].buffer_length = lengths[c];
            binds[c].length = &lengths[c];
            binds[c].is_null = &nulls[c];
        }
        if (mysql_stmt_bind_param(stmt, binds) || mysql_stmt_execute(stmt)) {
            std::fprintf(stderr, "row %d: %s\n", rows + 1, mysql_stmt_error(stmt));
            return 1;
        }
        ++rows;
    }
    if (mysql_commit(my))
        return 1;
    const qint64 ms = timer.elapsed();
    mysql_stmt_close(stmt);
    mysql_close(my);
    std::fclose(in);
    std::printf("%d %lld %.1f\n", rows, ms, SelfPeakMB());
    return 0;
}

int child(const QStringList &args)
{
    try {
        const QString mode = args.value(0);
        if (mode == QLatin1String("tool"))
            return ChildTool(args.mid(2), args.value(1));
        if (mode == QLatin1String("insert-loop"))
            return childInsertLoop(args.value(1), args.value(2).toInt());
        if (mode == QLatin1String("import")) {
            TZConnection conn;
            MySQLBench::Connect(conn);
            return ChildImport(conn, args.value(1), QString::fromLatin1(table), args.value(2).toInt());
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    QString csv;
    int rows = 0;
    if (const int code = Start(app.arguments().mid(1), child, "OL_TEST_MY_HOST", "mysql_transfer", tmp, csv, rows);
        code >= 0)
        return code;

    TZConnection my;
    MySQLBench::Connect(my);
    auto fresh = [&] {
        my.executeDirect(QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
        my.executeDirect(
            QStringLiteral("create table %1 (%2) engine=InnoDB").arg(QLatin1String(table), QLatin1String(columns)));
    };
    auto count = [&] {
        TZQuery q;
        q.setConnection(&my);
        q.setSQL(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        q.open();
        return q.field(0).value().toInt();
    };

    fresh();
    const Figures engine = RunChild({QStringLiteral("import"), csv, QStringLiteral("0")});
    Line("engine import into MariaDB", engine, engine.rows);
    if (count() != rows)
        std::printf("  (the table holds %d rows)\n", count());
    fresh();
    const Figures half = RunChild({QStringLiteral("import"), csv, QString::number(rows / 2)});
    Line("engine import, first half of the file", half, half.rows);

    fresh();
    const QString load =
        QStringLiteral("load data local infile '%1' into table %2 fields terminated by ',' optionally enclosed by '\"' "
                       "lines terminated by '\\r\\n' (i, b, @m, t, q, @d, ts, f) "
                       "set m = nullif(@m, ''), d = nullif(@d, '')")
            .arg(csv, QLatin1String(table));
    const Figures loadData = RunChild(
        {QStringLiteral("tool"), QString(), QStringLiteral("mariadb"), QStringLiteral("--no-defaults"),
         QStringLiteral("--local-infile=1"), QStringLiteral("-h"), qEnvironmentVariable("OL_TEST_MY_HOST"),
         QStringLiteral("-P"), qEnvironmentVariable("OL_TEST_MY_PORT"), QStringLiteral("-u"),
         qEnvironmentVariable("OL_TEST_MY_USER"), QStringLiteral("-p") + qEnvironmentVariable("OL_TEST_MY_PASSWORD"),
         qEnvironmentVariable("OL_TEST_MY_DATABASE"), QStringLiteral("-e"), load});
    Line("mariadb LOAD DATA LOCAL INFILE", loadData, rows);
    if (count() != rows)
        std::printf("  (the table holds %d rows)\n", count());

    fresh();
    const int loopRows = qMin(rows, 100000);
    const Figures loop = RunChild({QStringLiteral("insert-loop"), csv, QString::number(loopRows)});
    Line("C client, prepared INSERT per row (part)", loop, loop.rows);

    std::printf("engine / LOAD DATA rows/s: %.2f (target >= 0.5)   engine / C client per row: %.1f (target >= 5)\n",
                (engine.rows / engine.seconds) / (rows / loadData.seconds),
                (engine.rows / engine.seconds) / (loop.rows / loop.seconds));
    std::printf("peak memory, whole file / half: %.1f / %.1f MiB\n", engine.peakMB, half.peakMB);
    my.executeDirect(QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
    return 0;
}
