// The ODBC driver through unixODBC and Debian's SQLite ODBC driver, on a
// database file of the test; the driver manager's lists and load errors.
#include "tests/db_access_odbc/OdbcFixture.h"

#include "db/access/odbc/ZOdbcDriverManager.h"

#include <QDate>

// Runs against live ODBC: on an SQLite session, rows go in through bound parameters and are read
// back, and catalog lookups must match names exactly. Other tests address the driver manager
// itself, for its lists and for what a failed connect reports. The SQLite tests create the tables
// they read, over the conn, exec and open of their fixture, while the connect tests build
// connections of their own and expect typed exceptions.
TEST_F(OdbcSqlite, ValuesGoInAsParametersAndComeBackAsTheyWere)
{
    exec(QStringLiteral("create table t (id integer primary key, name text, price real, data blob)"));
    TZQuery insert;
    insert.setConnection(conn.get());
    insert.setSQL(QStringLiteral("insert into t values (:id, :name, :price, :data)"));
    // 20002 UTF-16 units, as the emoji is a surrogate pair, so a value cut short or a pair split
    // on the way shows up in the comparison below.
    const QString longName = QString(20000, u'ß') + QStringLiteral("😀");
    // The explicit length keeps the leading zero byte; without it the array would end there and be
    // empty.
    const QByteArray bytes("\0\x01\x02\xff", 4);
    insert.params().paramByName(QStringLiteral("id")).setValue(1);
    insert.params().paramByName(QStringLiteral("name")).setValue(longName);
    insert.params().paramByName(QStringLiteral("price")).setValue(2.25);
    insert.params().paramByName(QStringLiteral("data")).setValue(bytes);
    EXPECT_EQ(insert.execSQL(), 1);
    insert.params().paramByName(QStringLiteral("id")).setValue(2);
    insert.params().paramByName(QStringLiteral("name")).setValue(QString());   // the empty text, not NULL
    // A cleared parameter goes in as NULL, which the isNull checks on the second row confirm.
    insert.params().paramByName(QStringLiteral("price")).clear();
    insert.params().paramByName(QStringLiteral("data")).clear();
    EXPECT_EQ(insert.execSQL(), 1);

    // The order matters: the checks expect id 1 first and reach id 2 with next().
    auto q = open(QStringLiteral("select id, name, price, data from t order by id"));
    EXPECT_EQ(q->field(0).dataType(), ftInteger);
    EXPECT_EQ(q->field(0).value(), 1);
    EXPECT_EQ(q->field(1).asString(), longName);
    EXPECT_EQ(q->field(2).value(), 2.25);
    EXPECT_EQ(q->field(3).value(), bytes);
    q->next();
    // A null QString equals an empty one, so the text comparison alone could not tell the empty
    // text from NULL.
    EXPECT_FALSE(q->field(1).isNull());
    EXPECT_EQ(q->field(1).asString(), QString());
    EXPECT_TRUE(q->field(2).isNull());
    EXPECT_TRUE(q->field(3).isNull());
}

TEST_F(OdbcSqlite, ErrorsAndMetadataWithExactNames)
{
    try {
        open(QStringLiteral("select * from nosuch"));
        // FAIL returns from the test, so the metadata checks do not run if the select raises
        // nothing.
        FAIL() << "no error";
    } catch (const EZSQLException &e) {
        EXPECT_FALSE(e.sqlState().isEmpty());
        EXPECT_TRUE(e.message().startsWith(e.sqlState() + QStringLiteral(": "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table"))) << e.message().toStdString();
    }

    exec(QStringLiteral("create table emp_1 (id integer primary key, name varchar(20) not null)"));
    // As a pattern, "emp_1" also matches "empx1", because an underscore stands for any one
    // character; this table exposes a lookup that forgets to escape it.
    exec(QStringLiteral("create table empx1 (other integer)"));
    exec(QStringLiteral("create view emp_view as select id from emp_1"));
    IZDatabaseMetadata &meta = conn->metadata();

    const TZResultTablePtr tables = meta.getTables(QString(), QString(), QStringLiteral("emp%"));
    QStringList names;
    for (int r = 0; r < tables->rowCount(); ++r)
        names.append(tables->text(r, QStringLiteral("TABLE_NAME")) + u':' + tables->text(r, QStringLiteral("TABLE_TYPE")));
    // Sorting makes the check independent of the driver's order; '_' sorts before 'x', so empx1
    // comes last.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("emp_1:TABLE"), QStringLiteral("emp_view:VIEW"),
                                  QStringLiteral("empx1:TABLE")}));
    // The pattern is emp\_1: the backslash makes the underscore literal, leaving one match instead
    // of two.
    EXPECT_EQ(meta.getTables(QString(), QString(), QStringLiteral("emp\\_1"))->rowCount(), 1);

    // "emp_1" names one table: the look-alike's column does not join in.
    const TZResultTablePtr columns = meta.getColumns(QString(), QString(), QStringLiteral("emp_1"));
    // With the column of empx1 mixed in there would be three rows. The assertion also guards the
    // reads of rows 0 and 1.
    ASSERT_EQ(columns->rowCount(), 2);
    EXPECT_EQ(columns->text(0, QStringLiteral("COLUMN_NAME")), QStringLiteral("id"));
    EXPECT_EQ(columns->intValue(0, QStringLiteral("DATA_TYPE")), int(stInteger));
    EXPECT_EQ(columns->text(1, QStringLiteral("COLUMN_NAME")), QStringLiteral("name"));
    EXPECT_EQ(columns->intValue(1, QStringLiteral("DATA_TYPE")), int(stString));
    EXPECT_EQ(columns->intValue(1, QStringLiteral("COLUMN_SIZE")), 20);
    EXPECT_EQ(columns->text(1, QStringLiteral("IS_NULLABLE")), QStringLiteral("NO"));
    EXPECT_EQ(columns->intValue(1, QStringLiteral("ORDINAL_POSITION")), 2);

    const TZResultTablePtr keys = meta.getPrimaryKeys(QString(), QString(), QStringLiteral("emp_1"));
    ASSERT_EQ(keys->rowCount(), 1);
    EXPECT_EQ(keys->text(0, QStringLiteral("COLUMN_NAME")), QStringLiteral("id"));
    EXPECT_EQ(keys->intValue(0, QStringLiteral("KEY_SEQ")), 1);
    // The table-name lookup the session's ping uses.
    EXPECT_EQ(conn->tableNames(QString(), QStringLiteral("ZPINGZ")), QStringList());
    // No table ZPINGZ exists, so an empty lookup must still count as a live connection; an
    // exception here fails the test.
    conn->ping();
}

TEST_F(OdbcFixture, DriverManagerListsTheConfiguredDataSourcesAndDrivers)
{
    TZOdbcDriverManager manager;
    EXPECT_TRUE(manager.loadedLibraryPath().contains(QStringLiteral("libodbc")));
    const QList<TZOdbcSourceInfo> sources = manager.dataSources();
    const auto sqlite = std::find_if(sources.begin(), sources.end(),
                                     [](const TZOdbcSourceInfo &s) { return s.name == u"OlTestSqlite"; });
    // Stops the test before the end iterator would be dereferenced.
    ASSERT_NE(sqlite, sources.end());
    EXPECT_EQ(sqlite->description, QStringLiteral("OlSqlite"));
    QStringList drivers;
    for (const TZOdbcSourceInfo &d : manager.drivers())
        drivers.append(d.name);
    EXPECT_TRUE(drivers.contains(QStringLiteral("OlPg"))) << drivers.join(u',').toStdString();
    EXPECT_TRUE(drivers.contains(QStringLiteral("OlSqlite"))) << drivers.join(u',').toStdString();
}

TEST_F(OdbcFixture, MissingDriverManagerOrDataSourceIsAClearError)
{
    auto c = connection(QStringLiteral("OlTestSqlite"));
    // Set before connect(), which is where the load is expected to fail.
    c->setLibraryLocation(QDir(dir).filePath(QStringLiteral("libodbc-missing.so")));
    try {
        c->connect();
        FAIL() << "connected without a driver manager";
    } catch (const EZLibraryLoadError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("None of the dynamic libraries"))) << e.message().toStdString();
    }

    // Here the driver manager does load, so the error is its own: IM002 is the standard state for
    // a data source name that is not found.
    auto unknown = connection(QStringLiteral("NoSuchSource"));
    try {
        unknown->connect();
        FAIL() << "connected to a data source that is not configured";
    } catch (const EZSQLException &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("IM002"));
        // The newline shows that the diagnostic starts a line of its own, below earlier text of
        // the message.
        EXPECT_TRUE(e.message().contains(QStringLiteral("\nIM002: "))) << e.message().toStdString();
    }
    EXPECT_FALSE(unknown->connected());
}
