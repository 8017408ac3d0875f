/*
 * Attaches to a Firebird database and runs the layer's requests on that attachment. The
 * constructor builds the parameter block, attaches, then reads the server version and default
 * character set with a query of its own. The state lives in a shared TZFirebirdDb, which the
 * statements from prepare() also hold; begin(), commit(), rollback() and cancel() pass through to
 * it. rows() carries the driver's internal queries, both the constructor's and those of
 * TZFirebirdMetadata, so it can run only once the attachment is open.
 */
#include "db/access/firebird/ZFirebirdConnection.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZReservedWords.h"
#include "db/access/firebird/ZFirebirdMetadata.h"
#include "db/access/firebird/ZFirebirdStatement.h"

#include <iberror.h>

namespace {

// The longest value an item of a parameter block holds: its length is one byte.
constexpr qsizetype kMaxValue = 255;

// A login value as the parameter block takes it, in UTF-8. A longer one is
// refused: cut, it would log on as another user or with another password.
QByteArray valueOf(const QString &value, const QString &what, const QString &target)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > kMaxValue) {
        // The value may be a password, so its bytes are cleared before the exception leaves.
        bytes.fill('\0');
        throw EZSQLException(QStringLiteral("Cannot open the Firebird database %1:\nThe %2 is longer than %3 bytes.")
                                 .arg(target, what)
                                 .arg(kMaxValue),
                             QStringLiteral("08001"));
    }
    return bytes;
}

// A database parameter block.
class ParameterBlock
{
public:
    // The version byte has to come first; the items follow it as tag, length and value.
    ParameterBlock() { FBytes += char(isc_dpb_version1); }
    // Covers the paths that throw while the block is being built, such as a role that is too long
    // after the password was added.
    ~ParameterBlock() { wipe(); }
    ParameterBlock(const ParameterBlock &) = delete;
    ParameterBlock &operator=(const ParameterBlock &) = delete;
    // At most kMaxValue bytes: longer values are refused before the block
    // is built (see valueOf), never cut.
    void add(char item, const QByteArray &value)
    {
        Q_ASSERT(value.size() <= kMaxValue);
        FBytes += item;
        // The length byte is unsigned: a value of 200 bytes is stored as 200, which is why 255 is
        // the limit. A value of 6 bytes takes 8 in the block.
        FBytes += char(quint8(value.size()));
        FBytes += value;
    }
    void addInt(char item, int value)
    {
        FBytes += item;
        FBytes += char(4);
        // Least significant byte first, whatever the byte order of the machine: 10 becomes 0A 00
        // 00 00.
        for (int i = 0; i < 4; ++i)
            FBytes += char((value >> (8 * i)) & 0xFF);
    }
    const QByteArray &bytes() const { return FBytes; }
    // The password's copy does not stay in memory longer than needed.
    void wipe() { FBytes.fill('\0'); }

private:
    QByteArray FBytes;
};

bool hasCode(const ISC_STATUS *status, ISC_STATUS code)
{
    // The status vector is a list of kind and value pairs closed by isc_arg_end. The whole chain
    // is searched, because the code looked for may stand behind a more general first one.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && value == code)
            return true;
        // A counted string takes three slots, kind, length and pointer; without this step the
        // pointer would be read as the next kind.
        if (kind == isc_arg_cstring)
            ++p;
    }
    return false;
}

} // namespace

// FDb is complete before anything here can throw, so its destructor cleans up when the constructor
// fails: it detaches if the attach had succeeded and the query after it raised.
TZFirebirdConnection::TZFirebirdConnection(std::shared_ptr<const TZFirebirdApi> api, const TZConnectInfo &connectInfo)
    : FDb(std::make_shared<TZFirebirdDb>())
{
    FDb->api = std::move(api);
    FDb->embedded = connectInfo.hostName.isEmpty();
    FDb->readOnly = connectInfo.readOnly;

    QString target = connectInfo.database;
    // Host "srv", port 3051 and database "sales" give "srv/3051:sales"; with port 0 the result is
    // "srv:sales" and the client picks its default port.
    if (!FDb->embedded) {
        target = connectInfo.hostName + (connectInfo.port > 0 ? QStringLiteral("/%1").arg(connectInfo.port) : QString())
            + QLatin1Char(':') + connectInfo.database;
    }
    ParameterBlock dpb;
    // The item counts by its presence and has no value. It tells the client that the path and the
    // strings of this block are UTF-8, as valueOf() and toUtf8() produce them.
    dpb.add(isc_dpb_utf8_filename, QByteArray());
    if (!connectInfo.user.isEmpty())
        dpb.add(isc_dpb_user_name, valueOf(connectInfo.user, QStringLiteral("user name"), target));
    if (!connectInfo.password.isEmpty()) {
        QByteArray password = valueOf(connectInfo.password, QStringLiteral("password"), target);
        dpb.add(isc_dpb_password, password);
        // add() has copied the bytes into the block, so this copy can be cleared at once; the
        // block's own copy goes after the attach.
        password.fill('\0');
    }
    const QString role = connectInfo.properties.value(QStringLiteral("role"));
    if (!role.isEmpty())
        dpb.add(isc_dpb_sql_role_name, valueOf(role, QStringLiteral("role"), target));
    dpb.add(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // A server that does not answer ends the attempt as on the other
    // engines, not after the client library's minutes; also for a database
    // field in the client's own "host:path" form.
    dpb.addInt(isc_dpb_connect_timeout, connectInfo.properties.seconds(QStringLiteral("connect_timeout"), 10));
    dpb.addInt(isc_dpb_sql_dialect, SQL_DIALECT_V6);

    ISC_STATUS_ARRAY status;
    const QByteArray path = target.toUtf8();
    FDb->api->attachDatabase(status, short(path.size()), path.constData(), &FDb->db, short(dpb.bytes().size()),
                             dpb.bytes().constData());
    // The client has read the block by now, and clearing it here covers the error path below too.
    dpb.wipe();
    // An error vector starts with 1 and a code that is not zero; after success the second element
    // is 0.
    if (status[0] == 1 && status[1] != 0) {
        // A zero handle keeps the destructor of TZFirebirdDb from detaching something that was
        // never attached.
        FDb->db = 0;
        QString message = TZFirebirdErrors::messageOf(*FDb->api, status);
        // Only for a database opened without a server, where another process holding the file
        // shows up as an I/O or lock error. The text says "may" because an I/O error has other
        // causes too.
        if (FDb->embedded && (hasCode(status, isc_io_error) || hasCode(status, isc_lock_timeout)))
            message += QStringLiteral("\nThe database file may be open in another program that uses it without a "
                                      "server; close that program or connect through a server.");
        // Five characters of SQLSTATE and the closing zero.
        char state[6] = {};
        FDb->api->sqlstate(state, status);
        throw EZSQLException(QStringLiteral("Cannot open the Firebird database %1:\n%2").arg(target, message),
                             QString::fromLatin1(state), int(status[1]));
    }

    const QList<QVariantList> info = rows(QStringLiteral(
        "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"));
    if (!info.isEmpty()) {
        FServerVersion = info.first().value(0).toString();
        FDb->characterSet = info.first().value(1).toString();
    }
}

TZDriverCapabilities TZFirebirdConnection::capabilities() const
{
    TZDriverCapabilities caps;
    caps.paramStyle = TZParamStyle::Question;
    caps.multipleActiveCursors = true;
    caps.nextResultSets = false;
    caps.serverTransactionStatus = true;
    caps.insertReturning = true;
    return caps;
}

std::unique_ptr<IZDriverStatement> TZFirebirdConnection::prepare(const TZRewrittenSql &sql, const TZProperties &)
{
    return std::make_unique<TZFirebirdStatement>(FDb, sql);
}

void TZFirebirdConnection::begin(TZTransactIsolationLevel level, bool readOnly)
{
    // A transaction that is already open stays as it is; the level and read-only flag passed now
    // have no effect on it.
    if (!FDb->explicitTx)
        FDb->explicitTx = FDb->begin(level, readOnly, false);
}

void TZFirebirdConnection::commit()
{
    // The temporary shared pointer keeps the transaction object alive during the call, because
    // TZFirebirdDb::commit() resets explicitTx while it still works with the reference. Without an
    // open transaction nothing happens.
    if (FDb->explicitTx)
        FDb->commit(*std::shared_ptr<TZFirebirdTx>(FDb->explicitTx));
}

void TZFirebirdConnection::rollback()
{
    if (FDb->explicitTx)
        FDb->rollback(*std::shared_ptr<TZFirebirdTx>(FDb->explicitTx));
}

std::optional<bool> TZFirebirdConnection::serverInTransaction()
{
    // Answered from the driver's own state without asking the server. The auto-commit transaction
    // does not count.
    return FDb->explicitTx != nullptr;
}

bool TZFirebirdConnection::cancel()
{
    return FDb->cancel();
}

void TZFirebirdConnection::ping()
{
    ISC_STATUS_ARRAY status;
    FDb->api->ping(status, &FDb->db);
    // Goes through check(), so a dead attachment raises EZSQLConnectionLost and not just a general
    // error.
    FDb->check(status);
}

TZDatabaseInfo TZFirebirdConnection::databaseInfo()
{
    TZDatabaseInfo info;
    info.supportsMixedCaseIdentifiers = false;
    info.storesUpperCaseIdentifiers = true;
    info.storesLowerCaseIdentifiers = false;
    info.storesMixedCaseIdentifiers = false;
    info.identifierQuoteString = QStringLiteral("\"");
    info.productName = QStringLiteral("Firebird");
    info.setReservedWords(ZKnownReservedWords(spFirebird));
    info.productVersion = FServerVersion;
    info.serverVersion = FServerVersion;
    return info;
}

QString TZFirebirdConnection::clientVersion()
{
    char buffer[256] = {};
    FDb->api->clientVersion(buffer);
    return QString::fromLatin1(buffer);
}

QString TZFirebirdConnection::serverVersion()
{
    return FServerVersion;
}

TZClientEncoding TZFirebirdConnection::clientEncoding()
{
    // Fixed, because the constructor asks for UTF8 as the connection character set whatever the
    // database's default is.
    return {QStringLiteral("UTF8"), 4, 65001};
}

QString TZFirebirdConnection::loadedLibraryPath() const
{
    return FDb->api->library->loadedPath();
}

TZResultTablePtr TZFirebirdConnection::metadata(TZMetaRequest request, const TZMetaArgs &args)
{
    return TZFirebirdMetadata(*this).request(request, args);
}

std::optional<TZProcedureCall> TZFirebirdConnection::procedureCall(const TZProcedureDesc &procedure, bool)
{
    // A function is known by its result standing first, which is where
    // TZFirebirdMetadata::procedureColumns() puts it.
    const bool function = !procedure.params.isEmpty() && procedure.params.first().direction == ptResult;
    QStringList inputs;
    for (const TZProcedureParam &p : procedure.params) {
        // Outputs and the result are left out of the argument list. Inputs with the markers a and
        // b become ":a, :b".
        if (p.direction == ptInput || p.direction == ptInputOutput)
            inputs.append(u':' + p.marker);
    }
    const QString arguments = inputs.join(QStringLiteral(", "));
    TZProcedureCall call;
    call.outputs = TZProcedureOutputs::FirstRow;
    if (function) {
        // Unlike a procedure, a function keeps its parentheses when it has no inputs.
        call.sql = QStringLiteral("SELECT %1(%2) FROM RDB$DATABASE").arg(procedure.callName, arguments);
        return call;
    }
    // A procedure without inputs is named without parentheses.
    const QString target = inputs.isEmpty() ? procedure.callName
                                            : QStringLiteral("%1(%2)").arg(procedure.callName, arguments);
    call.sql = procedure.hasResultSetColumns ? QStringLiteral("SELECT * FROM ") + target
                                             : QStringLiteral("EXECUTE PROCEDURE ") + target;
    return call;
}

QList<QVariantList> TZFirebirdConnection::rows(const QString &sql, const QVariantList &values)
{
    TZRewrittenSql text;
    text.sql = sql;
    // The statement shares FDb, so the query runs in whatever transaction current() gives: the
    // explicit one if it is open, else the auto-commit one.
    TZFirebirdStatement statement(FDb, text);
    return statement.fetchAllRows(values);
}
