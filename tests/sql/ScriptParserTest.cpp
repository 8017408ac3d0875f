#include "sql/ScriptParser.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct Expected
{
    const char16_t *text;
    const char16_t *delimiter;
};

QString describe(const TScriptParser &parser)
{
    QString out;
    for (int i = 0; i < parser.StatementCount(); ++i) {
        const TScriptStatement *s = parser.GetStatement(i);
        out += QStringLiteral("[%1|%2|%3-%4-%5-%6] ")
                   .arg(parser.GetStatementText(i), s->CurrentDelim)
                   .arg(s->StartPos)
                   .arg(s->FirstCharPos)
                   .arg(s->EndPos)
                   .arg(s->LastCharPos);
    }
    return out;
}

void expectStatements(const QString &script, std::initializer_list<Expected> expected, bool mySql = false)
{
    TScriptParser parser;
    parser.SetMySqlSyntax(mySql);
    parser.SetScriptText(script);
    EXPECT_TRUE(parser.Parsed());
    ASSERT_EQ(parser.StatementCount(), int(expected.size())) << describe(parser).toStdString();
    int i = 0;
    for (const Expected &e : expected) {
        EXPECT_EQ(parser.GetStatementText(i), QString::fromUtf16(e.text)) << i << " in " << script.toStdString();
        EXPECT_EQ(parser.GetStatementDelim(i), QString::fromUtf16(e.delimiter)) << i;
        EXPECT_EQ(parser.GetStatement(i)->Index, i);
        EXPECT_EQ(parser.GetStatement(i)->ItemType, TScriptStatement::stSQL);
        ++i;
    }
}

TEST(ScriptParser, PositionsOfTwoStatements)
{
    TScriptParser parser;
    const QString script = u"select 1 from dual; select 2 from dual"_qs;
    parser.SetScriptText(script);
    ASSERT_EQ(parser.StatementCount(), 2);
    const TScriptStatement *a = parser.GetStatement(0);
    EXPECT_EQ(a->StartPos, 1);
    EXPECT_EQ(a->FirstCharPos, 1);
    EXPECT_EQ(a->EndPos, 18);
    EXPECT_EQ(a->LastCharPos, 19);
    const TScriptStatement *b = parser.GetStatement(1);
    EXPECT_EQ(b->StartPos, 20);
    EXPECT_EQ(b->FirstCharPos, 21);
    EXPECT_EQ(b->EndPos, script.size());
    EXPECT_EQ(b->LastCharPos, script.size());
    EXPECT_EQ(parser.GetStatementPreamble(1), u" ");
    EXPECT_EQ(parser.GetStatementStartIndex(1), 21);
    // The caret's 0-based offset right after the ";" belongs to the first statement.
    EXPECT_EQ(parser.GetStatementIndex(19), 0);
    EXPECT_EQ(parser.GetStatementIndex(20), 1);
    EXPECT_EQ(parser.GetStatementIndex(script.size() + 1), -1);
    // Invalid indexes.
    EXPECT_EQ(parser.GetStatement(2), nullptr);
    EXPECT_EQ(parser.GetStatement(-1), nullptr);
    EXPECT_EQ(parser.GetStatementText(2), u"");
    EXPECT_EQ(parser.GetStatementPreamble(-1), u"");
    EXPECT_EQ(parser.GetStatementStartIndex(5), 0);
    EXPECT_EQ(parser.GetStatementDelim(5), u"");
    parser.Clear();
    EXPECT_EQ(parser.StatementCount(), 0);
}

TEST(ScriptParser, DelimitersInsideLiteralsAndCommentsDoNotSplit)
{
    TScriptParser parser;
    parser.SetScriptText(u"select ';' from dual; -- a ; comment\r\nselect 2;"_qs);
    ASSERT_EQ(parser.StatementCount(), 2);
    EXPECT_EQ(parser.GetStatementText(0), u"select ';' from dual");
    EXPECT_EQ(parser.GetStatementPreamble(1), u" -- a ; comment\r\n");
    EXPECT_EQ(parser.GetStatementText(1), u"select 2");

    expectStatements(u"select q'[;]', \";\", /* ; */ 1 from dual;"_qs, {{u"select q'[;]', \";\", /* ; */ 1 from dual", u";"}});
    expectStatements(u"REM a ; b\nselect 1;\nREMARK it's\nselect 2"_qs, {{u"select 1", u";"}, {u"select 2", u";"}});
}

TEST(ScriptParser, LineEndsOfEveryKind)
{
    for (const QString &nl : {u"\r\n"_qs, u"\n"_qs, u"\r"_qs}) {
        const QString script = u"-- head ; x"_qs + nl + u"select 1;"_qs + nl + u"REM y ;"_qs + nl + u"select 2;"_qs + nl;
        expectStatements(script, {{u"select 1", u";"}, {u"select 2", u";"}});
    }
}

TEST(ScriptParser, SetTermAndDelimiterChanges)
{
    expectStatements(u"SET TERM !! ;\r\n"
                     u"CREATE PROCEDURE p AS BEGIN x = 1; y = 2; END !!\r\n"
                     u"SET TERM ; !!\r\n"
                     u"select 1;"_qs,
                     {{u"CREATE PROCEDURE p AS BEGIN x = 1; y = 2; END ", u"!!"}, {u"select 1", u";"}});
    expectStatements(u"DELIMITER $$\n"
                     u"create procedure p() begin select 1; select 2; end$$\n"
                     u"DELIMITER ;\n"
                     u"call p();"_qs,
                     {{u"create procedure p() begin select 1; select 2; end", u"$$"}, {u"call p()", u";"}});
    expectStatements(u"delimiter // -- new one\nselect 1; select 2//\nselect 3//"_qs,
                     {{u"select 1; select 2", u"//"}, {u"select 3", u"//"}});
    // "DELIMITER ;" while ";" is in force changes nothing; the statement goes on after it.
    expectStatements(u"DELIMITER ; select 1;"_qs, {{u"select 1", u";"}});
    // Keywords are matched exactly: a tab after the keyword is no change.
    expectStatements(u"DELIMITER\t//\nselect 1;"_qs, {{u"DELIMITER\t//\nselect 1", u";"}});
    // A trailing change without a line break ends the parse without a statement.
    expectStatements(u"select 1;\nDELIMITER //"_qs, {{u"select 1", u";"}});
}

TEST(ScriptParser, GoLineMode)
{
    const QString script = u"DELIMITER GO\r\n"
                           u"select 1; select 2\r\n"
                           u"GO\r\n"
                           u"  GO\r\n"
                           u"GOTO x\r\n"
                           u"go\r\n"
                           u"select 3"_qs;
    TScriptParser parser;
    parser.SetScriptText(script);
    ASSERT_EQ(parser.StatementCount(), 3) << describe(parser).toStdString();
    EXPECT_EQ(parser.GetStatementText(0), u"select 1; select 2");
    EXPECT_EQ(parser.GetStatementText(1), u"GO\r\nGOTO x");
    EXPECT_EQ(parser.GetStatementText(2), u"select 3");
    EXPECT_EQ(parser.GetStatementDelim(0), u"\r\nGO");
    const TScriptStatement *first = parser.GetStatement(0);
    EXPECT_EQ(script.mid(first->LastCharPos - 2, 2), u"GO");
    EXPECT_EQ(script[first->LastCharPos], u'\r');

    // Every kind of line end ends a GO line; GO on the first line never separates.
    expectStatements(u"DELIMITER GO\nselect 1\nGO\rselect 2\rgo -- done\n"_qs,
                     {{u"select 1", u"\r\nGO"}, {u"select 2", u"\r\nGO"}});
    TScriptParser autoGo;
    autoGo.SetAutoGoMode(true);
    autoGo.SetScriptText(u"GO\r\nselect 1;\r\nGO"_qs);
    ASSERT_EQ(autoGo.StatementCount(), 1);
    EXPECT_EQ(autoGo.GetStatementText(0), u"GO\r\nselect 1;");
}

TEST(ScriptParser, IsAGoScript)
{
    TScriptParser parser;
    EXPECT_TRUE(parser.IsAGoScript(u"select 1\r\nGO\r\nselect 2"_qs));
    EXPECT_TRUE(parser.IsAGoScript(u"select 1\nGO"_qs));
    EXPECT_FALSE(parser.IsAGoScript(u"GO\r\nselect 2"_qs));
    EXPECT_FALSE(parser.IsAGoScript(u"select 1\r\nGOTO x"_qs));
    EXPECT_FALSE(parser.IsAGoScript(u"select 1\r\nGO\r\nselect delimiter from t"_qs));
    EXPECT_FALSE(parser.IsAGoScript(u"select 1\r\nGO\r\nSET TERM ^ ;"_qs));
    EXPECT_TRUE(parser.IsAGoScript(u"select 1\r\nGO\r\n-- delimiter\r\nselect my_delimiter"_qs));
    EXPECT_FALSE(parser.IsAGoScript(u"select '\r\nGO'"_qs));
}

TEST(ScriptParser, EmptyStatementsAndEmptyScripts)
{
    TScriptParser parser;
    parser.SetScriptText(u"select 1;;"_qs);
    ASSERT_EQ(parser.StatementCount(), 2);
    const TScriptStatement *empty = parser.GetStatement(1);
    EXPECT_EQ(empty->EndPos, empty->FirstCharPos - 1);
    EXPECT_EQ(parser.GetStatementText(1), u"");

    for (const QString &script : {QString(), u"   \r\n"_qs, u"-- x\r\n/* y */\r\nREM z\r\nREMARK w\r\n"_qs}) {
        parser.SetScriptText(script);
        EXPECT_TRUE(parser.Parsed());
        EXPECT_EQ(parser.StatementCount(), 0) << script.toStdString();
    }
}

TEST(ScriptParser, ErrorsKeepThePartialList)
{
    struct Case { const char16_t *script; const char16_t *message; int count; };
    const Case cases[] = {
        {u"select 1; select 'open", u"Unterminated single-quoted string", 2},
        {u"select 1; select /* open", u"Unterminated block comment.", 2},
        {u"select \"open", u"Unterminated doublequote string.", 1},
        {u"select q'[x'", u"Unterminated Oracle q' type string.", 1},
        {u"/* open", u"Unterminated block comment.", 0},
        {u"select 1;\nSET TERM /* x ;", u"Unterminated block comment.", 1},
    };
    for (const Case &c : cases) {
        TScriptParser parser;
        QString message;
        try {
            parser.SetScriptText(QString::fromUtf16(c.script));
        } catch (const Exception &e) {
            message = e.message();
        }
        EXPECT_EQ(message, QString::fromUtf16(c.message)) << QString::fromUtf16(c.script).toStdString();
        EXPECT_FALSE(parser.Parsed());
        ASSERT_EQ(parser.StatementCount(), c.count);
        if (c.count > 0 && !message.contains(u"block comment")) {
            EXPECT_EQ(parser.GetStatement(c.count - 1)->EndPos, 0);
            EXPECT_EQ(parser.GetStatement(c.count - 1)->LastCharPos, 0);
        }
    }
}

TEST(ScriptParser, AChangeWithoutADelimiterIsAnError)
{
    for (const QString &script : {u"select 1;\nDELIMITER \nselect 2;\nselect 3;"_qs, u"select 1;\nSET TERM  ;\nselect 2;"_qs,
                                  u"select 1;\r\nSET TERM /* none */\r\nselect 2;"_qs}) {
        TScriptParser parser;
        QString message;
        try {
            parser.SetScriptText(script);
        } catch (const Exception &e) {
            message = e.message();
        }
        EXPECT_EQ(message, u"The delimiter change on line 2 names no delimiter.") << script.toStdString();
        EXPECT_FALSE(parser.Parsed());
        EXPECT_EQ(parser.StatementCount(), 1);
    }
}

TEST(ScriptParser, DollarQuotedBodiesAreOneStatement)
{
    expectStatements(u"CREATE FUNCTION f() RETURNS int AS $$\n"
                     u"BEGIN\n  PERFORM 1; -- it's fine\n  RETURN 2;\nEND;\n$$ LANGUAGE plpgsql;\n"
                     u"CREATE FUNCTION g() RETURNS text LANGUAGE sql AS $_$ SELECT ';' $_$;\n"
                     u"SELECT v$x FROM v$session;"_qs,
                     {{u"CREATE FUNCTION f() RETURNS int AS $$\nBEGIN\n  PERFORM 1; -- it's fine\n  RETURN 2;\nEND;\n$$ "
                       u"LANGUAGE plpgsql",
                       u";"},
                      {u"CREATE FUNCTION g() RETURNS text LANGUAGE sql AS $_$ SELECT ';' $_$", u";"},
                      {u"SELECT v$x FROM v$session", u";"}});
}

TEST(ScriptParser, BeginAtomicBodiesAreOneStatement)
{
    // PostgreSQL's own install scripts (information_schema, system functions)
    // write SQL-standard bodies; its client sends each routine whole.
    expectStatements(u"CREATE FUNCTION f1(a int) RETURNS int\n    LANGUAGE sql\nBEGIN ATOMIC\nSELECT a + 1;\n"
                     u"SELECT a + 2;\nEND;\nselect 'after';"_qs,
                     {{u"CREATE FUNCTION f1(a int) RETURNS int\n    LANGUAGE sql\nBEGIN ATOMIC\nSELECT a + 1;\n"
                       u"SELECT a + 2;\nEND",
                       u";"},
                      {u"select 'after'", u";"}});
    expectStatements(u"create or replace procedure p2(a int)\nlanguage sql\nbegin atomic\n"
                     u"  select case when a > 0 then 1 else 2 end;\n  insert into t values (';');\nend;\n"
                     u"select 'x' as \"end\";"_qs,
                     {{u"create or replace procedure p2(a int)\nlanguage sql\nbegin atomic\n"
                       u"  select case when a > 0 then 1 else 2 end;\n  insert into t values (';');\nend",
                       u";"},
                      {u"select 'x' as \"end\"", u";"}});
    expectStatements(u"create function f3(a int) returns int language sql\n"
                     u"begin atomic select (case a when 1 then 'end' end)::int; /* end; */ select 2; end ; "
                     u"select 'after f3';"_qs,
                     {{u"create function f3(a int) returns int language sql\n"
                       u"begin atomic select (case a when 1 then 'end' end)::int; /* end; */ select 2; end ",
                       u";"},
                      {u"select 'after f3'", u";"}});
    // Other bodies keep splitting at every ";".
    expectStatements(u"create function f4() returns int language sql return 1; select 2;"_qs,
                     {{u"create function f4() returns int language sql return 1", u";"}, {u"select 2", u";"}});
    expectStatements(u"create procedure p is begin null; end;"_qs,
                     {{u"create procedure p is begin null", u";"}, {u"end", u";"}});
    expectStatements(u"select 'begin atomic'; begin; end;"_qs,
                     {{u"select 'begin atomic'", u";"}, {u"begin", u";"}, {u"end", u";"}});
}

TEST(ScriptParser, MySqlClientRules)
{
    // mysqldump writes backslash escapes, versioned code and "DELIMITER ;;".
    const QString dump = u"/*!40101 SET NAMES utf8mb4 */;\n"
                         u"INSERT INTO `t;1` VALUES (1,'it\\'s; fine'),(2,'C:\\\\');\n"
                         u"# a comment; with 'quotes\n"
                         u"DELIMITER ;;\n"
                         u"/*!50003 CREATE*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN\n"
                         u"  SET NEW.a = 1;\nEND */;;\n"
                         u"DELIMITER ;\n"
                         u"SELECT 1;"_qs;
    expectStatements(dump,
                     {{u"/*!40101 SET NAMES utf8mb4 */", u";"},
                      {u"INSERT INTO `t;1` VALUES (1,'it\\'s; fine'),(2,'C:\\\\')", u";"},
                      {u"/*!50003 CREATE*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN\n  SET NEW.a = "
                       u"1;\nEND */",
                       u";;"},
                      {u"SELECT 1", u";"}},
                     true);
    // Without the MySQL rules the same "DELIMITER" keeps its standard meaning.
    expectStatements(u"DELIMITER $$ ;\nselect 1$$"_qs, {{u"select 1", u"$$"}});
    expectStatements(u"DELIMITER $$ x\nselect 1$$"_qs, {{u"select 1", u"$$"}}, true);
    expectStatements(u"DELIMITER '//'\nselect 1//"_qs, {{u"select 1", u"//"}}, true);
}

// PostgreSQL and DuckDB nest block comments and read backslash escapes in
// E'...' strings: a statement commented out inside a nested comment never
// runs, and an escaped quote ends no literal. The other rules read the same
// texts as their own engines do.
TEST(ScriptParser, PostgreSqlNestedCommentsAndEscapeStrings)
{
    struct Case
    {
        QString script;
        QStringList postgreSql;
        QStringList standard;
    };
    const QList<Case> cases = {
        {u"/* a /* b */ drop table t; */ select 1;"_qs, {u"select 1"_qs}, {u"drop table t"_qs, u"*/ select 1"_qs}},
        {u"select 1 /* x /* y /* z */ ; */ ; */ as one; select 2;"_qs,
         {u"select 1 /* x /* y /* z */ ; */ ; */ as one"_qs, u"select 2"_qs},
         {u"select 1 /* x /* y /* z */ "_qs, u"*/ "_qs, u"*/ as one"_qs, u"select 2"_qs}},
        {u"select E'it\\'s; here', e'\\\\'; select 2;"_qs, {u"select E'it\\'s; here', e'\\\\'"_qs, u"select 2"_qs}, {}},
        {u"select 'a\\'; select 2;"_qs, {u"select 'a\\'"_qs, u"select 2"_qs}, {u"select 'a\\'"_qs, u"select 2"_qs}},
        // A body of SQL-standard statements is walked word by word.
        {u"create function f() returns text language sql begin atomic select E'it\\'s; end;'; end; select 2;"_qs,
         {u"create function f() returns text language sql begin atomic select E'it\\'s; end;'; end"_qs,
          u"select 2"_qs},
         {}},
        // Only an E standing alone opens an escape string.
        {u"select type'a\\'; select 2;"_qs, {u"select type'a\\'"_qs, u"select 2"_qs},
         {u"select type'a\\'"_qs, u"select 2"_qs}},
        {u"/*/ x */ select 1; -- /* no comment opens here\nselect 2;"_qs, {u"select 1"_qs, u"select 2"_qs},
         {u"select 1"_qs, u"select 2"_qs}},
    };
    for (const Case &c : cases) {
        for (const bool postgreSql : {true, false}) {
            SCOPED_TRACE((c.script + (postgreSql ? u" (PostgreSQL)"_qs : u""_qs)).toStdString());
            TScriptParser parser;
            parser.SetPostgreSqlSyntax(postgreSql);
            try {
                parser.SetScriptText(c.script);
            } catch (const Exception &) {
                EXPECT_FALSE(postgreSql) << "an error under the PostgreSQL rules";
                continue;
            }
            QStringList texts;
            for (int i = 0; i < parser.StatementCount(); ++i)
                texts << parser.GetStatementText(i);
            EXPECT_EQ(texts, postgreSql ? c.postgreSql : c.standard) << describe(parser).toStdString();
        }
    }
    // An unclosed nested comment is an error, not a statement.
    TScriptParser parser;
    parser.SetPostgreSqlSyntax(true);
    EXPECT_THROW(parser.SetScriptText(u"/* a /* b */ select 1;"_qs), Exception);
    // The MySQL rules win over the PostgreSQL ones.
    parser.SetMySqlSyntax(true);
    parser.SetScriptText(u"select 'it\\'s;'; /* a /* b */ select 2;"_qs);
    EXPECT_EQ(parser.StatementCount(), 2) << describe(parser).toStdString();
}

// A line comment ends at the line end, however short the comment and whatever
// the kind of line end: the next line is statement text again.
TEST(ScriptParser, MySqlLineCommentsEndAtEveryLineEnd)
{
    for (const QString &comment : {u"#"_qs, u"#x"_qs, u"# a;"_qs, u"--"_qs, u"-- x"_qs}) {
        for (const QString &nl : {u"\r\n"_qs, u"\n"_qs, u"\r"_qs}) {
            SCOPED_TRACE(QString(comment + u'|' + nl).toStdString());
            expectStatements(comment + nl + u"SELECT 1;"_qs + nl + u"SELECT 2;"_qs,
                             {{u"SELECT 1", u";"}, {u"SELECT 2", u";"}}, true);
            const QString inside = u"SELECT 1 "_qs + comment + nl + u"FROM t"_qs;
            expectStatements(inside + u";"_qs + nl + u"SELECT 2;"_qs,
                             {{reinterpret_cast<const char16_t *>(inside.utf16()), u";"}, {u"SELECT 2", u";"}}, true);
            // A comment that ends the script hides nothing after it.
            expectStatements(u"SELECT 1;"_qs + nl + comment, {{u"SELECT 1", u";"}}, true);
        }
    }
}

// The free text of PROMPT, PAUSE and HOST (and "$") holds apostrophes, not
// literals: the command ends at its terminator and the statements after it
// split as they would without it. A literal closed on the command's own line
// still hides a ";" as it always did; a REM line before a statement is
// passed over whole.
TEST(ScriptParser, FreeTextCommandsOpenNoLiteral)
{
    struct Case
    {
        QString script;
        QStringList statements;
        bool mySql = false;
    };
    const QList<Case> cases = {
        {u"PROMPT Don't forget;\nselect 1 from t;\nselect 'x' from u;"_qs,
         {u"PROMPT Don't forget"_qs, u"select 1 from t"_qs, u"select 'x' from u"_qs}},
        {u"PAUSE Press Enter, it's slow;\nselect 1;\nselect 'a;b';"_qs,
         {u"PAUSE Press Enter, it's slow"_qs, u"select 1"_qs, u"select 'a;b'"_qs}},
        {u"host echo it's done;\nupdate t set a = 'x';\nselect 2;"_qs,
         {u"host echo it's done"_qs, u"update t set a = 'x'"_qs, u"select 2"_qs}},
        {u"select 0;\npro say \"hi;\nselect 1;"_qs, {u"select 0"_qs, u"pro say \"hi"_qs, u"select 1"_qs}},
        {u"PAU it's\r\n;select 1;"_qs, {u"PAU it's\r\n"_qs, u"select 1"_qs}},
        {u"$ echo it's;\nselect 1;"_qs, {u"$ echo it's"_qs, u"select 1"_qs}},
        {u"prompt's fine;\nselect 1;"_qs, {u"prompt's fine"_qs, u"select 1"_qs}},
        {u"-- note\nPROMPT it's;\nselect 1;"_qs, {u"PROMPT it's"_qs, u"select 1"_qs}},
        {u"REM it's a remark\nselect 1;\nselect 2;"_qs, {u"select 1"_qs, u"select 2"_qs}},
        {u"PROMPT Don't forget;\nselect 1;"_qs, {u"PROMPT Don't forget"_qs, u"select 1"_qs}, true},
        {u"host echo `it's;\nselect 1;"_qs, {u"host echo `it's"_qs, u"select 1"_qs}, true},
        // A ";" keeps its meaning: outside a closed literal it ends the command.
        {u"host echo 'a;b';\nselect 1;"_qs, {u"host echo 'a;b'"_qs, u"select 1"_qs}},
        {u"PROMPT a;b;\nselect 1;"_qs, {u"PROMPT a"_qs, u"b"_qs, u"select 1"_qs}},
        // Other statements keep their literals, even across lines.
        {u"select 'it''s\n;' from t;\nselect 1;"_qs, {u"select 'it''s\n;' from t"_qs, u"select 1"_qs}},
        {u"prompts 'a\n;b';"_qs, {u"prompts 'a\n;b'"_qs}},
        {u"hos 'x\n;';"_qs, {u"hos 'x\n;'"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        TScriptParser parser;
        parser.SetMySqlSyntax(c.mySql);
        parser.SetScriptText(c.script);
        QStringList texts;
        for (int i = 0; i < parser.StatementCount(); ++i)
            texts << parser.GetStatementText(i);
        EXPECT_EQ(texts, c.statements) << describe(parser).toStdString();
    }
    // Under GO lines the command ends at its GO line.
    TScriptParser go;
    go.SetAutoGoMode(true);
    go.SetScriptText(u"PROMPT it's\r\nGO\r\nselect 1\r\nGO\r\nselect 'x'\r\nGO\r\n"_qs);
    ASSERT_EQ(go.StatementCount(), 3) << describe(go).toStdString();
    EXPECT_EQ(go.GetStatementText(0), u"PROMPT it's"_qs);
    EXPECT_EQ(go.GetStatementText(1), u"select 1"_qs);
}

} // namespace
