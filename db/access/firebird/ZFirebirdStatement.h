#pragma once

#include "db/access/ZDriver.h"
#include "db/access/firebird/ZFirebirdHandles.h"
#include "db/access/firebird/ZFirebirdTypes.h"

#include <functional>
#include <memory>
#include <vector>

// A prepared DSQL statement, shared by the statement object and the cursor
// reading its rows. Internal to the driver.
struct TZFirebirdStmt
{
    std::shared_ptr<TZFirebirdDb> db;
    isc_stmt_handle handle = 0;
    int type = 0;                         // isc_info_sql_stmt_*
    TZFirebirdSqlda out;
    TZFirebirdSqlda in;
    TZRewrittenSql sql;
    quint64 run = 0;                      // counts executions; a cursor belongs to one
    bool cursorOpen = false;
    std::shared_ptr<TZFirebirdTx> cursorTx;

    ~TZFirebirdStmt();
    // Closes the open cursor, if any; its transaction may then commit.
    void closeCursor();
};

// One row of values read already, replayed into a row writer.
class TZFirebirdRecordedRow : public IZRowWriter
{
public:
    void replay(IZRowWriter &row) const
    {
        for (const auto &call : FCalls)
            call(row);
    }

    void setNull(int c) override { FCalls.push_back([c](IZRowWriter &r) { r.setNull(c); }); }
    void setBoolean(int c, bool v) override { FCalls.push_back([=](IZRowWriter &r) { r.setBoolean(c, v); }); }
    void setInt64(int c, qint64 v) override { FCalls.push_back([=](IZRowWriter &r) { r.setInt64(c, v); }); }
    void setUInt64(int c, quint64 v) override { FCalls.push_back([=](IZRowWriter &r) { r.setUInt64(c, v); }); }
    void setDouble(int c, double v) override { FCalls.push_back([=](IZRowWriter &r) { r.setDouble(c, v); }); }
    void setDecimalText(int c, const char *t, qsizetype n) override
    {
        const QByteArray v(t, n);
        FCalls.push_back([=](IZRowWriter &r) { r.setDecimalText(c, v.constData(), v.size()); });
    }
    void setUtf8(int c, const char *t, qsizetype n) override
    {
        const QByteArray v(t, n);
        FCalls.push_back([=](IZRowWriter &r) { r.setUtf8(c, v.constData(), v.size()); });
    }
    void setUtf16(int c, const char16_t *t, qsizetype n) override
    {
        const QString v(reinterpret_cast<const QChar *>(t), n);
        FCalls.push_back([=](IZRowWriter &r) { r.setUtf16(c, reinterpret_cast<const char16_t *>(v.utf16()), v.size()); });
    }
    void setBytes(int c, const void *d, qsizetype n) override
    {
        const QByteArray v(static_cast<const char *>(d), n);
        FCalls.push_back([=](IZRowWriter &r) { r.setBytes(c, v.constData(), v.size()); });
    }
    void setDate(int c, qint64 d) override { FCalls.push_back([=](IZRowWriter &r) { r.setDate(c, d); }); }
    void setTime(int c, qint64 t) override { FCalls.push_back([=](IZRowWriter &r) { r.setTime(c, t); }); }
    void setTimestamp(int c, qint64 d, qint64 t) override
    {
        FCalls.push_back([=](IZRowWriter &r) { r.setTimestamp(c, d, t); });
    }

private:
    std::vector<std::function<void(IZRowWriter &)>> FCalls;
};

// The rows of a Firebird result: a DSQL cursor read on demand under the
// layer's lock, or the single row of EXECUTE PROCEDURE read at once. BLOB
// values are read as each row is fetched, while their transaction lives.
// A cursor of an explicit transaction ends with it (the layer reads such a
// cursor to its end first); one of the auto-commit transaction keeps that
// transaction open until its last row is read or it is dropped.
class TZFirebirdCursor : public IZDriverCursor
{
public:
    // A live cursor of `stmt`'s current run.
    explicit TZFirebirdCursor(std::shared_ptr<TZFirebirdStmt> stmt);
    // One row read already.
    TZFirebirdCursor(QList<TZColumnDesc> columns, TZFirebirdRecordedRow row);
    ~TZFirebirdCursor() override;

    int columnCount() const override { return int(FColumns.size()); }
    const TZColumnDesc &column(int index) const override { return FColumns.at(index); }
    bool fetch(IZRowWriter &row) override;
    bool endsWithTransaction() const override;

    // Writes the current values of `da` (BLOBs read through `tx`).
    static void writeRow(TZFirebirdDb &db, TZFirebirdTx &tx, const TZFirebirdSqlda &da, IZRowWriter &row);
    static QList<TZColumnDesc> describe(const TZFirebirdSqlda &da);

private:
    bool live() const;

    std::shared_ptr<TZFirebirdStmt> FStmt;
    quint64 FRun = 0;
    QList<TZColumnDesc> FColumns;
    std::unique_ptr<TZFirebirdRecordedRow> FRow;
    bool FDone = false;
};

// A statement text for Firebird: one statement, prepared on first use and
// run again with new values. Placeholders are "?" (the layer repeats a
// value for a repeated name). Values go to the server as text (bytes for
// OCTETS, BLOBs written before the call) and the server converts them to
// the parameter's type.
class TZFirebirdStatement : public IZDriverStatement
{
public:
    TZFirebirdStatement(std::shared_ptr<TZFirebirdDb> db, const TZRewrittenSql &sql);

    TZDriverResult execute(const QList<TZBindValue> &values) override;
    std::optional<TZDriverResult> nextResult() override { return std::nullopt; }
    QVariantList outputValues() const override { return FOutputs; }

private:
    void prepareOn(TZFirebirdTx &tx);
    void bind(TZFirebirdTx &tx, const QList<TZBindValue> &values);
    qint64 affectedRows();

    std::shared_ptr<TZFirebirdStmt> FStmt;
    bool FPrepared = false;
    QVariantList FOutputs;
};
