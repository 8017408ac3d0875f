// The query tab's whole-script reformat under each rule set (standard, MySQL
// client, GO lines): the reformatted script holds as many statements as the
// script did, each with the same delimiter and the same tokens, and
// reformatting it again changes nothing.
#include "fuzz/FuzzTarget.h"

#include "platform/Exception.h"
#include "sql/SQLFormatter.h"
#include "sql/SQLFormatterOptions.h"
#include "sql/SQLTokenCompare.h"
#include "sql/ScriptFormatter.h"
#include "sql/ScriptParser.h"

namespace {

// One script's parse result, flattened so that two parses can be compared: texts[i] and
// delimiters[i] belong to the same statement.
struct TParsed
{
    bool complete = true;
    QStringList texts;
    QStringList delimiters;
};

// An exception from the parser only clears complete; the statements it still reports are
// collected, so broken scripts are compared too.
TParsed parse(const QString &script, quint8 rules)
{
    TScriptParser parser;
    parser.SetMySqlSyntax(rules & 1);
    parser.SetAutoGoMode(rules & 2);
    TParsed parsed;
    try {
        parser.SetScriptText(script);
    } catch (const Exception &) {
        parsed.complete = false;
    }
    for (int i = 0; i < parser.StatementCount(); ++i) {
        parsed.texts << parser.GetStatementText(i);
        parsed.delimiters << parser.GetStatementDelim(i);
    }
    return parsed;
}

} // namespace

OL_FUZZ_TARGET(script_reformat)
{
    TFuzzInput input(data, size);
    // One byte carries every switch: bits 0 and 1 the parser rules, 2 to 4 the layout, 5 to 7 the
    // keyword case. For example, 72 (64 + 8) picks "\n" line breaks and case 72 >> 5 = 2.
    const quint8 rules = input.byte();
    const QString script = input.restText();
    TSQLFormatterOptions options;
    options.ListItemsOnSeparateLines = rules & 16;
    options.KeywordCaseChange = TCaseChange((rules >> 5) % 3);
    TOSQLFormatter formatter;
    // The formatter is given a pointer, so options must stay alive while it is in use.
    formatter.Options = &options;
    const bool emptyLine = rules & 4;
    const QString lineBreak = (rules & 8) ? QStringLiteral("\n") : QStringLiteral("\r\n");

    // Needs the same rules as parse(), or the two would split the script differently.
    TScriptParser parser;
    parser.SetMySqlSyntax(rules & 1);
    parser.SetAutoGoMode(rules & 2);
    const QString formatted =
        ApplyScriptFormatEdits(script, FormatScriptStatements(parser, script, formatter, emptyLine, lineBreak));
    const QString detail = FuzzShow(script) + QStringLiteral(" gives ") + FuzzShow(formatted);

    const TParsed before = parse(script, rules);
    const TParsed after = parse(formatted, rules);
    FUZZ_CHECK(after.complete == before.complete, detail);
    FUZZ_CHECK(after.texts.size() == before.texts.size(), detail);
    FUZZ_CHECK(after.delimiters == before.delimiters, detail);
    for (qsizetype i = 0; i < before.texts.size(); ++i) {
        // Identical text passes without a token comparison; indexing after.texts relies on the
        // equal sizes checked above.
        FUZZ_CHECK(after.texts[i] == before.texts[i] || SameSqlTokens(before.texts[i], after.texts[i]),
                   QStringLiteral("statement %1: ").arg(i) + FuzzShow(before.texts[i]) + QStringLiteral(" became ")
                       + FuzzShow(after.texts[i]));
    }

    TScriptParser again;
    again.SetMySqlSyntax(rules & 1);
    again.SetAutoGoMode(rules & 2);
    // Expects no edits at all, so even an edit that replaces text with itself fails.
    const QList<TScriptFormatEdit> edits = FormatScriptStatements(again, formatted, formatter, emptyLine, lineBreak);
    FUZZ_CHECK(edits.isEmpty(), detail + QStringLiteral(", then ") + FuzzShow(ApplyScriptFormatEdits(formatted, edits)));
}
