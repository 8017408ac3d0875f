#include "tests/db_access/SqliteFixture.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZReadOnlyQuery.h"
#include "tests/db_access/EditingHelpers.h"
#include "db/access/ZStoredProc.h"

namespace {

const QString notUnique = QStringLiteral("The record could not be identified uniquely; no change was made.");

class SqliteEditing : public SqliteFixture
{
protected:
    // Every row of `sql` as the server holds it now, values as texts ("NULL" for NULL).
    QStringList serverRows(const QString &sql)
    {
        return OLTest::readRows(*conn, sql, [](const TZField &f) {
            return f.isNull()                ? QStringLiteral("NULL")
                   : f.dataType() == ftBlob ? QString::fromLatin1(f.asBytes().toHex())
                                            : f.value().toString();
        });
    }

    std::unique_ptr<TZQuery> openAll(const QString &sql) { return OLTest::openAllRows(*conn, sql); }

    template <typename F>
    QString errorOf(F f)
    {
        return OLTest::databaseErrorOf(f);
    }

    void createKeyedTable()
    {
        exec(QStringLiteral("create table item (id integer primary key, name text not null, "
                            "price decimal(12, 2), data blob, note text default 'none')"));
        exec(QStringLiteral("create table changes (n integer)"));
        exec(QStringLiteral("create trigger item_changed after update on item begin "
                            "insert into changes values (1); end"));
        exec(QStringLiteral("insert into item values (1, 'one', 1.25, x'00ff10', 'a'), (2, 'two', null, null, 'b')"));
    }
};

} // namespace

TEST_F(SqliteEditing, KeyedRowsAreInsertedUpdatedDeletedAndRefreshed)
{
    createKeyedTable();
    auto q = openAll(QStringLiteral("select id, name, price, data, note, id * 2 as twice from item order by id"));
    ASSERT_TRUE(q->canModify());
    EXPECT_FALSE(q->fieldByName(QStringLiteral("name")).readOnly());
    EXPECT_TRUE(q->fieldByName(QStringLiteral("twice")).readOnly());

    // Insert: the key and the default come back from the server.
    q->append();
    EXPECT_EQ(q->state(), TZDataSetState::Insert);
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("three"));
    q->fieldByName(QStringLiteral("data")).setValue(QByteArray("\x00\x01\xfe", 3));
    q->post();
    EXPECT_EQ(q->state(), TZDataSetState::Browse);
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value().toLongLong(), 3);
    EXPECT_EQ(q->fieldByName(QStringLiteral("note")).value().toString(), QStringLiteral("none"));
    EXPECT_TRUE(q->fieldByName(QStringLiteral("price")).isNull());

    // Update: only the changed column goes; another writer's change of
    // another column stays.
    q->setRecNo(1);
    exec(QStringLiteral("update item set note = 'changed elsewhere' where id = 1"));
    q->edit();
    q->fieldByName(QStringLiteral("name")).setAsString(QStringLiteral("first"));
    q->post();
    // A post with nothing changed sends nothing.
    q->edit();
    q->post();
    q->edit();
    q->fieldByName(QStringLiteral("price")).clear();
    q->cancel();
    EXPECT_EQ(q->fieldByName(QStringLiteral("price")).asString(), QStringLiteral("1.25"));

    EXPECT_EQ(serverRows(QStringLiteral("select count(*) from changes")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(serverRows(QStringLiteral("select * from item order by id")),
              (QStringList{QStringLiteral("1|first|1.25|00ff10|changed elsewhere"), QStringLiteral("2|two|NULL|NULL|b"),
                           QStringLiteral("3|three|NULL|0001fe|none")}));

    // Refresh reads the other writer's value.
    EXPECT_EQ(q->fieldByName(QStringLiteral("note")).value().toString(), QStringLiteral("a"));
    q->refreshCurrentRow();
    EXPECT_EQ(q->fieldByName(QStringLiteral("note")).value().toString(), QStringLiteral("changed elsewhere"));

    // NULLs and bytes go back as they are.
    q->setRecNo(2);
    q->edit();
    q->fieldByName(QStringLiteral("data")).setValue(QByteArray("\x00\x00", 2));
    q->fieldByName(QStringLiteral("note")).clear();
    q->post();
    EXPECT_EQ(serverRows(QStringLiteral("select data, note from item where id = 2")),
              QStringList{QStringLiteral("0000|NULL")});

    // Delete.
    q->setRecNo(1);
    q->deleteRecord();
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value().toLongLong(), 2);
    EXPECT_EQ(serverRows(QStringLiteral("select id from item order by id")),
              (QStringList{QStringLiteral("2"), QStringLiteral("3")}));

    // A row another writer deleted is reported, not silently passed over.
    exec(QStringLiteral("delete from item where id = 2"));
    q->edit();
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("gone"));
    EXPECT_TRUE(errorOf([&] { q->post(); }).startsWith(QStringLiteral("The record was not found")));
    EXPECT_EQ(q->state(), TZDataSetState::Edit);
    q->cancel();
    EXPECT_TRUE(errorOf([&] { q->refreshCurrentRow(); }).startsWith(QStringLiteral("The record was not found")));
}

// The rest of the rules for rows without a key are conformance cases.
TEST_F(SqliteEditing, ABlobIsNotComparedToFindARowWithoutKey)
{
    exec(QStringLiteral("create table loose (a integer, b text, c decimal(8, 2), d blob)"));
    exec(QStringLiteral("insert into loose values (1, 'x', 1.5, x'01'), (1, 'x', 1.5, x'02'), (2, null, null, null)"));
    const QStringList before = serverRows(QStringLiteral("select * from loose order by rowid"));
    auto q = openAll(QStringLiteral("select a, b, c, d from loose order by rowid"));
    ASSERT_TRUE(q->canModify());

    // The duplicates differ only in a BLOB, which is not compared.
    q->edit();
    q->field(1).setValue(QStringLiteral("y"));
    EXPECT_EQ(errorOf([&] { q->post(); }), notUnique);
    q->cancel();
    EXPECT_EQ(errorOf([&] { q->deleteRecord(); }), notUnique);
    EXPECT_EQ(serverRows(QStringLiteral("select * from loose order by rowid")), before);
}

TEST_F(SqliteEditing, FailedChangesKeepTheUsersTransactionAndValues)
{
    createKeyedTable();
    conn->setAutoCommit(false);
    exec(QStringLiteral("insert into item (id, name) values (10, 'ten')"));
    auto q = openAll(QStringLiteral("select id, name from item order by id"));
    q->append();
    q->field(0).setValue(1);   // taken
    q->field(1).setValue(QStringLiteral("dup"));
    EXPECT_THROW(q->post(), EZSQLException);
    EXPECT_EQ(q->state(), TZDataSetState::Insert);
    q->field(0).setValue(11);
    q->post();
    conn->commit();
    EXPECT_EQ(serverRows(QStringLiteral("select id, name from item where id >= 10 order by id")),
              (QStringList{QStringLiteral("10|ten"), QStringLiteral("11|dup")}));
}

TEST_F(SqliteEditing, WhatCannotBeEditedSaysSo)
{
    createKeyedTable();
    exec(QStringLiteral("create table other (id integer primary key, v text)"));
    exec(QStringLiteral("insert into other values (1, 'o')"));
    const QString readOnly = QStringLiteral("Cannot modify a read-only dataset.");
    for (const char *sql : {"select item.name, other.v from item join other on other.id = item.id",
                            "select 1 as one", "select count(*) from item"}) {
        auto q = openAll(QString::fromLatin1(sql));
        EXPECT_FALSE(q->canModify()) << sql;
        EXPECT_EQ(errorOf([&] { q->edit(); }), readOnly) << sql;
        EXPECT_EQ(errorOf([&] { q->append(); }), readOnly) << sql;
    }
    TZReadOnlyQuery ro;
    ro.setConnection(conn.get());
    ro.setSQL(QStringLiteral("select id, name from item"));
    ro.open();
    EXPECT_FALSE(ro.canModify());

    TZQuery closed;
    closed.setConnection(conn.get());
    closed.setSQL(QStringLiteral("select id, name from item"));
    EXPECT_EQ(errorOf([&] { closed.edit(); }), QStringLiteral("Query not open for editing."));

    // A repeated column is read-only after its first field; so is a field not
    // of the table while the table's own fields stay editable.
    auto q = openAll(QStringLiteral("select id, name, name as again, upper(name) as up from item"));
    ASSERT_TRUE(q->canModify());
    EXPECT_TRUE(q->field(2).readOnly());
    EXPECT_TRUE(q->field(3).readOnly());
    q->edit();
    EXPECT_EQ(errorOf([&] { q->field(3).setValue(QStringLiteral("X")); }),
              QStringLiteral("Field 'up' cannot be modified."));
    q->cancel();

    conn->disconnect();
    conn->setReadOnly(true);
    conn->connect();
    auto r = openAll(QStringLiteral("select id, name from item"));
    EXPECT_FALSE(r->canModify());
}

TEST_F(SqliteEditing, InsertAndCancelKeepTheRowsInPlace)
{
    createKeyedTable();
    exec(QStringLiteral("insert into item (id, name) values (3, 'three')"));
    auto q = openAll(QStringLiteral("select id, name from item order by id"));
    q->setRecNo(2);
    q->insert();
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_TRUE(q->field(0).isNull());
    q->cancel();
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_EQ(q->field(0).value().toInt(), 2);

    // Moving away posts the open change.
    q->insert();
    q->field(1).setValue(QStringLiteral("new"));
    q->next();
    EXPECT_EQ(q->state(), TZDataSetState::Browse);
    EXPECT_EQ(serverRows(QStringLiteral("select name from item where id = 4")), QStringList{QStringLiteral("new")});

    // Sorted: a new row goes where the user is, deleting keeps the order.
    q->setIndexFieldNames(QStringLiteral("\"name\" DESC"));
    q->first();
    EXPECT_EQ(q->field(1).value().toString(), QStringLiteral("two"));
    q->deleteRecord();
    EXPECT_EQ(q->field(1).value().toString(), QStringLiteral("three"));
    q->insert();
    q->field(1).setValue(QStringLiteral("zzz"));
    q->post();
    EXPECT_EQ(q->recNo(), 1);
    QStringList names;
    for (q->first(); !q->eof(); q->next())
        names.append(q->field(1).value().toString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("zzz"), QStringLiteral("three"), QStringLiteral("one"),
                                  QStringLiteral("new")}));
}

TEST_F(SqliteEditing, RowidIsTheRowsOwnKey)
{
    exec(QStringLiteral("create table loose (a integer, b text)"));
    exec(QStringLiteral("insert into loose values (1, 'x'), (1, 'x')"));
    auto q = openAll(QStringLiteral("select rowid, a, b from loose order by rowid"));
    ASSERT_TRUE(q->canModify());
    q->setRecNo(2);
    q->edit();
    q->field(2).setValue(QStringLiteral("y"));
    q->post();
    q->first();
    q->deleteRecord();
    EXPECT_EQ(serverRows(QStringLiteral("select rowid, a, b from loose")), QStringList{QStringLiteral("2|1|y")});
}
