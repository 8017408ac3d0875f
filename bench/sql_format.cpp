// Formats scripts of real-shaped statements one statement at a time, as the
// query tab's reformat command does (format, then validate), and prints the
// speed for several script sizes, so that growth with size shows; then one
// long SELECT of many columns, joins and conditions as a single statement.
//
//   bench_sql_format [size in MB of the largest script, default 8] [script]
//
// With "script" the long statement is left out.

#include "sql/SQLFormatter.h"
#include "sql/SQLFormatterOptions.h"
#include "sql/ScriptParser.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// Cuts the corpus script into single statements with TScriptParser, so that the timed loops get
// ready-made strings and no parsing falls inside a measurement. An unreadable corpus ends the
// process with exit code 1, as there is nothing to measure without it.
QStringList corpusStatements()
{
    QFile file(QStringLiteral(OL_FORMATTER_CORPUS));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    const QString script = QString::fromUtf8(file.readAll());
    TScriptParser parser;
    parser.SetScriptText(script);
    QStringList statements;
    for (int i = 0; i < parser.StatementCount(); ++i) {
        const TScriptStatement *st = parser.GetStatement(i);
        // EndPos is taken as the last character of the statement, not one past it, hence the + 1:
        // positions 10 to 14 give 5 characters.
        statements.append(script.mid(st->StartPos, st->EndPos - st->StartPos + 1));
    }
    return statements;
}

struct Run
{
    double seconds;
    int statements;
    int refused;
};

// The clock covers the whole list, so the seconds are a total. One output string serves all
// statements. The || skips validation when formatting has already failed, so a statement counts as
// refused at most once.
Run formatAll(TOSQLFormatter &formatter, const QStringList &statements)
{
    QElapsedTimer timer;
    timer.start();
    int refused = 0;
    QString out;
    for (const QString &sql : statements)
        if (!formatter.FormatSQLStatement(sql, out, true) || !formatter.ValidateFormatting(sql, out))
            ++refused;
    return {timer.nsecsElapsed() / 1e9, int(statements.size()), refused};
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number gives 0, which skips the size loop below. "script" is looked for
    // only as the second argument, so a size has to come before it.
    const qint64 largestMb = argc > 1 ? std::atoll(argv[1]) : 8;
    const QStringList unit = corpusStatements();
    qint64 unitChars = 0;
    for (const QString &s : unit)
        unitChars += s.size();

    TSQLFormatterOptions options;
    options.KeywordCaseChange = ccUpper;
    TOSQLFormatter formatter;
    // The formatter holds a plain pointer; options is declared first and therefore outlives it.
    formatter.Options = &options;

    std::printf("script of real-shaped statements (%lld distinct), format + validate each, case change on:\n",
                static_cast<long long>(unit.size()));
    for (qint64 mb = 1; mb <= largestMb; mb *= 2) {
        QStringList statements;
        qint64 chars = 0;
        // Adds whole copies of the corpus until the size is reached, so a script may overshoot by
        // part of a copy. Sizes count UTF-16 units, not bytes.
        while (chars < mb * 1024 * 1024) {
            statements += unit;
            chars += unitChars;
        }
        const Run r = formatAll(formatter, statements);
        const double size = chars / (1024.0 * 1024.0);
        std::printf("  %5.1f MB, %6d statements: %7.3f s, %6.2f MB/s (%d not formatted)\n", size, r.statements,
                    r.seconds, size / r.seconds, r.refused);
    }

    if (argc > 2 && QByteArray(argv[2]) == "script")
        return 0;
    std::printf("one long SELECT (columns, joins, conditions, CASE and sub-queries):\n");
    // Four sizes, each double the last: if time grows linearly, MB/s stays level; if it falls, the
    // cost per character rises with length.
    for (int parts = 2000; parts <= 16000; parts *= 2) {
        QString sql = QStringLiteral("select ");
        for (int i = 0; i < parts; ++i)
            sql += QStringLiteral("t%1.col_%1, case when t%1.k > %1 then 'x, y' else (select max(v) from u where u.k = %1) end c%1, ")
                       .arg(i);
        // Each column above ends in a comma, so a constant closes the list; "1 = 1" does the same
        // for the last "and".
        sql += QStringLiteral("1 from t0");
        // Starts at 1 because t0 is already in the from clause; 2000 parts give 199 joins.
        for (int i = 1; i < parts / 10; ++i)
            sql += QStringLiteral(" left outer join t%1 on t%1.id = t0.id and t%1.k between 1 and %1").arg(i);
        sql += QStringLiteral(" where ");
        for (int i = 0; i < parts; ++i)
            sql += QStringLiteral("t0.a%1 = :p%1 and ").arg(i);
        sql += QStringLiteral("1 = 1");
        const Run r = formatAll(formatter, {sql});
        const double size = sql.size() / (1024.0 * 1024.0);
        std::printf("  %5.2f MB: %7.3f s, %6.2f MB/s%s\n", size, r.seconds, size / r.seconds,
                    r.refused ? " (not formatted)" : "");
    }
    return 0;
}
