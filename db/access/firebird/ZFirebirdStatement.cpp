/*
 * Runs SQL statements through the Firebird client API and hands each result row to a row writer.
 * An execution closes the previous cursor, prepares the statement if that has not been done yet,
 * binds the values into the input descriptor and executes in the connection's current transaction.
 * A select gives a cursor that fetches from the statement object it shares with its creator; other
 * statements with output columns give a cursor over one row recorded on the spot. The shared
 * object holds the handle, both descriptors and a run number, and that number stops a cursor of an
 * earlier run from reading or closing a later one. Opening and closing a cursor are both reported
 * to its transaction, so the two must stay paired.
 */
#include "db/access/firebird/ZFirebirdStatement.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowWriters.h"
#include "db/access/ZTemporal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

using namespace TZFirebirdTypes;

// ISC dates count days from 17 November 1858 (Julian day 2400001).
constexpr qint64 iscDateOffset = 2400001;
// ISC times count 100-microsecond units.
constexpr qint64 microsecondsPerIscUnit = 100;
// The longest VARCHAR value a parameter can carry.
constexpr int maxVaryingLength = 32765;

// Copies the bytes instead of casting the pointer, because a descriptor's buffer need not be
// aligned for T.
template <typename T>
T load(const char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Opens the blob by its id within the given transaction and appends segments until the server
// reports the end. An empty blob gives an empty array.
QByteArray readBlob(TZFirebirdDb &db, TZFirebirdTx &tx, ISC_QUAD id)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    db.api->openBlob2(status, &db.db, &tx.handle, &blob, &id, 0, nullptr);
    db.check(status);
    QByteArray data;
    char buffer[32768];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result = db.api->getSegment(status, &blob, &length, sizeof buffer, buffer);
        // isc_segment means the segment is longer than the buffer and the next call brings more of
        // it, so both results append. A segment of 40000 bytes arrives as 32768 and then 7232.
        if (result == 0 || result == isc_segment) {
            data.append(buffer, length);
            continue;
        }
        if (result == isc_segstr_eof)
            break;
        // The close gets a status array of its own, so that it cannot overwrite the error about to
        // be raised.
        ISC_STATUS_ARRAY ignored;
        db.api->closeBlob(ignored, &blob);
        db.raise(status);
    }
    db.api->closeBlob(status, &blob);
    return data;
}

// The descriptor's name fields hold 31 bytes; servers from 4 on allow
// longer names. Where a name fills its field, the statement's information
// gives them all in full. The answer is read in parts where it does not fit
// one buffer; a malformed answer leaves the descriptor's names.
void readFullNames(TZFirebirdDb &db, isc_stmt_handle &handle, TZFirebirdSqlda &da)
{
    constexpr int fieldBytes = 31;
    bool cut = false;
    for (int i = 0; i < da.count() && !cut; ++i) {
        const XSQLVAR &v = da.var(i);
        // A length of exactly 31 may be a complete name or a cut one; the descriptor cannot tell,
        // so both cause the extra request.
        cut = v.sqlname_length >= fieldBytes || v.relname_length >= fieldBytes || v.aliasname_length >= fieldBytes;
    }
    if (!cut)
        return;
    const TZFirebirdApi &api = *db.api;
    std::vector<TZFirebirdSqlda::Names> names(size_t(da.count()));
    QByteArray answer(32000, '\0');
    // The server numbers columns from 1, while the names vector counts from 0.
    int start = 1;
    while (start <= da.count()) {
        // The request begins with the first column wanted, as a two-byte number with the low byte
        // first: column 300 is sent as 44, 1. The items after isc_info_sql_select are then
        // repeated for each column.
        const char items[] = {char(isc_info_sql_sqlda_start), 2, 0, char(start & 0xFF), char(start >> 8),
                              char(isc_info_sql_select), char(isc_info_sql_describe_vars),
                              char(isc_info_sql_sqlda_seq), char(isc_info_sql_field), char(isc_info_sql_relation),
                              char(isc_info_sql_alias), char(isc_info_sql_describe_end)};
        ISC_STATUS_ARRAY status;
        if (api.sqlInfo(status, &handle, short(sizeof items), items, short(answer.size()), answer.data()) != 0)
            return;
        const char *p = answer.constData();
        const char *const end = p + answer.size();
        // current is the column being read, complete the last one whose end marker was seen. If
        // the answer breaks off inside column 41, complete is 40 and the next request starts at
        // 41, reading that column afresh.
        int current = 0, complete = start - 1;
        bool truncated = false;
        while (p < end) {
            const unsigned char item = static_cast<unsigned char>(*p++);
            if (item == isc_info_end)
                break;
            if (item == isc_info_truncated) {
                truncated = true;
                break;
            }
            // This marker and the end-of-column marker below stand alone; the other items carry a
            // two-byte length and then their data, so these two must be handled before a length is
            // read.
            if (item == isc_info_sql_select)
                continue;
            if (item == isc_info_sql_describe_end) {
                complete = current;
                continue;
            }
            if (end - p < 2)
                return;
            const int length = int(api.vaxInteger(p, 2));
            p += 2;
            // A length that reaches past the buffer means the answer cannot be parsed; returning
            // here drops all names gathered so far.
            if (length < 0 || end - p < length)
                return;
            const QString text = QString::fromUtf8(p, length);
            // The sequence number comes ahead of a column's names and selects the entry they go
            // to. The names are stored only if that number lies within the descriptor's range.
            if (item == isc_info_sql_sqlda_seq)
                current = int(api.vaxInteger(p, short(length)));
            else if (current >= 1 && current <= da.count() && item == isc_info_sql_field)
                names[size_t(current - 1)].column = text;
            else if (current >= 1 && current <= da.count() && item == isc_info_sql_relation)
                names[size_t(current - 1)].table = text;
            else if (current >= 1 && current <= da.count() && item == isc_info_sql_alias)
                names[size_t(current - 1)].label = text;
            p += length;
        }
        if (!truncated)
            break;
        // Not one more column fitted: give up rather than ask forever.
        if (complete < start)
            return;
        start = complete + 1;
    }
    // The names are handed over in one go after the last part, so an early return never leaves a
    // mix of full and cut ones.
    da.setFullNames(std::move(names));
}

// Creates a blob in the given transaction and returns its id, which is what a BLOB parameter
// carries. Empty data skips the loop and still yields a valid, empty blob.
ISC_QUAD writeBlob(TZFirebirdDb &db, TZFirebirdTx &tx, const QByteArray &data)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    db.api->createBlob2(status, &db.db, &tx.handle, &blob, &id, 0, nullptr);
    db.check(status);
    constexpr qsizetype segment = 32768;
    // One segment's length must fit an unsigned short, hence the pieces: 70000 bytes go as 32768,
    // 32768 and 4464.
    for (qsizetype at = 0; at < data.size(); at += segment) {
        const unsigned short length = static_cast<unsigned short>(qMin(segment, data.size() - at));
        if (db.api->putSegment(status, &blob, length, data.constData() + at)) {
            // Cancelling discards the half-written blob; the separate status keeps the putSegment
            // error for raise.
            ISC_STATUS_ARRAY ignored;
            db.api->cancelBlob(ignored, &blob);
            db.raise(status);
        }
    }
    db.api->closeBlob(status, &blob);
    db.check(status);
    return id;
}

// Pads with zeros to the form YYYY-MM-DD, so 2 January of year 5 becomes 0005-01-02.
QByteArray dateText(const QDate &date)
{
    return QByteArray::number(date.year()).rightJustified(4, '0') + '-'
        + QByteArray::number(date.month()).rightJustified(2, '0') + '-'
        + QByteArray::number(date.day()).rightJustified(2, '0');
}

QByteArray timeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

// Reads an integer stored low byte first and moves p past it, so that successive calls walk
// through an information buffer.
int infoInteger(const TZFirebirdApi &api, const char *&p, int length)
{
    const int value = int(api.vaxInteger(p, short(length)));
    p += length;
    return value;
}

} // namespace

// Closes the cursor before dropping the handle, so that the transaction's cursor count is settled
// too. Exceptions stop here because one leaving a destructor would end the program.
TZFirebirdStmt::~TZFirebirdStmt()
{
    try {
        closeCursor();
    } catch (...) {
        // The transaction's end failed; nothing is left to report it to.
    }
    if (handle) {
        ISC_STATUS_ARRAY status;
        db->api->freeStatement(status, &handle, DSQL_drop);
    }
}

// Does nothing when no cursor is open, so callers need not check first. The flag and the
// transaction pointer are cleared before anything can throw: if cursorEnded fails, the cursor
// still counts as closed and is not reported twice. The local pointer keeps the transaction alive
// until the end.
void TZFirebirdStmt::closeCursor()
{
    if (!cursorOpen)
        return;
    cursorOpen = false;
    const std::shared_ptr<TZFirebirdTx> tx = std::move(cursorTx);
    if (!tx->ended) {
        // A cursor whose transaction ended is closed already.
        ISC_STATUS_ARRAY status;
        // DSQL_close ends only the cursor; the prepared statement remains and can be executed
        // again.
        db->api->freeStatement(status, &handle, DSQL_close);
    }
    db->cursorEnded(*tx);
}

// Remembers the statement's run number at creation, which live() compares later. The other members
// read through FStmt because the parameter has been moved from by then.
TZFirebirdCursor::TZFirebirdCursor(std::shared_ptr<TZFirebirdStmt> stmt)
    : FStmt(std::move(stmt))
    , FRun(FStmt->run)
    , FColumns(describe(FStmt->out))
{
}

// A cursor over a recorded row has no statement, so live() is false for it and neither a later run
// nor the transaction's end affects it.
TZFirebirdCursor::TZFirebirdCursor(QList<TZColumnDesc> columns, TZFirebirdRecordedRow row)
    : FColumns(std::move(columns))
    , FRow(std::make_unique<TZFirebirdRecordedRow>(std::move(row)))
{
}

// The live() test matters: without it, destroying an old cursor would close the one a later
// execution opened on the same statement.
TZFirebirdCursor::~TZFirebirdCursor()
{
    if (live()) {
        try {
            FStmt->closeCursor();
        } catch (...) {
            // As in the statement's destructor.
        }
    }
}

// True only while this cursor's own run is the open one. A cursor made in run 3 turns false as
// soon as the statement starts run 4, even if that run opens a cursor too.
bool TZFirebirdCursor::live() const
{
    return FStmt && FStmt->run == FRun && FStmt->cursorOpen && FStmt->cursorTx && !FStmt->cursorTx->ended;
}

bool TZFirebirdCursor::endsWithTransaction() const
{
    return live() && !FStmt->cursorTx->autoCommit;
}

QList<TZColumnDesc> TZFirebirdCursor::describe(const TZFirebirdSqlda &da)
{
    QList<TZColumnDesc> columns;
    for (int i = 0; i < da.count(); ++i) {
        TZColumnDesc c;
        // Works on a copy, so the descriptor that fetches use is not altered. The type comes from
        // describedType, while the low bit, which marks a nullable column, is kept from the
        // descriptor.
        XSQLVAR described = da.var(i);
        described.sqltype = short(da.describedType(i) | (described.sqltype & 1));
        TZFirebirdTypes::describe(c, described);
        const TZFirebirdSqlda::Names full = da.fullNames(i);
        // An empty full name means none was obtained; the name taken from the descriptor then
        // stays.
        if (!full.label.isEmpty())
            c.label = full.label;
        if (!full.column.isEmpty())
            c.columnName = full.column;
        if (!full.table.isEmpty())
            c.tableName = full.table;
        columns.append(c);
    }
    return columns;
}

// A recorded row is delivered once. Otherwise a row is fetched from the server into the shared
// output descriptor and written out at once, since the next fetch overwrites it. A cursor that is
// no longer live reports the end of the rows, not an error.
bool TZFirebirdCursor::fetch(IZRowWriter &row)
{
    if (FRow) {
        if (FDone)
            return false;
        FRow->replay(row);
        FDone = true;
        return true;
    }
    if (!live())
        return false;
    TZFirebirdDb &db = *FStmt->db;
    ISC_STATUS_ARRAY status;
    ISC_STATUS result;
    {
        // The inner block limits the running mark to the fetch call itself, so it is gone before
        // the cursor is closed or blobs are read.
        TZFirebirdRunning running(db);
        result = db.api->fetch(status, &FStmt->handle, SQL_DIALECT_V6, FStmt->out.get());
    }
    // 100 is the API's code for no more rows. Closing here, without waiting for the destructor,
    // lets the transaction know at once that the cursor is finished.
    if (result == 100) {
        FStmt->closeCursor();
        return false;
    }
    if (result != 0) {
        ISC_STATUS_ARRAY failure;
        std::memcpy(failure, status, sizeof failure);
        try {
            FStmt->closeCursor();
        } catch (...) {
            // The fetch's own error is the one to report.
        }
        db.raise(failure, &FStmt->sql);
    }
    writeRow(db, *FStmt->cursorTx, FStmt->out, row);
    return true;
}

// Converts the descriptor's current row column by column. Both fetch and execute use it, the
// latter with a recording writer, so it depends on no cursor state.
void TZFirebirdCursor::writeRow(TZFirebirdDb &db, TZFirebirdTx &tx, const TZFirebirdSqlda &da, IZRowWriter &row)
{
    for (int i = 0; i < da.count(); ++i) {
        const XSQLVAR &v = da.var(i);
        if (da.isNull(i)) {
            row.setNull(i);
            continue;
        }
        const char *d = v.sqldata;
        // The low bit of sqltype only says that the column can be null, so it is masked off before
        // types are compared.
        switch (v.sqltype & ~1) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const int type = v.sqltype & ~1;
            const qint64 value = type == SQL_SHORT ? load<qint16>(d) : type == SQL_LONG ? load<qint32>(d) : load<qint64>(d);
            // A negative scale counts decimal places: 12345 with scale -2 stands for 123.45. It
            // goes out as decimal text because a double could not hold every such value exactly.
            if (v.sqlscale < 0) {
                const QByteArray text = scaledText(value, v.sqlscale);
                row.setDecimalText(i, text.constData(), text.size());
            } else {
                row.setInt64(i, value);
            }
            break;
        }
        // A 128-bit integer may exceed what setInt64 takes, so even one without decimals is passed
        // as text.
        case sqlInt128: {
            const QByteArray text = scaledText128(reinterpret_cast<const unsigned char *>(d), v.sqlscale);
            if (v.sqlscale < 0)
                row.setDecimalText(i, text.constData(), text.size());
            else
                row.setUtf8(i, text.constData(), text.size());
            break;
        }
        case SQL_FLOAT: {
            // The float's shortest text, read as a double: 0.1 stays 0.1.
            char text[32];
            // Widening the float directly would turn 0.1 into 0.10000000149011612.
            const auto end = std::to_chars(text, text + sizeof text, load<float>(d)).ptr;
            double value = 0;
            std::from_chars(text, end, value);
            row.setDouble(i, value);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            row.setDouble(i, load<double>(d));
            break;
        case SQL_TYPE_DATE:
            // Day 40587, 1 January 1970, becomes Julian day 2440588.
            row.setDate(i, load<ISC_DATE>(d) + iscDateOffset);
            break;
        case SQL_TYPE_TIME:
            // Widened before multiplying: noon is 432000000 units, and its 43200000000
            // microseconds do not fit 32 bits.
            row.setTime(i, qint64(load<ISC_TIME>(d)) * microsecondsPerIscUnit);
            break;
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP ts = load<ISC_TIMESTAMP>(d);
            row.setTimestamp(i, ts.timestamp_date + iscDateOffset, qint64(ts.timestamp_time) * microsecondsPerIscUnit);
            break;
        }
        case SQL_BOOLEAN:
            row.setBoolean(i, *d != 0);
            break;
        case SQL_TEXT: {
            // The low byte of the subtype is the character set; the rest gives the collation and
            // must be masked off.
            const int charset = v.sqlsubtype & 0xFF;
            if (charset == csOctets) {
                row.setBytes(i, d, v.sqllen);
            } else {
                const QString text = paddedText(d, v.sqllen, charset);
                row.setUtf16(i, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
            }
            break;
        }
        case SQL_VARYING: {
            const int charset = v.sqlsubtype & 0xFF;
            // A VARYING value starts with its length in two bytes, so the data begins at d + 2 and
            // no padding has to be removed.
            const int length = load<quint16>(d);
            if (charset == csOctets) {
                row.setBytes(i, d + 2, length);
            } else if (charset == csNone) {
                // Character set NONE declares no encoding. Latin-1 maps every byte to one
                // character, so no value can fail to decode.
                const QString text = QString::fromLatin1(d + 2, length);
                row.setUtf16(i, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
            } else {
                row.setUtf8(i, d + 2, length);
            }
            break;
        }
        case SQL_BLOB: {
            // BLOB ids die with their transaction: the value is read now.
            const QByteArray data = readBlob(db, tx, load<ISC_QUAD>(d));
            // Subtype 1 is text; all others go out as bytes. For a text blob the descriptor
            // carries the character set in sqlscale, not in sqlsubtype as for CHAR and VARCHAR.
            if (v.sqlsubtype != 1) {
                row.setBytes(i, data.constData(), data.size());
            } else if ((v.sqlscale & 0xFF) == csNone) {
                const QString text = QString::fromLatin1(data);
                row.setUtf16(i, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
            } else {
                row.setUtf8(i, data.constData(), data.size());
            }
            break;
        }
        case SQL_ARRAY:
            // Array slices are not read: the cell says what it holds.
            row.setUtf8(i, "(ARRAY)", 7);
            break;
        default:
            row.setUtf8(i, "(UNKNOWN)", 9);
            break;
        }
    }
}

// Contacts no server: allocating and preparing wait for the first execute, so SQL errors appear
// there.
TZFirebirdStatement::TZFirebirdStatement(std::shared_ptr<TZFirebirdDb> db, const TZRewrittenSql &sql)
    : FStmt(std::make_shared<TZFirebirdStmt>())
{
    FStmt->db = std::move(db);
    FStmt->sql = sql;
}

// Prepares the statement and sets up both descriptors. FPrepared is set last, so after a failure
// the next execute prepares again, reusing a handle that was already allocated.
void TZFirebirdStatement::prepareOn(TZFirebirdTx &tx)
{
    TZFirebirdDb &db = *FStmt->db;
    const TZFirebirdApi &api = *db.api;
    ISC_STATUS_ARRAY status;
    if (!FStmt->handle) {
        api.allocateStatement(status, &db.db, &FStmt->handle);
        db.check(status);
    }
    const QByteArray text = FStmt->sql.sql.toUtf8();
    FStmt->out.reserve(1);
    api.prepare(status, &tx.handle, &FStmt->handle, 0, text.constData(), SQL_DIALECT_V6, FStmt->out.get());
    db.check(status, &FStmt->sql);
    // The first call has room for one column. When sqld, the number needed, exceeds sqln, the
    // number provided, the descriptor is enlarged and the description requested again; the
    // parameters below follow the same pattern.
    if (FStmt->out.get()->sqld > FStmt->out.get()->sqln) {
        FStmt->out.reserve(FStmt->out.get()->sqld);
        api.describe(status, &FStmt->handle, SQLDA_VERSION1, FStmt->out.get());
        db.check(status);
    }
    FStmt->out.allocate();
    readFullNames(db, FStmt->handle, FStmt->out);

    FStmt->in.reserve(1);
    api.describeBind(status, &FStmt->handle, SQLDA_VERSION1, FStmt->in.get());
    db.check(status);
    if (FStmt->in.get()->sqld > FStmt->in.get()->sqln) {
        FStmt->in.reserve(FStmt->in.get()->sqld);
        api.describeBind(status, &FStmt->handle, SQLDA_VERSION1, FStmt->in.get());
        db.check(status);
    }

    const char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    api.sqlInfo(status, &FStmt->handle, 1, &item, sizeof buffer, buffer);
    db.check(status);
    // 0 matches none of the special types in execute, so a statement of unknown type runs as an
    // ordinary one.
    FStmt->type = 0;
    // The answer is the item code in one byte, its length in two, then the value, which therefore
    // starts at offset 3.
    if (buffer[0] == isc_info_sql_stmt_type) {
        const int length = int(api.vaxInteger(buffer + 1, 2));
        FStmt->type = int(api.vaxInteger(buffer + 3, short(length)));
    }
    FPrepared = true;
}

void TZFirebirdStatement::bind(TZFirebirdTx &tx, const QList<TZBindValue> &values)
{
    TZFirebirdSqlda &in = FStmt->in;
    for (int i = 0; i < in.count(); ++i) {
        XSQLVAR &v = in.var(i);
        const int described = v.sqltype & ~1;
        // A parameter beyond the end of the list is bound as NULL; surplus values are ignored.
        const QVariant value = i < values.size() ? values.at(i).value : QVariant();
        if (!value.isValid() || value.isNull()) {
            // A NULL gets a buffer too, so sqldata always points at memory. The low bit set on the
            // type below is what makes the server look at the null indicator.
            v.sqldata = in.buffer(i, qMax(int(v.sqllen), 16) + 2);
            v.sqltype = short(described | 1);
            *v.sqlind = -1;
            continue;
        }
        if (described == SQL_BLOB) {
            const QByteArray data = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            // The blob is written before the statement runs, in the same transaction, because the
            // parameter itself holds only the blob's id.
            const ISC_QUAD id = writeBlob(*FStmt->db, tx, data);
            v.sqldata = in.buffer(i, sizeof id);
            std::memcpy(v.sqldata, &id, sizeof id);
            v.sqltype = SQL_BLOB | 1;
            *v.sqlind = 0;
            continue;
        }
        // A double for a double goes as it is: the server's text conversion
        // refuses the smallest normal numbers.
        if (described == SQL_DOUBLE && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)) {
            const double d = value.toDouble();
            v.sqldata = in.buffer(i, sizeof d);
            std::memcpy(v.sqldata, &d, sizeof d);
            v.sqllen = sizeof d;
            v.sqltype = SQL_DOUBLE | 1;
            *v.sqlind = 0;
            continue;
        }
        // Every other value goes as text; the server converts it to the
        // parameter's type as it would a literal.
        QByteArray text;
        int charset = csUtf8;
        switch (value.typeId()) {
        case QMetaType::Bool:
            text = described == SQL_BOOLEAN ? (value.toBool() ? "TRUE" : "FALSE") : (value.toBool() ? "1" : "0");
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                throw EZConversionError(QStringLiteral("Firebird cannot store the value %1.").arg(value.toString()));
            // 17 significant digits are enough for any double to be read back unchanged.
            text = QByteArray::number(d, 'g', 17);
            break;
        }
        case QMetaType::QByteArray:
            text = value.toByteArray();
            // Marked as OCTETS, the bytes are taken as they are, with no character set conversion.
            charset = csOctets;
            break;
        case QMetaType::QDate:
            text = dateText(value.toDate());
            break;
        case QMetaType::QTime:
            text = timeText(value.toTime());
            break;
        case QMetaType::QDateTime: {
            const TZTimestamp ts = TZTimestamp::fromDateTime(value.toDateTime());
            text = dateText(ts.date()) + ' ' + timeText(timeOfMicroseconds(ts.microsecondsOfDay));
            break;
        }
        default:
            text = value.toString().toUtf8();
            break;
        }
        // Checked before the casts below, which would silently cut a larger size. The limit plus
        // the two-byte length prefix is 32767, the largest signed short.
        if (text.size() > maxVaryingLength) {
            throw EZSQLException(QStringLiteral("A value of %1 bytes is too long for parameter %2, which is no BLOB.")
                                     .arg(text.size()).arg(i + 1),
                                 QStringLiteral("22001"));
        }
        // The layout is a two-byte length followed by the text, so "abc" takes 5 bytes, while
        // sqllen is 3 because it leaves out the prefix.
        v.sqldata = in.buffer(i, int(text.size()) + 2);
        const quint16 length = quint16(text.size());
        std::memcpy(v.sqldata, &length, 2);
        std::memcpy(v.sqldata + 2, text.constData(), size_t(text.size()));
        v.sqltype = SQL_VARYING | 1;
        v.sqllen = short(text.size());
        v.sqlsubtype = short(charset);
        // The text carries its own decimal point, so the scale described for a NUMERIC parameter
        // must not be applied to it as well.
        v.sqlscale = 0;
        *v.sqlind = 0;
    }
}

// Asks the server for the record counts of the last execution and adds up inserts, updates and
// deletes. A block that updates 3 rows and inserts 2 gives 5; rows merely selected do not count.
qint64 TZFirebirdStatement::affectedRows()
{
    TZFirebirdDb &db = *FStmt->db;
    ISC_STATUS_ARRAY status;
    const char item = isc_info_sql_records;
    char buffer[64] = {};
    db.api->sqlInfo(status, &FStmt->handle, 1, &item, sizeof buffer, buffer);
    db.check(status);
    if (buffer[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    // Skips the item code and the two-byte total length. Then follow entries of a code, a two-byte
    // length and a value, up to isc_info_end.
    const char *p = buffer + 3;
    while (p < buffer + sizeof buffer && *p != isc_info_end) {
        const char code = *p++;
        const int length = infoInteger(*db.api, p, 2);
        const int value = infoInteger(*db.api, p, length);
        if (code == isc_info_req_insert_count || code == isc_info_req_update_count || code == isc_info_req_delete_count)
            total += value;
    }
    return total;
}

// Any cursor from an earlier run is closed first, and the new run number makes its object report
// no further rows. A result is returned only once the transaction has been told that the statement
// is done, except for a typed COMMIT or ROLLBACK, which goes through the connection's own calls.
TZDriverResult TZFirebirdStatement::execute(const QList<TZBindValue> &values)
{
    FOutputs.clear();
    FStmt->closeCursor();
    ++FStmt->run;
    TZFirebirdDb &db = *FStmt->db;
    const TZFirebirdApi &api = *db.api;
    const std::shared_ptr<TZFirebirdTx> tx = db.current();
    TZDriverResult result;
    ISC_STATUS_ARRAY status;
    try {
        if (!FPrepared)
            prepareOn(*tx);
        switch (FStmt->type) {
        case isc_info_sql_stmt_commit:
        case isc_info_sql_stmt_rollback:
            // A typed COMMIT or ROLLBACK ends the transaction in use; in
            // auto-commit mode there is nothing to end.
            if (!tx->autoCommit) {
                // The statement itself is not executed; commit and rollback act on the transaction
                // object, so its recorded state stays in step with the server.
                if (FStmt->type == isc_info_sql_stmt_commit)
                    db.commit(*tx);
                else
                    db.rollback(*tx);
            }
            result.rowsAffected = 0;
            return result;
        case isc_info_sql_stmt_start_trans: {
            if (db.explicitTx)
                throw EZSQLException(QStringLiteral("A transaction is already open; commit or roll it back first."),
                                     QStringLiteral("25001"));
            auto started = std::make_shared<TZFirebirdTx>();
            // Executing SET TRANSACTION with an empty transaction handle makes the server fill
            // that handle in. The object becomes the explicit transaction only after the check, so
            // a failed start leaves none behind.
            api.execute2(status, &started->handle, &FStmt->handle, SQL_DIALECT_V6, nullptr, nullptr);
            db.check(status, &FStmt->sql);
            db.explicitTx = started;
            // tx is the transaction that was current on entry and served for preparing; it is
            // finished here, not the one just started.
            db.statementDone(*tx, false);
            result.rowsAffected = 0;
            return result;
        }
        default:
            break;
        }
        bind(*tx, values);
        if (FStmt->type == isc_info_sql_stmt_select || FStmt->type == isc_info_sql_stmt_select_for_upd) {
            {
                TZFirebirdRunning running(db);
                api.execute2(status, &tx->handle, &FStmt->handle, SQL_DIALECT_V6, FStmt->in.get(), nullptr);
            }
            db.check(status, &FStmt->sql);
            // Set only after a successful execute. The flag, the transaction and its count belong
            // together, as closeCursor undoes all three.
            FStmt->cursorOpen = true;
            FStmt->cursorTx = tx;
            ++tx->cursors;
            result.cursor = std::make_unique<TZFirebirdCursor>(FStmt);
        } else {
            // Output columns on a statement that is no select mean a single row, which execute2
            // writes straight into the output descriptor.
            const bool outputs = FStmt->out.count() > 0;
            {
                TZFirebirdRunning running(db);
                api.execute2(status, &tx->handle, &FStmt->handle, SQL_DIALECT_V6, FStmt->in.get(),
                             outputs ? FStmt->out.get() : nullptr);
            }
            db.check(status, &FStmt->sql);
            if (outputs) {
                // EXECUTE PROCEDURE (or a block) returns one row: read it,
                // BLOBs too, before the transaction can end.
                TZFirebirdRecordedRow row;
                TZFirebirdCursor::writeRow(db, *tx, FStmt->out, row);
                TZVariantRowWriter variants;
                variants.start(FStmt->out.count());
                // The replay fills FOutputs and must come before the row is moved into the cursor
                // below.
                row.replay(variants);
                FOutputs = variants.takeRow();
                result.cursor = std::make_unique<TZFirebirdCursor>(TZFirebirdCursor::describe(FStmt->out), std::move(row));
            }
            result.rowsAffected = FStmt->type == isc_info_sql_stmt_ddl ? 0 : affectedRows();
        }
        // For a select this comes after the cursor was counted, so the transaction already knows
        // that it is still in use.
        db.statementDone(*tx, false);
    } catch (const EZSQLException &) {
        // Drop a cursor this run opened before the failure.
        result.cursor.reset();
        try {
            db.statementDone(*tx, true);
        } catch (const EZDatabaseError &) {
            // The statement's own error is the one to report.
        }
        throw;
    }
    return result;
}
