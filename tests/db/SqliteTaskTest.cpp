#include "db/QueryTaskManager.h"

#include "db/ZDBStruct.h"
#include "db/access/ZConnection.h"
#include "db/access/ZDatabaseMetadata.h"
#include "tests/db/TaskFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

namespace {

// A query manager on a new SQLite database file with a small schema:
// departments, employees with a two-column key, a foreign key and indexes,
// and two tables whose names only a pattern would confuse.
class SqliteTasks : public ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        const QString path = QDir(OLTest::makeTempDir()).filePath(QStringLiteral("tasks.db"));
        TZConnection &conn = manager->ZConn();
        conn.setProtocol(QStringLiteral("sqlite"));
        conn.setDatabase(path);
        conn.connect();
        for (const char *sql : {
                 "PRAGMA synchronous = OFF",
                 "CREATE TABLE dept (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT 'none')",
                 "CREATE TABLE emp (dept_id INTEGER NOT NULL REFERENCES dept(id) ON DELETE CASCADE, "
                 "no INTEGER NOT NULL, name TEXT, salary NUMERIC(10,2), PRIMARY KEY (dept_id, no))",
                 "CREATE UNIQUE INDEX emp_name ON emp (name, salary)",
                 "CREATE INDEX emp_salary ON emp (salary)",
                 "CREATE TABLE emp_1 (a INTEGER)",
                 "CREATE TABLE empx1 (a INTEGER, b INTEGER)",
                 "CREATE VIEW emp_names AS SELECT name FROM emp",
             })
            conn.executeDirect(QString::fromLatin1(sql));
        conn.executeDirect(QStringLiteral("INSERT INTO dept (id, name) VALUES (1, 'one'), (2, 'two')"));
        conn.executeDirect(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO emp SELECT 1 + i % 2, i, 'e' || i, i * 1.5 FROM n"));
    }

};

} // namespace

TEST_F(SqliteTasks, TableDetailsComeWithColumnsAndPrimaryKey)
{
    const TWorkItemPtr item = run([&](TDoneMethod d) {
        return manager->QueueMetaData(zolTableInfo, QStringLiteral("main"), QString(), QStringLiteral("emp"), d, {});
    });
    TTaskResultMetaData &r = item->MetaDataResult();
    ASSERT_TRUE(r.ErrorMessage.isEmpty()) << qPrintable(r.ErrorMessage);
    auto *table = dynamic_cast<TDBTableInfo *>(r.ObjectInfo.get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ColCount(), 4);
    const char *names[] = {"dept_id", "no", "name", "salary"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(table->Column(c).Name, QString::fromLatin1(names[c]));
        EXPECT_EQ(table->Column(c).ColumnID, c + 1);
    }
    EXPECT_TRUE(table->HasPrimaryKey);
    EXPECT_EQ(table->Column(0).PKOrdNum, 1);
    EXPECT_EQ(table->Column(1).PKOrdNum, 2);
    EXPECT_EQ(table->Column(2).PKOrdNum, 0);
    EXPECT_EQ(table->Column(1).GetPKOrdAsString(), QStringLiteral("P2"));
    EXPECT_FALSE(table->Column(0).Nullable);
    EXPECT_TRUE(table->Column(2).Nullable);
    EXPECT_EQ(table->Column(3).GetDatatypeAsString(), QStringLiteral("numeric(10,2)"));
    EXPECT_FALSE(table->HasColumnDefaults);
    EXPECT_EQ(table->IndexCount(), 0);

    TDBTableInfo dept(QStringLiteral("main"), QString(), QStringLiteral("dept"));
    dept.LoadFromDB(manager->ZConn(), toPrimaryKey);
    EXPECT_TRUE(dept.HasColumnDefaults);
    EXPECT_EQ(dept.ColumnFromName(QStringLiteral("name")).DefaultVal, QStringLiteral("'none'"));
    EXPECT_EQ(dept.ColumnFromName(QStringLiteral("name")).GetDatatypeAsString(), QStringLiteral("varchar(40)"));
}

TEST_F(SqliteTasks, IndexesForeignKeysAndLookAlikeTables)
{
    TDBTableInfo emp(QStringLiteral("main"), QString(), QStringLiteral("emp"));
    emp.LoadFromDB(manager->ZConn(), toPrimaryKey | toIndexes | toImportedKeys);
    TDBIndexInfo *byName = nullptr;
    for (int i = 0; i < emp.IndexCount(); ++i) {
        if (emp.Index(i).IndexName == QLatin1String("emp_name"))
            byName = &emp.Index(i);
    }
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->UniqueFlag);
    ASSERT_EQ(byName->Columns.Count(), 2);
    EXPECT_EQ(byName->Columns.At(0), &emp.ColumnFromName(QStringLiteral("name")));
    EXPECT_EQ(byName->Columns.At(1), &emp.ColumnFromName(QStringLiteral("salary")));

    ASSERT_EQ(emp.FkCount(), 1);
    EXPECT_EQ(emp.Fk(0).PkTableName, QStringLiteral("dept"));
    EXPECT_EQ(emp.Fk(0).PkColumnNames, QStringList({QStringLiteral("id")}));
    ASSERT_EQ(emp.Fk(0).FkColumns.Count(), 1);
    EXPECT_EQ(emp.Fk(0).FkColumns.KeyAt(0), QStringLiteral("dept_id"));
    EXPECT_EQ(emp.Fk(0).DeleteRule, 0);   // cascade

    TDBTableInfo lookAlike(QStringLiteral("main"), QString(), QStringLiteral("emp_1"));
    lookAlike.LoadFromDB(manager->ZConn(), toPrimaryKey);
    EXPECT_EQ(lookAlike.ColCount(), 1);
    EXPECT_FALSE(lookAlike.HasPrimaryKey);
}

TEST_F(SqliteTasks, QueriesCommandsAndErrorsOnARealFile)
{
    TZQuery &select = query(QStringLiteral("SELECT no, name FROM emp ORDER BY no"));
    TZQuery &update = query(QStringLiteral("UPDATE emp SET salary = salary + 1 WHERE dept_id = 1"));
    TZQuery &broken = query(QStringLiteral("SELECT a FROM nowhere"));
    TZQuery &empty = query(QStringLiteral("SELECT * FROM emp WHERE no < 0"));
    const TWorkItemPtr q = manager->QueueQuery(&select, 0, recorder(), {}, 100);
    const TWorkItemPtr u = manager->QueueCommand(&update, recorder(), {});
    const TWorkItemPtr b = manager->QueueQuery(&broken, 0, recorder(), {}, 100);
    const TWorkItemPtr e = manager->QueueQuery(&empty, 0, recorder(), {}, 100);
    waitForDone(4);

    EXPECT_EQ(q->TaskResult().FeedbackType, fbComplete);
    EXPECT_EQ(q->TaskResult().RecordsWalked, 100);
    EXPECT_EQ(select.field(0).value().toInt(), 100);
    // The rest is fetched later on the UI thread.
    EXPECT_EQ(select.fetchUpTo(-1), 1000);
    EXPECT_EQ(u->TaskResult().FeedbackType, fbComplete);
    EXPECT_EQ(u->TaskResult().RecordsWalked, 500);
    EXPECT_EQ(b->TaskResult().FeedbackType, fbError);
    EXPECT_TRUE(b->TaskResult().ErrorMessage.contains(QLatin1String("nowhere")))
        << qPrintable(b->TaskResult().ErrorMessage);
    EXPECT_FALSE(b->TaskResult().ErrorMessageShort.isEmpty());
    EXPECT_EQ(e->TaskResult().FeedbackType, fbComplete);
    EXPECT_EQ(e->TaskResult().RecordsWalked, 0);
}

TEST_F(SqliteTasks, WorkerQueriesAndUiThreadMetadataShareTheConnection)
{
    constexpr int itemCount = 40;
    QList<TWorkItemPtr> items;
    QList<TZQuery *> selects;
    for (int i = 0; i < itemCount; ++i) {
        TZQuery &q = query(QStringLiteral("SELECT e.no, e.name, d.name FROM emp e JOIN dept d ON d.id = e.dept_id "
                                          "WHERE e.no > %1 ORDER BY e.no")
                               .arg(i));
        selects.append(&q);
        items.append(manager->QueueQuery(&q, 0, recorder(), {}, 100));
        if (i % 5 == 0) {
            TZQuery &u = query(QStringLiteral("UPDATE dept SET name = name WHERE id = 1"));
            items.append(manager->QueueCommand(&u, recorder(), {}));
        }
    }
    // Meanwhile the UI thread reads metadata and earlier results on the same connection.
    int metadataRounds = 0;
    while (done.size() < items.size()) {
        TDBTableInfo emp(QStringLiteral("main"), QString(), QStringLiteral("emp"));
        emp.LoadFromDB(manager->ZConn(), toPrimaryKey | toIndexes);
        ASSERT_EQ(emp.ColCount(), 4);
        ASSERT_TRUE(emp.HasPrimaryKey);
        const TZResultTablePtr tables = manager->ZConn().metadata().getTables(QString(), QString(), QString());
        ASSERT_EQ(tables->rowCount(), 5);
        ++metadataRounds;
        QCoreApplication::processEvents();
    }
    EXPECT_GT(metadataRounds, 0);
    for (const TWorkItemPtr &item : std::as_const(items))
        ASSERT_EQ(item->TaskResult().FeedbackType, fbComplete) << qPrintable(item->TaskResult().ErrorMessage);
    for (int i = 0; i < itemCount; ++i) {
        EXPECT_EQ(selects[i]->fetchUpTo(-1), 1000 - i);
        selects[i]->setRecNo(1);
        EXPECT_EQ(selects[i]->field(0).value().toInt(), i + 1);
    }
}
