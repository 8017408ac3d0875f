// Cases of the drivers' own behaviour run on every engine: texts of several
// statements, data changes that return rows, what a column's type says of its
// precision and size, where parameter markers are, and the key of an edit.

#include "tests/db_conformance/ConformanceSupport.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/EditingHelpers.h"
#include "tests/db_access/QtPrinters.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace conformance;

// Prints why the engine cannot do `name` and returns true, or returns false.
bool skipped(const char *engine, const char *name)
{
    // A null reason means the engine can do the case. The same pointer therefore serves as the
    // answer below, where any non-null reason converts to true.
    const char *reason = cannot(engine, name);
    if (reason)
        std::cout << "[ cannot   ] " << name << ": " << reason << "\n";
    return reason;
}

TEST_P(Conformance, ATextOfSeveralStatementsGivesOneResultEachInOrder)
{
    // The whole test rests on texts of several statements, so an engine that cannot run them
    // leaves here before a table is made.
    if (skipped(GetParam().name, "SeveralStatementsInOneText"))
        return;
    // The suffix goes after the select lists that name no table. A single arg call fills all three
    // %1 places in the text below.
    const QString dual = facts(GetParam().name).fromDual;
    exec(QStringLiteral("create table m (x %1)").arg(engine->columnType(ColumnKind::Integer)));
    TZQuery q;
    q.setConnection(conn.get());
    // Three statements give three results: two rows, a change of one row, and one row.
    q.setSQL(QStringLiteral("select 1 as a%1 union all select 2%1; insert into m (x) values (5); select 'two' as b%1")
                 .arg(dual));
    q.open();
    // Both rows of the union are expected from a fetch with -1, before the walk moves on to the
    // next result.
    EXPECT_EQ(q.fetchUpTo(-1), 2);
    // Engines store an unquoted alias in either case, so the name is compared without regard to
    // it.
    EXPECT_EQ(q.field(0).fieldName().compare(QStringLiteral("a"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(q.field(0).value().toInt(), 1);
    ASSERT_TRUE(q.nextResultSet());
    // The insert is a stop of its own in the walk: no columns, and a count of one row.
    EXPECT_EQ(q.fieldCount(), 0);
    EXPECT_EQ(q.rowsAffected(), 1);
    ASSERT_TRUE(q.nextResultSet());
    // The alias was written as b and is looked up as B, so the lookup must not depend on case.
    EXPECT_EQ(q.fieldByName(QStringLiteral("B")).asString(), QStringLiteral("two"));
    // After the last result the last one stays.
    EXPECT_FALSE(q.nextResultSet());
    EXPECT_EQ(q.fieldByName(QStringLiteral("B")).asString(), QStringLiteral("two"));
    // The insert took effect once, though the walk only stepped over its result.
    EXPECT_EQ(column(QStringLiteral("select x from m")), QStringList{QStringLiteral("5")});

    // A failing statement stops the text: what follows it never runs, and the
    // session goes on.
    TZQuery failing;
    failing.setConnection(conn.get());
    failing.setSQL(QStringLiteral("insert into m (x) values (6); select * from nowhere; insert into m (x) values (7)"));
    // A driver may report the failure on opening or only when the walk reaches the second
    // statement, so both are inside the check. The loop needs no body because moving on is all it
    // does.
    EXPECT_THROW(
        {
            failing.open();
            while (failing.nextResultSet()) {
            }
        },
        EZSQLException);
    // Every engine must leave out 7. Whether 6 stays depends on the engine, so the full list is
    // compared only where the engine keeps the statements before a failure. This read also shows
    // that the session still works.
    const QStringList afterFailure = column(QStringLiteral("select x from m order by x"));
    EXPECT_FALSE(afterFailure.contains(QStringLiteral("7")));
    if (!skipped(GetParam().name, "StatementsBeforeAFailureInOneText"))
        EXPECT_EQ(afterFailure, (QStringList{QStringLiteral("5"), QStringLiteral("6")}));

    // Run as one data change, the text reports the rows all its statements
    // changed, and that one of them gave rows.
    exec(QStringLiteral("delete from m"));
    TZQuery change;
    change.setConnection(conn.get());
    change.setSQL(QStringLiteral("insert into m (x) values (1); insert into m (x) values (2); update m set x = x * 10; "
                                 "select x from m"));
    // Each insert changes one row and the update changes two, so 1 + 1 + 2 gives 4. The final
    // select adds nothing to the count and only sets producedRows.
    EXPECT_EQ(change.execSQL(), 4);
    EXPECT_TRUE(change.producedRows());
    EXPECT_EQ(column(QStringLiteral("select x from m order by x")),
              (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
}

TEST_P(Conformance, ADataChangeThatReturnsRowsSaysSo)
{
    exec(QStringLiteral("create table m (x %1)").arg(engine->columnType(ColumnKind::Integer)));
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into m (x) values (3) returning x"));
    // The insert runs whatever is skipped below, because the last check of the test counts on its
    // row 3.
    const qint64 changed = insert.execSQL();
    if (!skipped(GetParam().name, "ReturnedRows"))
        EXPECT_TRUE(insert.producedRows());
    if (!skipped(GetParam().name, "RowsChangedWithReturnedRows"))
        EXPECT_EQ(changed, 1);
    // The count is of the rows changed, also when none is.
    TZQuery none;
    none.setConnection(conn.get());
    none.setSQL(QStringLiteral("delete from m where x > 10 returning x"));
    // Here the delete itself depends on the check, so it runs only where a count is expected. The
    // table holds just 3, so x > 10 matches nothing and the count is 0.
    if (!skipped(GetParam().name, "RowsChangedWithReturnedRows"))
        EXPECT_EQ(none.execSQL(), 0);
    // A query changes nothing and has no count.
    TZQuery query;
    query.setConnection(conn.get());
    query.setSQL(QStringLiteral("select x from m"));
    // The -1 keeps "no count" apart from the 0 of a change that found no rows.
    EXPECT_EQ(query.execSQL(), -1);
    EXPECT_TRUE(query.producedRows());

    TZQuery plain;
    plain.setConnection(conn.get());
    plain.setSQL(QStringLiteral("insert into m (x) values (4)"));
    // Without a returning clause the answers are the reverse of the query's: a count of 1 and no
    // rows.
    EXPECT_EQ(plain.execSQL(), 1);
    EXPECT_FALSE(plain.producedRows());
    EXPECT_EQ(column(QStringLiteral("select x from m order by x")),
              (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
}

TEST_P(Conformance, AColumnsTypeGivesItsPrecisionScaleAndSize)
{
    // The numbers 12, 4 and 20 declared here are the ones expected back from the fields as
    // precision, scale and size.
    exec(QStringLiteral("create table s (n decimal(12, 4), t %1)").arg(engine->text(20)));
    exec(QStringLiteral("insert into s (n, t) values (1.5, 'x')"));
    auto q = std::make_unique<TZQuery>();
    q->setConnection(conn.get());
    q->setSQL(QStringLiteral("select n, t from s"));
    q->open();
    // An engine without real decimal columns skips all three checks. One that merely loses the
    // precision must still give the scale and the padded text.
    if (!skipped(GetParam().name, "DecimalColumns")) {
        if (!skipped(GetParam().name, "DecimalPrecision"))
            EXPECT_EQ(q->field(0).precision(), 12);
        EXPECT_EQ(q->field(0).scale(), 4);
        // The stored 1.5 is shown with all four declared decimals, hence 1.5000.
        EXPECT_EQ(q->field(0).asString(), QStringLiteral("1.5000"));
    }
    if (!skipped(GetParam().name, "TextColumnSize"))
        EXPECT_EQ(q->field(1).size(), 20);
    EXPECT_EQ(q->field(1).asString(), QStringLiteral("x"));
}

TEST_P(Conformance, AMarkerRepeatedIsOneParameterAndMarkersInLiteralsOrCommentsAreText)
{
    // Columns a and b are integers, t and c are texts. The marker :a can thus fill two columns of
    // one type.
    exec(QStringLiteral("create table p (a %1, t %2, b %1, c %2)")
             .arg(engine->columnType(ColumnKind::Integer), engine->text(20)));
    TZQuery insert;
    insert.setConnection(conn.get());
    // Five names follow a colon here, but :y is in a literal, :w in a block comment and :v in a
    // line comment. That leaves a, used twice, and c.
    insert.setSQL(QStringLiteral("insert into p (a, t, b, c) values (:a, ':y', :a, /* :w */ :c) -- :v"));
    // The test stops here if the count is wrong, since the lines below look up both parameters by
    // name.
    ASSERT_EQ(insert.params().count(), 2);
    insert.params().paramByName(QStringLiteral("a")).setValue(41);
    // Letters outside ASCII show that the text keeps its characters on the way in and back out.
    insert.params().paramByName(QStringLiteral("c")).setValue(QStringLiteral("Grüße"));
    EXPECT_EQ(insert.execSQL(), 1);
    // A second run takes new values.
    insert.params().paramByName(QStringLiteral("a")).setValue(42);
    insert.params().paramByName(QStringLiteral("c")).setValue(QStringLiteral("x"));
    EXPECT_EQ(insert.execSQL(), 1);

    const QStringList numbers{QStringLiteral("41"), QStringLiteral("42")};
    EXPECT_EQ(column(QStringLiteral("select a from p order by a")), numbers);
    EXPECT_EQ(column(QStringLiteral("select t from p order by a")), (QStringList{QStringLiteral(":y"), QStringLiteral(":y")}));
    // Column b was filled by the second :a, so equal lists show that one value reached both
    // places.
    EXPECT_EQ(column(QStringLiteral("select b from p order by a")), numbers);
    EXPECT_EQ(column(QStringLiteral("select c from p order by a")), (QStringList{QStringLiteral("Grüße"), QStringLiteral("x")}));
}

TEST_P(Conformance, AUniqueIndexOverColumnsThatAreNeverNullIsTheKeyOfAnEdit)
{
    // There is no primary key: the not null on code together with the unique index made next is
    // what can identify a row.
    exec(QStringLiteral("create table stock (code %1 not null, qty %2, loc %1)")
             .arg(engine->text(5), engine->columnType(ColumnKind::Integer)));
    exec(QStringLiteral("create unique index stock_code on stock (code)"));
    exec(QStringLiteral("insert into stock (code, qty, loc) values ('a', 1, 'x')"));
    exec(QStringLiteral("insert into stock (code, qty, loc) values ('b', 1, 'x')"));
    // The query shows code but leaves loc out, so the key column is among the fields while not
    // every column of the table is.
    auto q = OLTest::openAllRows(*conn, QStringLiteral("select code, qty from stock order by code"));
    ASSERT_TRUE(q->canModify());
    // The rows share every other value: only the key tells them apart.
    q->setRecNo(2);
    q->edit();
    q->field(1).setValue(5);
    q->post();
    q->setRecNo(1);
    q->deleteRecord();
    // Had the edit gone to 'a' instead, the row left after the delete would still have qty 1.
    EXPECT_EQ(column(QStringLiteral("select code from stock")), QStringList{QStringLiteral("b")});
    EXPECT_EQ(column(QStringLiteral("select qty from stock")), QStringList{QStringLiteral("5")});
}

TEST_P(Conformance, ARowWithoutAKeyChangesOnlyWhenExactlyOneRowMatches)
{
    const QString notUnique = QStringLiteral("The record could not be identified uniquely; no change was made.");
    exec(QStringLiteral("create table loose (a %1, b %2, c %3)")
             .arg(engine->columnType(ColumnKind::Integer), engine->text(10), engine->decimal()));
    // The first two rows are equal in every column, so no condition can tell them apart. The third
    // is the only one with a = 2 and has NULL in the rest.
    for (const char *values : {"1, 'x', 1.5", "1, 'x', 1.5", "2, null, null"})
        exec(QStringLiteral("insert into loose (a, b, c) values (%1)").arg(QLatin1String(values)));
    auto q = OLTest::openAllRows(*conn, QStringLiteral("select a, b, c from loose order by a"));
    ASSERT_TRUE(q->canModify());
    // Each call queries the table again, so it shows what is stored and not what q holds in its
    // rows.
    auto texts = [&] {
        return column(QStringLiteral("select b from loose order by a, b"));
    };

    // Two rows match the first: it is neither changed nor deleted, and the
    // user's value stays for another try.
    const QStringList before = texts();
    q->edit();
    q->field(1).setValue(QStringLiteral("y"));
    EXPECT_EQ(OLTest::databaseErrorOf([&] { q->post(); }), notUnique);
    EXPECT_EQ(q->state(), TZDataSetState::Edit);
    EXPECT_EQ(q->field(1).value().toString(), QStringLiteral("y"));
    // The refused post left the record in Edit, so the edit is given up before the delete is
    // tried.
    q->cancel();
    EXPECT_EQ(OLTest::databaseErrorOf([&] { q->deleteRecord(); }), notUnique);
    EXPECT_EQ(texts(), before);
    // The refused delete must also leave the record in the data set, not only in the table.
    EXPECT_EQ(q->recordCount(), 3);

    // NULLs are matched as NULLs.
    q->setRecNo(3);
    q->edit();
    q->field(1).setValue(QStringLiteral("z"));
    q->post();
    q->refreshCurrentRow();
    EXPECT_EQ(q->field(1).value().toString(), QStringLiteral("z"));
    EXPECT_EQ(column(QStringLiteral("select b from loose where a = 2")), QStringList{QStringLiteral("z")});
    // By now b holds 'z', so the delete must look for the new value; the NULL first read would
    // match no row.
    q->deleteRecord();
    EXPECT_EQ(column(QStringLiteral("select count(*) from loose")), QStringList{QStringLiteral("2")});

    // Inside the user's transaction a refused change leaves that
    // transaction's work alone.
    conn->setAutoCommit(false);
    exec(QStringLiteral("insert into loose (a, b) values (7, 'kept')"));
    q->setRecNo(1);
    q->edit();
    q->field(0).setValue(9);
    EXPECT_EQ(OLTest::databaseErrorOf([&] { q->post(); }), notUnique);
    q->cancel();
    // The refusal must not have ended the transaction. A rollback would also show below, where the
    // row with 7 would be missing after the commit.
    EXPECT_TRUE(conn->inTransaction());
    conn->commit();
    conn->setAutoCommit(true);
    EXPECT_EQ(column(QStringLiteral("select a from loose order by a")),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("7")}));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("kept")}));
}

} // namespace
