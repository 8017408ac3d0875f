// Column kinds beyond those every engine shares, each read back as the kind
// it is held as and as its exact text: booleans, UUIDs, intervals, JSON,
// enumerations and sets, arrays, 38-digit decimals, unsigned integers and
// time stamps with a time zone. An engine that has no such kind says so in
// the table of what it cannot do.

#include "tests/db_conformance/ConformanceSupport.h"

#include "db/access/ZExceptions.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace conformance;

// A column of one kind on one engine: statements that prepare it (a type of
// its own, a session's time zone), its type, the value stored as SQL, and
// how it is held and read back.
struct KindRow
{
    QStringList prepare;
    QString type;
    QString literal;
    TZCellKind held;
    QString text;
};

const char *const kinds[] = {"Boolean", "Uuid", "Interval", "Json", "Enumeration", "Set", "Array",
                             "Decimal38Digits", "UnsignedBigInteger", "TimestampWithTimeZone"};

const KindRow trueBoolean = {{}, QStringLiteral("boolean"), QStringLiteral("true"), TZCellKind::Boolean,
                              QStringLiteral("true")};
const QString decimal38 = QStringLiteral("1234567890123456789012345678.0123456789");
const QString uuid = QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");

std::map<std::string, KindRow> postgresKinds()
{
    return {
        {"Boolean", trueBoolean},
        {"Uuid", {{}, QStringLiteral("uuid"), u'\'' + uuid + u'\'', TZCellKind::Text, uuid}},
        {"Interval", {{}, QStringLiteral("interval"), QStringLiteral("'1 day 02:03:04.5'"), TZCellKind::Text,
                      QStringLiteral("1 day 02:03:04.5")}},
        {"Json", {{}, QStringLiteral("jsonb"), QStringLiteral("'{\"a\": [1, \"😀\"]}'"), TZCellKind::Text,
                  QStringLiteral("{\"a\": [1, \"😀\"]}")}},
        {"Enumeration", {{QStringLiteral("create type mood as enum ('sad', 'happy')")}, QStringLiteral("mood"),
                         QStringLiteral("'happy'"), TZCellKind::Text, QStringLiteral("happy")}},
        {"Array", {{}, QStringLiteral("integer[]"), QStringLiteral("'{1,2,NULL}'"), TZCellKind::Text,
                   QStringLiteral("{1,2,NULL}")}},
        {"Decimal38Digits", {{}, QStringLiteral("numeric(38, 10)"), decimal38, TZCellKind::Decimal, decimal38}},
        {"TimestampWithTimeZone",
         {{QStringLiteral("set time zone 'UTC'")}, QStringLiteral("timestamptz"),
          QStringLiteral("'2024-02-29 12:00:00.5+05:30'"), TZCellKind::Timestamp,
          QStringLiteral("2024-02-29 06:30:00.500000")}},
    };
}

// As PostgreSQL's, but JSON and lists are DuckDB's own, integers may be
// unsigned, and the session's time zone is UTC already.
std::map<std::string, KindRow> duckdbKinds()
{
    std::map<std::string, KindRow> rows = postgresKinds();
    rows["Json"].type = QStringLiteral("json");
    rows["Array"] = {{}, QStringLiteral("integer[]"), QStringLiteral("[1, 2, NULL]"), TZCellKind::Text,
                     QStringLiteral("[1, 2, NULL]")};
    rows["UnsignedBigInteger"] = {{}, QStringLiteral("ubigint"), QStringLiteral("18446744073709551615"),
                                  TZCellKind::UInt64, QStringLiteral("18446744073709551615")};
    rows["TimestampWithTimeZone"].prepare.clear();
    return rows;
}

std::map<std::string, KindRow> sqliteKinds()
{
    return {
        {"Boolean", {{}, QStringLiteral("boolean"), QStringLiteral("1"), TZCellKind::Boolean, QStringLiteral("true")}},
    };
}

const std::map<std::string, KindRow> &kindRows(const std::string &engine)
{
    static const std::map<std::string, std::map<std::string, KindRow>> all = {
        {"sqlite", sqliteKinds()},
        {"postgres", postgresKinds()},
        {"mysql",
         {
             // BOOLEAN is a synonym of TINYINT(1).
             {"Boolean", {{}, QStringLiteral("boolean"), QStringLiteral("true"), TZCellKind::Int64,
                          QStringLiteral("1")}},
             {"Uuid", {{}, QStringLiteral("uuid"), u'\'' + uuid + u'\'', TZCellKind::Text, uuid}},
             {"Json", {{}, QStringLiteral("json"), QStringLiteral("'{\"a\": [1, \"😀\"]}'"), TZCellKind::Text,
                       QStringLiteral("{\"a\": [1, \"😀\"]}")}},
             {"Enumeration", {{}, QStringLiteral("enum('sad', 'happy')"), QStringLiteral("'happy'"), TZCellKind::Text,
                              QStringLiteral("happy")}},
             {"Set", {{}, QStringLiteral("set('a', 'b', 'c')"), QStringLiteral("'c,a'"), TZCellKind::Text,
                      QStringLiteral("a,c")}},
             {"Decimal38Digits", {{}, QStringLiteral("decimal(38, 10)"), decimal38, TZCellKind::Decimal, decimal38}},
             {"UnsignedBigInteger", {{}, QStringLiteral("bigint unsigned"), QStringLiteral("18446744073709551615"),
                                     TZCellKind::UInt64, QStringLiteral("18446744073709551615")}},
         }},
        {"firebird",
         {
             {"Boolean", trueBoolean},
         }},
        {"duckdb", duckdbKinds()},
        {"odbc_postgres", postgresKinds()},
        {"odbc_sqlite", sqliteKinds()},
    };
    return all.at(engine);
}

TEST_P(Conformance, ColumnKindsOfEachEngineReadBackAsTheirOwnKind)
{
    const std::map<std::string, KindRow> &rows = kindRows(GetParam().name);
    int n = 0;
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        if (const char *reason = cannot(GetParam().name, kind)) {
            std::cout << "[ cannot   ] " << kind << ": " << reason << "\n";
            continue;
        }
        const auto found = rows.find(kind);
        if (found == rows.end()) {
            ADD_FAILURE() << "neither a row nor a reason";
            continue;
        }
        const KindRow &row = found->second;
        const QString table = QStringLiteral("k%1").arg(++n);
        try {
            for (const QString &statement : row.prepare)
                exec(statement);
            exec(QStringLiteral("create table %1 (v %2)").arg(table, row.type));
            exec(QStringLiteral("insert into %1 (v) values (%2)").arg(table, row.literal));
            const auto [held, text] = firstValue(QStringLiteral("select v from %1").arg(table));
            EXPECT_EQ(int(held), int(row.held)) << "held as another kind";
            EXPECT_EQ(text, row.text);
        } catch (const EZDatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

} // namespace
