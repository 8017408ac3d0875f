// Cases of parameters and routines run on every engine: in-out parameters,
// functions and their results, several results of one call, routines whose
// names need quoting or are shared, and values of every kind bound into a
// plain statement. The routines are each engine's (RoutineFacts); what an
// engine has none of is said in the capability table.

#include "tests/db_conformance/ConformanceSupport.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "db/access/ZStoredProc.h"
#include "tests/db_access/QtPrinters.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <memory>

namespace {

using namespace conformance;

// The first reason the engine of the case cannot do one of `names`.
const char *cannotAny(const char *engine, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (const char *reason = cannot(engine, name))
            return reason;
    }
    return nullptr;
}

// A decimal's digits without the zeros its scale adds ("2.500000" is "2.5").
QString decimalText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    QString text = value.toString();
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// A call of `name` (as the caller writes it), described by the server.
std::unique_ptr<TZStoredProc> procedure(TZConnection *conn, const QString &name, int argumentCount = -1)
{
    auto proc = std::make_unique<TZStoredProc>();
    proc->setConnection(conn);
    proc->setStoredProcName(name);
    proc->setArgumentCount(argumentCount);
    proc->prepare();
    return proc;
}

const RoutineFacts &routinesOf(const char *engine) { return facts(engine).routines; }

TEST_P(Conformance, AnInOutParameterTakesItsValueInAndGivesTheChangedValueOut)
{
    if (const char *reason = cannotAny(GetParam().name, {"StoredProcedures", "InOutParameters"}))
        GTEST_SKIP() << reason;
    exec(routinesOf(GetParam().name).inOut);
    auto proc = procedure(conn.get(), engine->stored(QStringLiteral("bump")));
    ASSERT_EQ(proc->params().count(), 3);
    EXPECT_EQ(proc->params()[0].paramType(), ptInput);
    EXPECT_EQ(proc->params()[1].paramType(), ptInputOutput);
    EXPECT_EQ(proc->params()[2].paramType(), ptOutput);

    proc->params()[0].setValue(5);
    proc->params()[1].setValue(QStringLiteral("123456789012.345678"));
    proc->execProc();
    // The exact number comes back exact.
    EXPECT_EQ(proc->params()[1].value().toString(), QStringLiteral("123456789017.345678"));
    EXPECT_EQ(proc->params()[2].value().toString(), QStringLiteral("added 5"));

    // The value out goes in again on the next call.
    proc->execProc();
    EXPECT_EQ(proc->params()[1].value().toString(), QStringLiteral("123456789022.345678"));

    // NULL in: NULL out, the other output still set.
    proc->params()[0].setValue(7);
    proc->params()[1].clear();
    proc->execProc();
    EXPECT_TRUE(proc->params()[1].isNull()) << proc->params()[1].value().toString().toStdString();
    EXPECT_EQ(proc->params()[2].value().toString(), QStringLiteral("added 7"));
    EXPECT_EQ(column(QStringLiteral("select 5") + facts(GetParam().name).fromDual), QStringList{QStringLiteral("5")});
}

TEST_P(Conformance, AFunctionGivesItsResultThroughTheCallAndInASelect)
{
    if (const char *reason = cannot(GetParam().name, "StoredFunctions"))
        GTEST_SKIP() << reason;
    exec(routinesOf(GetParam().name).function);
    TZReadOnlyQuery select;
    select.setConnection(conn.get());
    select.setSQL(QStringLiteral("select twice(1.25)") + facts(GetParam().name).fromDual);
    select.open();
    EXPECT_EQ(decimalText(select.field(0).value()), QStringLiteral("2.5"));
    select.close();

    if (const char *reason = cannot(GetParam().name, "StoredProcedures")) {
        std::cout << "[ cannot   ] StoredProcedures: " << reason << "\n";
        return;
    }
    auto proc = procedure(conn.get(), engine->stored(QStringLiteral("twice")));
    ASSERT_EQ(proc->params().count(), 2);
    EXPECT_EQ(proc->params()[0].paramType(), ptResult);
    EXPECT_EQ(proc->params()[1].paramType(), ptInput);
    proc->params()[1].setValue(QStringLiteral("-61728394506.172839"));
    proc->execProc();
    EXPECT_EQ(proc->params()[0].value().toString(), QStringLiteral("-123456789012.345678"));
    proc->params()[1].clear();
    proc->execProc();
    EXPECT_TRUE(proc->params()[0].isNull()) << proc->params()[0].value().toString().toStdString();
    // Opened for its rows, the call gives the value in one row too.
    proc->params()[1].setValue(QStringLiteral("0.5"));
    proc->open();
    EXPECT_EQ(decimalText(proc->params()[0].value()), QStringLiteral("1"));
    proc->close();
}

TEST_P(Conformance, OverloadsArePickedByTheirArgumentCount)
{
    if (const char *reason = cannotAny(GetParam().name, {"StoredFunctions", "StoredProcedures"}))
        GTEST_SKIP() << reason;
    const RoutineFacts &f = routinesOf(GetParam().name);
    exec(f.function);
    exec(f.overload);
    // A namesake in a schema off the search path is passed over.
    const bool namesake = !cannot(GetParam().name, "Schemas");
    const QString other = engine->schema() + QStringLiteral("_b");
    struct DropOther
    {
        TZConnection *conn;
        QString schema;
        ~DropOther()
        {
            try {
                if (!schema.isEmpty())
                    conn->executeDirect(QStringLiteral("drop schema %1 cascade").arg(schema));
            } catch (const EZDatabaseError &) {
            }
        }
    } dropOther{conn.get(), namesake ? other : QString()};
    if (namesake) {
        exec(QStringLiteral("create schema %1").arg(other));
        exec(QString(f.function).replace(QStringLiteral(" twice("), QStringLiteral(" %1.twice(").arg(other)));
    }
    const QString name = engine->stored(QStringLiteral("twice"));
    try {
        procedure(conn.get(), name);
        ADD_FAILURE() << "a name of two routines was taken without an argument count";
    } catch (const EZDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Procedure %1 is ambiguous").arg(name));
    }
    // One input: the function.
    auto one = procedure(conn.get(), name, 1);
    ASSERT_EQ(one->params().count(), 2);
    EXPECT_EQ(one->params()[0].paramType(), ptResult);
    one->params()[1].setValue(QStringLiteral("0.25"));
    one->execProc();
    EXPECT_EQ(decimalText(one->params()[0].value()), QStringLiteral("0.5"));

    // Two inputs: the other routine, its output first (a function's result)
    // or last (a procedure's).
    auto two = procedure(conn.get(), name, 2);
    ASSERT_EQ(two->params().count(), 3);
    const bool function = two->params()[0].paramType() == ptResult;
    const int x = function ? 1 : 0, out = function ? 0 : 2;
    EXPECT_EQ(two->params()[x].paramType(), ptInput);
    EXPECT_EQ(two->params()[x + 1].paramType(), ptInput);
    EXPECT_EQ(two->params()[out].paramType(), function ? ptResult : ptOutput);
    two->params()[x].setValue(QStringLiteral("0.1"));
    two->params()[x + 1].setValue(QStringLiteral("0.2"));
    two->execProc();
    EXPECT_EQ(decimalText(two->params()[out].value()), QStringLiteral("0.6"));
    // A count that no routine takes.
    EXPECT_THROW(procedure(conn.get(), name, 4), EZDatabaseError);
}

TEST_P(Conformance, ARoutineOpenedGivesTheRowsOfItsResult)
{
    if (const char *reason = cannot(GetParam().name, "StoredFunctions"))
        GTEST_SKIP() << reason;
    const RoutineFacts &f = routinesOf(GetParam().name);
    exec(f.series);
    EXPECT_EQ(column(f.readSeries.arg(3)), QStringList({"1", "2", "3"}));

    if (const char *reason = cannot(GetParam().name, "StoredProcedures")) {
        std::cout << "[ cannot   ] StoredProcedures: " << reason << "\n";
        return;
    }
    auto proc = procedure(conn.get(), engine->stored(QStringLiteral("series")));
    ASSERT_EQ(proc->params().count(), 1);
    EXPECT_EQ(proc->params()[0].paramType(), ptInput);
    proc->params()[0].setValue(4);
    proc->open();
    EXPECT_EQ(proc->fetchUpTo(-1), 4);
    QStringList values;
    for (proc->first(); !proc->eof(); proc->next())
        values.append(cellText(proc->field(0).cell()));
    EXPECT_EQ(values, QStringList({"1", "2", "3", "4"}));
    proc->close();
    // No rows is a result too.
    proc->params()[0].setValue(0);
    proc->open();
    EXPECT_TRUE(proc->eof());
    proc->close();
    EXPECT_EQ(column(QStringLiteral("select 5") + facts(GetParam().name).fromDual), QStringList{QStringLiteral("5")});
}

TEST_P(Conformance, AProcedureGivesSeveralResultsOfOneCall)
{
    if (const char *reason = cannotAny(GetParam().name, {"StoredProcedures", "SeveralResults"}))
        GTEST_SKIP() << reason;
    const QString integer = engine->columnType(ColumnKind::Integer);
    exec(QStringLiteral("create table r (x %1)").arg(integer));
    exec(QStringLiteral("insert into r (x) values (1), (2), (3)"));
    exec(routinesOf(GetParam().name).twoResults);

    // A statement of the call reads both results, one after the other.
    TZReadOnlyQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("call two_results(2, @acc, @total)"));
    q.open();
    EXPECT_EQ(q.fetchUpTo(-1), 2);
    ASSERT_TRUE(q.nextResultSet());
    ASSERT_EQ(q.fieldCount(), 1);
    EXPECT_EQ(q.field(0).value().toString(), QStringLiteral("second"));
    EXPECT_FALSE(q.nextResultSet());   // the call's own status is no result
    q.close();
    // Run without reading, every result is read all the same and the session stays in step.
    TZQuery run;
    run.setConnection(conn.get());
    run.setSQL(QStringLiteral("call two_results(3, @acc, @total)"));
    run.execSQL();
    EXPECT_TRUE(run.producedRows());
    EXPECT_EQ(column(QStringLiteral("select 5")), QStringList{QStringLiteral("5")});

    // Through the procedure's data set: the first result's rows, then the
    // second, and the outputs.
    auto proc = procedure(conn.get(), QStringLiteral("two_results"));
    ASSERT_EQ(proc->params().count(), 3);
    EXPECT_EQ(proc->params()[1].paramType(), ptInputOutput);
    EXPECT_EQ(proc->params()[2].paramType(), ptOutput);
    proc->params()[0].setValue(3);
    proc->params()[1].setValue(4);
    proc->open();
    EXPECT_EQ(proc->fetchUpTo(-1), 3);
    EXPECT_EQ(proc->params()[1].value().toInt(), 40);
    EXPECT_EQ(proc->params()[2].value().toInt(), 6);
    ASSERT_TRUE(proc->nextResultSet());
    EXPECT_EQ(proc->field(0).value().toString(), QStringLiteral("second"));
    proc->close();
    proc->params()[1].setValue(5);
    proc->params()[2].clear();
    proc->execProc();
    EXPECT_EQ(proc->params()[1].value().toInt(), 50);
    EXPECT_EQ(proc->params()[2].value().toInt(), 6);
    EXPECT_EQ(column(QStringLiteral("select 6")), QStringList{QStringLiteral("6")});
}

// A routine named by a reserved word and one whose name has a blank and
// capitals, both with reserved words for parameters, are described and
// called; the unquoted reserved word is quoted for the call.
TEST_P(Conformance, RoutinesWhoseNamesNeedQuotingAreCalled)
{
    if (const char *reason = cannot(GetParam().name, "StoredProcedures"))
        GTEST_SKIP() << reason;
    const QString in = engine->stored(QStringLiteral("from")), out = engine->stored(QStringLiteral("to"));
    for (const QString &name : {engine->stored(QStringLiteral("order")), QStringLiteral("Mixed Name")}) {
        SCOPED_TRACE(name.toStdString());
        exec(routinesOf(GetParam().name).quoted.arg(engine->quote(name), engine->quote(in), engine->quote(out)));
        for (const QString &called : {engine->quote(name), name}) {
            if (called == name && name.contains(u' '))
                continue;   // a blank needs the quotes
            auto proc = procedure(conn.get(), called);
            ASSERT_EQ(proc->params().count(), 2);
            EXPECT_EQ(proc->params()[0].name(), in);
            EXPECT_EQ(proc->params()[0].paramType(), ptInput);
            EXPECT_EQ(proc->params()[1].paramType(), ptOutput);
            proc->params()[0].setValue(7);
            proc->execProc();
            EXPECT_EQ(proc->params()[1].value().toInt(), 70);
        }
    }
}

// A value bound into a plain statement, its column type, and its read-back
// as cellText gives it.
struct BoundCase
{
    const char *name;
    QString type;
    QVariant bound;
    QString readBack;
    // The parameter's type where the caller sets one.
    TFieldType dataType = ftUnknown;
};

TEST_P(Conformance, ParametersOfEveryKindAreBoundAndReadBackExactly)
{
    const RoutineFacts &f = routinesOf(GetParam().name);
    const char *engineName = GetParam().name;
    // Where the engine has no booleans, a boolean is kept as an integer.
    const bool booleans = !cannot(engineName, "Booleans");
    const QString boolean = booleans ? f.boolean : engine->columnType(ColumnKind::Integer);
    const QString uuid = QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    const std::vector<BoundCase> cases = {
        {"BooleanTrue", boolean, true, booleans ? QStringLiteral("true") : QStringLiteral("1")},
        {"BooleanFalse", boolean, false, booleans ? QStringLiteral("false") : QStringLiteral("0")},
        {"NullBoolean", boolean, QVariant(QMetaType::fromType<bool>()), QStringLiteral("NULL")},
        {"Uuid", f.uuid, uuid, uuid},
        {"NullUuid", f.uuid, QVariant(), QStringLiteral("NULL")},
        {"Interval", f.interval, QStringLiteral("3 days 04:05:06.789012"), QStringLiteral("3 days 04:05:06.789012")},
        {"NullInterval", f.interval, QVariant(), QStringLiteral("NULL")},
        {"NullBigInteger", engine->columnType(ColumnKind::BigInteger), QVariant(QMetaType::fromType<qlonglong>()),
         QStringLiteral("NULL")},
        {"NullDecimal", engine->columnType(ColumnKind::Decimal), QVariant(), QStringLiteral("NULL")},
        {"NullDate", engine->columnType(ColumnKind::Date), QVariant(QMetaType::fromType<QDate>()),
         QStringLiteral("NULL")},
        {"NullTime", engine->columnType(ColumnKind::Time), QVariant(QMetaType::fromType<QTime>()),
         QStringLiteral("NULL")},
        {"NullTextTyped", engine->columnType(ColumnKind::Text), QVariant(QMetaType::fromType<QString>()),
         QStringLiteral("NULL")},
        // Values of the kinds a program holds, not texts.
        {"BigIntegerValue", engine->columnType(ColumnKind::BigInteger), Q_INT64_C(-9000000000),
         QStringLiteral("-9000000000")},
        {"TimeValue", engine->columnType(ColumnKind::Time), QTime(13, 14, 15, 16), QStringLiteral("13:14:15.016000")},
        {"TimestampValue", engine->columnType(ColumnKind::Timestamp),
         QDateTime(QDate(2000, 1, 2), QTime(3, 4, 5, 6), QTimeZone::utc()),
         QStringLiteral("2000-01-02 03:04:05.006000")},
        {"DecimalTypedAsDecimal", engine->columnType(ColumnKind::Decimal), QStringLiteral("-123456789012.345678"),
         QStringLiteral("-123456789012.345678"), ftFMTBcd},
        {"TextWithQuotesAndBackslashes", engine->columnType(ColumnKind::Text),
         QStringLiteral("it's \"quoted\" \\ 😀 -- :x"), QStringLiteral("it's \"quoted\" \\ 😀 -- :x")},
    };
    int n = 0;
    for (const BoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const char *reason = name.find("Uuid") != std::string::npos       ? cannot(engineName, "Uuid")
                             : name.find("Interval") != std::string::npos ? cannot(engineName, "Interval")
                                                                          : nullptr;
        if (reason) {
            std::cout << "[ cannot   ] " << c.name << ": " << reason << "\n";
            continue;
        }
        const QString table = QStringLiteral("b%1").arg(++n);
        try {
            exec(QStringLiteral("create table %1 (v %2)").arg(table, c.type));
            TZQuery insert;
            insert.setConnection(conn.get());
            insert.setSQL(QStringLiteral("insert into %1 (v) values (:v)").arg(table));
            if (c.dataType != ftUnknown)
                insert.params().paramByName(QStringLiteral("v")).setDataType(c.dataType);
            insert.params().paramByName(QStringLiteral("v")).setValue(c.bound);
            EXPECT_EQ(insert.execSQL(), 1);
            EXPECT_EQ(column(QStringLiteral("select v from %1").arg(table)), QStringList{c.readBack});
            // The value found by a parameter too.
            if (!c.bound.isNull()) {
                TZReadOnlyQuery q;
                q.setConnection(conn.get());
                q.setSQL(QStringLiteral("select count(*) from %1 where v = :v").arg(table));
                if (c.dataType != ftUnknown)
                    q.params()[0].setDataType(c.dataType);
                q.params()[0].setValue(c.bound);
                q.open();
                EXPECT_EQ(cellText(q.field(0).cell()), QStringLiteral("1"));
            }
        } catch (const EZDatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// A marker repeated is one parameter, its value sent at each place; a marker
// inside a string literal, a quoted name or a comment is text.
TEST_P(Conformance, AMarkerIsOneParameterWhereverItRepeatsAndNoneInsideLiteralsOrComments)
{
    const QString integer = engine->columnType(ColumnKind::Integer);
    exec(QStringLiteral("create table t (a %1, b %1, c %2)").arg(integer, engine->columnType(ColumnKind::Text)));
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into t (a, b, c) values (:a, :a, :c)"));
    ASSERT_EQ(insert.params().count(), 2);
    insert.params().paramByName(QStringLiteral("a")).setValue(4);
    insert.params().paramByName(QStringLiteral("c")).setValue(QStringLiteral("x"));
    EXPECT_EQ(insert.execSQL(), 1);
    insert.params().paramByName(QStringLiteral("a")).setValue(5);
    insert.params().paramByName(QStringLiteral("c")).clear();
    EXPECT_EQ(insert.execSQL(), 1);
    EXPECT_EQ(column(QStringLiteral("select b from t where a = b order by a")),
              QStringList({QStringLiteral("4"), QStringLiteral("5")}));
    // A repeated marker in a change, which reports the rows it changed.
    TZQuery update;
    update.setConnection(conn.get());
    update.setSQL(QStringLiteral("update t set a = :v where b >= :low and a <> :v"));
    ASSERT_EQ(update.params().count(), 2);
    update.params().paramByName(QStringLiteral("v")).setValue(10);
    update.params().paramByName(QStringLiteral("low")).setValue(5);
    EXPECT_EQ(update.execSQL(), 1);
    update.params().paramByName(QStringLiteral("low")).setValue(100);
    EXPECT_EQ(update.execSQL(), 0);
    EXPECT_EQ(column(QStringLiteral("select a from t order by b")),
              QStringList({QStringLiteral("4"), QStringLiteral("10")}));
    exec(QStringLiteral("update t set a = b"));

    TZReadOnlyQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("select a, ':x' as lit, 'it''s :y' as quoted, c as %1 from t /* :z */ "
                            "where a = :a -- :w\n and b = :a")
                 .arg(engine->quote(QStringLiteral("c:v"))));
    ASSERT_EQ(q.params().count(), 1);
    EXPECT_EQ(q.params()[0].name(), QStringLiteral("a"));
    q.params()[0].setValue(4);
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(cellText(q.field(0).cell()), QStringLiteral("4"));
    EXPECT_EQ(q.field(1).value().toString(), QStringLiteral(":x"));
    EXPECT_EQ(q.field(2).value().toString(), QStringLiteral("it's :y"));
    EXPECT_EQ(q.field(3).value().toString(), QStringLiteral("x"));
    EXPECT_EQ(q.field(3).fieldName(), QStringLiteral("c:v"));
    q.next();
    EXPECT_TRUE(q.eof());
}

} // namespace
