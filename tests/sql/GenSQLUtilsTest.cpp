#include "sql/GenSQLUtils.h"

#include "tests/sql/ErrorOf.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

namespace {

// 0-based offset of the scanner's result, -1 for null.
qsizetype offsetOf(const QString &text, const std::function<const QChar *(const QChar *, const QChar *)> &scan)
{
    const QChar *p = text.constData();
    const QChar *r = scan(p, p + text.size());
    return r ? r - p : -1;
}

qsizetype findKeyword(const QString &text, const QString &word, bool noIdentBefore = false,
                      bool noIdentAfter = false, TSqlScanOptions extra = {})
{
    return offsetOf(text, [&](const QChar *p, const QChar *e) {
        return FindSqlKeyword(p, e, word, false, noIdentBefore, noIdentAfter, extra);
    });
}

TEST(FindSqlKeyword, StepsOverLiteralsQuotedNamesAndComments)
{
    struct Case { const char16_t *text; const char16_t *word; qsizetype expected; };
    const Case cases[] = {
        {u"select ';' from dual; x", u";", 20},
        {u"select N';' from dual; x", u";", 21},
        {u"select n';' from dual; x", u";", 21},
        {u"select q'[;]' from dual; x", u";", 23},
        {u"select Nq'{;}' from dual; x", u";", 24},
        {u"select 'it''s;' ; x", u";", 16},
        {u"select \";\" from t; x", u";", 17},
        {u"select 1 /* ; */ ; x", u";", 17},
        {u"select 1 -- ;\r\n; x", u";", 15},
        {u"select 1 -- ;\n; x", u";", 14},
        {u"select 1 -- ;\r; x", u";", 14},
        {u"select 1 -- ; no line end", u";", -1},
        {u"select $$;$$ ; x", u";", 13},
        {u"select $body$ a; $$ ; $body$ ; x", u";", 29},
        {u"select v$session; x", u";", 16},
        {u"select a from v$x, y$z; x", u";", 22},
        {u"select 'a' || $1; x", u";", 16},
        {u"find ME", u"me", 5},
        {u"no match", u"xyz", -1},
        {u"", u";", -1},
        {u"abc", u"", -1}, // an empty word is never found
        // A double-quoted word is searched inside double quotes.
        {u"select \"My Col\" from t", u"\"My Col\"", 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findKeyword(QString::fromUtf16(c.text), QString::fromUtf16(c.word)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(FindSqlKeyword, IdentifierNeighbours)
{
    EXPECT_EQ(findKeyword(u"x GOTO y\r\nGO"_qs, u"GO"_qs, false, true), 10);
    EXPECT_EQ(findKeyword(u"x GOTO y"_qs, u"GO"_qs, false, true), -1);
    EXPECT_EQ(findKeyword(u"MY_DELIMITER x DELIMITER"_qs, u"DELIMITER"_qs, true, false), 15);
    EXPECT_EQ(findKeyword(u"MY_DELIMITER"_qs, u"DELIMITER"_qs, true, false), -1);
    // The first position searched has nothing before it.
    EXPECT_EQ(findKeyword(u"DELIMITER"_qs, u"DELIMITER"_qs, true, true), 0);
    EXPECT_EQ(findKeyword(u"select"_qs, u"SELECT"_qs), 0);
    EXPECT_EQ(offsetOf(u"select SELECT"_qs, [](const QChar *p, const QChar *e) {
                  return FindSqlKeyword(p, e, u"SELECT", true, false, false);
              }),
              7);
}

TEST(FindSqlKeyword, ADollarDelimiterWinsOverADollarQuote)
{
    // MySQL-style scripts end statements with "$$" after "DELIMITER $$".
    EXPECT_EQ(findKeyword(u"create procedure p() begin select 1; end $$\nselect 2"_qs, u"$$"_qs), 41);
    EXPECT_EQ(findKeyword(u"begin end$$ x"_qs, u"$$"_qs), 9);
}

TEST(FindSqlToken, Errors)
{
    EXPECT_EQ(errorOf([] { findKeyword(u"select /* open"_qs, u";"_qs); }), u"Unterminated block comment.");
    EXPECT_EQ(errorOf([] { findKeyword(u"select \"open"_qs, u";"_qs); }), u"Unterminated doublequote string.");
    EXPECT_EQ(errorOf([] { findKeyword(u"select 'open"_qs, u";"_qs); }), u"Unterminated single-quoted string");
    EXPECT_EQ(errorOf([] { findKeyword(u"select q'[open'"_qs, u";"_qs); }), u"Unterminated Oracle q' type string.");
    EXPECT_EQ(errorOf([] { findKeyword(u"select $$ open"_qs, u";"_qs); }), u"Unterminated dollar-quoted string.");
    // Two double quotes inside simply start a new quoted run.
    EXPECT_EQ(findKeyword(u"select \"a\"\"b\"; x"_qs, u";"_qs), 13);
}

TEST(FindSqlToken, StatementEnd)
{
    auto end = [](const QString &text) {
        return offsetOf(text, [](const QChar *p, const QChar *e) { return FindSqlToken(p, e, {}, scStatementEnd); });
    };
    EXPECT_EQ(end(u"a; -- note"_qs), 1);
    EXPECT_EQ(end(u"a; b"_qs), -1);
    EXPECT_EQ(end(u"a; b;"_qs), 4);
    EXPECT_EQ(end(u"a; /* multi\r\nline */ b"_qs), 1);
    EXPECT_EQ(end(u"a; /* one line */ b; "_qs), 19);
    EXPECT_EQ(end(u"a;\nb"_qs), 1);
    EXPECT_EQ(end(u"a ';' ;"_qs), 6);
    // REM lines are not skipped when looking for a statement end.
    EXPECT_EQ(end(u"REM x;\n"_qs), 5);
}

TEST(FindSqlToken, NoWordForms)
{
    auto scan = [](const QString &text, TSqlScanOptions options) {
        return offsetOf(text, [&](const QChar *p, const QChar *e) { return FindSqlToken(p, e, {}, options); });
    };
    EXPECT_EQ(scan(u"  ( + x"_qs, scSkipComments), 6);
    EXPECT_EQ(scan(u"  ( + x"_qs, scSkipComments | scStopAtParen), 2);
    EXPECT_EQ(scan(u" \u00A0\t+ x"_qs, scFirstNonBlank), 3);
    EXPECT_EQ(scan(u" /* c */ -- d\n  'x'"_qs, scSkipComments), 16);
    EXPECT_EQ(scan(u"\u00E9x"_qs, scSkipComments), 1); // no letter above U+007F starts a token
}

TEST(SkipSqlBlanks, PassesOverRemLinesAndComments)
{
    struct Case { const char16_t *text; qsizetype expected; };
    const Case cases[] = {
        {u"REM note\nx", 9},
        {u"remark note\r\nx", 13},
        {u"  -- x\r\n  y", 10},
        {u"REM\tnote\rx", 9},
        {u"REMARKS x", 0},
        {u"REMOVE x", 0},
        {u"REM", 0},
        {u"REM note", -1}, // a REM line without a line end ends the search
        {u"/* a */ /* b */\n\t select", 18},
        {u"   ", -1},
        {u"", -1},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(offsetOf(text, [](const QChar *p, const QChar *e) { return SkipSqlBlanks(p, e); }), c.expected)
            << text.toStdString();
    }
}

TEST(IsRestOfLineBlank, Cases)
{
    struct Case { const char16_t *text; bool expected; };
    const Case cases[] = {
        {u"/* c */x", false}, {u"  ", true}, {u"", true}, {u" -- x", true}, {u" /* a\nb */ x", true},
        {u" /* a */ \r\n x", true}, {u" \n x", true}, {u" x", false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(IsRestOfLineBlank(text.constData(), text.constData() + text.size()), c.expected)
            << text.toStdString();
    }
    const QString open = u" /* x"_qs;
    EXPECT_EQ(errorOf([&] { IsRestOfLineBlank(open.constData(), open.constData() + open.size()); }),
              u"Unterminated block comment.");
}

QString tokenAt(const QString &text)
{
    return GetSqlTokenAt(text.constData(), text.constData() + text.size());
}

TEST(GetSqlTokenAt, Cases)
{
    EXPECT_EQ(tokenAt(u"select*from dual"_qs), u"select*from");
    EXPECT_EQ(tokenAt(u"'it''s' x"_qs), u"'it''s'");
    EXPECT_EQ(tokenAt(u"q'[a b]'x"_qs), u"q'[a b]'");
    EXPECT_EQ(tokenAt(u"N'a b' x"_qs), u"N'a b'");
    EXPECT_EQ(tokenAt(u"scott.\"My Table\".x y"_qs), u"scott.\"My Table\".x");
    EXPECT_EQ(tokenAt(u"\"open name"_qs), u"\"open name");
    EXPECT_EQ(tokenAt(u"stra\u00DFe"_qs), u"stra");
    EXPECT_EQ(tokenAt(u"&&var. x"_qs), u"&&var.");
    EXPECT_EQ(tokenAt(u"(x"_qs), u"");
    EXPECT_EQ(tokenAt(QString()), u"");
    EXPECT_EQ(GetSqlTokenAt(nullptr, nullptr), u"");
}

TEST(StripSqlComments, OneLineForm)
{
    struct Case { const char16_t *text; bool trim, blankOut, rem; const char16_t *expected; };
    const Case cases[] = {
        {u"  select /*x*/ a --y\r\n , 'b  c' ;;", true, false, false, u"select a , 'b  c'"},
        {u"  select /*x*/ a --y\r\n , 'b  c' ;;", true, true, false, u"select a ,"},
        {u"  select /*x*/ a --y\r\n , 'b  c' ;;", false, false, false, u"select a , 'b  c' ;;"},
        {u"REM x\r\n  rema x\nselect 1\nREMOVE x", false, false, true, u"select 1 REMOVE x"},
        {u"REM x\r\nselect 1", false, false, false, u"REM x select 1"},
        {u"select 1 REM x", false, false, true, u"select 1 REM x"},
        {u"select \"a  b\"  ,\t\tq'[ x  ]'", false, false, false, u"select \"a  b\" , q'[ x  ]'"},
        {u"select $$ a  -- b\n $$ x", false, false, false, u"select $$ a  -- b\n $$ x"},
        {u"select a; ; ;", true, false, false, u"select a; ;"},
        {u"", true, true, true, u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StripSqlComments(QString::fromUtf16(c.text), c.trim, c.blankOut, c.rem), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(errorOf([] { StripSqlComments(u"select /* x"_qs, false, false, false); }),
              u"Unterminated /* */ style comment.");
    EXPECT_EQ(errorOf([] { StripSqlComments(u"select 'x"_qs, false, false, false); }),
              u"Unterminated single-quoted string");
}

QStringList texts(const TSqlWordList &words)
{
    QStringList result;
    for (const TSqlWord &w : words)
        result.append(w.Text);
    return result;
}

TEST(SplitWords, QuotedRunsStayWhole)
{
    TSqlWordList words;
    SplitQuotedWords(u"start 'C:\\My Files\\a.sql' \"2024-01-02 10:00\"\tx'y'"_qs, words);
    const TSqlWordList expected = {{u"start"_qs, 0},
                                   {u"'C:\\My Files\\a.sql'"_qs, 6},
                                   {u"\"2024-01-02 10:00\""_qs, 26},
                                   {u"x"_qs, 45},
                                   {u"'y'"_qs, 46}};
    EXPECT_EQ(words, expected);
    // U+00A0 is no separator here.
    SplitQuotedWords(u"a\u00A0b c"_qs, words);
    EXPECT_EQ(texts(words), QStringList({u"a\u00A0b"_qs, u"c"_qs}));
    EXPECT_EQ(errorOf([&] { SplitQuotedWords(u"a 'b c"_qs, words); }), u"Unterminated single-quoted string");

    SplitStatementWords(u"  spool /* to */ 'out file.txt' ;"_qs, words, 4, false);
    EXPECT_EQ(texts(words), QStringList({u"spool"_qs, u"'out file.txt'"_qs, QString(), QString()}));
    SplitStatementWords(u"a /* b */"_qs, words, 0, true);
    EXPECT_EQ(texts(words), QStringList({u"a"_qs, u"/*"_qs, u"b"_qs, u"*/"_qs}));
    EXPECT_EQ(SplitStatementWordsArray(u"a b c"_qs, 2, false), QStringList({u"a"_qs, u"b"_qs}));
    EXPECT_EQ(SplitStatementWordsArray(u"a"_qs, 3, false), QStringList({u"a"_qs, QString(), QString()}));
    EXPECT_EQ(SplitStatementWordsArray(u"a b"_qs, 0, false), QStringList({u"a"_qs, u"b"_qs}));
}

TEST(GetLeadingSqlTokens, TokensWithOffsets)
{
    const QString text = u"  /* c */ column ename format a20"_qs;
    TSqlWordList list;
    GetLeadingSqlTokens(text.constData(), text.constData() + text.size(), 2, list, false);
    EXPECT_EQ(list, TSqlWordList({{u"column"_qs, 10}, {u"ename"_qs, 17}}));
    list.clear();
    GetLeadingSqlTokens(text.constData(), text.constData() + text.size(), 6, list, true);
    EXPECT_EQ(texts(list), QStringList({u"column"_qs, u"ename"_qs, u"format"_qs, u"a20"_qs, QString(), QString()}));
}

TEST(Abbreviations, Cases)
{
    struct Case { const char16_t *word, *keyword; int min; bool expected; };
    const Case cases[] = {
        {u"desc", u"DESCRIBE", 4, true}, {u"DESCRIBE", u"DESCRIBE", 4, true}, {u"des", u"DESCRIBE", 4, false},
        {u"describer", u"DESCRIBE", 4, false}, {u"REM", u"REMARK", 3, true}, {u"rema", u"REMARK", 3, true},
        {u"remark", u"REMARK", 3, true}, {u"RE", u"REMARK", 3, false}, {u"REMARKS", u"REMARK", 3, false},
        {u"spo", u"SPOOL", 0, false}, {u"spool", u"SPOOL", 0, true}, {u"spool", u"SPOOL", -1, true},
        {u"", u"X", 0, false}, {u"d\u0131sc", u"DISCONNECT", 4, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsAbbreviationOf(QStringView(c.word), QStringView(c.keyword), c.min), c.expected)
            << QString::fromUtf16(c.word).toStdString();
    EXPECT_EQ(IndexOfAbbreviatedWord(u"COLUMN", 3, QStringList({u"x"_qs, u"col"_qs, u"column"_qs})), 1);
    EXPECT_EQ(IndexOfAbbreviatedWord(u"COLUMN", 0, QStringList({u"x"_qs, u"col"_qs})), -1);
    EXPECT_EQ(IndexOfAbbreviatedWord(u"HEADING", 4, TSqlWordList({{u"a"_qs, 0}, {u"head"_qs, 2}})), 1);
}

TEST(StatementReturnsRows, KindAndFirstWord)
{
    struct Case { const char16_t *statement; const char16_t *kind; bool expected; };
    const Case cases[] = {
        {u"select 1 from dual", u"ORACLE", true},
        {u"  /* c */ -- d\n  SELECT 1", u"postgresql", true},
        {u"select*from dual", u"ORACLE", true},
        {u"(select 1 from dual)", u"ORACLE", true},
        {u"desc t", u"ORACLE", false},
        {u"desc t", u"PostgreSQL", true},
        {u"describe t", u"MySQL", true},
        {u"des t", u"MySQL", false},
        {u"summarize t", u"DUCKDB", true},
        {u"summarize t", u"PostgreSQL", false},
        {u"from t", u"duckdb", true},
        {u"pragma table_info(t)", u"SQLITE", true},
        {u"pragma x", u"ORACLE", false},
        {u"show tables", u"MySQL", true},
        {u"show tables", u"SQLITE", false},
        {u"explain select 1", u"PostgreSQL", true},
        {u"insert into t values (1)", u"PostgreSQL", false},
        {u"update t set a = 1", u"ORACLE", false},
        {u"", u"ORACLE", false},
        {u"-- only a comment", u"ORACLE", false},
        {u"'select'", u"ORACLE", false},
        // Wrapped changes are judged by the statement that runs.
        {u"with x as (select 1) select * from x", u"ORACLE", true},
        {u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT n FROM r", u"PostgreSQL", true},
        {u"with x as (select 1), y as (select 2) delete from t where a in (select * from x)", u"PostgreSQL", false},
        {u"with x as (select ';') insert into t select * from x", u"PostgreSQL", false},
        {u"with update as (select 1) select * from update", u"PostgreSQL", true},
        {u"with x as materialized (select 1) update t set a = 1", u"PostgreSQL", false},
        {u"with d as (delete from t returning *) select * from d", u"PostgreSQL", true},
        {u"with x as (select 1) (select * from x)", u"PostgreSQL", true},
        {u"with x as (select 1) values (1)", u"PostgreSQL", true},
        {u"with x as (select 1) table x", u"PostgreSQL", true},
        {u"with x as (select 1) values (1)", u"SQLITE", true},
        {u"explain analyze delete from t", u"PostgreSQL", false},
        {u"EXPLAIN ANALYZE VERBOSE UPDATE t SET a = 1", u"PostgreSQL", false},
        {u"explain (analyze, buffers) delete from t", u"PostgreSQL", false},
        {u"explain (analyze false) delete from t", u"PostgreSQL", true},
        {u"explain (format json) delete from t", u"PostgreSQL", true},
        {u"explain analyze select 1", u"PostgreSQL", true},
        {u"explain analyze format=tree delete from t", u"MySQL", false},
        {u"explain delete from t", u"MySQL", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatementReturnsRows(QString::fromUtf16(c.statement), QString::fromUtf16(c.kind)), c.expected)
            << QString::fromUtf16(c.statement).toStdString() << " / " << QString::fromUtf16(c.kind).toStdString();
}

TEST(StatementReturnsRows, NoLocaleCasing)
{
    // Under a Turkish locale a linguistic upper case of "with" is not "WITH".
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_TRUE(StatementReturnsRows(u"with x as (select 1) select 1"_qs, u"PostgreSQL"_qs));
    EXPECT_TRUE(StatementReturnsRows(u"pragma table_info(t)"_qs, u"sqlite"_qs));
    QLocale::setDefault(saved);
}

TEST(FindUnclosedParen, Cases)
{
    EXPECT_EQ(FindUnclosedParen(u"f(a, g(b)"_qs), 2);
    EXPECT_EQ(FindUnclosedParen(u"f(a)"_qs), 0);
    EXPECT_EQ(FindUnclosedParen(u"("_qs), 1);
    EXPECT_EQ(FindUnclosedParen(QString()), 0);
    EXPECT_EQ(FindUnclosedParen(u"a(b(c), d(e"_qs), 10);
}

TEST(GetIdentifierBeforeCaret, Cases)
{
    EXPECT_EQ(GetIdentifierBeforeCaret(u"select * from scott.emp"_qs, false), u"SCOTT.EMP");
    EXPECT_EQ(GetIdentifierBeforeCaret(u"select * from scott.emp"_qs, true), u"scott.emp");
    EXPECT_EQ(GetIdentifierBeforeCaret(u"select \"My Schema\".Tab.col"_qs, false), u"\"My Schema\".Tab.col");
    EXPECT_EQ(GetIdentifierBeforeCaret(u"where x = &&var"_qs, false), u"&&VAR");
    EXPECT_EQ(GetIdentifierBeforeCaret(u"f("_qs, false), u"");
    EXPECT_EQ(GetIdentifierBeforeCaret(u"stra\u00DFe"_qs, false), u"E");
}

// The MySQL client's rules for scripts run on MySQL and MariaDB.
TEST(MySqlSyntax, QuotingAndComments)
{
    struct Case { const char16_t *text; qsizetype standard, mySql; };
    const Case cases[] = {
        {u"select 'it\\'s;' ; x", 13, 16},
        {u"select \"a\\\";\" ; x", 11, 14},
        {u"select 'a\\\\'; x", 12, 12},
        {u"select `a;b` ; x", 9, 13},
        {u"select 1 # no; here\n; x", 13, 20},
        {u"select 1--1; x", -1, 11},
        {u"select 1 --\n; x", 12, 12},
        {u"--- a; b\n; x", 9, 9},
        {u"x\n--- a; b\n; x", 11, 11},
        {u"x --- a; b\n; x", 11, 11},
        {u"/*!40101 SET x=1 */; y", 19, 19},
        {u"select $$; $$", -1, 9},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(findKeyword(text, u";"_qs), c.standard) << text.toStdString();
        EXPECT_EQ(findKeyword(text, u";"_qs, false, false, scMySqlSyntax), c.mySql) << text.toStdString();
    }
    // Versioned code is a statement start, not a comment.
    const QString dump = u"\n/*!40101 SET NAMES utf8 */;"_qs;
    EXPECT_EQ(offsetOf(dump, [](const QChar *p, const QChar *e) { return SkipSqlBlanks(p, e, scMySqlSyntax); }), 1);
    EXPECT_EQ(offsetOf(dump, [](const QChar *p, const QChar *e) { return SkipSqlBlanks(p, e); }), 27);
}

// The one-line form and the words of a statement read its literals and
// comments by the engine's rules: a statement the script parser took whole
// gives its words instead of an unterminated-literal error.
TEST(EngineRules, WordsAndOneLineForm)
{
    struct Case
    {
        const char16_t *text;
        TSqlScanOptions rules;
        const char16_t *oneLine;   // StripSqlComments, trailing ";" removed
        const char16_t *lastWord;  // of SplitStatementWordsArray
    };
    const Case cases[] = {
        {u"insert into t select 'it\\'s; \"x\"';", scMySqlSyntax, u"insert into t select 'it\\'s; \"x\"'",
         u"'it\\'s; \"x\"'"},
        {u"select \"a\\\"b\" # it's\n from `it's`", scMySqlSyntax, u"select \"a\\\"b\" from `it's`", u"`it's`"},
        {u"select E'it\\'s' -- it's\n, 1", scPostgreSqlSyntax, u"select E'it\\'s' , 1", u"1"},
        {u"select 1 /* a /* it's */ b */ as x", scPostgreSqlSyntax, u"select 1 as x", u"x"},
        // Without rules the same texts keep the standard reading.
        {u"select 'a\\' as x", {}, u"select 'a\\' as x", u"x"},
        {u"select 1 /* a /* b */ as x", {}, u"select 1 as x", u"x"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(StripSqlComments(text, true, false, false, c.rules), QString::fromUtf16(c.oneLine));
        EXPECT_EQ(SplitStatementWordsArray(text, 0, false, c.rules).last(), QString::fromUtf16(c.lastWord));
    }
    // What the plain rules cannot read whole.
    EXPECT_THROW(StripSqlComments(u"select E'it\\'s'"_qs, false, false, false), Exception);
    EXPECT_THROW(SplitStatementWordsArray(u"select 'it\\'s'"_qs, 1, false), Exception);
    // Only PostgreSQL's own forms stop the plain layout.
    for (const auto &[text, holds] : {std::pair{u"select /* a /* b */ */ 1"_qs, true},
                                       std::pair{u"select E'a\\'b'"_qs, true},
                                       std::pair{u"select /* a */ 1 /* b */"_qs, false},
                                       std::pair{u"select E'ab', 'c\\', \"/*\", '/*', x$$ -- /*"_qs, false},
                                       std::pair{u"select /* a /* b"_qs, true}})
        EXPECT_EQ(HoldsPostgreSqlForms(text), holds) << text.toStdString();
}

} // namespace
