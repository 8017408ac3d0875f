// Splits a large script built from the real-shaped fixture scripts and prints
// the parse speed and peak memory beside the raw speed of reading the file,
// then case-changes its first 10 MB.
//
//   bench_script_split [size in MB, default 100] [--mysql]
//
// The generated script is written under the temp folder and removed at the end.

#include "bench/BenchSupport.h"
#include "sql/SQLUtils.h"
#include "sql/ScriptParser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QByteArray readFixture(const char *name)
{
    QFile file(QStringLiteral(OL_SCRIPT_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return file.readAll() + "\n";
}

// Reads the file in chunks into one string, so the bytes and the text are
// never both held whole.
QString loadText(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text;
    text.reserve(size);
    QByteArray chunk;
    while (!(chunk = file.read(1 << 20)).isEmpty())
        text += decoder.decode(chunk);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    qint64 targetMb = 100;
    bool mySql = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mysql") == 0)
            mySql = true;
        else
            targetMb = std::atoll(argv[i]);
    }

    QByteArray unit;
    if (mySql) {
        unit = readFixture("mariadb_sys_shape.sql") + readFixture("mysqldump_shape.sql");
    } else {
        unit = readFixture("pg_dump_shop.sql") + readFixture("pg_extension_shape.sql")
             + readFixture("oracle_sqlplus.sql") + readFixture("firebird_set_term.sql");
    }
    const QString path = QDir::temp().filePath(QStringLiteral("bench_script_split.sql"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        const qint64 target = targetMb * 1024 * 1024;
        for (qint64 written = 0; written < target; written += unit.size())
            out.write(unit);
    }
    const qint64 size = QFileInfo(path).size();
    const double mb = size / (1024.0 * 1024.0);
    const double baseline = BenchSupport::peakRssMB();

    QElapsedTimer timer;
    timer.start();
    QString text = loadText(path, size);
    const qint64 readMs = timer.elapsed();

    TScriptParser parser;
    parser.SetMySqlSyntax(mySql);
    timer.restart();
    parser.SetScriptText(text);
    const qint64 parseMs = timer.elapsed();
    const double peak = BenchSupport::peakRssMB();

    std::printf("script: %.1f MB (%s rules), %d statements\n", mb, mySql ? "MySQL" : "standard",
                parser.StatementCount());
    std::printf("read and decode: %lld ms, %.0f MB/s\n", static_cast<long long>(readMs), mb * 1000.0 / qMax<qint64>(readMs, 1));
    std::printf("split:           %lld ms, %.0f MB/s\n", static_cast<long long>(parseMs), mb * 1000.0 / qMax<qint64>(parseMs, 1));
    std::printf("peak memory:     %.0f MB (%.2f x the script; %.0f MB before loading)\n", peak, peak / mb, baseline);

    if (!mySql) {
        // Cut at a statement end, so that no literal is left open.
        qsizetype cut = 0;
        for (int i = 0; i < parser.StatementCount() && parser.GetStatement(i)->LastCharPos <= 10 * 1024 * 1024; ++i)
            cut = parser.GetStatement(i)->LastCharPos;
        const QString part = text.left(cut);
        timer.restart();
        const QString changed = ChangeSQLCase(part, ccUpper, ccLower);
        const qint64 caseMs = timer.elapsed();
        std::printf("case change of %lld MB: %lld ms, %.0f MB/s\n", static_cast<long long>(part.size() / (1024 * 1024)),
                    static_cast<long long>(caseMs), part.size() / (1024.0 * 1024.0) * 1000.0 / qMax<qint64>(caseMs, 1));
    }
    QFile::remove(path);
    return 0;
}
