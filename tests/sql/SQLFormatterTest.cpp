/*
 * Exercises TOSQLFormatter through its two calls, FormatSQLStatement and ValidateFormatting, and
 * checks how TSQLFormatterOptions is stored. Most tests pass SQL through formatChecked, which
 * formats it, asks the formatter to validate the result, and compares the tokens again with a
 * separate helper, so a single call covers three checks. The SQL comes from golden cases, from
 * script files split by TScriptParser, or from inline lists, and several tests repeat their texts
 * under each set from optionProfiles. Options must be set before the formatter runs, because it
 * works through a pointer to them.
 */
#include "sql/SQLFormatter.h"

#include "core/settings/RegistryStorage.h"
#include "sql/ScriptParser.h"
#include "sql/SQLFormatterOptions.h"
#include "tests/sql/SqlTokenSequence.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Golden input and output are joined with this, and the tests expect it as the line end that the
// formatter writes for its own breaks.
const QString CRLF = QStringLiteral("\r\n");

// Opens without text translation, so carriage returns in a script reach the parser as they are on
// disk. EXPECT is used because ASSERT cannot return from a function with a value; after a failed
// open the caller goes on with an empty string.
QString readData(const QString &name)
{
    QFile file(OLTest::dataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Visible blanks and line ends, for failure messages.
std::string shown(QString text)
{
    // CR LF has to be replaced before the lone carriage returns. In the other order "a\r\n" would
    // show as "a<CR>" with two line breaks, and the two kinds of line end could no longer be told
    // apart.
    text.replace(u' ', u'\u00B7').replace(QStringLiteral("\r\n"), QStringLiteral("\u00B6\n"));
    text.replace(u'\r', QStringLiteral("<CR>\n"));
    return text.toStdString();
}

// One case of the golden file. The options are "name=value" strings for applyOptions; input and
// output hold their lines joined with CR LF and have no line end after the last line.
struct GoldenCase
{
    QString name;
    QStringList options;
    QString input;
    QString output;
};

// tests/sql/data/formatter/golden.txt (its header says the format).
QList<GoldenCase> readGoldenCases()
{
    // The file needs bare LF line ends, as a carriage return left on a line would stop "--- input"
    // from matching. The final LF makes split return one empty entry more, which is dropped so
    // that the last output does not gain an extra CR LF.
    QStringList lines = readData(QStringLiteral("formatter/golden.txt")).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<GoldenCase> cases;
    // Points at the list that takes the current lines, input or output. While it is null, lines
    // outside a block are skipped, which is how the file's header text is passed over.
    QStringList *block = nullptr;
    QStringList input;
    QStringList output;
    // Stores the collected lines in the newest case, so it must run before the next case is
    // appended. At the first "### " line there is no case yet and it merely resets the state.
    auto finish = [&] {
        if (!cases.isEmpty()) {
            cases.last().input = input.join(CRLF);
            cases.last().output = output.join(CRLF);
        }
        input.clear();
        output.clear();
        block = nullptr;
    };
    for (const QString &line : lines) {
        if (line.startsWith(u"### ")) {
            finish();
            cases.append({line.mid(4), {}, {}, {}});
        } else if (line.startsWith(u"options:") && !block) {
            // Within a block this text counts as SQL, hence the test for a null block. The line
            // must come after a "### " header, since last() needs an entry. "options: IndentSize=4
            // WrapLength=20" yields two settings.
            cases.last().options = line.mid(8).split(u' ', Qt::SkipEmptyParts);
        } else if (line == u"--- input") {
            block = &input;
        } else if (line == u"--- output") {
            block = &output;
        } else if (block) {
            // Empty lines count: a block of "select a" and one empty line becomes "select a\r\n",
            // which is how a case can ask for a trailing line break.
            block->append(line);
        }
    }
    // No header follows the last case, so its lines are stored here.
    finish();
    return cases;
}

// Returns void because ASSERT_EQ needs that. A malformed setting ends just this helper, with the
// settings before it already applied, and the calling test carries on with them.
void applyOptions(TSQLFormatterOptions &options, const QStringList &settings)
{
    for (const QString &setting : settings) {
        const QStringList pair = setting.split(u'=');
        // Exactly one "=" is required, so a value cannot contain that character itself.
        ASSERT_EQ(pair.size(), 2) << setting.toStdString();
        options.SetString(pair[0], pair[1]);
    }
}

// Formats and checks what every layout must keep: validation passes and the
// token sequence is that of the input.
QString formatChecked(TSQLFormatterOptions &options, const QString &sql, bool caseChange = true)
{
    TOSQLFormatter formatter;
    // The caller's object is used by address, so a caller can change options between calls and
    // must keep the object alive during this one.
    formatter.Options = &options;
    QString out;
    // The checks do not stop the function, so the output is returned even after a failure and the
    // caller can still compare it.
    EXPECT_TRUE(formatter.FormatSQLStatement(sql, out, caseChange)) << shown(sql);
    EXPECT_TRUE(formatter.ValidateFormatting(sql, out)) << shown(sql) << "\n---\n" << shown(out);
    // Letter case is ignored only if a change was both allowed by the caller and set in the
    // options. With default options the comparison stays exact even though caseChange is true, so
    // an unwanted recasing is caught.
    const bool caseMayDiffer =
        caseChange && (options.KeywordCaseChange != ccUnchanged || options.OtherCaseChange != ccUnchanged);
    // This comparison does not rely on the formatter's own validation, so an error that
    // ValidateFormatting overlooks can still show up. An empty result means that the sequences
    // agree.
    const QString diff = OLTest::CompareSqlTokens(sql, out, caseMayDiffer);
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString() << "\n" << shown(sql) << "\n---\n" << shown(out);
    return out;
}

// Compares complete outputs, blanks and line ends included. It is the one test here that pins the
// exact layout; most others check properties that hold for any layout.
TEST(SQLFormatterTest, GoldenLayouts)
{
    const QList<GoldenCase> cases = readGoldenCases();
    // Without this minimum, a file that is missing or parsed wrongly would give few or no cases
    // and the loop would pass without testing anything.
    ASSERT_GE(cases.size(), 20);
    for (const GoldenCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Built anew for each case, so that the settings of one case do not carry over into the
        // next.
        TSQLFormatterOptions options;
        applyOptions(options, c.options);
        const QString out = formatChecked(options, c.input);
        EXPECT_EQ(out, c.output) << "got:\n" << shown(out) << "\nexpected:\n" << shown(c.output);
    }
}

// The statements of the corpus and of the real-shaped scripts beside the
// parser's tests, each with its preamble (comments before it).
QStringList corpusStatements()
{
    QStringList statements;
    const QStringList files = {QStringLiteral("formatter/corpus.sql"), QStringLiteral("pg_dump_shop.sql"),
                               QStringLiteral("pg_extension_shape.sql"), QStringLiteral("oracle_sqlplus.sql"),
                               QStringLiteral("firebird_set_term.sql"), QStringLiteral("sqlserver_go.sql")};
    for (const QString &file : files) {
        const QString script = readData(file);
        TScriptParser parser;
        parser.SetScriptText(script);
        for (int i = 0; i < parser.StatementCount(); ++i) {
            const TScriptStatement *st = parser.GetStatement(i);
            // EndPos is the index of the last character, hence the + 1: a statement from 10 to 14
            // has 5 characters. The positions refer to the text given to SetScriptText, so the cut
            // must be made from that same string.
            statements.append(script.mid(st->StartPos, st->EndPos - st->StartPos + 1));
        }
    }
    return statements;
}

// Option sets that between them turn every switch both ways.
QList<QStringList> optionProfiles()
{
    // The empty first set stands for the defaults. The third puts list items on shared lines with
    // a WrapLength of 20 instead of the default 80, so that even short lists reach the limit; the
    // fourth shares lines with wrapping turned off.
    return {
        {},
        {QStringLiteral("AndOrPositionAtBeginning=1"), QStringLiteral("SelectStatementPrefixCommas=1"),
         QStringLiteral("InsertStatementPrefixCommas=1"), QStringLiteral("SingleLineWhenOneItem=1")},
        {QStringLiteral("ListItemsOnSeparateLines=0"), QStringLiteral("StartListItemsOnNewLine=0"),
         QStringLiteral("InsertItemsSeparateLines=0"), QStringLiteral("InsertStartItemsOnNewLine=0"),
         QStringLiteral("WrapLength=20")},
        {QStringLiteral("WrapListItems=0"), QStringLiteral("ListItemsOnSeparateLines=0"),
         QStringLiteral("IndentSize=4"), QStringLiteral("KeywordCaseChange=1"), QStringLiteral("OtherCaseChange=2")},
        {QStringLiteral("StartListItemsOnNewLine=0"), QStringLiteral("KeywordCaseChange=2"),
         QStringLiteral("OtherCaseChange=1"), QStringLiteral("IndentSize=0")},
    };
}

// Over real statements and every option set: only layout and the asked-for
// case change, validation agrees, and formatting the result again changes
// nothing.
TEST(SQLFormatterTest, CorpusKeepsEveryTokenAndIsStable)
{
    const QStringList statements = corpusStatements();
    // Counts successful formats over all profiles, so that a formatter which refuses everything
    // cannot pass.
    int formatted = 0;
    for (const QStringList &profile : optionProfiles()) {
        SCOPED_TRACE(profile.join(u' ').toStdString());
        TSQLFormatterOptions options;
        applyOptions(options, profile);
        TOSQLFormatter formatter;
        formatter.Options = &options;
        for (const QString &sql : statements) {
            QString out;
            // A refusal is acceptable here for any statement, provided that the text comes back
            // untouched. Which statements are to be refused is checked by a separate test.
            if (!formatter.FormatSQLStatement(sql, out, true)) {
                EXPECT_EQ(out, sql);
                continue;
            }
            ++formatted;
            // Formats the statement once more with a formatter of its own; the stability check
            // below uses the result from above.
            formatChecked(options, sql);
            QString again;
            // The formatter must accept its own output. ASSERT ends the whole test here, as
            // comparing the text of a failed second pass would say nothing about stability.
            ASSERT_TRUE(formatter.FormatSQLStatement(out, again, true));
            EXPECT_EQ(again, out) << "not stable:\n" << shown(out) << "\n---\n" << shown(again);
        }
    }
    // With five profiles this asks for more than 50 formatted statements per profile on average.
    // Removing scripts from the corpus can therefore make the test fail.
    EXPECT_GT(formatted, 250);
}

// The same corpus with every kind of line end: LF and lone CR scripts lay out
// like CR LF ones.
TEST(SQLFormatterTest, EveryLineEndStyleLaysOutAlike)
{
    TSQLFormatterOptions options;
    TOSQLFormatter formatter;
    formatter.Options = &options;
    // Taken by value because the line ends are rewritten in place. Everything is brought to LF
    // first, and each style is then derived from that one text.
    for (QString sql : corpusStatements()) {
        sql.replace(CRLF, QStringLiteral("\n"));
        QString viaCrLf;
        // The CR LF result is the reference. Case change is off, which leaves layout as the only
        // thing to compare, and a statement refused in this form is skipped for the other styles
        // too. The QString copy keeps sql itself in LF form, since replace works in place.
        if (!formatter.FormatSQLStatement(QString(sql).replace(u'\n', CRLF), viaCrLf, false))
            continue;
        for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r")}) {
            const QString input = QString(sql).replace(u'\n', lineEnd);
            // Both results are folded to LF before they are compared. CR LF goes first, because
            // replacing single carriage returns first would turn each pair into two line ends.
            const QString out = formatChecked(options, input, false);
            // Comments keep the line end they were written with.
            EXPECT_EQ(QString(out).replace(CRLF, QStringLiteral("\n")).replace(u'\r', u'\n'),
                      QString(viaCrLf).replace(CRLF, QStringLiteral("\n")))
                << shown(input);
        }
    }
}

// A refusal has two parts: the result is false and the output equals the input. Callers can then
// use the output without looking at the result.
TEST(SQLFormatterTest, StatementsItDoesNotHandleComeBackUnchanged)
{
    TSQLFormatterOptions options;
    TOSQLFormatter formatter;
    formatter.Options = &options;
    // Covers statement kinds that are not laid out, also behind a comment or REM line, a SELECT
    // with no blank after the keyword or with a no-break space before it, texts that servers read
    // in different ways, and input that is null or blank.
    const QStringList texts = {
        QStringLiteral("(select a from t)"),
        QStringLiteral("MERGE INTO t USING u ON (t.id = u.id) WHEN MATCHED THEN UPDATE SET t.a = u.a"),
        QStringLiteral("CREATE TABLE t (a int, b int)"),
        QStringLiteral("BEGIN dbms_output.put_line('x'); END;"),
        QStringLiteral("-- note\r\nMERGE INTO t USING u ON (1 = 1)"),
        QStringLiteral("/* c */ create view v as select a from t"),
        QStringLiteral("REM remark\r\nbegin null; end;"),
        QStringLiteral("select*from t"),
        // "#" opens a comment on some servers and is an operator on others.
        QStringLiteral("select a from t where x = 1 # and y = 2\r\n and b = 2"),
        // A backslash before a quote escapes it on some servers: there
        // 'Yes\'' is one literal and Abc code, elsewhere the reverse.
        QStringLiteral("select 'x\\'' , Abc, 'Yes , No\\'' from t"),
        QStringLiteral("select \"x\\\"\" , Abc, \"Yes , No\\\"\" from t"),
        // A backslash that no such server could run with, then a "#".
        QStringLiteral("select \"\\\"#,"),
        QStringLiteral("\u00A0select a from t"),
        QString(),
        QStringLiteral("   \r\n"),
    };
    for (const QString &text : texts) {
        // Starts with other text so that a refusal which leaves the output unassigned fails. For
        // the null QString an empty output is enough, since Qt compares null and empty strings as
        // equal.
        QString out = QStringLiteral("garbage");
        EXPECT_FALSE(formatter.FormatSQLStatement(text, out, true)) << shown(text);
        EXPECT_EQ(out, text);
    }
}

// A backslash before a quote leaves a statement alone only where a server
// that escapes with it could run the statement: where that reading never
// closes a literal, the statement is formatted.
TEST(SQLFormatterTest, BackslashesOnlyPlainRulesCanRunAreFormatted)
{
    TSQLFormatterOptions options;
    TOSQLFormatter formatter;
    formatter.Options = &options;
    for (const QString &text : {QStringLiteral("select a from t where b like 'SA\\_%' escape '\\' or c = 1"),
                                QStringLiteral("select 'C:\\' , x from t")}) {
        QString out;
        EXPECT_TRUE(formatter.FormatSQLStatement(text, out, true)) << shown(text);
        EXPECT_TRUE(formatter.ValidateFormatting(text, out)) << shown(out);
    }
}

// Validation compares token streams: blanks and the letter case outside
// literals and comments are layout; words glued or split, operators split,
// literals, quoted names and comments changed, dropped or added are not.
TEST(SQLFormatterTest, ValidationComparesTokenStreams)
{
    // Case options stay at their defaults, yet pairs that differ in the case of words are expected
    // to match: validation ignores such case whatever the options ask for.
    TSQLFormatterOptions options;
    TOSQLFormatter formatter;
    formatter.Options = &options;
    // The formatted text is written by hand and the formatter does not produce it, so that damage
    // it should never cause can be tried on the validator.
    struct Case
    {
        QString original;
        QString formatted;
        bool same;
    };
    // Has a literal with two blanks and a line comment, so that a copy can alter one of them at a
    // time.
    const QString original = QStringLiteral("select a, 'x  y' from t -- c\r\nwhere b = 1");
    // Blanks at the end of a line comment are ignored and LF closes it as CR LF does, but its
    // letters and its kind count. The pairs with "#" are refused because one reading takes it as a
    // comment: moving "from" before the line end would then put it inside the comment, although
    // the words are the same.
    const QList<Case> cases = {
        {original, QStringLiteral("SELECT\r\n  a,\r\n  'x  y'\r\nFROM t -- c\r\nWHERE b=1"), true},
        {original, QStringLiteral("select a,'x  y' from t -- c\n  where b = 1"), true},
        {original, QStringLiteral("select a, 'x  y' from t -- c  \r\nwhere b = 1"), true},
        {original, QStringLiteral("SELECT\r\n  a,\r\n  'x  y'\r\nFROM t WHERE b=1"), false},
        {original, QStringLiteral("select a,'x  y' from t /* c */ where b = 1"), false},
        {original, QStringLiteral("select a, 'x  y' from t -- C\r\nwhere b = 1"), false},
        {original, QStringLiteral("select a, 'x y' from t -- c\r\nwhere b = 1"), false},
        {original, QStringLiteral("select a, 'X  y' from t -- c\r\nwhere b = 1"), false},
        {original, QStringLiteral("select a, 'x  y' from t -- c\r\nwhere b = 2"), false},
        {original, QStringLiteral("select a, 'x  y' from t -- c\r\nwhere b = 1)"), false},
        // Two statements glued into one.
        {QStringLiteral("select a from t\nselect b from u"), QStringLiteral("select\r\n  a\r\nfrom\r\n  tselect b from u"),
         false},
        {QStringLiteral("update t set a = 1\nupdate u set b = 2"), QStringLiteral("update t\r\nset\r\n  a = 1update u"),
         false},
        {QStringLiteral("select ab from t"), QStringLiteral("select a b from t"), false},
        {QStringLiteral("select 1.5 from t"), QStringLiteral("select 1 . 5 from t"), false},
        {QStringLiteral("select 1e-5 from t"), QStringLiteral("select 1e - 5 from t"), false},
        {QStringLiteral("select a from t where b <= 1"), QStringLiteral("select a from t where b < = 1"), false},
        {QStringLiteral("select a from t where b = :x"), QStringLiteral("select a from t where b = : x"), false},
        {QStringLiteral("select N'x' from t"), QStringLiteral("select N 'x' from t"), false},
        {QStringLiteral("select a\u00A0b from t"), QStringLiteral("select a b from t"), false},
        {QStringLiteral("select 'a\tb' from t"), QStringLiteral("select 'a b' from t"), false},
        {QStringLiteral("select t.$$a  b$$ from u"), QStringLiteral("select t.$$a b$$ from u"), false},
        {QStringLiteral("select `a  b` from t"), QStringLiteral("select `a b` from t"), false},
        {QStringLiteral("select `a, b` from t"), QStringLiteral("select\r\n  `a,\r\n  b`\r\nfrom t"), false},
        {QStringLiteral("select `Ab` from t"), QStringLiteral("SELECT `ab` FROM t"), false},
        {QStringLiteral("select `Ab` from t"), QStringLiteral("SELECT\r\n  `Ab`\r\nFROM t"), true},
        {QStringLiteral("select a # c\n from t"), QStringLiteral("select a # c from\n t"), false},
        {QStringLiteral("select a # C\n from t"), QStringLiteral("select a # c\n from t"), false},
        // After the exponent of a number too.
        {QStringLiteral("select 1e+8.$$a  b$$ from u"), QStringLiteral("select 1e+8.$$a b$$ from u"), false},
        {QStringLiteral("select 1e+8.$$a$$ from u"), QStringLiteral("SELECT 1E+8.$$A$$ FROM u"), false},
        {QStringLiteral("select 1e+8.$$a$$ from u"), QStringLiteral("SELECT 1E+8.$$a$$ FROM u"), true},
        {QStringLiteral("select a\u0001 from t"), QStringLiteral("select a from t"), false},
        {QStringLiteral("select a;"), QStringLiteral("select a"), false},
        // Letter case of words, keywords or not; a comma moved past a comment.
        {QStringLiteral("Select Ab From T"), QStringLiteral("SELECT ab\r\nFROM t"), true},
        {QStringLiteral("select a, -- one\r\n b from t"), QStringLiteral("select\r\n  a\r\n  -- one\r\n  ,b\r\nfrom t"), true},
        {QStringLiteral("select a\f,\vb from t"), QStringLiteral("select a, b from t"), true},
        // An unclosed literal or comment cannot be compared: never accepted.
        {QStringLiteral("select 'a"), QStringLiteral("select 'a"), false},
        {QStringLiteral("select /* a"), QStringLiteral("select /* a"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatter.ValidateFormatting(c.original, c.formatted), c.same)
            << shown(c.original) << "\n---\n" << shown(c.formatted);
}

// Control characters other than blanks stay where they were, inside literals
// and quoted names exactly, outside them as characters of the statement.
TEST(SQLFormatterTest, ControlCharactersStay)
{
    // The texts place control characters inside literals and quoted names, next to commas, after
    // keywords and at the very end, which are the spots where layout adds or removes blanks.
    const QStringList texts = {
        QStringLiteral("select 'a\tb', \"c\td\" from t"),
        QStringLiteral("select a,\u0001 b from t where c = 1"),
        QStringLiteral("select a from t where c = 1\u0001"),
        QStringLiteral("select a \u0002, b\u0003 from t"),
        QStringLiteral("select a from t where x = 1 and\u001F y = 2"),
        QStringLiteral("select a,\fb from t\fwhere c = 1"),
        QStringLiteral("select a,\u000Bb from t"),
        QStringLiteral("update t set a = 1,\u0001 b = 2"),
        QStringLiteral("insert into t (a,\u0001 b) values (1,\u0001 2)"),
        QStringLiteral("select case when a then 'x\ty' else\u0001 'z' end from t"),
        QStringLiteral("select a from t where b = 'x\ty\u0001'\u0001"),
    };
    for (const QStringList &profile : optionProfiles()) {
        TSQLFormatterOptions options;
        applyOptions(options, profile);
        for (const QString &text : texts) {
            SCOPED_TRACE(shown(text));
            const QString out = formatChecked(options, text);
            // Collects the control characters in order, leaving out line ends, form feed and
            // vertical tab, which layout may replace. Callers strip tabs beforehand. For the last
            // text both sides give two U+0001, one from inside the literal and one from after it.
            auto controls = [](const QString &sql) {
                QString kept;
                for (const QChar c : sql)
                    if (c.unicode() < 0x20 && c != u'\r' && c != u'\n' && c != u' ' && c != u'\f' && c != u'\v')
                        kept += c;
                return kept;
            };
            if (!text.contains(u'\f') && !text.contains(u'\v'))
                EXPECT_EQ(controls(QString(out).remove(u'\t')), controls(QString(text).remove(u'\t')));
            // Asks for at least one tab in the output for each 'x\ty literal of the text. For
            // texts without that literal the right side is 0, and the token comparison in
            // formatChecked is what covers their tabs.
            EXPECT_EQ(out.count(QStringLiteral("\t")) >= text.count(QStringLiteral("'x\ty")), true);
        }
    }
}

// The formatter's own output comes back unchanged, also for malformed SQL.
TEST(SQLFormatterTest, FormattingFormattedSqlChangesNothing)
{
    // Beside well-formed statements there are unbalanced brackets in both directions, unclosed
    // quotes, an open comment and a CASE without its own END. FormatSQLStatement is called
    // directly because validation never accepts unclosed literals or comments, so formatChecked
    // would fail on them.
    const QStringList texts = {
        QStringLiteral("select a, b from t where x = 1 and y = 2"),
        QStringLiteral("select a from t\nselect b from u"),
        QStringLiteral("select (a, (b from t where ((c = 1) and d"),
        QStringLiteral("select a from t where (c = 1))) and d = 2"),
        QStringLiteral("select a, 'b from t where c = 1"),
        QStringLiteral("select a, \"b from t"),
        QStringLiteral("select a /* open from t"),
        QStringLiteral("select case when a then case b end from t"),
        QStringLiteral("update t set a = (select b from u where c = 1, d = 2"),
        QStringLiteral("insert into t (a, b values (1, 2"),
        QStringLiteral("select a,\u0001 b from t where c = 'x\ty'"),
        QStringLiteral("select a, -- one\r\n b, /* two */ c from t -- three\r\n where d = 1"),
    };
    for (const QStringList &profile : optionProfiles()) {
        TSQLFormatterOptions options;
        applyOptions(options, profile);
        TOSQLFormatter formatter;
        formatter.Options = &options;
        for (const QString &text : texts) {
            SCOPED_TRACE(shown(text));
            QString out;
            // Whether a text is refused can depend on the profile, so either outcome is allowed as
            // long as a refusal returns the input.
            if (!formatter.FormatSQLStatement(text, out, true)) {
                // A case change cannot tell code from an unclosed literal.
                EXPECT_EQ(out, text);
                continue;
            }
            QString again;
            // The result is left unchecked on purpose: a refusal hands back its input, which meets
            // the comparison below just as well.
            formatter.FormatSQLStatement(out, again, true);
            EXPECT_EQ(again, out) << shown(out) << "\n---\n" << shown(again);
        }
    }
}

// The protected pieces contain what layout looks for, such as double blanks, commas, brackets, AND
// and OR, together with mixed case. A formatter that looked inside them would change at least one.
TEST(SQLFormatterTest, LiteralsAndCommentsAreByteIdentical)
{
    TSQLFormatterOptions options;
    // Chosen against the input, whose keywords are in upper case and most names in lower case, so
    // both settings have something to change.
    options.KeywordCaseChange = ccLower;
    options.OtherCaseChange = ccUpper;
    const QString sql = QStringLiteral(
        "SELECT 'Keep   THIS,  Text' a, q'[Or  (this), AND that]' b, \"Mixed  Name\" c, $$Body  Text$$ d "
        "/* Block,  Comment AND */ FROM t -- Line  Comment, OR\r\nWHERE x = N'Nat  Ional' AND y = 1 "
        "AND `Back, Quoted  AND` = 2");
    const QString out = formatChecked(options, sql);
    // The line comment is searched for together with its CR LF, which shows that no code was
    // placed behind it. The national literal is searched for without its N, so this check covers
    // the quoted part alone.
    for (const QString &piece :
         {QStringLiteral("'Keep   THIS,  Text'"), QStringLiteral("q'[Or  (this), AND that]'"),
          QStringLiteral("\"Mixed  Name\""), QStringLiteral("$$Body  Text$$"),
          QStringLiteral("/* Block,  Comment AND */"), QStringLiteral("-- Line  Comment, OR\r\n"),
          QStringLiteral("'Nat  Ional'"), QStringLiteral("`Back, Quoted  AND`")})
        EXPECT_TRUE(out.contains(piece)) << piece.toStdString() << "\n" << shown(out);
    // Shows that the case change really ran; otherwise the pieces above would be unchanged for the
    // wrong reason.
    EXPECT_TRUE(out.startsWith(u"select")) << shown(out);
    EXPECT_TRUE(out.contains(QStringLiteral("\r\nfrom"))) << shown(out);
}

// REM lines and comments before the statement stay as written, also under a
// case change; an INSERT, UPDATE or DELETE after them begins with an empty line.
TEST(SQLFormatterTest, PreambleStaysAsWritten)
{
    TSQLFormatterOptions options;
    options.KeywordCaseChange = ccUpper;
    options.OtherCaseChange = ccLower;
    // Mixed case makes any recasing visible, whether a word were treated as a keyword or as a
    // name.
    const QString preamble = QStringLiteral("REM Load The Data\r\n-- Step One\r\n");
    for (const QString &statement : {QStringLiteral("insert into T (A) values (1)"),
                                     QStringLiteral("update T set A = 1"), QStringLiteral("delete from T"),
                                     QStringLiteral("select A from T")}) {
        const QString out = formatChecked(options, preamble + statement);
        const bool dml = !statement.startsWith(u"select");
        // Tests both directions: the DML statements must get the empty line before the preamble,
        // and the SELECT must not.
        EXPECT_EQ(out.startsWith(CRLF + preamble), dml) << shown(out);
        EXPECT_TRUE(out.contains(preamble)) << shown(out);
    }
}

// Words glued by a lone carriage return, a comment that would swallow the
// text laid out after it, a second CASE glued to the first one's END, and a
// statement glued to the name that ends the one before it would each change
// the statement.
TEST(SQLFormatterTest, LayoutNeverGluesWordsOrCommentsOutCode)
{
    // These texts aim at single decisions about line breaks. If the break in "a\rfrom" were simply
    // dropped, the name and the keyword would become the one word "afrom".
    const QStringList texts = {
        QStringLiteral("select a\rfrom t\rwhere b = 1\ror c = 2"),
        QStringLiteral("select case when a = 1 -- one\r\n then 'x' end as v from t"),
        QStringLiteral("select (select case when a then 1 end -- c\r\n) x from t"),
        QStringLiteral("select case when a then 1 end -- trailing\r\n from t"),
        QStringLiteral("select case when a then 1 end and case when b then 2 end x from t"),
        QStringLiteral("select f(a -- don't\r\n, b), c from t"),
        QStringLiteral("select a /* x, y */ , b from t"),
        QStringLiteral("select -- first\r\n a, b from t"),
        QStringLiteral("select a, -- after a\r\n b from t"),
        QStringLiteral("select a -- before comma\r\n, b from t"),
        QStringLiteral("select a,, b from t"),
        QStringLiteral("select a\u00A0b, c from t where x = 1 and\u00A0y = 2"),
        // Statements and clauses after a name on the next line, no terminator
        // between them: a line break stays before their first word.
        QStringLiteral("select a from t\nselect b from u"),
        QStringLiteral("select a from t\r\nselect b from u where c = 1"),
        QStringLiteral("update t set a = 1\nupdate u set b = 2"),
        QStringLiteral("update t set a = x\nupdate u set b = y"),
        QStringLiteral("delete from t where a = b\ndelete from u"),
        QStringLiteral("insert into t select a from u\ninsert into v select b from w"),
        QStringLiteral("insert into t values (1)\ninsert into v values (2)"),
        QStringLiteral("with x as (select 1 a from d) select a from x\nwith y as (select 2 b from d) select b from y"),
        QStringLiteral("with x as (select 1 a from d) select a from x\nselect b from u"),
        QStringLiteral("select a from t union select b from u\nselect c from v"),
        QStringLiteral("insert into t values (1, 2 -- note (x )"),
    };
    for (const QStringList &profile : optionProfiles()) {
        TSQLFormatterOptions options;
        applyOptions(options, profile);
        for (const QString &text : texts) {
            SCOPED_TRACE(shown(text));
            // The layout itself is not asserted and the output is ignored; token equality inside
            // formatChecked decides, under every profile.
            formatChecked(options, text);
        }
    }
}

// A line break at the end comes out as CR LF whatever its style, and blanks behind it are dropped:
// " \r\n  " must still give a text that ends in CR LF. Trailing blanks alone do not create a line
// break.
TEST(SQLFormatterTest, TrailingLineBreakIsKept)
{
    TSQLFormatterOptions options;
    for (const QString &end : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral(" \r\n  ")}) {
        const QString out = formatChecked(options, QStringLiteral("select a from t") + end);
        EXPECT_TRUE(out.endsWith(CRLF)) << shown(out);
    }
    EXPECT_FALSE(formatChecked(options, QStringLiteral("select a from t  ")).endsWith(u'\n'));
}

// Builds the statement from the inside out: "1", then "select (1) x from t0", then "select (select
// (1) x from t0) x from t1", up to 300 levels. It must keep its tokens at that depth, and the
// longer output shows that some layout was still applied.
TEST(SQLFormatterTest, DeepNestingIsCopiedBeyondTheLimit)
{
    TSQLFormatterOptions options;
    QString sql = QStringLiteral("1");
    for (int i = 0; i < 300; ++i)
        sql = QStringLiteral("select (") + sql + QStringLiteral(") x from t") + QString::number(i);
    const QString out = formatChecked(options, sql, false);
    EXPECT_GT(out.size(), sql.size());
}

// Options: field names, storage names and defaults, and that only changed
// values reach the store.
TEST(SQLFormatterTest, OptionsAreStoredUnderTheirNamesAndDefaultsAreDeleted)
{
    const QString key = QStringLiteral("\\Software\\OlvarinTest\\SQLFormatterOptions");
    // Shared by all the options objects below, so what one of them saves another can load.
    IOLStoragePtr store = std::make_shared<TRegStorage>();
    // Values left by an earlier run that stopped halfway would otherwise make the checks for
    // missing values fail.
    store->DeleteKey(key);
    // Pairs a field name with its storage name. Some storage names carry the SQLFormatter prefix
    // and others do not, so one cannot be derived from the other. The order matters too, as it is
    // compared with OptionNames().
    const QList<QPair<QString, QString>> names = {
        {QStringLiteral("EmptyLineBetweenStatements"), QStringLiteral("SQLFormatterEmptyLineBetweenStatements")},
        {QStringLiteral("IndentSize"), QStringLiteral("IndentSize")},
        {QStringLiteral("WrapListItems"), QStringLiteral("SQLFormatterWrapListItems")},
        {QStringLiteral("WrapLength"), QStringLiteral("SQLFormatterWrapLength")},
        {QStringLiteral("StartListItemsOnNewLine"), QStringLiteral("SQLFormatterStartListItemsOnNewLine")},
        {QStringLiteral("ListItemsOnSeparateLines"), QStringLiteral("SQLFormatterListItemsOnSeparateLines")},
        {QStringLiteral("SelectStatementPrefixCommas"), QStringLiteral("SelectStatementPrefixCommas")},
        {QStringLiteral("SingleLineWhenOneItem"), QStringLiteral("SQLFormatterSingleLineWhenOneItem")},
        {QStringLiteral("InsertStartItemsOnNewLine"), QStringLiteral("SQLFormatterInsertStartItemsOnNewLine")},
        {QStringLiteral("InsertItemsSeparateLines"), QStringLiteral("SQLFormatterInsertItemsSeparateLines")},
        {QStringLiteral("InsertStatementPrefixCommas"), QStringLiteral("InsertStatementPrefixCommas")},
        {QStringLiteral("AndOrPositionAtBeginning"), QStringLiteral("SQLFormatterAndOrPositionAtBeginning")},
        {QStringLiteral("KeywordCaseChange"), QStringLiteral("KeywordCaseChange")},
        {QStringLiteral("OtherCaseChange"), QStringLiteral("OtherCaseChange")},
    };
    // Nothing is loaded from the store before the checks that follow, so they see the values set
    // by construction.
    TSQLFormatterOptions options(store, key);
    QStringList fieldNames;
    for (const auto &n : names)
        fieldNames.append(n.first);
    EXPECT_EQ(options.OptionNames(), fieldNames);
    EXPECT_TRUE(options.EmptyLineBetweenStatements);
    EXPECT_EQ(options.IndentSize, 2);
    EXPECT_TRUE(options.WrapListItems);
    EXPECT_EQ(options.WrapLength, 80);
    EXPECT_TRUE(options.StartListItemsOnNewLine);
    EXPECT_TRUE(options.ListItemsOnSeparateLines);
    EXPECT_FALSE(options.SelectStatementPrefixCommas);
    EXPECT_FALSE(options.SingleLineWhenOneItem);
    EXPECT_TRUE(options.InsertStartItemsOnNewLine);
    EXPECT_TRUE(options.InsertItemsSeparateLines);
    EXPECT_FALSE(options.InsertStatementPrefixCommas);
    EXPECT_FALSE(options.AndOrPositionAtBeginning);
    EXPECT_EQ(options.KeywordCaseChange, ccUnchanged);
    EXPECT_EQ(options.OtherCaseChange, ccUnchanged);

    // Saving values that equal the defaults must leave nothing in the store.
    options.SaveToStorage();
    for (const auto &n : names)
        EXPECT_FALSE(store->ValueExists(key, n.second)) << n.second.toStdString();

    // Each field flipped away from its default is written under its storage
    // name and read back.
    for (const auto &n : names) {
        SCOPED_TRACE(n.first.toStdString());
        // A new object starts from the defaults again, so each round stores one changed field and
        // no others.
        TSQLFormatterOptions changed(store, key);
        const QString before = changed.GetString(n.first);
        // The value must suit the field's type and differ from its default: 7 is neither the
        // indent of 2 nor the length of 80, and fields not named here are switches that get
        // inverted.
        if (n.first.endsWith(u"CaseChange"))
            changed.SetInteger(n.first, 2);
        else if (n.first == u"IndentSize" || n.first == u"WrapLength")
            changed.SetInteger(n.first, 7);
        else
            changed.SetBoolean(n.first, !changed.GetBoolean(n.first));
        changed.SaveToStorage();
        EXPECT_TRUE(store->ValueExists(key, n.second));
        // A second object proves that the value travelled through the store, as reading it from
        // the first would show only what is in memory.
        TSQLFormatterOptions loaded(store, key);
        loaded.LoadFromStorage();
        EXPECT_EQ(loaded.GetString(n.first), changed.GetString(n.first));
        // Guards against a change that had no effect, in which case the comparison above would
        // match without proving anything.
        EXPECT_NE(loaded.GetString(n.first), before);
        // Clears the value before the next field is tried, and after the last one leaves no test
        // key behind.
        store->DeleteKey(key);
    }
}

} // namespace
