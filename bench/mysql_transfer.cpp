// The transfer engine's import into the MariaDB test server beside the
// server's own bulk load and a plain C client, in one run.
//
//   bench_mysql_transfer [rows] [forms]  (default 1000000)
//
// Generates a CSV of `rows` rows and eight columns (as postgres_transfer
// does) into a temporary folder, then prints rows per second and peak memory
// of: the engine's import (a commit every 5,000 records) of the whole file
// and of half of it; the mariadb client's LOAD DATA LOCAL INFILE; and a C
// client on the client library that sends a prepared INSERT, one round trip
// per row, in one transaction (on at most 100,000 rows); with "forms", also
// the same C client in the bulk forms of the client library (array binding
// of 1,000 to 5,000 rows, multi-row INSERTs of 16 to 256 KB), to show what
// the server takes. Each line gives the run's own CPU time and the server's
// over the run. Each measured run
// is a child process of its own, so that every peak is that run's alone.
// scripts/bench starts the server and passes its details in OL_TEST_MY_*.

#include "bench/MySQLBench.h"
#include "bench/TransferBench.h"
#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mysql.h>
#include <unistd.h>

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

// A connection of the C clients to the test server; null after telling why not.
MYSQL *connectC()
{
    MYSQL *my = mysql_init(nullptr);
    if (!mysql_real_connect(my, qPrintable(qEnvironmentVariable("OL_TEST_MY_HOST")),
                            qPrintable(qEnvironmentVariable("OL_TEST_MY_USER")),
                            qPrintable(qEnvironmentVariable("OL_TEST_MY_PASSWORD")),
                            qPrintable(qEnvironmentVariable("OL_TEST_MY_DATABASE")),
                            unsigned(qEnvironmentVariableIntValue("OL_TEST_MY_PORT")), nullptr, 0)) {
        std::fprintf(stderr, "connect: %s\n", mysql_error(my));
        return nullptr;
    }
    return my;
}

// The C client: a prepared INSERT of eight text values (empty: NULL),
// executed once per row, in one transaction.
int childInsertLoop(const QString &csv, int limit)
{
    MYSQL *my = connectC();
    if (!my)
        return 1;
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
    std::printf("%d %lld %.1f %lld\n", rows, ms, SelfPeakMB(), SelfCpuMs());
    return 0;
}

// Rows of the file a group at a time, as text fields (empty: NULL).
class GroupReader
{
public:
    explicit GroupReader(const QString &csv) : in(std::fopen(qPrintable(csv), "rb")) {}
    ~GroupReader()
    {
        if (in)
            std::fclose(in);
    }
    bool opened() const { return in != nullptr; }
    // Reads up to `want` rows into rows[0..]; the number read.
    int read(int want)
    {
        if (rows.size() < size_t(want))
            rows.resize(size_t(want));
        int n = 0;
        while (n < want && std::fgets(line, sizeof line, in)) {
            splitCsv(line, rows[size_t(n)]);
            rows[size_t(n)].resize(8);
            ++n;
        }
        return n;
    }
    std::vector<std::vector<std::string>> rows;

private:
    FILE *in;
    char line[4096];
};

// The C client's bulk form: one prepared INSERT of eight text values
// executed with `arraySize` rows bound at once (the client library's array
// binding, column-wise), a commit every 5,000 rows as the engine makes.
int childBulk(MYSQL *my, GroupReader &reader, int limit, int arraySize)
{
    QElapsedTimer timer;
    timer.start();
    MYSQL_STMT *stmt = mysql_stmt_init(my);
    const std::string sql = std::string("insert into ") + table + " values (?, ?, ?, ?, ?, ?, ?, ?)";
    if (mysql_stmt_prepare(stmt, sql.c_str(), sql.size()) || mysql_autocommit(my, 0)) {
        std::fprintf(stderr, "prepare: %s\n", mysql_error(my));
        return 1;
    }
    std::vector<const char *> values(size_t(arraySize) * 8);
    std::vector<unsigned long> lengths(size_t(arraySize) * 8);
    std::vector<char> indicators(size_t(arraySize) * 8);
    MYSQL_BIND binds[8];
    int rows = 0;
    int uncommitted = 0;
    while (rows < limit) {
        const int n = reader.read(qMin(arraySize, limit - rows));
        if (n == 0)
            break;
        std::memset(binds, 0, sizeof binds);
        for (int c = 0; c < 8; ++c) {
            const size_t at = size_t(c) * size_t(arraySize);
            for (int r = 0; r < n; ++r) {
                const std::string &field = reader.rows[size_t(r)][size_t(c)];
                values[at + size_t(r)] = field.data();
                lengths[at + size_t(r)] = field.size();
                indicators[at + size_t(r)] = field.empty() ? STMT_INDICATOR_NULL : STMT_INDICATOR_NONE;
            }
            binds[c].buffer_type = MYSQL_TYPE_STRING;
            binds[c].buffer = &values[at];
            binds[c].length = &lengths[at];
            binds[c].u.indicator = &indicators[at];
        }
        unsigned size = unsigned(n);
        if (mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size) || mysql_stmt_bind_param(stmt, binds)
            || mysql_stmt_execute(stmt)) {
            std::fprintf(stderr, "rows %d-%d: %s\n", rows + 1, rows + n, mysql_stmt_error(stmt));
            return 1;
        }
        rows += n;
        uncommitted += n;
        if (uncommitted >= 5000) {
            if (mysql_commit(my))
                return 1;
            uncommitted = 0;
        }
    }
    if (mysql_commit(my))
        return 1;
    const qint64 ms = timer.elapsed();
    mysql_stmt_close(stmt);
    mysql_close(my);
    std::printf("%d %lld %.1f %lld\n", rows, ms, SelfPeakMB(), SelfCpuMs());
    return 0;
}

// The C client's text form: multi-row INSERTs of about `kb` KB of quoted
// values, a commit every 5,000 rows; with `overlap` the next statement is
// written while the server runs the one before (mysql_send_query).
int childMultiRow(MYSQL *my, GroupReader &reader, int limit, int kb, bool overlap)
{
    QElapsedTimer timer;
    timer.start();
    if (mysql_autocommit(my, 0))
        return 1;
    const std::string prefix = std::string("insert into ") + table + " values ";
    const size_t budget = size_t(kb) << 10;
    std::string text[2];
    bool pending = false;
    const auto finish = [&] {
        if (pending && mysql_read_query_result(my)) {
            std::fprintf(stderr, "insert: %s\n", mysql_error(my));
            return false;
        }
        pending = false;
        return true;
    };
    int rows = 0;
    int uncommitted = 0;
    int which = 0;
    int held = 0;   // rows read but not yet written
    size_t nextRow = 0;
    while (rows < limit) {
        std::string &out = text[which];
        out = prefix;
        int inStatement = 0;
        while (out.size() < budget && rows + inStatement < limit) {
            if (nextRow == size_t(held)) {
                held = reader.read(qMin(1000, limit - rows - inStatement));
                nextRow = 0;
                if (held == 0)
                    break;
            }
            const std::vector<std::string> &fields = reader.rows[nextRow++];
            out += inStatement ? ",(" : "(";
            for (int c = 0; c < 8; ++c) {
                if (c)
                    out += ',';
                const std::string &f = fields[size_t(c)];
                if (f.empty()) {
                    out += "NULL";
                    continue;
                }
                const size_t at = out.size();
                out.resize(at + f.size() * 2 + 2);
                out[at] = '\'';
                const unsigned long n = mysql_real_escape_string(my, &out[at + 1], f.data(), f.size());
                out.resize(at + 1 + n);
                out += '\'';
            }
            out += ')';
            ++inStatement;
        }
        if (inStatement == 0)
            break;
        if (!finish())
            return 1;
        if (uncommitted >= 5000) {
            if (mysql_commit(my))
                return 1;
            uncommitted = 0;
        }
        if (mysql_send_query(my, out.data(), out.size())) {
            std::fprintf(stderr, "send: %s\n", mysql_error(my));
            return 1;
        }
        pending = true;
        if (!overlap && !finish())
            return 1;
        rows += inStatement;
        uncommitted += inStatement;
        which = 1 - which;
    }
    if (!finish() || mysql_commit(my))
        return 1;
    const qint64 ms = timer.elapsed();
    mysql_close(my);
    std::printf("%d %lld %.1f %lld\n", rows, ms, SelfPeakMB(), SelfCpuMs());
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
        if (mode == QLatin1String("bulk") || mode == QLatin1String("multi-row")) {
            MYSQL *my = connectC();
            GroupReader reader(args.value(1));
            if (!my || !reader.opened())
                return 1;
            const int limit = args.value(2).toInt();
            return mode == QLatin1String("bulk")
                ? childBulk(my, reader, limit, args.value(3).toInt())
                : childMultiRow(my, reader, limit, args.value(3).toInt(), args.value(4) == QLatin1String("1"));
        }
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

// CPU time the test server (the mariadbd listening on the test port) used
// so far, in seconds; negative when it is not found.
double serverCpuSeconds()
{
    static QString stat;
    if (stat.isEmpty()) {
        const QByteArray port = "--port=" + qgetenv("OL_TEST_MY_PORT");
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!cmd.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> words = cmd.readAll().split('\0');
            if (!words.isEmpty() && words.first().endsWith("mariadbd") && words.contains(port)) {
                stat = QStringLiteral("/proc/%1/stat").arg(pid);
                break;
            }
        }
    }
    QFile f(stat);
    if (stat.isEmpty() || !f.open(QIODevice::ReadOnly))
        return -1;
    // Fields 14 and 15 (user and system time) follow the name in parentheses.
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Runs a measured child and prints its line with its own CPU time and the
// server's over the run.
Figures measured(const char *what, const QStringList &args, int rows = -1)
{
    const double serverBefore = serverCpuSeconds();
    const Figures f = RunChild(args);
    const double server = serverCpuSeconds() - serverBefore;
    const int shown = rows < 0 ? f.rows : rows;
    std::printf("%-44s %8.2f s %12.0f rows/s   peak %7.1f MiB", what, f.seconds, f.seconds > 0 ? shown / f.seconds : 0.0,
                f.peakMB);
    if (f.cpuSeconds >= 0)
        std::printf("   cpu %5.2f s", f.cpuSeconds);
    if (serverBefore >= 0)
        std::printf("   server cpu %5.2f s", server);
    std::printf("\n");
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    QString csv;
    int rows = 0;
    const bool forms = app.arguments().value(2) == QLatin1String("forms");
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
    const Figures engine = measured("engine import into MariaDB", {QStringLiteral("import"), csv, QStringLiteral("0")});
    if (count() != rows)
        std::printf("  (the table holds %d rows)\n", count());
    fresh();
    const Figures half =
        measured("engine import, first half of the file", {QStringLiteral("import"), csv, QString::number(rows / 2)});

    fresh();
    const QString load =
        QStringLiteral("load data local infile '%1' into table %2 fields terminated by ',' optionally enclosed by '\"' "
                       "lines terminated by '\\r\\n' (i, b, @m, t, q, @d, ts, f) "
                       "set m = nullif(@m, ''), d = nullif(@d, '')")
            .arg(csv, QLatin1String(table));
    const Figures loadData = measured("mariadb LOAD DATA LOCAL INFILE",
        {QStringLiteral("tool"), QString(), QStringLiteral("mariadb"), QStringLiteral("--no-defaults"),
         QStringLiteral("--local-infile=1"), QStringLiteral("-h"), qEnvironmentVariable("OL_TEST_MY_HOST"),
         QStringLiteral("-P"), qEnvironmentVariable("OL_TEST_MY_PORT"), QStringLiteral("-u"),
         qEnvironmentVariable("OL_TEST_MY_USER"), QStringLiteral("-p") + qEnvironmentVariable("OL_TEST_MY_PASSWORD"),
         qEnvironmentVariable("OL_TEST_MY_DATABASE"), QStringLiteral("-e"), load}, rows);
    if (count() != rows)
        std::printf("  (the table holds %d rows)\n", count());

    fresh();
    const int loopRows = qMin(rows, 100000);
    const Figures loop =
        measured("C client, prepared INSERT per row (part)", {QStringLiteral("insert-loop"), csv, QString::number(loopRows)});

    if (forms) {
        // What the server takes on the same table in the client library's
        // other forms (a commit every 5,000 rows, as the engine's run).
        const auto form = [&](const char *what, const QStringList &args) {
            fresh();
            const Figures f = measured(what, QStringList{args.first(), csv, QString::number(rows)} + args.mid(1));
            if (count() != rows)
                std::printf("  (the table holds %d rows)\n", count());
            std::printf("%44s %.2f x LOAD DATA, %.1f x per row\n", "", (f.rows / f.seconds) / (rows / loadData.seconds),
                        (f.rows / f.seconds) / (loop.rows / loop.seconds));
        };
        for (const char *size : {"1000", "2500", "5000"})
            form(qPrintable(QStringLiteral("C client, array binding of %1 rows").arg(QLatin1String(size))),
                 {QStringLiteral("bulk"), QLatin1String(size)});
        form("C client, multi-row INSERT 16 KB, one by one", {QStringLiteral("multi-row"), QStringLiteral("16"), QStringLiteral("0")});
        for (const char *kb : {"16", "64", "256"})
            form(qPrintable(QStringLiteral("C client, multi-row INSERT %1 KB, overlapped").arg(QLatin1String(kb))),
                 {QStringLiteral("multi-row"), QLatin1String(kb), QStringLiteral("1")});
    }

    std::printf("engine / LOAD DATA rows/s: %.2f (target >= 0.5)   engine / C client per row: %.1f (target >= 5)\n",
                (engine.rows / engine.seconds) / (rows / loadData.seconds),
                (engine.rows / engine.seconds) / (loop.rows / loop.seconds));
    std::printf("peak memory, whole file / half: %.1f / %.1f MiB\n", engine.peakMB, half.peakMB);
    my.executeDirect(QStringLiteral("drop table if exists %1").arg(QLatin1String(table)));
    return 0;
}
