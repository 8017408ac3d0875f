#include "sql/ScriptFormatter.h"

#include "platform/Exception.h"
#include "sql/SQLFormatter.h"
#include "sql/SQLFormatterOptions.h"
#include "sql/SQLTokenCompare.h"
#include "sql/ScriptParser.h"

#include <gtest/gtest.h>

namespace {

enum TRules { rStandard, rMySql, rGo };

struct TParsed
{
    QStringList statements;
    bool complete = true;
};

TParsed parse(const QString &script, TRules rules)
{
    TScriptParser parser;
    parser.SetMySqlSyntax(rules == rMySql);
    parser.SetAutoGoMode(rules == rGo);
    TParsed parsed;
    try {
        parser.SetScriptText(script);
    } catch (const Exception &) {
        parsed.complete = false;
    }
    for (int i = 0; i < parser.StatementCount(); ++i)
        parsed.statements << parser.GetStatementText(i);
    return parsed;
}

QString reformat(const QString &script, TRules rules, int *editCount = nullptr)
{
    TSQLFormatterOptions options;
    TOSQLFormatter formatter;
    formatter.Options = &options;
    TScriptParser parser;
    parser.SetMySqlSyntax(rules == rMySql);
    parser.SetAutoGoMode(rules == rGo);
    const QList<TScriptFormatEdit> edits =
        FormatScriptStatements(parser, script, formatter, true, QStringLiteral("\n"));
    if (editCount)
        *editCount = int(edits.size());
    return ApplyScriptFormatEdits(script, edits);
}

// Every terminator stays outside the comments it follows, under every rule
// set: the reformatted script has the statements it had, each with the same
// tokens, and reformatting it again changes nothing.
TEST(ScriptFormatter, TerminatorsStayOutsideComments)
{
    struct Case
    {
        QString script;
        TRules rules;
    };
    const QList<Case> cases = {
        {QStringLiteral("select 1 -- c\n;\nselect 2;"), rStandard},
        {QStringLiteral("select a from t -- c\n;\nselect b from u;\n"), rStandard},
        {QStringLiteral("select a from t -- c\r\n\r\n;select b from u -- d\r\n"), rStandard},
        {QStringLiteral("update t set a = 1 -- c\n;\ndelete from u -- d\n;"), rStandard},
        {QStringLiteral("select a from t /* c */\n;\nselect 2;"), rStandard},
        {QStringLiteral("SET TERM * ;\nselect a from t /\n*\nselect b from u *\nSET TERM ; *\nselect 3;"), rStandard},
        {QStringLiteral("SET TERM !! ;\nselect a from t -- c\n!!\nselect b from u !!"), rStandard},
        {QStringLiteral("DELIMITER //\nselect a from t -- c\n//\nselect b from u //\nDELIMITER ;\nselect 1;"), rMySql},
        {QStringLiteral("select a from t # c\n;\nselect b from u;"), rMySql},
        {QStringLiteral("select a from t -- c\n;\nselect b, `x  y` from u;"), rMySql},
        {QStringLiteral("--x\ndelete from t where a = 1;\nselect /*! 1, */ 2 from u;"), rMySql},
        {QStringLiteral("select a from t -- c\r\nGO\r\nselect b from u\r\nGO\r\n"), rGo},
        {QStringLiteral("DELIMITER GO\nselect a from t -- c\nGO\nselect b from u -- d\nGO"), rStandard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const QString formatted = reformat(c.script, c.rules);
        const TParsed before = parse(c.script, c.rules);
        const TParsed after = parse(formatted, c.rules);
        EXPECT_TRUE(after.complete) << formatted.toStdString();
        ASSERT_EQ(after.statements.size(), before.statements.size()) << formatted.toStdString();
        for (qsizetype i = 0; i < before.statements.size(); ++i)
            EXPECT_TRUE(SameSqlTokens(before.statements[i], after.statements[i]))
                << before.statements[i].toStdString() << "\n---\n" << after.statements[i].toStdString();
        int edits = -1;
        EXPECT_EQ(reformat(formatted, c.rules, &edits), formatted);
        EXPECT_EQ(edits, 0);
    }
}

// Statements already laid out get no change: a formatted script gives no
// edits at all, and a script with one changed statement gives one edit.
TEST(ScriptFormatter, UnchangedStatementsGetNoEdit)
{
    const QString script = QStringLiteral("select a, b from t where x = 1;\nupdate t set a = 1;\n\ninsert into t (a) values (1);");
    int edits = -1;
    const QString formatted = reformat(script, rStandard, &edits);
    EXPECT_EQ(edits, 3);
    reformat(formatted, rStandard, &edits);
    EXPECT_EQ(edits, 0);
    const qsizetype update = formatted.indexOf(QStringLiteral("update"));
    ASSERT_GT(update, 0);
    const QString oneChanged = formatted.left(update) + QStringLiteral("update t set a = 2 where b = 1") +
                               formatted.mid(formatted.indexOf(u';', update));
    reformat(oneChanged, rStandard, &edits);
    EXPECT_EQ(edits, 1);
}

// The layout's line breaks take the editor's style; a literal's and a quoted
// name's own line ends are part of their value and stay.
TEST(ScriptFormatter, LineEndsInsideLiteralsStay)
{
    TSQLFormatterOptions options;
    TOSQLFormatter formatter;
    formatter.Options = &options;
    TScriptParser parser;
    const QString script = QStringLiteral("select 'a\r\nb', \"c\rd\", $$e\nf$$ from t -- it's\nwhere x = 1;\n");
    for (const QString &lineBreak : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        const QString out =
            ApplyScriptFormatEdits(script, FormatScriptStatements(parser, script, formatter, false, lineBreak));
        EXPECT_TRUE(out.contains(QStringLiteral("'a\r\nb'"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("\"c\rd\""))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("$$e\nf$$"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("-- it's") + lineBreak)) << out.toStdString();
    }
}

// The layout reads comments and literals by the plain rules: under
// PostgreSQL's, a statement with a nested comment or an escaped E'' literal is
// left as written, the others are laid out.
TEST(ScriptFormatter, PostgreSqlFormsAreLeftAlone)
{
    TSQLFormatterOptions options;
    TOSQLFormatter formatter;
    formatter.Options = &options;
    TScriptParser parser;
    parser.SetPostgreSqlSyntax(true);
    const QString nested = QStringLiteral("select a /* x /* y */ b */ from t");
    const QString escaped = QStringLiteral("select a, E'it\\'s, b' from t");
    const QString plain = QStringLiteral("select a,b from t");
    const QString script = nested + QStringLiteral(";\n") + escaped + QStringLiteral(";\n") + plain + u';';
    const QString out =
        ApplyScriptFormatEdits(script, FormatScriptStatements(parser, script, formatter, false, QStringLiteral("\n")));
    EXPECT_TRUE(out.startsWith(nested + QStringLiteral(";\n") + escaped + QStringLiteral(";\n"))) << out.toStdString();
    EXPECT_FALSE(out.contains(plain)) << out.toStdString();
}

} // namespace

