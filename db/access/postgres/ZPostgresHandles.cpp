#include "db/access/postgres/ZPostgresHandles.h"

#include "db/access/ZExceptions.h"

#include <vector>

namespace {

QString field(const TZPostgresApi &api, const PGresult *result, int code)
{
    const char *text = api.resultErrorField(result, code);
    return text ? QString::fromUtf8(text) : QString();
}

// The 0-based UTF-16 index of the `characters`-th code point (1-based, as
// the server counts) of `text`.
int utf16IndexOfCharacter(const QString &text, int characters)
{
    int index = 0;
    for (int n = 1; n < characters && index < text.size(); ++n)
        index += (text.at(index).isHighSurrogate() && index + 1 < text.size()) ? 2 : 1;
    return index;
}

QString trimmed(QString text)
{
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

TZPostgresDb::~TZPostgresDb()
{
    if (cancelHandle)
        api->freeCancel(cancelHandle);
    if (conn)
        api->finish(conn);
}

void TZPostgresDb::send(const QByteArray &sql, int count, const unsigned *types, const char *const *values,
                        const int *lengths, const int *formats, bool singleRow)
{
    finishPending();
    const int sent = count == 0 && !types
        ? api->sendQuery(conn, sql.constData())
        : api->sendQueryParams(conn, sql.constData(), count, types, values, lengths, formats, 0);
    if (!sent)
        raiseConnectionError();
    ++queries;
    FPending = true;
    FRunning = true;
    if (singleRow)
        api->setSingleRowMode(conn);
}

TZPgResultPtr TZPostgresDb::nextResult()
{
    if (!FPending)
        return wrap(nullptr);
    for (int copies = 0;; ++copies) {
        TZPgResultPtr result = wrap(api->getResult(conn));
        if (!result) {
            FPending = false;
            FRunning = false;
            return result;
        }
        const ExecStatusType status = api->resultStatus(result.get());
        if (status == PGRES_COPY_IN) {
            // Nothing here can feed the server file data; it answers the
            // refusal with an error result, which comes next.
            api->putCopyEnd(conn, "COPY FROM STDIN is not supported by this program.");
            continue;
        }
        if (status == PGRES_COPY_OUT) {
            char *buffer = nullptr;
            while (api->getCopyData(conn, &buffer, 0) > 0) {
                api->freemem(buffer);
                buffer = nullptr;
            }
            continue;   // the command's own result follows
        }
        if (status == PGRES_COPY_BOTH)
            raise(result.get());
        return result;
    }
}

void TZPostgresDb::finishPending()
{
    while (FPending)
        nextResult();
}

TZPgResultPtr TZPostgresDb::run(const char *sql)
{
    return run(sql, {});
}

TZPgResultPtr TZPostgresDb::run(const char *sql, const QList<QByteArray> &values)
{
    std::vector<const char *> texts;
    texts.reserve(size_t(values.size()));
    for (const QByteArray &value : values)
        texts.push_back(value.isNull() ? nullptr : value.constData());
    send(QByteArray(sql), int(texts.size()), nullptr, texts.data(), nullptr, nullptr, false);
    TZPgResultPtr failure = wrap(nullptr), last = wrap(nullptr);
    while (TZPgResultPtr result = nextResult()) {
        if (api->resultStatus(result.get()) == PGRES_FATAL_ERROR) {
            if (!failure)
                failure = std::move(result);
        } else {
            last = std::move(result);
        }
    }
    if (failure)
        raise(failure.get());
    if (api->status(conn) == CONNECTION_BAD)
        raiseConnectionError();
    return last;
}

int TZPostgresDb::runPipeline(const QByteArray &sql, int count, const std::vector<TZPgRowParams> &rows,
                              TZPgResultPtr &failure, qint64 &affected)
{
    finishPending();
    if (!api->enterPipelineMode(conn))
        raiseConnectionError();
    ++queries;
    FRunning = true;
    struct Leave
    {
        TZPostgresDb &db;
        ~Leave()
        {
            db.FRunning = false;
            // Leaving needs every result read; after a lost connection
            // nothing matters any more.
            if (db.api->status(db.conn) != CONNECTION_BAD)
                db.api->exitPipelineMode(db.conn);
        }
    } leave{*this};

    bool sent = api->sendPrepare(conn, "", sql.constData(), count, nullptr) == 1;
    for (size_t i = 0; sent && i < rows.size(); ++i)
        sent = api->sendQueryPrepared(conn, "", count, rows[i].values, rows[i].lengths, rows[i].formats, 0) == 1;
    sent = sent && api->pipelineSync(conn) == 1;
    if (!sent)
        raiseConnectionError();

    // One unit per command sent (the prepare first), each ended by a null
    // result, then the sync's own result.
    int done = 0;
    for (int unit = -1; unit < int(rows.size()); ++unit) {
        bool ran = true;
        while (TZPgResultPtr result = wrap(api->getResult(conn))) {
            const ExecStatusType status = api->resultStatus(result.get());
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
                ran = false;
                if (!failure)
                    failure = std::move(result);
            } else if (status == PGRES_PIPELINE_ABORTED) {
                ran = false;
            } else if (unit >= 0 && !failure) {
                const char *tuples = api->cmdTuples(result.get());
                if (tuples && *tuples)
                    affected += QByteArray(tuples).toLongLong();
            }
        }
        if (api->status(conn) == CONNECTION_BAD) {
            if (failure)
                raise(failure.get());
            raiseConnectionError();
        }
        if (unit >= 0 && ran && !failure)
            ++done;
    }
    for (;;) {
        TZPgResultPtr result = wrap(api->getResult(conn));
        if (result && api->resultStatus(result.get()) == PGRES_PIPELINE_SYNC)
            break;
        if (!result && api->status(conn) == CONNECTION_BAD) {
            if (failure)
                raise(failure.get());
            raiseConnectionError();
        }
        if (!result)
            break;
    }
    return done;
}

bool TZPostgresDb::runGroupedPipeline(const QByteArray &groupSql, int groupCount, size_t groups,
                                      const std::function<TZPgRowParams(size_t)> &group, const QByteArray &sql,
                                      int count, size_t rows, const std::function<TZPgRowParams(size_t)> &row,
                                      qint64 &affected)
{
    finishPending();
    if (!api->enterPipelineMode(conn))
        raiseConnectionError();
    ++queries;
    FRunning = true;
    struct Leave
    {
        TZPostgresDb &db;
        ~Leave()
        {
            db.FRunning = false;
            if (db.api->status(db.conn) != CONNECTION_BAD)
                db.api->exitPipelineMode(db.conn);
        }
    };
    // The grouped text prepared under its name, or prepared now under a new
    // one (the one before it let go first).
    const bool reuse = groups > 0 && !FGroupName.isEmpty() && FGroupText == groupSql;
    const QByteArray stale = groups > 0 && !reuse ? std::exchange(FGroupName, QByteArray()) : QByteArray();
    const QByteArray name = reuse || groups == 0 ? FGroupName
                                                 : QByteArrayLiteral("ol_batch_group_") + QByteArray::number(++FGroupNames);
    // Commands in the order sent, from 0; -1 for one not sent.
    int next = 0;
    const int savepoint = next++;
    const int deallocate = stale.isEmpty() ? -1 : next++;
    const int prepare = groups > 0 && !reuse ? next++ : -1;
    bool failed = false;
    bool prepared = false;
    bool nameLost = false;
    qint64 counted = 0;
    {
        Leave leave{*this};
        // The savepoint lets a failure undo the batch alone, so that the rows
        // can run again one at a time with the transaction as it was.
        bool sent = api->sendQueryParams(conn, "SAVEPOINT ol_batch_rows", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        if (deallocate >= 0)
            sent = sent
                && api->sendQueryParams(conn, ("DEALLOCATE " + stale).constData(), 0, nullptr, nullptr, nullptr,
                                        nullptr, 0)
                    == 1;
        if (prepare >= 0)
            sent = sent && api->sendPrepare(conn, name.constData(), groupSql.constData(), groupCount, nullptr) == 1;
        for (size_t i = 0; sent && i < groups; ++i) {
            const TZPgRowParams values = group(i);
            sent = api->sendQueryPrepared(conn, name.constData(), groupCount, values.values, values.lengths,
                                          values.formats, 0)
                == 1;
        }
        if (rows > 0) {
            sent = sent && api->sendPrepare(conn, "", sql.constData(), count, nullptr) == 1;
            for (size_t i = 0; sent && i < rows; ++i) {
                const TZPgRowParams values = row(i);
                sent = api->sendQueryPrepared(conn, "", count, values.values, values.lengths, values.formats, 0) == 1;
            }
        }
        sent = sent
            && api->sendQueryParams(conn, "RELEASE SAVEPOINT ol_batch_rows", 0, nullptr, nullptr, nullptr, nullptr, 0)
                == 1;
        sent = sent && api->pipelineSync(conn) == 1;
        if (!sent)
            raiseConnectionError();

        // Every command's results end with a null result; the sync's own
        // result ends the lot.
        const size_t commands = size_t(next) + 1 + groups + (rows == 0 ? 0 : 1 + rows);
        size_t ends = 0;
        for (;;) {
            TZPgResultPtr result = wrap(api->getResult(conn));
            if (!result) {
                if (api->status(conn) == CONNECTION_BAD || ++ends > commands)
                    raiseConnectionError();
                continue;
            }
            const ExecStatusType status = api->resultStatus(result.get());
            if (status == PGRES_PIPELINE_SYNC)
                break;
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_PIPELINE_ABORTED) {
                failed = true;
                // The prepared text is gone (DEALLOCATE or DISCARD in the
                // session): it is prepared again next time.
                const char *state = api->resultErrorField(result.get(), PG_DIAG_SQLSTATE);
                if (state && qstrcmp(state, "26000") == 0)
                    nameLost = true;
            } else if (status == PGRES_COMMAND_OK) {
                if (int(ends) == prepare)
                    prepared = true;
                else if (int(ends) != savepoint && int(ends) != deallocate) {
                    const char *tuples = api->cmdTuples(result.get());
                    if (tuples && *tuples)
                        counted += QByteArray(tuples).toLongLong();
                }
            }
        }
    }
    // A prepared statement outlives a rollback.
    if (prepared) {
        FGroupName = name;
        FGroupText = groupSql;
    } else if (reuse && nameLost) {
        FGroupName.clear();
    }
    if (!failed) {
        affected += counted;
        return true;
    }
    undoBatch();
    return false;
}

void TZPostgresDb::undoBatch()
{
    // The transaction is aborted; back to the savepoint, which then goes.
    run("ROLLBACK TO SAVEPOINT ol_batch_rows");
    run("RELEASE SAVEPOINT ol_batch_rows");
}

bool TZPostgresDb::runCopy(const QByteArray &sql, QByteArray &buffer, const std::function<bool(QByteArray &)> &next,
                           qint64 &affected)
{
    finishPending();
    // One text: the savepoint, the COPY, whose data follows, and the
    // savepoint's release, which the server skips once the COPY fails.
    if (!api->sendQuery(conn, ("SAVEPOINT ol_batch_rows; " + sql + "; RELEASE SAVEPOINT ol_batch_rows").constData()))
        raiseConnectionError();
    ++queries;
    FRunning = true;
    struct Done
    {
        TZPostgresDb &db;
        ~Done() { db.FRunning = false; }
    } done{*this};
    TZPgResultPtr failure = wrap(nullptr);
    qint64 counted = 0;
    // Reads results up to the end of the text (false) or up to the point
    // where the server waits for the data (true).
    const auto read = [&] {
        while (TZPgResultPtr result = wrap(api->getResult(conn))) {
            const ExecStatusType status = api->resultStatus(result.get());
            if (status == PGRES_COPY_IN)
                return true;
            if (status == PGRES_COMMAND_OK) {
                const char *tag = api->cmdStatus(result.get());
                if (tag && qstrncmp(tag, "COPY ", 5) == 0)
                    counted += QByteArray(tag + 5).toLongLong();
            } else if (!failure) {
                failure = std::move(result);
            }
        }
        return false;
    };
    // The first rows are written while the server starts the COPY.
    buffer.resize(0);
    bool more = next(buffer);
    if (read()) {
        // After a failure the server drops the data up to its end: the rest
        // still goes, so that the COPY ends in step. Ended, the server answers
        // with the COPY's outcome.
        while (buffer.isEmpty() || api->putCopyData(conn, buffer.constData(), int(buffer.size())) == 1) {
            if (!more)
                break;
            buffer.resize(0);
            more = next(buffer);
        }
        api->putCopyEnd(conn, nullptr);
        while (read()) {
            // Never a second COPY in the text; were there one, it ends empty.
            api->putCopyEnd(conn, nullptr);
        }
    }
    if (api->status(conn) == CONNECTION_BAD) {
        if (failure)
            raise(failure.get());
        raiseConnectionError();
    }
    if (failure) {
        undoBatch();
        // A cancel stops the batch, rather than its rows running again.
        const char *state = api->resultErrorField(failure.get(), PG_DIAG_SQLSTATE);
        if (state && qstrcmp(state, "57014") == 0)
            raise(failure.get());
        return false;
    }
    affected += counted;
    return true;
}

bool TZPostgresDb::cancel()
{
    if (!FRunning.load() || !cancelHandle)
        return false;
    char message[256] = {};
    // libpq's cancel is safe from any thread: it opens its own connection.
    return api->cancel(cancelHandle, message, int(sizeof message)) == 1;
}

void TZPostgresDb::raise(const PGresult *result, const TZRewrittenSql *sql) const
{
    const TZPostgresApi &a = *api;
    const QString severity = field(a, result, PG_DIAG_SEVERITY);
    const QString primary = field(a, result, PG_DIAG_MESSAGE_PRIMARY);
    QString message;
    if (primary.isEmpty()) {
        message = trimmed(QString::fromUtf8(a.resultErrorMessage(result)));
        if (message.isEmpty())
            message = trimmed(QString::fromUtf8(a.errorMessage(conn)));
    } else {
        message = (severity.isEmpty() ? QStringLiteral("ERROR") : severity) + QStringLiteral(":  ") + primary;
        const struct
        {
            int code;
            const char *label;
        } extras[] = {{PG_DIAG_MESSAGE_DETAIL, "DETAIL"}, {PG_DIAG_MESSAGE_HINT, "HINT"}, {PG_DIAG_CONTEXT, "CONTEXT"}};
        for (const auto &extra : extras) {
            const QString text = field(a, result, extra.code);
            if (!text.isEmpty())
                message += QLatin1Char('\n') + QLatin1String(extra.label) + QStringLiteral(":  ") + text;
        }
    }
    int position = -1;
    const QString serverPosition = field(a, result, PG_DIAG_STATEMENT_POSITION);
    if (!serverPosition.isEmpty() && sql) {
        // The server counts characters of the text it was sent, from 1.
        position = sql->positionMap.toOriginal(utf16IndexOfCharacter(sql->sql, serverPosition.toInt()));
        message += QStringLiteral("\nPosition: %1").arg(position + 1);
    }
    QString state = field(a, result, PG_DIAG_SQLSTATE);
    if (a.status(conn) == CONNECTION_BAD) {
        if (state.isEmpty())
            state = QStringLiteral("08006");
        throw EZSQLConnectionLost(message, state, 0, position);
    }
    throw EZSQLException(message, state, 0, position);
}

void TZPostgresDb::raiseConnectionError() const
{
    QString message = trimmed(QString::fromUtf8(api->errorMessage(conn)));
    if (api->status(conn) == CONNECTION_BAD) {
        if (message.isEmpty())
            message = QStringLiteral("The connection to the server at %1 was lost.").arg(place);
        throw EZSQLConnectionLost(message, QStringLiteral("08006"));
    }
    throw EZSQLException(message);
}

void TZPostgresDb::receiveNotice(void *self, const PGresult *result)
{
    auto *db = static_cast<TZPostgresDb *>(self);
    db->notices.append(trimmed(QString::fromUtf8(db->api->resultErrorMessage(result))));
}
