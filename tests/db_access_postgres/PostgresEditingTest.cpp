#include "tests/db_access_postgres/PostgresFixture.h"

#include "db/access/ZReadOnlyQuery.h"
#include "tests/db_access/EditingHelpers.h"

namespace {

const QString notUnique = QStringLiteral("The record could not be identified uniquely; no change was made.");

// Tables in a schema of their own per test (tests run side by side).
class PostgresEditing : public PostgresFixture
{
protected:
    void setUpSession() override
    {
        makeSchema(QStringLiteral("edit"));
        exec(QStringLiteral("set search_path to %1").arg(schema));
    }

    // Every row of `sql` as the server holds it, cells as texts ("NULL" for NULL).
    QStringList serverRows(const QString &sql)
    {
        return OLTest::readRows(*conn, sql, [](const TZField &f) {
            return f.isNull() ? QStringLiteral("NULL") : f.asString();
        });
    }

    std::unique_ptr<TZQuery> openAll(const QString &sql) { return OLTest::openAllRows(*conn, sql); }

    template <typename F>
    QString errorOf(F f)
    {
        return OLTest::databaseErrorOf(f);
    }
};

} // namespace

TEST_F(PostgresEditing, KeyedRowsWithGeneratedKeysDefaultsExactNumbersAndBytes)
{
    exec(QStringLiteral("create table item (id serial primary key, name text not null, price numeric(30, 10), "
                        "data bytea, made date default date '2020-02-29', \"Odd \"\"Name\" int)"));
    exec(QStringLiteral("insert into item (name, price, data) values ('one', 12345678901234567890.0123456789, "
                        "'\\x00ff'::bytea)"));
    auto q = openAll(QStringLiteral("select id, name, price, data, made, \"Odd \"\"Name\", id + 1 as next from item"));
    ASSERT_TRUE(q->canModify());
    EXPECT_TRUE(q->fieldByName(QStringLiteral("next")).readOnly());

    q->append();
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("two"));
    q->fieldByName(QStringLiteral("data")).setValue(QByteArray("\x00\x01\x00", 3));
    q->fieldByName(QStringLiteral("Odd \"Name")).setValue(7);
    q->post();
    EXPECT_EQ(q->fieldByName(QStringLiteral("id")).value().toInt(), 2);
    EXPECT_EQ(q->fieldByName(QStringLiteral("made")).value().toDate(), QDate(2020, 2, 29));

    // The exact number goes back as it came, while another column changes.
    q->first();
    q->edit();
    q->fieldByName(QStringLiteral("name")).setValue(QStringLiteral("first"));
    q->post();
    EXPECT_EQ(serverRows(QStringLiteral("select id, name, price, encode(data, 'hex'), \"Odd \"\"Name\" "
                                        "from item order by id")),
              (QStringList{QStringLiteral("1|first|12345678901234567890.0123456789|00ff|NULL"),
                           QStringLiteral("2|two|NULL|000100|7")}));

    // The key (not the other values) finds the row; NULLs go as NULLs.
    exec(QStringLiteral("update item set price = 1 where id = 1"));
    q->edit();
    q->fieldByName(QStringLiteral("data")).clear();
    q->post();
    q->refreshCurrentRow();
    EXPECT_EQ(q->fieldByName(QStringLiteral("price")).value().toString(), QStringLiteral("1.0000000000"));
    EXPECT_TRUE(q->fieldByName(QStringLiteral("data")).isNull());
    q->deleteRecord();
    EXPECT_EQ(serverRows(QStringLiteral("select id from item order by id")), QStringList{QStringLiteral("2")});
}

// The rules for rows without a key are conformance cases; a server's refusal
// inside the user's transaction is PostgreSQL's own (it aborts the transaction).
TEST_F(PostgresEditing, AChangeTheServerRefusesInTheUsersTransactionLeavesItUsable)
{
    exec(QStringLiteral("create table loose (a int, b text, c numeric(8, 2))"));
    exec(QStringLiteral("insert into loose values (1, 'x', 1.50), (1, 'x', 1.50), (2, null, 2.25)"));
    auto q = openAll(QStringLiteral("select a, b, c from loose order by a"));
    ASSERT_TRUE(q->canModify());
    conn->setAutoCommit(false);
    exec(QStringLiteral("insert into loose values (7, 'kept', null)"));
    q->setRecNo(3);
    q->edit();
    q->field(1).setValue(QStringLiteral("z"));
    q->post();
    q->setRecNo(1);
    q->edit();
    q->field(0).setValue(9);
    EXPECT_EQ(errorOf([&] { q->post(); }), notUnique);
    q->cancel();
    // A change the server refuses does not abort the transaction either.
    q->edit();
    q->field(2).setAsString(QStringLiteral("123456789"));
    EXPECT_THROW(q->post(), EZSQLException);
    q->cancel();
    conn->commit();
    EXPECT_EQ(serverRows(QStringLiteral("select a, b, c from loose order by a, b")),
              (QStringList{QStringLiteral("1|x|1.50"), QStringLiteral("1|x|1.50"), QStringLiteral("2|z|2.25"),
                           QStringLiteral("7|kept|NULL")}));
}

TEST_F(PostgresEditing, RowAddressIsNoKey)
{
    exec(QStringLiteral("create table loose (a int, b text)"));
    exec(QStringLiteral("insert into loose values (1, 'x'), (1, 'x'), (2, 'y')"));
    auto q = openAll(QStringLiteral("select ctid, a, b from loose order by a"));
    ASSERT_TRUE(q->canModify());
    // The address moves with every change and may be taken by another row.
    EXPECT_TRUE(q->field(0).readOnly());
    q->edit();
    q->field(2).setValue(QStringLiteral("z"));
    EXPECT_EQ(errorOf([&] { q->post(); }), notUnique);
    q->cancel();
    q->setRecNo(3);
    q->edit();
    q->field(2).setValue(QStringLiteral("w"));
    q->post();
    EXPECT_EQ(serverRows(QStringLiteral("select a, b from loose order by a, b")),
              (QStringList{QStringLiteral("1|x"), QStringLiteral("1|x"), QStringLiteral("2|w")}));
}
