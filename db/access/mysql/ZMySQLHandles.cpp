/*
 * Keeps one client connection in step while statements, cursors and a reading thread share it.
 * Texts go out through sendWith(), which first clears whatever the previous text still owes, then
 * counts the query so that older streams become stale. Answers are walked with next(), and
 * failures end in raiseWith(), which separates a lost connection from an ordinary error and marks
 * the status flags stale for inTransaction(). Calls that wait on the server are wrapped in
 * Running, the flag that cancel() reads from another thread.
 */
#include "db/access/mysql/ZMySQLHandles.h"

#include "db/access/ZExceptions.h"
#include "db/access/mysql/ZMySQLReadAside.h"

#include <errmsg.h>

#include <utility>

TZMySQLStream::TZMySQLStream() = default;

TZMySQLStream::~TZMySQLStream() = default;

// The reader ends first because its thread reads from `result`, which is freed right after.
void TZMySQLStream::finish()
{
    if (aside)
        aside->finish();
    // Freeing a streamed result reads its remaining rows.
    result.reset();
}

TZMySQLDb::~TZMySQLDb()
{
    if (stream && stream->aside && stream->aside->reading()) {
        // Closing: the server need not send the rest.
        cancel();
        // The reading thread must have ended before the connection it uses is closed below.
        stream->finish();
    }
    if (conn)
        api->close(conn);
    // Closing the connection left them without one: closing them frees them.
    for (MYSQL_STMT *statement : FClosing)
        api->stmtClose(statement);
    endpoint.password.fill('\0');
}

// The order matters: the stream's rows come first on the connection, then the results after it,
// and only then may the statement closes be sent.
void TZMySQLDb::finishPending()
{
    if (stream) {
        stream->finish();
        stream.reset();
    }
    while (api->moreResults(conn)) {
        if (api->nextResult(conn) != 0)
            break;   // the failed statement was the last one run
        // The wrapped result is a temporary, so its rows are freed at once.
        if (api->fieldCount(conn) > 0)
            wrap(api->storeResult(conn));
    }
    for (MYSQL_STMT *statement : std::exchange(FClosing, {}))
        api->stmtClose(statement);
}

void TZMySQLDb::closeStatement(MYSQL_STMT *statement)
{
    // Queued first, so that finishPending() closes it along with any others waiting; if results
    // are still owed, it stays queued until the next send.
    FClosing.push_back(statement);
    if (!stream && !api->moreResults(conn))
        finishPending();
}

void TZMySQLDb::sendWith(TQueryCall call, const QByteArray &sql)
{
    finishPending();
    // The added 1 is the command byte that precedes the text in the packet: with a limit of 1000,
    // a text of 999 bytes is sent and one of 1000 is refused. The connection stays usable, as
    // nothing was sent.
    if (maxPacket > 0 && sql.size() + 1 > maxPacket)
        throw EZSQLException(QStringLiteral("The statement of %1 bytes is larger than the server's max_allowed_packet "
                                            "of %2 bytes; it was not sent.")
                                 .arg(sql.size())
                                 .arg(maxPacket),
                             QStringLiteral("HY000"), 1153);
    // Counted before the call, so a cursor on an earlier stream sees itself as stale even if this
    // text fails.
    ++queries;
    int failed;
    {
        Running running(*this);
        failed = call(conn, sql.constData(), static_cast<unsigned long>(sql.size()));
    }
    if (failed)
        raise();
    statusStale = false;
}

void TZMySQLDb::send(const QByteArray &sql)
{
    sendWith(api->realQuery, sql);
}

void TZMySQLDb::sendOnly(const QByteArray &sql)
{
    sendWith(api->sendQuery, sql);
}

// A refusal by the server appears here when the text went out through sendOnly(); success means
// the status flags are fresh again.
void TZMySQLDb::readAnswer()
{
    my_bool failed;
    {
        Running running(*this);
        failed = api->readQueryResult(conn);
    }
    if (failed)
        raise();
    statusStale = false;
}

bool TZMySQLDb::next()
{
    if (!api->moreResults(conn))
        return false;
    int status;
    {
        Running running(*this);
        status = api->nextResult(conn);
    }
    // The library returns 0 for a further result, -1 for none and a positive number when the next
    // statement failed.
    if (status > 0)
        raise();
    return status == 0;
}

// Each result is stored whole so that the connection can move on to the next one. For "SELECT 1;
// DO 0; SELECT 2" the rows of SELECT 2 are returned, and those of SELECT 1 are freed when `last`
// is replaced.
TZMyResultPtr TZMySQLDb::run(const QByteArray &sql)
{
    send(sql);
    TZMyResultPtr last = wrap(nullptr);
    do {
        if (api->fieldCount(conn) > 0) {
            TZMyResultPtr result = wrap(nullptr);
            {
                Running running(*this);
                result = wrap(api->storeResult(conn));
            }
            // Columns were announced, so a null result is a failure and not a statement without
            // rows.
            if (!result)
                raise();
            last = std::move(result);
        }
    } while (next());
    return last;
}

std::optional<bool> TZMySQLDb::inTransaction()
{
    // Asking the server would send a text, and that would drop the rows of the stream.
    if (stream)
        return std::nullopt;
    if (statusStale) {
        try {
            // MariaDB tells it as a variable; a server without it gives the
            // flags with the answer to any statement.
            try {
                TZMyResultPtr result = run("SELECT @@in_transaction");
                MYSQL_ROW row = result ? api->fetchRow(result.get()) : nullptr;
                if (row && row[0])
                    return qstrcmp(row[0], "0") != 0;
            } catch (const EZSQLConnectionLost &) {
                // Passed to the outer handler, since DO 0 could not succeed on a lost connection.
                throw;
            } catch (const EZSQLException &) {
                // Success clears statusStale and brings the flags that are read below.
                run("DO 0");
            }
        } catch (const EZDatabaseError &) {
            // A lost connection shows at the next statement.
            return std::nullopt;
        }
    }
    unsigned status = 0;
    if (!api->getInfo || api->getInfo(conn, MARIADB_CONNECTION_SERVER_STATUS, &status))
        return std::nullopt;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

QStringList TZMySQLDb::takeWarnings()
{
    QStringList texts;
    // SHOW WARNINGS is a text of its own, so it is not sent while a stream is open or when the
    // count is already zero.
    if (!api->warningCount || stream || api->warningCount(conn) == 0)
        return texts;
    TZMyResultPtr result = run("SHOW WARNINGS");
    while (MYSQL_ROW row = result ? api->fetchRow(result.get()) : nullptr) {
        const QByteArray level(row[0] ? row[0] : "");
        if (level.compare("Note", Qt::CaseInsensitive) == 0)
            continue;
        texts << QStringLiteral("%1 %2: %3")
                     .arg(QString::fromUtf8(level), QString::fromUtf8(row[1] ? row[1] : ""),
                          QString::fromUtf8(row[2] ? row[2] : ""));
    }
    return texts;
}

QByteArray TZMySQLDb::quote(const QString &text) const
{
    return quote(text.toUtf8());
}

QByteArray TZMySQLDb::quote(const QByteArray &utf8) const
{
    // Room for the worst case: every byte doubled, two quotes and the library's closing zero. For
    // the 4 bytes of it's the buffer has 11; the escaped text takes 5, the closing quote goes to
    // index 6 and the result is cut to 7.
    QByteArray escaped(utf8.size() * 2 + 3, Qt::Uninitialized);
    escaped[0] = '\'';
    // The connection knows whether backslashes escape (NO_BACKSLASH_ESCAPES).
    const unsigned long length = api->realEscapeString(conn, escaped.data() + 1, utf8.constData(),
                                                       static_cast<unsigned long>(utf8.size()));
    if (length == static_cast<unsigned long>(-1))
        throw EZSQLException(QStringLiteral("A text could not be escaped for the server."), QStringLiteral("HY000"));
    escaped[qsizetype(length) + 1] = '\'';
    escaped.truncate(qsizetype(length) + 2);
    return escaped;
}

// Uses a handle of its own because `conn` is busy in the waiting call. True means that the server
// accepted the KILL QUERY, not that the statement has already ended; its own thread learns that
// from the call it waits in.
bool TZMySQLDb::cancel()
{
    if (!FRunning.load())
        return false;
    MYSQL *killer = api->init(nullptr);
    if (!killer)
        return false;
    // A dead network must not hold the caller (the UI thread) for long.
    const unsigned timeout = 3;
    api->options(killer, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    api->options(killer, MYSQL_OPT_READ_TIMEOUT, &timeout);
    api->options(killer, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    api->options(killer, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!endpoint.pluginDir.isEmpty())
        api->options(killer, MYSQL_PLUGIN_DIR, endpoint.pluginDir.constData());
    bool done = false;
    if (api->realConnect(killer, endpoint.host.isEmpty() ? nullptr : endpoint.host.constData(),
                         endpoint.user.constData(), endpoint.password.constData(), nullptr, endpoint.port,
                         endpoint.socket.isEmpty() ? nullptr : endpoint.socket.constData(), 0)) {
        const QByteArray kill = "KILL QUERY " + QByteArray::number(quint64(threadId));
        done = api->realQuery(killer, kill.constData(), static_cast<unsigned long>(kill.size())) == 0;
    }
    api->close(killer);
    return done;
}

bool TZMySQLDb::isLostCode(unsigned code)
{
    // 1927: the server killed the connection (MariaDB says so before it closes).
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED
        || code == 1927;
}

void TZMySQLDb::raise() const
{
    raiseWith(api->errorNumber(conn), api->error(conn), api->sqlState(conn));
}

void TZMySQLDb::raise(MYSQL_STMT *statement) const
{
    raiseWith(api->stmtErrorNumber(statement), api->stmtError(statement), api->stmtSqlState(statement));
}

void TZMySQLDb::raiseWith(unsigned code, const char *text, const char *sqlState) const
{
    QString message = QString::fromUtf8(text);
    QString state = QString::fromLatin1(sqlState);
    // Handled apart from isLostCode(): the server's own refusal costs the connection, whereas the
    // check in sendWith() raises the same code as an ordinary error.
    if (code == 1153) {
        // The server closes the connection after a packet over its limit.
        message = QStringLiteral("The statement is larger than the server's max_allowed_packet%1; the server closed "
                                 "the connection.")
                      .arg(maxPacket > 0 ? QStringLiteral(" of %1 bytes").arg(maxPacket) : QString());
        throw EZSQLConnectionLost(message, QStringLiteral("08S01"), int(code));
    }
    if (isLostCode(code)) {
        if (message.isEmpty())
            message = QStringLiteral("The connection to the server at %1 was lost.").arg(place);
        // The general state HY000 is replaced by the one for a broken communication link; a more
        // specific state is kept.
        if (state.isEmpty() || state == u"HY000")
            state = QStringLiteral("08S01");
        throw EZSQLConnectionLost(message, state, int(code));
    }
    // Reached only by errors that leave the connection open, where inTransaction() can still ask
    // the server.
    statusStale = true;
    if (message.isEmpty())
        message = QStringLiteral("The MySQL client library reported an error without a text.");
    throw EZSQLException(message, state, int(code));
}
