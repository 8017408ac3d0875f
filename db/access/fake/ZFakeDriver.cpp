#include "db/access/fake/ZFakeDriver.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowWriters.h"
#include "db/access/fake/ZFakeServer.h"

#include <QThread>

#include <utility>

namespace {

struct CursorState
{
    TZFakeResult result;
    int next = 0;
    bool blocking = false;
    bool endsWithTransaction = false;
    bool valid = true;

    bool unread() const { return valid && next < result.rows.size(); }
};

struct ConnectionState
{
    std::shared_ptr<TZFakeServer> server;
    std::atomic<int> inside{0};
    std::atomic<bool> cancelled{false};
    bool dead = false;
    bool inTransaction = false;
    std::weak_ptr<CursorState> blockingCursor;
    QList<std::weak_ptr<CursorState>> transactionCursors;
};

// Every driver call enters the connection; a second thread inside at the
// same time is what the layer's lock must prevent.
class Enter
{
public:
    explicit Enter(ConnectionState &state) : FState(state)
    {
        if (FState.inside.fetch_add(1) > 0)
            FState.server->countOverlap();
        // Give an unguarded second thread the chance to run into this one.
        QThread::yieldCurrentThread();
        if (FState.server->takeLoss())
            FState.dead = true;
        if (FState.dead) {
            FState.inside.fetch_sub(1);
            throw EZSQLConnectionLost(QStringLiteral("server closed the connection unexpectedly"),
                                      QStringLiteral("08006"));
        }
    }
    ~Enter() { FState.inside.fetch_sub(1); }

private:
    ConnectionState &FState;
};

QString firstWord(const QString &sql)
{
    const QString t = sql.trimmed();
    qsizetype end = 0;
    while (end < t.size() && t.at(end).isLetter())
        ++end;
    return t.left(end).toUpper();
}

class FakeCursor : public IZDriverCursor
{
public:
    FakeCursor(std::shared_ptr<ConnectionState> connection, std::shared_ptr<CursorState> state)
        : FConnection(std::move(connection)), FState(std::move(state))
    {
    }

    int columnCount() const override { return int(FState->result.columns.size()); }
    const TZColumnDesc &column(int index) const override { return FState->result.columns.at(index); }

    bool fetch(IZRowWriter &row) override
    {
        Enter enter(*FConnection);
        if (!FState->valid)
            throw EZSQLException(QStringLiteral("cursor is no longer valid: its transaction ended"));
        if (FState->next >= FState->result.rows.size()) {
            if (!FState->result.fetchError.isEmpty()) {
                const QString error = std::exchange(FState->result.fetchError, QString());
                throw EZSQLException(error, FState->result.sqlState);
            }
            return false;
        }
        if (const auto &hook = FConnection->server->fetchHook)
            hook(FState->next + 1);
        const QVariantList &values = FState->result.rows.at(FState->next++);
        // Columns a scripted row leaves out are NULL.
        for (int c = 0; c < columnCount(); ++c)
            writeVariant(row, c, c < values.size() ? values.at(c) : QVariant());
        return true;
    }

    bool blocksConnection() const override { return FState->blocking && FState->unread(); }
    bool endsWithTransaction() const override { return FState->endsWithTransaction && FState->unread(); }

private:
    std::shared_ptr<ConnectionState> FConnection;
    std::shared_ptr<CursorState> FState;
};

class FakeStatement : public IZDriverStatement
{
public:
    FakeStatement(std::shared_ptr<ConnectionState> connection, const TZRewrittenSql &sql)
        : FConnection(std::move(connection)), FSql(sql)
    {
    }

    TZDriverResult execute(const QList<TZBindValue> &values) override
    {
        Enter enter(*FConnection);
        ConnectionState &c = *FConnection;
        if (auto blocking = c.blockingCursor.lock(); blocking && blocking->unread())
            throw EZSQLException(QStringLiteral("Commands out of sync; you can't run this command now"),
                                 QStringLiteral("HY000"));
        c.server->note(QStringLiteral("execute ") + FSql.sql.trimmed());
        FValues = values;
        c.cancelled = false;
        c.server->waitIfHeld(c.cancelled);
        const QString word = firstWord(FSql.sql);
        if (word == u"BEGIN")
            c.inTransaction = true;
        else if (word == u"COMMIT" || word == u"END" || word == u"ROLLBACK")
            c.inTransaction = false;
        FPending = c.server->resultsFor(FSql.sql, values);
        FOutputs = FPending.isEmpty() ? QVariantList() : FPending.first().outputValues;
        std::optional<TZDriverResult> first = takeNext();
        return first ? std::move(*first) : TZDriverResult{};
    }

    std::optional<TZDriverResult> nextResult() override
    {
        Enter enter(*FConnection);
        return takeNext();
    }

    QVariantList outputValues() const override { return FOutputs; }

private:
    std::optional<TZDriverResult> takeNext()
    {
        if (FPending.isEmpty())
            return std::nullopt;
        TZFakeResult r = FPending.takeFirst();
        if (!r.error.isEmpty()) {
            FPending.clear();
            QString message = r.error;
            int position = -1;
            if (r.errorPosition >= 0) {
                position = FSql.positionMap.toOriginal(r.errorPosition);
                message += QStringLiteral("\nPosition: %1").arg(position);
            }
            throw EZSQLException(message, r.sqlState, 1, position);
        }
        TZDriverResult result;
        if (r.columns.isEmpty()) {
            result.rowsAffected = r.rowsAffected;
            return result;
        }
        ConnectionState &c = *FConnection;
        auto state = std::make_shared<CursorState>();
        state->result = std::move(r);
        state->blocking = c.server->blockingCursors;
        state->endsWithTransaction = c.server->cursorsEndWithTransaction;
        if (state->blocking)
            c.blockingCursor = state;
        if (state->endsWithTransaction)
            c.transactionCursors.append(state);
        result.cursor = std::make_unique<FakeCursor>(FConnection, state);
        return result;
    }

    std::shared_ptr<ConnectionState> FConnection;
    TZRewrittenSql FSql;
    QList<TZBindValue> FValues;
    QList<TZFakeResult> FPending;
    QVariantList FOutputs;
};

class FakeConnection : public IZDriverConnection
{
public:
    explicit FakeConnection(std::shared_ptr<TZFakeServer> server)
        : FState(std::make_shared<ConnectionState>())
    {
        FState->server = std::move(server);
    }

    ~FakeConnection() override { FState->server->note(QStringLiteral("disconnect")); }

    TZDriverCapabilities capabilities() const override { return FState->server->capabilities; }

    std::unique_ptr<IZDriverStatement> prepare(const TZRewrittenSql &sql, const TZProperties &) override
    {
        Enter enter(*FState);
        return std::make_unique<FakeStatement>(FState, sql);
    }

    void begin(TZTransactIsolationLevel level, bool readOnly) override
    {
        Enter enter(*FState);
        FState->server->note(QStringLiteral("begin %1%2").arg(isolationLevelName(level),
                                                              readOnly ? QStringLiteral(" read only") : QString()));
        FState->inTransaction = true;
    }

    void commit() override { end(QStringLiteral("commit")); }
    void rollback() override { end(QStringLiteral("rollback")); }

    std::optional<bool> serverInTransaction() override
    {
        if (!FState->server->reportsTransactionStatus)
            return std::nullopt;
        return FState->inTransaction;
    }

    bool cancel() override
    {
        FState->server->note(QStringLiteral("cancel"));
        FState->cancelled = true;
        FState->server->wakeAll();
        return true;
    }

    void ping() override
    {
        Enter enter(*FState);
        FState->server->note(QStringLiteral("ping"));
    }

    TZDatabaseInfo databaseInfo() override { return FState->server->databaseInfo; }
    QString clientVersion() override { return QStringLiteral("fake client 1.0"); }
    QString serverVersion() override { return QStringLiteral("fake server 1.0"); }
    TZServerProvider serverProvider() override { return FState->server->serverProvider; }
    TZClientEncoding clientEncoding() override { return {QStringLiteral("UTF8"), 6, 65001}; }
    QString currentCatalog() override { return QStringLiteral("main"); }
    QString loadedLibraryPath() const override { return QString(); }

    std::optional<TZProcedureCall> procedureCall(const TZProcedureDesc &procedure, bool returnsRows) override
    {
        const auto &call = FState->server->procedureCall;
        return call ? call(procedure, returnsRows) : std::nullopt;
    }

    TZResultTablePtr metadata(TZMetaRequest request, const TZMetaArgs &args) override
    {
        Enter enter(*FState);
        FState->server->note(QStringLiteral("metadata"));
        return FState->server->metadataFor(request, args);
    }

private:
    void end(const QString &what)
    {
        Enter enter(*FState);
        FState->server->note(what);
        FState->inTransaction = false;
        for (const auto &weak : std::as_const(FState->transactionCursors)) {
            if (auto cursor = weak.lock())
                cursor->valid = false;
        }
        FState->transactionCursors.clear();
    }

    std::shared_ptr<ConnectionState> FState;
};

} // namespace

std::unique_ptr<IZDriverConnection> TZFakeDriver::connect(const TZConnectInfo &connectInfo)
{
    std::shared_ptr<TZFakeServer> server = TZFakeServer::find(connectInfo.database);
    if (!server)
        throw EZSQLException(QStringLiteral("database \"%1\" does not exist").arg(connectInfo.database),
                             QStringLiteral("3D000"));
    if (!server->password.isEmpty() && server->password != connectInfo.password)
        throw EZSQLException(QStringLiteral("password authentication failed for user \"%1\"").arg(connectInfo.user),
                             QStringLiteral("28P01"));
    server->setConnectInfo(connectInfo);
    server->note(QStringLiteral("connect"));
    return std::make_unique<FakeConnection>(server);
}
