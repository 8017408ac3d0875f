#include "db/access/ZParamScanner.h"

#include <gtest/gtest.h>

namespace {

struct ScanCase
{
    const char *title;
    TZSqlDialect dialect;
    const char *sql;
    QStringList names;
};

void PrintTo(const ScanCase &c, std::ostream *os)
{
    *os << c.title;
}

class ParamScannerCases : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(ParamScannerCases, FindsOnlyRealMarkers)
{
    const ScanCase &c = GetParam();
    EXPECT_EQ(TZParamScanner::paramNames(QString::fromUtf8(c.sql), c.dialect), c.names) << c.title;
}

const ScanCase scanCases[] = {
    {"plain and repeated ignoring case", TZSqlDialect::Generic,
     "select * from t where a = :x and b = :Y or c = :X", {"x", "Y"}},
    {"quoted name keeps its quotes", TZSqlDialect::Generic,
     "select :\"Quoted Name\", :n from dual", {"\"Quoted Name\"", "n"}},
    {"name characters", TZSqlDialect::Generic, "select :a_1$#b, :_z", {"a_1$#b", "_z"}},
    {"string literal with doubled quote", TZSqlDialect::Generic,
     "select 'it''s :no', :yes from t", {"yes"}},
    {"double-quoted identifier", TZSqlDialect::Generic, "select \"a:b\" from t where x=:p", {"p"}},
    {"line comment LF and CRLF", TZSqlDialect::Generic,
     "select 1 -- :no\n, :a -- :nope\r\n, :b", {"a", "b"}},
    {"block comment", TZSqlDialect::Generic, "select /* :no \n :no2 */ :a", {"a"}},
    {"assignment is no marker", TZSqlDialect::Oracle, "begin x := :v; end;", {"v"}},
    {"time literal digits", TZSqlDialect::Generic, "select '10:30', 10:30 from t", {}},
    {"postgres cast", TZSqlDialect::PostgreSQL, "select :a::int, x::text from t", {"a"}},
    {"postgres slice", TZSqlDialect::PostgreSQL, "select arr[1:2], arr[:n] from t", {"n"}},
    {"postgres dollar body", TZSqlDialect::PostgreSQL,
     "create function f() returns int as $$ select :x $$ language sql; select :y", {"y"}},
    {"postgres tagged dollar body", TZSqlDialect::PostgreSQL,
     "do $body$ begin perform :x; $$ nested $$; end $body$; select :z", {"z"}},
    {"postgres positional is not a tag", TZSqlDialect::PostgreSQL, "select $1, :a, $2", {"a"}},
    {"postgres E string escapes", TZSqlDialect::PostgreSQL, "select E'a\\' :no', :yes", {"yes"}},
    {"postgres nested comments", TZSqlDialect::PostgreSQL, "select /* a /* b */ :no */ :yes", {"yes"}},
    {"duckdb nested comments", TZSqlDialect::DuckDB, "select /* /* /* */ */ :no */ :yes", {"yes"}},
    {"comments nest nowhere else", TZSqlDialect::SQLite, "select /* a /* b */ :yes", {"yes"}},
    {"postgres plain string has no escapes", TZSqlDialect::PostgreSQL, "select 'a\\', :yes", {"yes"}},
    {"mysql backslash escape", TZSqlDialect::MySQL, "select 'a\\' :no', :yes", {"yes"}},
    {"mysql double-quoted string", TZSqlDialect::MySQL, "select \"a\\\" :no\", :yes", {"yes"}},
    {"mysql back-quoted name", TZSqlDialect::MySQL, "select `a:b` from t where c = :p", {"p"}},
    {"mysql hash comment", TZSqlDialect::MySQL, "select 1 # :no\n, :yes", {"yes"}},
    {"hash is no comment elsewhere", TZSqlDialect::Generic, "select :a#b", {"a#b"}},
    {"firebird trigger body keeps NEW and OLD", TZSqlDialect::Firebird,
     "create trigger t for x before insert as begin new.id = :NEW.id + :old.id; end", {"NEW", "old"}},
    {"unterminated string swallows the rest", TZSqlDialect::Generic, "select ':a", {}},
};

INSTANTIATE_TEST_SUITE_P(Dialects, ParamScannerCases, ::testing::ValuesIn(scanCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(ParamScanner, RewritesEachStyle)
{
    const QString sql = QStringLiteral("select :a, :b, :A from t");
    TZRewrittenSql dollar = TZParamScanner::rewrite(sql, TZSqlDialect::PostgreSQL, TZParamStyle::Dollar);
    EXPECT_EQ(dollar.sql, QStringLiteral("select $1, $2, $1 from t"));
    EXPECT_EQ(dollar.paramNames, QStringList({"a", "b"}));
    EXPECT_EQ(dollar.placeholderParams, QList<int>({0, 1, 0}));

    EXPECT_EQ(TZParamScanner::rewrite(sql, TZSqlDialect::SQLite, TZParamStyle::QuestionNumbered).sql,
              QStringLiteral("select ?1, ?2, ?1 from t"));
    TZRewrittenSql question = TZParamScanner::rewrite(sql, TZSqlDialect::Firebird, TZParamStyle::Question);
    EXPECT_EQ(question.sql, QStringLiteral("select ?, ?, ? from t"));
    EXPECT_EQ(question.placeholderParams, QList<int>({0, 1, 0}));
    EXPECT_EQ(TZParamScanner::rewrite(sql, TZSqlDialect::Generic, TZParamStyle::Named).sql, sql);
}

TEST(ParamScanner, PositionMapLeadsBackToTheOriginalText)
{
    // "select :long_name, nosuchcol" -> "select ?1, nosuchcol"
    const QString sql = QStringLiteral("select :long_name, nosuchcol, :é");
    const TZRewrittenSql r = TZParamScanner::rewrite(sql, TZSqlDialect::SQLite, TZParamStyle::QuestionNumbered);
    ASSERT_EQ(r.sql, QStringLiteral("select ?1, nosuchcol, ?2"));
    const int rewrittenColumn = int(r.sql.indexOf(u"nosuchcol"));
    EXPECT_EQ(r.positionMap.toOriginal(rewrittenColumn), sql.indexOf(u"nosuchcol"));
    EXPECT_EQ(r.positionMap.toOriginal(0), 0);
    EXPECT_EQ(r.positionMap.toOriginal(int(r.sql.indexOf(u"?1")) + 1), sql.indexOf(u":long_name"));
    EXPECT_EQ(r.positionMap.toOriginal(int(r.sql.indexOf(u"?2"))), sql.indexOf(u":é"));
    EXPECT_EQ(r.positionMap.toOriginal(int(r.sql.size())), sql.size());
}

TEST(ParamScanner, DialectFollowsTheProtocolName)
{
    EXPECT_EQ(TZParamScanner::dialectOfProtocol(QStringLiteral("POSTGRESQL")), TZSqlDialect::PostgreSQL);
    EXPECT_EQ(TZParamScanner::dialectOfProtocol(QStringLiteral("mysql")), TZSqlDialect::MySQL);
    EXPECT_EQ(TZParamScanner::dialectOfProtocol(QStringLiteral("odbc_w")), TZSqlDialect::ODBC);
    EXPECT_EQ(TZParamScanner::dialectOfProtocol(QStringLiteral("fake")), TZSqlDialect::Generic);
}

TEST(ParamScanner, ADataChangeIsKnownByItsFirstWord)
{
    struct Case
    {
        const char *sql;
        TZSqlDialect dialect;
        bool change;
    };
    const Case cases[] = {
        {"insert into t values (1) returning x", TZSqlDialect::Generic, true},
        {"  -- note\n/* select */ (DELETE from t returning x)", TZSqlDialect::ODBC, true},
        {"# note\nReplace into t values (1) returning x", TZSqlDialect::MySQL, true},
        {"update t set x = 1 returning x", TZSqlDialect::PostgreSQL, true},
        {"merge into t using s on t.x = s.x when matched then delete", TZSqlDialect::Generic, true},
        {"select x from t -- insert", TZSqlDialect::Generic, false},
        {"with d as (delete from t returning x) select x from d", TZSqlDialect::PostgreSQL, false},
        {"inserted", TZSqlDialect::Generic, false},
        {"# insert", TZSqlDialect::Generic, false},
        {"", TZSqlDialect::Generic, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZParamScanner::startsWithDataChange(QString::fromUtf8(c.sql), c.dialect), c.change) << c.sql;
}

} // namespace
