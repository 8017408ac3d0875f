// A text value holding a NUL character is stored whole or refused with a
// clear error, on every engine, never stored cut at the NUL: alone, in a
// batch of rows held packed (as an import sends them), and inside a
// transaction (where PostgreSQL pipelines the batch).
#include "tests/db_access_engines/EngineFixture.h"

#include "db/access/ZRowCache.h"

namespace {

const QString kNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");

class NulText : public EngineFixture
{
protected:
    // The stored value of key `k`, or "(none)".
    QString stored(int k)
    {
        auto q = open(QStringLiteral("select v from %1 where k = %2").arg(Table).arg(k));
        return q->eof() ? QStringLiteral("(none)") : q->field(0).value().toString();
    }

    // The row of key `k` holds the whole value, or `error` refused it and
    // the row is absent.
    void expectWholeOrRefused(int k, const QString &error)
    {
        if (error.isEmpty()) {
            EXPECT_EQ(stored(k), kNul) << "stored cut";
        } else {
            EXPECT_TRUE(error.contains(QLatin1String("contains a NUL character"))) << error.toStdString();
            EXPECT_EQ(stored(k), QStringLiteral("(none)"));
        }
    }
};

QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EZDatabaseError &e) {
        return e.message();
    }
    return QString();
}

TEST_P(NulText, IsStoredWholeOrRefusedNeverCut)
{
    createTable(QStringLiteral("k integer, v varchar(20)"));
    TZQuery q;
    q.setConnection(conn.get());
    q.setSQL(QStringLiteral("insert into %1 (k, v) values (:k, :v)").arg(Table));
    q.params().paramByName(QStringLiteral("k")).setDataType(ftInteger);
    q.params().paramByName(QStringLiteral("v")).setDataType(ftWideString);

    // One statement, as a grid edit or a script parameter runs it.
    q.params().paramByName(QStringLiteral("k")).setValue(1);
    q.params().paramByName(QStringLiteral("v")).setValue(kNul);
    QString error;
    try {
        q.execSQL();
    } catch (const EZDatabaseError &e) {
        error = e.message();
    }
    expectWholeOrRefused(1, error);

    // Packed rows, as the import sends them, in a transaction: the rows
    // before the value run, the value's row is refused (or stored whole).
    for (const bool utf8 : {false, true}) {
        const int base = utf8 ? 20 : 10;
        TZRowCache rows;
        rows.reset(2);
        for (int k = base; k < base + 3; ++k) {
            IZRowWriter &w = rows.beginRow();
            w.setInt64(0, k);
            if (k != base + 1)
                w.setUtf8(1, "x", 1);
            else if (utf8)
                w.setUtf8(1, "a\0b", 3);
            else
                w.setUtf16(1, reinterpret_cast<const char16_t *>(kNul.utf16()), kNul.size());
            rows.commitRow();
        }
        conn->startTransaction();
        const TZBatchResult result = q.execBatch(rows);
        const QString batchError = result.error ? messageOf(result.error) : QString();
        if (result.error) {
            EXPECT_EQ(result.done, 1) << batchError.toStdString();
            conn->commit();
            EXPECT_EQ(stored(base), QStringLiteral("x"));
        } else {
            EXPECT_EQ(result.done, 3);
            conn->commit();
        }
        SCOPED_TRACE(utf8 ? "UTF-8 cell" : "UTF-16 cell");
        expectWholeOrRefused(base + 1, batchError);
        if (engine() == u"PostgreSQL")
            EXPECT_TRUE(batchError.contains(QLatin1String("PostgreSQL text cannot hold"))) << batchError.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NulText, ::testing::ValuesIn(kTestEngines),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
