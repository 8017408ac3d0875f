// A script command of free text (PROMPT, PAUSE, HOST, "$") inserted between
// two statements of any script, under each rule set: the script parser finds
// the command as one statement, ending at its terminator, and every other
// statement as it found it without the command, whatever quotes the free
// text holds.
#include "fuzz/FuzzTarget.h"

#include "platform/Exception.h"
#include "sql/ScriptParser.h"

namespace {

struct TParsed
{
    bool complete = true;
    QStringList statements; // text and delimiter of each
};

TParsed parse(TScriptParser &parser, const QString &script)
{
    TParsed parsed;
    try {
        parser.SetScriptText(script);
    } catch (const Exception &) {
        parsed.complete = false;
    }
    for (int i = 0; i < parser.StatementCount(); ++i)
        parsed.statements << parser.GetStatementText(i) << parser.GetStatementDelim(i);
    return parsed;
}

// Delimiters whose characters cannot open or close a literal or comment.
bool plainDelimiter(const QString &delimiter)
{
    static const QString plain = QStringLiteral(";/!|@%^&*~+=<>?:.,");
    for (const QChar c : delimiter)
        if (!plain.contains(c))
            return false;
    return !delimiter.isEmpty();
}

} // namespace

OL_FUZZ_TARGET(script_free_text)
{
    TFuzzInput input(data, size);
    const quint8 rules = input.byte();
    const quint8 where = input.byte();
    static const QString words[] = {QStringLiteral("PROMPT"), QStringLiteral("pro"), QStringLiteral("Pause"),
                                    QStringLiteral("PAU"),    QStringLiteral("host"), QStringLiteral("$")};
    const QString word = words[input.pick(6)];
    QString freeText = input.textToNul();
    const QString script = input.restText();
    const bool mySql = rules & 1;
    const bool goLines = rules & 2;

    TScriptParser parser;
    parser.SetMySqlSyntax(mySql);
    parser.SetAutoGoMode(goLines);
    const TParsed before = parse(parser, script);

    // After the delimiter of a statement picked by the input, or at the start.
    const int count = parser.StatementCount();
    const int after = count ? int(where % (count + 1)) - 1 : -1;
    const TScriptStatement *statement = after >= 0 ? parser.GetStatement(after) : nullptr;
    if (statement && statement->LastCharPos <= statement->EndPos)
        return; // the last statement has no delimiter to insert after
    const QString delimiter = statement ? statement->CurrentDelim : (goLines ? QStringLiteral("\r\nGO") : QStringLiteral(";"));
    const bool lineMode = delimiter.startsWith(QStringLiteral("\r\n"));
    if (!lineMode && !plainDelimiter(delimiter))
        return;

    // Free text on one line: no delimiter, comment or line end in it.
    for (const QChar c : delimiter)
        freeText.remove(c);
    freeText.remove(u'\r').remove(u'\n').remove(QChar(0x2028)).remove(QChar(0x2029));
    if (mySql)
        freeText.remove(u'#');
    while (freeText.contains(QStringLiteral("--")) || freeText.contains(QStringLiteral("/*")))
        freeText.replace(QStringLiteral("--"), QStringLiteral("-")).replace(QStringLiteral("/*"), QStringLiteral("/"));
    if (lineMode && freeText.startsWith(QStringLiteral("GO"), Qt::CaseInsensitive))
        return;
    const QString command = word + u' ' + freeText;

    const qsizetype at = statement ? statement->LastCharPos : 0;
    const QString inserted = lineMode ? QStringLiteral("\r\n") + command + delimiter + QStringLiteral("\r\n")
                                      : QStringLiteral("\n") + command + delimiter + QStringLiteral("\n");
    const QString withCommand = script.left(at) + inserted + script.mid(at);
    TScriptParser other;
    other.SetMySqlSyntax(mySql);
    other.SetAutoGoMode(goLines);
    TParsed found = parse(other, withCommand);
    const QString detail = FuzzShow(command) + QStringLiteral(" in ") + FuzzShow(withCommand) + QStringLiteral(" gives ")
        + FuzzShow(found.statements) + QStringLiteral(", without it ") + FuzzShow(before.statements);
    const qsizetype index = 2 * (after + 1);
    FUZZ_CHECK(found.statements.size() == before.statements.size() + 2, detail);
    FUZZ_CHECK(found.statements[index] == command && found.statements[index + 1] == delimiter, detail);
    found.statements.remove(index, 2);
    FUZZ_CHECK(found.complete == before.complete && found.statements == before.statements, detail);
}
