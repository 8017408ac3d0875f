// The editing cases of an editable query, run on every engine: each case
// changes rows through one session and reads the table back through another.
// An engine that cannot do a case says why in `cannot` below, which skips the
// case with that reason.

#include "tests/support/TestEngines.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "db/access/ZReadOnlyQuery.h"
#include "tests/db_access/EditingHelpers.h"
#include "tests/db_access/QtPrinters.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

const QString notUnique = QStringLiteral("The record could not be identified uniquely; no change was made.");
// Compared with startsWith, so the message may go on after these words. The other two texts are
// compared whole.
const QString notFound = QStringLiteral("The record was not found");
const QString readOnly = QStringLiteral("Cannot modify a read-only dataset.");

// What an engine cannot do, by engine and case name, with the reason.
const std::map<std::pair<std::string, std::string>, const char *> cannot = {
    {{"firebird", "TimeStampsFindTheirRowToTheMicrosecond"},
     "Firebird keeps time stamps to a tenth of a millisecond."},
    {{"odbc_sqlite", "FourByteCharactersGoBackWholeAndFindTheirRow"},
     "The SQLite ODBC driver garbles a character outside the Basic Multilingual Plane in a statement's text."},
};

// The fixture edits through conn, which comes from the base class with engine, and checks through
// other, so a value that only the query holds cannot pass for a stored one.
class Editing : public TestEngineCase
{
protected:
    // The skip comes before the base class's SetUp, because GTEST_SKIP returns from this function
    // at once and a skipped case then sets up nothing.
    void SetUp() override
    {
        // A parameterized test's name ends in a slash and the parameter's name, as in
        // ValuesGoBackWhole/sqlite. The map's keys hold the part before the slash.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const auto reason = cannot.find({GetParam().name, test.substr(0, test.find('/'))});
        if (reason != cannot.end())
            GTEST_SKIP() << reason->second;
        TestEngineCase::SetUp();
    }
    void openMoreSessions() override
    {
        // Where the engine allows one session only, other stays null and second() falls back to
        // conn.
        if (engine->secondSession())
            other = engine->connect();
    }
    void closeSessions() override
    {
        // Resetting an empty pointer does nothing, so an engine with a single session closes the
        // same way.
        conn.reset();
        other.reset();
    }

    // The pointer is borrowed and ends with closeSessions. With a single session it is the editing
    // session itself, so the cases need no branch of their own for such an engine.
    TZConnection *second() const { return other ? other.get() : conn.get(); }
    using TestEngineCase::exec;
    // Runs the statements in list order, so a table can use what an earlier statement made. This
    // overload would hide the base class's one for a single statement; the using line above keeps
    // that one visible, and the loop calls it.
    void exec(const QStringList &sqls)
    {
        for (const QString &sql : sqls)
            exec(sql);
    }

    // Every row of `sql` as the other session reads it, cells joined by "|".
    QStringList serverRows(const QString &sql)
    {
        // A null cell comes out as NULL and an empty text as nothing between the bars, so the
        // expected strings tell the two apart.
        return OLTest::readRows(*second(), sql, [](const TZField &f) { return cellText(f.cell()); });
    }

    // Opens on conn, not on second(): what the query posts is then read back by serverRows through
    // another session wherever there is one.
    std::unique_ptr<TZQuery> openAll(const QString &sql) { return OLTest::openAllRows(*conn, sql); }

    // Every row of `sql` as the test's session reads it with its time zone UTC.
    // `utc` sets the session's time zone to UTC.
    QStringList rowsInUtc(const QString &sql, const QString &utc = QStringLiteral("set timezone = 'UTC'"))
    {
        // The zone belongs to a session, so it is set on conn and the rows are read on conn too.
        // It stays set afterwards; a case that needs another zone must call this last.
        exec(utc);
        return OLTest::readRows(*conn, sql, [](const TZField &f) { return cellText(f.cell()); });
    }

    // Gives the text of the database error that f throws, or "no error" when it throws none, so
    // success can be compared like a message.
    template <typename F>
    QString errorOf(F f)
    {
        return OLTest::databaseErrorOf(f);
    }

    // item: a server-made key, a name, a note with a default; rows 1 "one" and 2 "two".
    void makeItems()
    {
        // Neither insert below names an id. The new table numbers its rows 1 and 2 in insert
        // order, and the cases rely on those numbers.
        exec(engine->keyedTable(QStringLiteral("item"), QStringLiteral("name %1 not null, note %2 default 'none'")
                                                            .arg(engine->text(40), engine->text(20))));
        exec(QStringLiteral("insert into item (name, note) values ('one', 'a')"));
        exec(QStringLiteral("insert into item (name, note) values ('two', 'b')"));
    }

    std::unique_ptr<TZConnection> other;
};

} // namespace

// The query still holds note 'a' when it posts. An update that wrote every column would put 'a'
// back over 'elsewhere', and one that looked for the row by all its old values would not find it.
// Only an update of name, found by id, gives the expected row.
TEST_P(Editing, EditsOnlyTheChangedColumnOfTheKeyedRow)
{
    makeItems();
    auto q = openAll(QStringLiteral("select id, name, note from item order by id"));
    ASSERT_TRUE(q->canModify());
    EXPECT_FALSE(q->fieldByName(QStringLiteral("name")).readOnly());
    // Another session's change of another column stays.
    second()->executeDirect(QStringLiteral("update item set note = 'elsewhere' where id = 1"));
    // The query opens on its first row, which is id 1 because of the order by.
    q->edit();
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("first"));
    q->post();
    EXPECT_EQ(serverRows(QStringLiteral("select id, name, note from item order by id")),
              (QStringList{QStringLiteral("1|first|elsewhere"), QStringLiteral("2|two|b")}));
}

TEST_P(Editing, InsertedRowGetsTheServersValuesAndEditsAgain)
{
    makeItems();
    auto q = openAll(QStringLiteral("select id, name, note from item order by id"));
    ASSERT_TRUE(q->canModify());
    q->append();
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("three"));
    q->post();
    // The appended row counts at once, without opening the query again.
    EXPECT_EQ(q->recordCount(), 3);
    const QStringList made = serverRows(QStringLiteral("select id, name, note from item where name = 'three'"));
    // An assertion that ends the test, because made.front() below needs a row.
    ASSERT_EQ(made.size(), 1);
    // Compares the row the query holds with the stored one, so the id is checked without assuming
    // its number.
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value().toString() + QStringLiteral("|three|")
                  + q->fieldByName(QStringLiteral("note")).value().toString(),
              made.front());
    // note was never set. The default applies only if the insert leaves the column out; an
    // explicit null would be stored as null.
    EXPECT_EQ(q->fieldByName(QStringLiteral("note")).value().toString(), QStringLiteral("none"));

    // The row is found again by the key the server made.
    q->edit();
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("third"));
    q->post();
    // Reads the row again, so the next check sees the stored name and not the one just set in the
    // query.
    q->refreshCurrentRow();
    EXPECT_EQ(q->fieldByName(QStringLiteral("name")).value().toString(), QStringLiteral("third"));
    EXPECT_EQ(serverRows(QStringLiteral("select name from item order by id")),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("third")}));
    // The current row is still the appended one, so the delete also has to find it by the id read
    // back after the insert.
    q->deleteRecord();
    EXPECT_EQ(serverRows(QStringLiteral("select name from item order by id")),
              (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

// The names in the result are not those a change must use: lbl stands for a quoted column with a
// space, and t for a quoted table with its place in front. The update and the insert have to go
// back to the real names, quoted again.
TEST_P(Editing, QuotedNamesPlacesAndAliasesAreFollowed)
{
    const QString table = engine->place() + engine->quote(QStringLiteral("Odd Name"));
    const QString label = engine->quote(QStringLiteral("Label x"));
    exec(engine->keyedTable(table, QStringLiteral("%1 %2").arg(label, engine->text(20))));
    exec(QStringLiteral("insert into %1 (%2) values ('one')").arg(table, label));
    auto q = openAll(QStringLiteral("select t.id, t.%1 as lbl, 'k' as k from %2 as t order by t.id").arg(label, table));
    ASSERT_TRUE(q->canModify());
    // A constant belongs to no column, so it is read-only by itself while the rest of the row
    // stays editable.
    EXPECT_TRUE(q->fieldByName(QStringLiteral("k")).readOnly());
    q->edit();
    q->fieldByName(QStringLiteral("lbl")).setValue(QStringLiteral("first"));
    q->post();
    q->append();
    q->fieldByName(QStringLiteral("lbl")).setValue(QStringLiteral("second"));
    q->post();
    // The statement above inserted id 1, so the appended row is the table's second.
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value().toInt(), 2);
    EXPECT_EQ(serverRows(QStringLiteral("select id, %1 from %2 order by id").arg(label, table)),
              (QStringList{QStringLiteral("1|first"), QStringLiteral("2|second")}));

    // With a star the statement names no columns, so they have to be learned from the table or the
    // result.
    auto all = openAll(QStringLiteral("select * from %1").arg(table));
    ASSERT_TRUE(all->canModify());
    // Without an order by either row may be first, so only the count that remains is checked.
    all->deleteRecord();
    EXPECT_EQ(serverRows(QStringLiteral("select count(*) from %1").arg(table)), QStringList{QStringLiteral("1")});
}

TEST_P(Editing, InsertedRowGetsItsComputedValues)
{
    // twice is computed by the database from qty, and databases refuse a value given for such a
    // column. An insert or update therefore has to leave it out, though select * brings it into
    // the query.
    exec(engine->keyedTable(QStringLiteral("made"), QStringLiteral("name %1, qty integer default 3, %2, note %3 default 'none'")
                                                        .arg(engine->text(10),
                                                             engine->generated(QStringLiteral("twice"),
                                                                               QStringLiteral("qty * 2")),
                                                             engine->text(10))));
    exec(QStringLiteral("insert into made (name) values ('one')"));
    auto q = openAll(QStringLiteral("select * from made"));
    ASSERT_TRUE(q->canModify());
    // Two inserts one after the other show whether each reads back its own row: ids 1 and 2 are
    // taken by then, so three must get 3.
    for (const char *name : {"two", "three"}) {
        q->append();
        q->fieldByName(QStringLiteral("name")).setValue(QString::fromLatin1(name));
        q->post();
    }
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value().toInt(), 3);
    EXPECT_EQ(q->fieldByName(QStringLiteral("qty")).value().toInt(), 3);
    // qty was left to its default of 3, so twice is 3 * 2 = 6, a value that only the database has
    // worked out.
    EXPECT_EQ(q->fieldByName(QStringLiteral("twice")).value().toInt(), 6);
    EXPECT_EQ(q->fieldByName(QStringLiteral("note")).value().toString(), QStringLiteral("none"));
    q->edit();
    q->fieldByName(QStringLiteral("qty")).setValue(4);
    q->post();
    // The edit sends qty alone and the database computes twice anew, so the row is read again
    // before 4 * 2 = 8 is expected.
    q->refreshCurrentRow();
    EXPECT_EQ(q->fieldByName(QStringLiteral("twice")).value().toInt(), 8);
    EXPECT_EQ(serverRows(QStringLiteral("select id, name, qty, twice, note from made order by id")),
              (QStringList{QStringLiteral("1|one|3|6|none"), QStringLiteral("2|two|3|6|none"),
                           QStringLiteral("3|three|4|8|none")}));
}

TEST_P(Editing, DeletesTheKeyedRow)
{
    makeItems();
    auto q = openAll(QStringLiteral("select id, name from item order by id"));
    ASSERT_TRUE(q->canModify());
    q->deleteRecord();
    // The row leaves the query as well as the table, and the cursor lands on the one that followed
    // it, id 2.
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value().toInt(), 2);
    EXPECT_EQ(serverRows(QStringLiteral("select id, name from item")), QStringList{QStringLiteral("2|two")});
}

TEST_P(Editing, RowChangedOrDeletedBySomeoneElseIsReported)
{
    makeItems();
    auto q = openAll(QStringLiteral("select id, name from item order by id"));
    ASSERT_TRUE(q->canModify());
    // Both rows slip away from the keys the query holds: id 1 is gone, and the row once numbered 2
    // now answers to 20.
    second()->executeDirect(QStringLiteral("delete from item where id = 1"));
    second()->executeDirect(QStringLiteral("update item set id = 20 where id = 2"));
    for (int row : {1, 2}) {
        q->setRecNo(row);
        q->edit();
        q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("lost"));
        EXPECT_TRUE(errorOf([&] { q->post(); }).startsWith(notFound)) << row;
        // A post that fails leaves the query in Edit with the typed value kept, so the row has to
        // be cancelled before the delete is tried.
        EXPECT_EQ(q->state(), TZDataSetState::Edit);
        q->cancel();
        // A delete that fails must also keep the row in the query; if row 1 went, setRecNo(2)
        // would no longer reach the second row.
        EXPECT_TRUE(errorOf([&] { q->deleteRecord(); }).startsWith(notFound)) << row;
    }
    // The name is still 'two': the post for key 2 did not touch the row that moved to 20.
    EXPECT_EQ(serverRows(QStringLiteral("select id, name from item")), QStringList{QStringLiteral("20|two")});
}

// A change that leaves the stored row as it was is no lost row: a value the
// column rounds back to the one it holds, or one another session has set
// already, posts. A statement's count of rows is of the rows it matched,
// changed or not.
TEST_P(Editing, ChangeThatLeavesTheStoredRowAsItWasPosts)
{
    exec(engine->keyedTable(QStringLiteral("price"),
                            QStringLiteral("amount decimal(8,2), name %1").arg(engine->text(10))));
    exec(QStringLiteral("insert into price (amount, name) values (1.50, 'a')"));
    exec(QStringLiteral("insert into price (amount, name) values (2.00, 'b')"));
    auto q = openAll(QStringLiteral("select id, amount, name from price order by id"));
    ASSERT_TRUE(q->canModify());
    q->edit();
    // The column keeps two decimals, so 1.501 is stored as 1.50, the value already there. If the
    // server counted changed rows, the update would report 0 and look like a lost row.
    q->fieldByName(QStringLiteral("amount")).setAsString(QStringLiteral("1.501"));
    EXPECT_EQ(errorOf([&] { q->post(); }), QStringLiteral("no error"));
    EXPECT_EQ(q->state(), TZDataSetState::Browse);

    // The query still holds 'b' for this row, so setting 'c' is a real change to the query but
    // none to the table.
    second()->executeDirect(QStringLiteral("update price set name = 'c' where id = 2"));
    q->next();
    q->edit();
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("c"));
    EXPECT_EQ(errorOf([&] { q->post(); }), QStringLiteral("no error"));
    EXPECT_EQ(q->state(), TZDataSetState::Browse);
    EXPECT_EQ(serverRows(QStringLiteral("select id, name from price order by id")),
              (QStringList{QStringLiteral("1|a"), QStringLiteral("2|c")}));
    // Shows the count itself: no name changes, yet both rows match, so the answer is 2. A MySQL
    // server counts changed rows unless the client asks for matched ones when it connects.
    EXPECT_EQ(second()->executeDirect(QStringLiteral("update price set name = name")), 2);
}

TEST_P(Editing, WhatIsNotEditableSaysSo)
{
    makeItems();
    exec(engine->keyedTable(QStringLiteral("tag"), QStringLiteral("label %1").arg(engine->text(10))));
    exec(QStringLiteral("insert into tag (label) values ('x')"));
    // A join of two tables, an aggregate and a lone expression: in none of them does the query
    // offer a row of one table with a column to write.
    for (const char *sql : {"select item.name, tag.label from item join tag on tag.id = item.id",
                            "select count(*) as n from item", "select name || 'x' as named from item"}) {
        auto q = openAll(QString::fromLatin1(sql));
        EXPECT_FALSE(q->canModify()) << sql;
        EXPECT_EQ(errorOf([&] { q->edit(); }), readOnly) << sql;
        EXPECT_EQ(errorOf([&] { q->append(); }), readOnly) << sql;
    }
    // An expression beside the table's columns is read-only; they stay editable.
    auto q = openAll(QStringLiteral("select id, name, id + 1 as next from item order by id"));
    ASSERT_TRUE(q->canModify());
    EXPECT_TRUE(q->fieldByName(QStringLiteral("next")).readOnly());
    // The query is put in Edit first, so the refusal below comes from the field and not from the
    // query's state.
    q->edit();
    TZField &next = q->fieldByName(QStringLiteral("next"));
    // The field refuses the value when it is set, before any post.
    EXPECT_EQ(errorOf([&] { next.setValue(5); }),
              QStringLiteral("Field '%1' cannot be modified.").arg(next.fieldName()));
    q->cancel();

    // Without a key, rows that cannot be told apart are not changed.
    exec(QStringLiteral("create table loose (a integer, b %1)").arg(engine->text(10)));
    exec(QStringLiteral("insert into loose (a, b) values (1, 'x')"));
    exec(QStringLiteral("insert into loose (a, b) values (1, 'x')"));
    auto l = openAll(QStringLiteral("select a, b from loose"));
    // A table without a key still counts as editable. Whether a row can be told apart is known
    // only when a change is posted, and the values 1 and 'x' match two rows here.
    ASSERT_TRUE(l->canModify());
    l->edit();
    l->field(1).setValue(QStringLiteral("y"));
    EXPECT_EQ(errorOf([&] { l->post(); }), notUnique);
    l->cancel();
    // The delete looks for its row in the same way, so it is refused too and removes neither twin.
    EXPECT_EQ(errorOf([&] { l->deleteRecord(); }), notUnique);
    EXPECT_EQ(serverRows(QStringLiteral("select a, b from loose")),
              (QStringList{QStringLiteral("1|x"), QStringLiteral("1|x")}));
}

TEST_P(Editing, ValuesGoBackWhole)
{
    exec(engine->keyedTable(QStringLiteral("val"), QStringLiteral("amount %1, data %2, note %3")
                                                       .arg(engine->decimal(), engine->binary(), engine->text(10))));
    exec(QStringLiteral("insert into val (note) values (null)"));
    exec(QStringLiteral("insert into val (note) values ('x')"));
    auto q = openAll(QStringLiteral("select id, amount, data, note from val order by id"));
    ASSERT_TRUE(q->canModify());
    q->edit();
    // Eighteen digits, more than a double can hold, so the number must not pass through floating
    // point on its way to the table or back.
    q->fieldByName(QStringLiteral("amount")).setAsString(QStringLiteral("123456789012.345678"));
    // The length is given because the bytes contain zeros; without it the array would end at the
    // first one and be empty.
    q->fieldByName(QStringLiteral("data")).setValue(QByteArray("\x00\xff\x00", 3));
    // An empty QString, not a null one. It has to be stored as an empty text, while clear() on the
    // second row stores NULL.
    q->fieldByName(QStringLiteral("note")).setValue(QString(QLatin1String("")));
    q->post();
    q->next();
    q->edit();
    q->fieldByName(QStringLiteral("note")).clear();
    q->post();
    EXPECT_EQ(serverRows(QStringLiteral("select id, amount, data, note from val order by id")),
              (QStringList{QStringLiteral("1|123456789012.345678|00ff00|"), QStringLiteral("2|NULL|NULL|NULL")}));
    q->first();
    // Reads the row back through the editing session too, so the last two checks are of stored
    // values and not of what was set above.
    q->refreshCurrentRow();
    EXPECT_EQ(q->fieldByName(QStringLiteral("amount")).asString(), QStringLiteral("123456789012.345678"));
    EXPECT_FALSE(q->fieldByName(QStringLiteral("note")).isNull());
}

TEST_P(Editing, TimeStampsFindTheirRowToTheMicrosecond)
{
    // The table has no key, so a row is found by the values it was read with. The two rows lie a
    // microsecond apart, and a time stamp sent with milliseconds only, as .123, would match
    // neither of them.
    exec(QStringLiteral("create table moment (ts %1, name %2)").arg(engine->timestamp(), engine->text(10)));
    exec(QStringLiteral("insert into moment (ts, name) values ('2024-02-29 13:14:15.123456', 'a')"));
    exec(QStringLiteral("insert into moment (ts, name) values ('2024-02-29 13:14:15.123457', 'b')"));
    auto q = openAll(QStringLiteral("select ts, name from moment order by name"));
    ASSERT_TRUE(q->canModify());
    // Looks at the cell and not at a QDateTime, which holds no more than milliseconds.
    EXPECT_EQ(cellText(q->field(0).cell()), QStringLiteral("2024-02-29 13:14:15.123456"));
    for (int row : {1, 2}) {
        q->setRecNo(row);
        q->edit();
        q->field(1).setValue(q->field(1).value().toString() + QStringLiteral("x"));
        q->post();
    }
    EXPECT_EQ(serverRows(QStringLiteral("select ts, name from moment order by name")),
              (QStringList{QStringLiteral("2024-02-29 13:14:15.123456|ax"),
                           QStringLiteral("2024-02-29 13:14:15.123457|bx")}));

    // A typed time stamp keeps its microseconds.
    q->formats().editTimestamp.format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    // The order is by name, so the first row is the one now called ax.
    q->first();
    q->edit();
    // The edit format above ends at the seconds, yet the typed fraction must be kept. The update
    // also has to find the row by its old time stamp while it sets the new one.
    q->field(0).setAsString(QStringLiteral("2024-03-01 01:02:03.654321"));
    q->post();
    EXPECT_EQ(serverRows(QStringLiteral("select ts from moment where name = 'ax'")),
              QStringList{QStringLiteral("2024-03-01 01:02:03.654321")});

    // So does a typed clock time.
    exec(QStringLiteral("create table clock (id %1 primary key, tm %2)")
             .arg(engine->columnType(ColumnKind::Integer), engine->columnType(ColumnKind::Time)));
    exec(QStringLiteral("insert into clock (id, tm) values (1, '08:15:30')"));
    auto c = openAll(QStringLiteral("select id, tm from clock"));
    ASSERT_TRUE(c->canModify());
    c->formats().editTime.format = QStringLiteral("hh:nn:ss");
    c->edit();
    // The fraction is 123 microseconds, less than one millisecond, so cutting it to milliseconds
    // would leave .000.
    c->field(1).setAsString(QStringLiteral("21:30:15.000123"));
    c->post();
    EXPECT_EQ(serverRows(QStringLiteral("select tm from clock")), QStringList{QStringLiteral("21:30:15.000123")});
}

// 0.1 and 0.10000001 are neighbouring values in single precision, and printed with six digits both
// read 0.1. A row found by such a number may be refused as not unique, but another row must not be
// changed in its place.
TEST_P(Editing, FloatingPointValuesFindOnlyTheirOwnRow)
{
    exec(QStringLiteral("create table measure (r %1, name %2)").arg(engine->real(), engine->text(10)));
    exec(QStringLiteral("insert into measure (r, name) values (0.1, 'a')"));
    exec(QStringLiteral("insert into measure (r, name) values (0.10000001, 'b')"));
    exec(QStringLiteral("insert into measure (r, name) values (2.5, 'c')"));
    auto q = openAll(QStringLiteral("select r, name from measure order by name"));
    ASSERT_TRUE(q->canModify());
    for (int row : {1, 2, 3}) {
        q->setRecNo(row);
        q->edit();
        q->field(1).setValue(q->field(1).value().toString() + QStringLiteral("x"));
        const QString error = errorOf([&] { q->post(); });
        if (error != QStringLiteral("no error")) {
            EXPECT_EQ(error, notUnique) << row;
            // The refused edit is dropped so that the next pass starts from a query that is not in
            // Edit.
            q->cancel();
        }
    }
    // Each row changed at most once; none changed by another row's edit.
    const QStringList names = serverRows(QStringLiteral("select name from measure order by name"));
    ASSERT_EQ(names.size(), 3);
    // An edit that hit the wrong row would give it another row's name: if row a's edit also
    // changed b, the names would be ax, ax and cx, and the second is neither b nor bx.
    for (int i = 0; i < 3; ++i) {
        const QString base = QString(QLatin1Char(char('a' + i)));
        EXPECT_TRUE(names[i] == base || names[i] == base + u'x') << names[i].toStdString();
    }
    // 2.5 is exact in binary and far from the other two, so this row has to be found and changed.
    EXPECT_EQ(names[2], QStringLiteral("cx"));
}

// Texts with characters outside the Basic Multilingual Plane go back whole,
// and a row without a key is found by them: two rows that differ only in
// such a character are two rows.
TEST_P(Editing, FourByteCharactersGoBackWholeAndFindTheirRow)
{
    // No key here either, so the name with its emoji is part of what finds the row.
    exec(QStringLiteral("create table glyph (name %1, note %2)").arg(engine->text(20), engine->text(20)));
    exec(QStringLiteral("insert into glyph (name, note) values ('a\U0001F600', 'n1')"));
    exec(QStringLiteral("insert into glyph (name, note) values ('a\U0001F601', 'n2')"));
    auto q = openAll(QStringLiteral("select name, note from glyph order by note"));
    ASSERT_TRUE(q->canModify());
    // Such a character takes four bytes in UTF-8 and two QChars in a QString, so a driver that
    // counts either one wrongly would cut or garble it.
    EXPECT_EQ(q->field(0).value().toString(), QStringLiteral("a\U0001F600"));
    q->edit();
    q->field(1).setValue(QStringLiteral("x\U0001D11E"));
    q->post();
    q->next();
    q->edit();
    // This edit changes a text that also helps to find the row: the old name must be used to look
    // it up and the new one to set it.
    q->field(0).setValue(QStringLiteral("b\U0001D11E\U0001F602"));
    q->post();
    EXPECT_EQ(serverRows(QStringLiteral("select name, note from glyph order by name")),
              (QStringList{QStringLiteral("a\U0001F600|x\U0001D11E"), QStringLiteral("b\U0001D11E\U0001F602|n2")}));
}

// A time stamp with a zone is held as the session's clock time. In the hour
// the clock repeats, two instants read the same: a row without a key found
// by it is refused rather than the other row changed.
TEST_P(Editing, ZonedTimeStampsOfARepeatedHourChangeNoOtherRow)
{
    // Per engine: the column type that follows the session's time zone, and
    // the statements that set that zone to New York's and to UTC.
    struct ZonedEngine
    {
        const char *engine;
        const char *type;
        const char *newYork;
        const char *utc;
    };
    static const ZonedEngine zoned[] = {
        {"postgres", "timestamptz", "set timezone = 'America/New_York'", "set timezone = 'UTC'"},
        {"odbc_postgres", "timestamptz", "set timezone = 'America/New_York'", "set timezone = 'UTC'"},
        {"mysql", "timestamp(6) null", "set time_zone = 'America/New_York'", "set time_zone = '+00:00'"},
    };
    const std::string name = GetParam().name;
    // An engine without an entry in the table is skipped below.
    const auto c = std::find_if(std::begin(zoned), std::end(zoned),
                                [&](const ZonedEngine &z) { return name == z.engine; });
    if (c == std::end(zoned))
        GTEST_SKIP() << "No time stamp held as the session's clock time.";
    exec(QStringLiteral("create table zone (ts %1, name %2)").arg(QLatin1String(c->type), engine->text(10)));
    // The rows are written with the session in UTC, where no hour repeats, so each text means one
    // instant.
    exec(QLatin1String(c->utc));
    // New York's clock goes back that night: 05:30 UTC is 01:30 at four hours behind, and 06:30
    // UTC is 01:30 again at five hours behind. The names are all alike, so nothing else tells the
    // two rows apart.
    for (const char *instant : {"2024-11-03 05:30:00", "2024-11-03 06:30:00", "2024-11-03 12:00:00"})
        exec(QStringLiteral("insert into zone (ts, name) values ('%1', 'same')").arg(QLatin1String(instant)));
    // Set before the query opens, because the values are held as the clock time of the session
    // that reads them.
    exec(QLatin1String(c->newYork));
    auto q = openAll(QStringLiteral("select ts, name from zone order by ts"));
    ASSERT_TRUE(q->canModify());
    for (int row : {1, 2}) {
        q->setRecNo(row);
        EXPECT_EQ(cellText(q->field(0).cell()), QStringLiteral("2024-11-03 01:30:00.000000"));
        q->edit();
        q->field(1).setValue(QStringLiteral("changed"));
        // 01:30 fits two instants, so the post has to be refused for either row and leave both as
        // they were.
        EXPECT_EQ(errorOf([&] { q->post(); }), notUnique) << row;
        q->cancel();
    }
    // Outside that hour the row is found as before.
    q->setRecNo(3);
    // 12:00 UTC is 07:00 in New York, a clock time that comes once that day, so it stands for one
    // instant.
    q->edit();
    q->field(1).setValue(QStringLiteral("noon"));
    q->post();
    // Read in UTC the two instants differ again, which shows that both rows are still there with
    // their old names.
    EXPECT_EQ(rowsInUtc(QStringLiteral("select ts, name from zone order by ts"), QLatin1String(c->utc)),
              (QStringList{QStringLiteral("2024-11-03 05:30:00.000000|same"),
                           QStringLiteral("2024-11-03 06:30:00.000000|same"),
                           QStringLiteral("2024-11-03 12:00:00.000000|noon")}));
}

// A time stamp with a zone written back as it was read keeps its instant,
// whatever the session's time zone: as the value that finds a row without a
// key, as a changed value and as the value of an inserted row.
TEST_P(Editing, ZonedTimeStampsGoBackAsTheInstantsTheyWere)
{
    const std::string name = GetParam().name;
    if (name != "postgres" && name != "odbc_postgres" && name != "duckdb")
        GTEST_SKIP() << "No time stamp with a zone that follows the session's time zone.";
    exec(QStringLiteral("create table zoned (ts timestamptz, name %1)").arg(engine->text(10)));
    // The offset in the text fixes the instant, whatever zone the session has at this point.
    exec(QStringLiteral("insert into zoned (ts, name) values ('2024-06-01 12:00:00.25+00', 'a')"));
    exec(QStringLiteral("set timezone = 'America/New_York'"));
    auto q = openAll(QStringLiteral("select ts, name from zoned"));
    ASSERT_TRUE(q->canModify());
    // In New York this instant reads as 08:00, four hours behind UTC. If that clock time went back
    // as though it were UTC, the row would move to 08:00 UTC.
    const QVariant held = q->field(0).value();
    q->edit();
    // Sets the value that was read, unchanged, while the same value also finds the row, as the
    // table has no key.
    q->field(0).setValue(held);
    q->field(1).setValue(QStringLiteral("b"));
    q->post();
    q->append();
    q->field(0).setValue(held);
    q->field(1).setValue(QStringLiteral("c"));
    q->post();
    // Both the edited row and the appended one must read 12:00 in UTC, with the quarter second
    // kept.
    EXPECT_EQ(rowsInUtc(QStringLiteral("select ts, name from zoned order by name")),
              (QStringList{QStringLiteral("2024-06-01 12:00:00.250000|b"),
                           QStringLiteral("2024-06-01 12:00:00.250000|c")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, Editing, ::testing::ValuesIn(testEngines()),
                         [](const ::testing::TestParamInfo<TestEngineEntry> &info) {
                             // This name becomes the part after the slash in the test's name,
                             // which SetUp cuts off again. GoogleTest accepts only letters, digits
                             // and underscores here.
                             return std::string(info.param.name);
                         });
