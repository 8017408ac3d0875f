/*
 * Keeps the transactions of one attachment and turns the client's status vectors into exceptions.
 * A statement takes its transaction from current() and reports back through statementDone(); a
 * cursor reports its end through cursorEnded(), and these two decide when auto-commit work is
 * committed. Failing calls go through check() to raise(), which collects the messages, maps
 * positions back to the caller's text and picks the exception class. commit() and rollback() also
 * clear explicitTx or autoTx, so the next current() starts afresh.
 */
#include "db/access/firebird/ZFirebirdHandles.h"

#include "db/access/ZExceptions.h"

#include <QRegularExpression>

#include <iberror.h>

namespace {

// Codes that say the attachment is gone.
bool isLost(const ISC_STATUS *status)
{
    // Looks through the whole chain of codes, as a lost connection may be reported behind another
    // error.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds
            && (value == isc_network_error || value == isc_lost_db_connection || value == isc_shutdown
                || value == isc_att_shutdown || value == isc_net_read_err || value == isc_net_write_err))
            return true;
        // A counted string has a third slot, its pointer, which must be skipped to stay in step
        // with the pairs.
        if (kind == isc_arg_cstring)
            ++p;
    }
    return false;
}

// The transaction existence block isc_start_multiple reads (the client's
// own layout; the header does not declare it).
struct TransactionBlock
{
    isc_db_handle *database;
    int tpbLength;
    const char *tpb;
};

QByteArray tpb(TZTransactIsolationLevel level, bool readOnly)
{
    QByteArray b;
    b += char(isc_tpb_version3);
    // The version byte leads, then access mode, isolation and lock handling. A writable read
    // committed block is version3, write, read_committed, rec_version, wait.
    b += char(readOnly ? isc_tpb_read : isc_tpb_write);
    switch (level) {
    case tiRepeatableRead:
        b += char(isc_tpb_concurrency);
        break;
    case tiSerializable:
        b += char(isc_tpb_consistency);
        break;
    default:
        // Read committed also stands for "none" and "read uncommitted",
        // which Firebird does not have; record versions keep readers from
        // waiting for writers.
        b += char(isc_tpb_read_committed);
        b += char(isc_tpb_rec_version);
        break;
    }
    // On a lock conflict the transaction waits for the other one to end and does not fail at once.
    b += char(isc_tpb_wait);
    return b;
}

} // namespace

namespace TZFirebirdErrors {

QString messageOf(const TZFirebirdApi &api, const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *p = status;
    // Each call writes one message and moves p past it; 0 means the vector has no more.
    while (api.interpret(buffer, sizeof buffer, &p) > 0)
        lines.append(QString::fromUtf8(buffer));
    return lines.join(QLatin1Char('\n'));
}

QString mapPositions(const QString &message, const TZRewrittenSql &sql, int &index)
{
    static const QRegularExpression re(QStringLiteral("line (-?\\d+), column (-?\\d+)"));
    index = -1;
    QString result;
    qsizetype done = 0;
    auto it = re.globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int line = m.captured(1).toInt();
        const int column = m.captured(2).toInt();
        // Lines end at LF, as the server counts them; rewriting changes no
        // line, only columns after a placeholder.
        int lineStart = 0;
        // Walks to the start of the wanted line. If the text has fewer lines, indexOf() gives -1
        // and the loop stops.
        for (int l = 1; l < line && lineStart >= 0; ++l) {
            lineStart = int(sql.sql.indexOf(QLatin1Char('\n'), lineStart));
            if (lineStart >= 0)
                ++lineStart;
        }
        // A position that cannot be placed keeps its wording: done is not moved, so the text is
        // copied unchanged with the next piece.
        if (lineStart < 0 || line < 1 || column < 1)
            continue;
        // The server counts the column in bytes of the UTF-8 text.
        qsizetype lineEnd = sql.sql.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = sql.sql.size();
        const QByteArray lineBytes = sql.sql.mid(lineStart, lineEnd - lineStart).toUtf8();
        if (column - 1 > lineBytes.size())
            continue;
        // Turns bytes into UTF-16 units. In the line "é = y" column 4 has three bytes before it,
        // which decode to two units, so without a placeholder ahead the reported column is 3.
        const int rewritten = lineStart + int(QString::fromUtf8(lineBytes.left(column - 1)).size());
        const int originalLineStart = sql.positionMap.toOriginal(lineStart);
        const int original = sql.positionMap.toOriginal(rewritten);
        index = original;
        result += message.mid(done, m.capturedStart() - done);
        result += QStringLiteral("line %1, column %2").arg(line).arg(original - originalLineStart + 1);
        done = m.capturedEnd();
    }
    result += message.mid(done);
    return result;
}

} // namespace TZFirebirdErrors

// Transactions still open are rolled back first, since the engine refuses to detach while one is
// active. Errors are ignored here: a destructor has no one to report them to.
TZFirebirdDb::~TZFirebirdDb()
{
    ISC_STATUS_ARRAY status;
    for (const auto &tx : {explicitTx, autoTx}) {
        if (tx && tx->handle)
            api->rollbackTransaction(status, &tx->handle);
    }
    if (db)
        api->detachDatabase(status, &db);
}

void TZFirebirdDb::raise(const ISC_STATUS *status, const TZRewrittenSql *sql) const
{
    QString message = TZFirebirdErrors::messageOf(*api, status);
    char state[6] = {};
    api->sqlstate(state, status);
    int position = -1;
    if (sql)
        message = TZFirebirdErrors::mapPositions(message, *sql, position);
    if (isLost(status))
        throw EZSQLConnectionLost(message, QString::fromLatin1(state), int(status[1]), position);
    throw EZSQLException(message, QString::fromLatin1(state), int(status[1]), position);
}

std::shared_ptr<TZFirebirdTx> TZFirebirdDb::begin(TZTransactIsolationLevel level, bool readOnlyTx, bool autoCommit)
{
    auto tx = std::make_shared<TZFirebirdTx>();
    tx->autoCommit = autoCommit;
    // A read-only connection stays read-only even when the caller asks for a writable transaction.
    // The block must outlive the call below, which reads it through a pointer.
    const QByteArray block = tpb(level, readOnlyTx || readOnly);
    TransactionBlock teb{&db, int(block.size()), block.constData()};
    ISC_STATUS_ARRAY status;
    api->startMultiple(status, &tx->handle, 1, &teb);
    check(status);
    return tx;
}

std::shared_ptr<TZFirebirdTx> TZFirebirdDb::current()
{
    // The explicit transaction wins even if an auto-commit one is still open for its cursors; that
    // one ends through cursorEnded().
    if (explicitTx)
        return explicitTx;
    if (!autoTx)
        autoTx = begin(tiReadCommitted, readOnly, true);
    return autoTx;
}

void TZFirebirdDb::statementDone(TZFirebirdTx &tx, bool failed)
{
    if (!tx.autoCommit || tx.ended)
        return;
    ISC_STATUS_ARRAY status;
    if (tx.cursors > 0) {
        // Open cursors read on; the work done so far is committed now.
        api->commitRetaining(status, &tx.handle);
        check(status);
        return;
    }
    // A failed statement left nothing behind (the engine undid it).
    if (failed)
        rollback(tx);
    else
        commit(tx);
}

void TZFirebirdDb::cursorEnded(TZFirebirdTx &tx)
{
    // Cursors are counted in explicit transactions too, but only an auto-commit one is ended here.
    // With two cursors open, the first to end changes just the count and the second commits.
    if (tx.cursors > 0)
        --tx.cursors;
    if (tx.autoCommit && tx.cursors == 0 && !tx.ended)
        commit(tx);
}

void TZFirebirdDb::commit(TZFirebirdTx &tx)
{
    if (tx.ended)
        return;
    ISC_STATUS_ARRAY status;
    api->commitTransaction(status, &tx.handle);
    // Raises before the state changes, so after a failed commit the transaction is still held and
    // can be rolled back.
    check(status);
    tx.ended = true;
    tx.handle = 0;
    if (explicitTx.get() == &tx)
        explicitTx.reset();
    if (autoTx.get() == &tx)
        autoTx.reset();
}

void TZFirebirdDb::rollback(TZFirebirdTx &tx)
{
    if (tx.ended)
        return;
    ISC_STATUS_ARRAY status;
    api->rollbackTransaction(status, &tx.handle);
    // Here the state is cleared before the check: even when the rollback fails, as on a lost
    // attachment, the transaction is given up and the next statement can begin another.
    tx.ended = true;
    tx.handle = 0;
    if (explicitTx.get() == &tx)
        explicitTx.reset();
    if (autoTx.get() == &tx)
        autoTx.reset();
    check(status);
}

bool TZFirebirdDb::cancel()
{
    // Nothing is sent unless a TZFirebirdRunning object marks a request as running.
    if (running.load() == 0)
        return false;
    ISC_STATUS_ARRAY status;
    api->cancelOperation(status, &db, fb_cancel_raise);
    // True means the engine took the request to cancel; the running call ends with an error of its
    // own in its thread.
    return status[1] == 0;
}
