/*
 * Owns the native SQLite handles and wraps stepping, stopping, binding and error reporting. step()
 * numbers each call of sqlite3_step() and publishes the number while the call lasts. abortStep()
 * copies that number from another thread, and the progress handler, which SQLite calls from within
 * the step, ends the step when the two agree.
 */
#include "db/access/sqlite/ZSqliteHandles.h"

#include "db/access/ZExceptions.h"
#include "db/access/sqlite/ZSqliteTypes.h"

#include <limits>

namespace {

// SQLite takes value lengths as int. A longer value must fail as too big: a
// length wrapped to a negative number would make SQLite read the text up to its
// first NUL, store that and report success.
bool fitsSqliteLength(qsizetype size)
{
    // 2147483647 bytes still pass; one more would wrap to -2147483648 in the cast to int.
    return size <= qsizetype(std::numeric_limits<int>::max());
}

int bindText(const TZSqliteApi &api, sqlite3_stmt *stmt, int index, const QByteArray &utf8)
{
    if (!fitsSqliteLength(utf8.size()))
        return SQLITE_TOOBIG;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's temporary
    // array may go afterwards.
    return api.bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

TZSqliteDb::~TZSqliteDb()
{
    // The api member is released only after this body has run, so the function table is still
    // there for the call.
    if (db)
        api->close_v2(db);
}

void TZSqliteDb::watchAborts()
{
    // Every thousand virtual-machine instructions: cheap, yet a stop is quick.
    api->progress_handler(db, 1000, &TZSqliteDb::progress, this);
}

int TZSqliteDb::progress(void *self)
{
    const auto *d = static_cast<const TZSqliteDb *>(self);
    const quint64 running = d->FRunningStep.load();
    // Any result but 0 makes SQLite end the step with SQLITE_INTERRUPT. Both numbers start at 0
    // and would agree then, hence the separate test for a running step.
    return running != 0 && d->FAbortedStep.load() == running ? 1 : 0;
}

int TZSqliteDb::step(sqlite3_stmt *stmt)
{
    // Counting starts at 1, which leaves 0 free to mean none. If step 7 is aborted, FAbortedStep
    // stays 7 and step 8 runs on undisturbed.
    FRunningStep.store(++FSteps);
    const int rc = api->step(stmt);
    FRunningStep.store(0);
    return rc;
}

bool TZSqliteDb::abortStep()
{
    const quint64 running = FRunningStep.load();
    if (running == 0)
        return false;
    // Names that step only: a step that ended meanwhile is never matched again.
    FAbortedStep.store(running);
    // True means that the request was placed, not that the step stopped: a step that ends before
    // the next progress call completes as usual.
    return true;
}

TZSqliteStmt::~TZSqliteStmt()
{
    // The db member is released after this body, so the statement is finalized while its database
    // is still open.
    if (stmt)
        db->api->finalize(stmt);
}

void TZSqliteDb::raise(int rc, const TZRewrittenSql *sql, const QByteArray *utf8, int base) const
{
    const int code = db ? api->extended_errcode(db) : rc;
    QString message = db ? QString::fromUtf8(api->errmsg(db)) : QStringLiteral("SQLite error %1").arg(rc);
    int position = -1;
    if (sql && utf8 && db && api->error_offset) {
        const int offset = api->error_offset(db);
        if (offset >= 0) {
            // SQLite counts UTF-8 bytes of the text it was given.
            const int rewritten = int(QString::fromUtf8(utf8->constData(), qMin<qsizetype>(base + offset, utf8->size())).size());
            // In "é x" the byte offset 3 of x becomes the UTF-16 index 2, because é takes two
            // bytes. The map then leads from the rewritten statement back to the caller's text.
            position = sql->positionMap.toOriginal(rewritten);
            message += QStringLiteral("\nPosition: %1").arg(position);
        }
    }
    throw EZSQLException(message, QString::number(code), code, position);
}

void TZSqliteDb::bind(sqlite3_stmt *stmt, int index, const QVariant &value) const
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = api->bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = api->bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::ULongLong:
            if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())) {
                rc = api->bind_int64(stmt, index, value.toLongLong());
            } else {
                // SQLite integers are signed 64-bit, so 18446744073709551615 would turn into -1.
                // Values above 9223372036854775807 are bound as text instead.
                const QByteArray text = value.toString().toUtf8();
                rc = bindText(*api, stmt, index, text);
            }
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = api->bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = fitsSqliteLength(bytes.size())
                     ? api->bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT)
                     : SQLITE_TOOBIG;
            break;
        }
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime: {
            const QByteArray text = TZSqliteTypes::temporalText(value).toUtf8();
            rc = bindText(*api, stmt, index, text);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = bindText(*api, stmt, index, text);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        raise(rc);
}
