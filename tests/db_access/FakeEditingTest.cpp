#include "tests/db_access/FakeFixture.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZQuery.h"
#include "tests/db_access/FakeMetadata.h"

namespace {

// A server whose driver has neither RETURNING nor savepoints, serving
// "select a, b from t" over a table without a key.
class FakeEditing : public FakeFixture
{
protected:
    void SetUp() override
    {
        FakeFixture::SetUp();
        server->capabilities.paramStyle = TZParamStyle::QuestionNumbered;
        TZFakeResult rows;
        for (const char *column : {"a", "b"}) {
            TZColumnDesc d;
            d.label = QString::fromLatin1(column);
            d.sqlType = stInteger;
            d.fieldType = ftInteger;
            d.schemaName = QStringLiteral("s");
            d.tableName = QStringLiteral("t");
            d.columnName = d.label;
            rows.columns.append(d);
        }
        rows.rows = {{1, 2}, {1, 2}};
        server->setResult(QStringLiteral("select a, b from t"), rows);
        server->metadata.insert(int(TZMetaRequest::PrimaryKeys), metaTable(TZMetaRequest::PrimaryKeys, {}));
        server->metadata.insert(int(TZMetaRequest::IndexInfo), metaTable(TZMetaRequest::IndexInfo, {}));
        server->handler = [this](const QString &sql, const QList<TZBindValue> &) {
            TZFakeResult r;
            if (sql.startsWith(QStringLiteral("SELECT COUNT(*)"))) {
                TZColumnDesc d;
                d.label = QStringLiteral("count");
                d.sqlType = stLong;
                d.fieldType = ftLargeint;
                r.columns = {d};
                r.rows = {{matching}};
            } else {
                r.rowsAffected = matching;
            }
            return QList<TZFakeResult>{r};
        };
        conn->connect();
    }

    // The statements the driver ran, after the query's own.
    QStringList changes() const
    {
        QStringList list;
        for (const QString &entry : server->journal()) {
            if (entry != u"execute select a, b from t" && entry != u"metadata")
                list.append(entry);
        }
        return list;
    }

    qint64 matching = 2;
};

} // namespace

TEST_F(FakeEditing, WithoutSavepointsATransactionCountsTheRowsFirst)
{
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("select a, b from t"));
    q.open();
    ASSERT_TRUE(q.canModify());

    // Auto-commit: an own transaction, rolled back when several rows changed.
    q.edit();
    q.field(1).setValue(3);
    server->clearJournal();
    EXPECT_THROW(q.post(), EZDatabaseError);
    EXPECT_EQ(changes(), (QStringList{QStringLiteral("begin None"),
                                      QStringLiteral("execute UPDATE \"s\".\"t\" SET \"b\" = ?1 WHERE \"a\" = ?2 AND \"b\" = ?3"),
                                      QStringLiteral("rollback")}));
    EXPECT_FALSE(conn->inTransaction());

    // The user's transaction cannot be undone in part: nothing is sent.
    conn->setAutoCommit(false);
    conn->startTransaction();
    server->clearJournal();
    EXPECT_THROW(q.post(), EZDatabaseError);
    EXPECT_EQ(changes(), QStringList{QStringLiteral("execute SELECT COUNT(*) FROM \"s\".\"t\" WHERE \"a\" = ?1 AND \"b\" = ?2")});

    matching = 1;
    server->clearJournal();
    q.post();
    EXPECT_EQ(changes().size(), 2);
    EXPECT_TRUE(conn->inTransaction());
}
