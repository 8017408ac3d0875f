#include "sql/SQLUtils.h"

#include "tests/sql/ErrorOf.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

namespace {

TEST(ChangeSQLCase, KeywordsAndOtherWordsOutsideLiteralsAndComments)
{
    struct Case { const char16_t *text; TCaseChange keywords, others; const char16_t *expected; };
    const Case cases[] = {
        {u"select EmpNo, q'[it's]' from Emp -- Select", ccUpper, ccLower,
         u"SELECT empno, q'[it's]' FROM emp -- Select"},
        {u"select \"MixedCase\" from T", ccUpper, ccLower, u"SELECT \"MixedCase\" FROM t"},
        {u"select N'abc' from dual", ccUpper, ccLower, u"SELECT n'abc' FROM DUAL"},
        {u"/*/ select */ select", ccUpper, ccLower, u"/*/ select */ SELECT"},
        {u"select 'it''s' x", ccUpper, ccLower, u"SELECT 'it''s' x"},
        {u"select \"a\"\"B\" x", ccUpper, ccLower, u"SELECT \"a\"\"B\" x"},
        {u"Select Ename From Emp", ccUnchanged, ccUpper, u"Select ENAME From EMP"},
        {u"SELECT ENAME FROM EMP", ccLower, ccUnchanged, u"select ENAME from EMP"},
        {u"select * from v$lock", ccUpper, ccUpper, u"SELECT * FROM V$LOCK"},
        // "$" splits words, so the keywords that hold one never match.
        {u"select x from cdb$default", ccLower, ccUpper, u"select X from CDB$default"},
        {u"select nq'{a}' , Q'!B!' from t", ccUpper, ccLower, u"SELECT nq'{a}' , Q'!B!' FROM t"},
        {u"select 1 -- Note\r\nFrom dual", ccUpper, ccLower, u"SELECT 1 -- Note\r\nFROM DUAL"},
        {u"select 1 -- Note\rFrom dual", ccUpper, ccLower, u"SELECT 1 -- Note\rFROM DUAL"},
        {u"SELECT Stra\u00DFe, \u00C9t\u00E9 FROM t", ccLower, ccUpper, u"select STRA\u00DFE, \u00C9T\u00C9 from T"},
        {u"do $$ Begin Raise 'x'; End $$ Language Plpgsql", ccUpper, ccLower,
         u"do $$ Begin Raise 'x'; End $$ LANGUAGE plpgsql"},
        {u"select $Tag$ Keep $$ Me $Tag$ From t", ccUpper, ccLower, u"SELECT $Tag$ Keep $$ Me $Tag$ FROM t"},
        // Back-quoted names and "#" comments of some servers.
        {u"select `MyTable`.`Col` from `MyTable`", ccUpper, ccLower, u"SELECT `MyTable`.`Col` FROM `MyTable`"},
        {u"select `a``B` x", ccUpper, ccLower, u"SELECT `a``B` x"},
        {u"select a # Note Here\nFrom t", ccUpper, ccLower, u"SELECT a # Note Here\nFROM t"},
        // A backslash before a quote escapes it on some servers: what either
        // reading takes for a literal keeps its letters.
        {u"insert into t values ('It\\'s', 'Bob\\'s')", ccUpper, ccLower, u"INSERT INTO t VALUES ('It\\'s', 'Bob\\'s')"},
        {u"select \"A\\\"b\", \"C\\\"d\" X", ccUpper, ccLower, u"SELECT \"A\\\"b\", \"C\\\"d\" x"},
        {u"select 'C:\\' , Other From t", ccUpper, ccLower, u"SELECT 'C:\\' , Other From t"},
        {u"", ccUpper, ccLower, u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChangeSQLCase(QString::fromUtf16(c.text), c.keywords, c.others), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(ChangeSQLCase, NoLocaleSpecialMapping)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(ChangeSQLCase(u"with line as (select i from items)"_qs, ccUpper, ccUpper),
              u"WITH LINE AS (SELECT I FROM ITEMS)");
    QLocale::setDefault(saved);
}

TEST(ChangeSQLCase, UnterminatedStates)
{
    for (const char16_t *text : {u"select 'abc", u"select \"abc", u"select q'[abc]", u"select q'", u"select /* x",
                                 u"select $$ body", u"select `abc"}) {
        EXPECT_EQ(errorOf([&] { ChangeSQLCase(QString::fromUtf16(text), ccUpper, ccLower); }),
                  u"Unterminated parse state, string or comment.")
            << QString::fromUtf16(text).toStdString();
    }
    EXPECT_EQ(ChangeSQLCase(u"select 1 -- note"_qs, ccUpper, ccLower), u"SELECT 1 -- note");
}

TEST(NormalizeSQL, Options)
{
    struct Case { const char16_t *text; bool trim, blankOut, rem, noBlanks, comma; const char16_t *expected; };
    const Case cases[] = {
        {u"select a ,  b /* c */ from t", false, false, false, true, false, u"selecta,bfromt"},
        {u"select 'a  b' ,x", false, false, false, true, false, u"select'a  b',x"},
        {u"a ,b", false, false, false, false, true, u"a, b"},
        {u", a", false, false, false, false, true, u", a"},
        {u"f(a,b ,  c)", false, false, false, false, true, u"f(a, b, c)"},
        {u"select 1 ;;", true, false, false, false, false, u"select 1 ;"},
        {u"select 1 ; \r\n", true, false, false, false, false, u"select 1"},
        {u"REM x\nselect 'y' -- z\n", false, true, true, false, false, u"select"},
        {u"  select\t1  ", false, false, false, false, false, u"select 1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeSQL(QString::fromUtf16(c.text), c.trim, c.blankOut, c.rem, c.noBlanks, c.comma),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
    struct Error { const char16_t *text, *message; };
    const Error errors[] = {
        {u"select 'x", u"Unterminated single-quoted string"},
        {u"select \"x", u"Unterminated double-quoted string"},
        {u"select q'[x", u"Unterminated Oracle q' type string."},
        {u"select /* x", u"Unterminated /* */ style comment."},
    };
    for (const Error &e : errors)
        EXPECT_EQ(errorOf([&] { NormalizeSQL(QString::fromUtf16(e.text), false, false, false, true, false); }),
                  QString::fromUtf16(e.message));
}

} // namespace
