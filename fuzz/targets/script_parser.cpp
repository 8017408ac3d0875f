// The script parser under each rule set (standard, MySQL client, PostgreSQL,
// GO lines):
// the statements it finds follow one another through the text without
// overlapping, each one's text is its slice of the script, and its delimiter
// stands right after it.
#include "fuzz/FuzzTarget.h"

#include "platform/Exception.h"
#include "sql/ScriptParser.h"

namespace {

bool parse(TScriptParser &parser, const QString &script)
{
    try {
        parser.SetScriptText(script);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// The statements' texts and delimiters.
QStringList statements(const TScriptParser &parser)
{
    QStringList list;
    for (int i = 0; i < parser.StatementCount(); ++i)
        list << parser.GetStatementText(i) << parser.GetStatementDelim(i);
    return list;
}

} // namespace

OL_FUZZ_TARGET(script_parser)
{
    TFuzzInput input(data, size);
    const quint8 rules = input.byte();
    const QString script = input.restText();
    TScriptParser parser;
    parser.SetMySqlSyntax(rules & 1);
    parser.SetPostgreSqlSyntax(rules & 64);
    parser.SetAutoGoMode(rules & 2);
    const bool complete = parse(parser, script);

    // A comment line put before the script changes none of its statements.
    // (A GO on the first line differs: no line end comes before it.)
    if (!(rules & 2) && !script.contains(QLatin1String("go"), Qt::CaseInsensitive)) {
        static const QString lineEnds[] = {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")};
        const QString comment = ((rules & 1) && (rules & 4) ? QStringLiteral("#") : QStringLiteral("--"))
                                + lineEnds[(rules >> 3) % 3];
        TScriptParser commented;
        commented.SetMySqlSyntax(rules & 1);
        commented.SetPostgreSqlSyntax(rules & 64);
        const bool commentedComplete = parse(commented, comment + script);
        FUZZ_CHECK(commentedComplete == complete && statements(commented) == statements(parser),
                   FuzzShow(comment) + QStringLiteral(" before ") + FuzzShow(script) + QStringLiteral(" gives ") + FuzzShow(statements(commented))
                       + QStringLiteral(", not ") + FuzzShow(statements(parser)));
    }

    FUZZ_CHECK(parser.Parsed() == complete, FuzzShow(script));
    const qsizetype n = script.size();
    qsizetype previousEnd = 0;
    for (int i = 0; i < parser.StatementCount(); ++i) {
        const TScriptStatement *s = parser.GetStatement(i);
        const QString where = QStringLiteral("statement %1 of ").arg(i) + FuzzShow(script);
        FUZZ_CHECK(s && s->Index == i, where);
        const bool last = i + 1 == parser.StatementCount();
        if (!complete && last)
            break; // the statement being searched when the error came
        FUZZ_CHECK(s->StartPos > previousEnd, where); // delimiter changes lie between
        FUZZ_CHECK(s->FirstCharPos >= s->StartPos && s->FirstCharPos <= n + 1, where);
        FUZZ_CHECK(s->EndPos <= n && s->LastCharPos <= n && s->LastCharPos >= s->EndPos, where);
        const QString text = parser.GetStatementText(i);
        FUZZ_CHECK(text.isEmpty() || text == script.mid(s->FirstCharPos - 1, text.size()), where);
        FUZZ_CHECK(parser.GetStatementIndex(s->LastCharPos) == i || s->LastCharPos == previousEnd, where);
        previousEnd = s->LastCharPos;
    }
}
