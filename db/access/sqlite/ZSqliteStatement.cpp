/*
 * Runs an SQL text that may hold several statements on one SQLite connection. execute() stores the
 * values, sets the offset back to the start of the text and lets runNext() prepare and run one
 * statement; nextResult() goes on from that offset until the text is used up. run() binds, steps
 * once and returns either a cursor or a count of changed rows. The statement at the start of the
 * text stays prepared in FFirst, which execute() and the batch path share.
 */
#include "db/access/sqlite/ZSqliteStatement.h"

#include "db/access/ZDigits.h"
#include "db/access/ZExceptions.h"
#include "db/access/sqlite/ZSqliteCursor.h"
#include "db/access/sqlite/ZSqliteTypes.h"

#include <limits>

namespace {

// The text TZSqliteTypes::temporalText gives a date, time or time stamp
// (milliseconds shown when there are any, microseconds when the cell holds
// a fraction of a millisecond, which a QVariant cannot); false for a year it would
// write otherwise (before 1 or after 9999), which goes that way instead.
bool appendTemporal(QByteArray &out, const TZCell &cell)
{
    // The buffer is cleared but not replaced, so a caller can pass the same one for value after
    // value.
    out.clear();
    const TZCellKind kind = cell.kind();
    if (kind != TZCellKind::Time) {
        int year = 0, month = 0, day = 0;
        QDate::fromJulianDay(cell.julianDay()).getDate(&year, &month, &day);
        if (year < 1 || year > 9999)
            return false;
        appendPaddedDigits(out, year, 4);
        out.append('-');
        appendPaddedDigits(out, month, 2);
        out.append('-');
        appendPaddedDigits(out, day, 2);
        if (kind == TZCellKind::Date)
            return true;
        out.append(' ');
    }
    // Example: 45296789000 µs is 45296789 ms, which gives 12, 34 and 56, and the remainder of 789
    // ms makes "12:34:56.789". With 500 µs more, the first branch below writes all six digits,
    // "12:34:56.789500".
    const qint64 us = cell.microsecondsOfDay();
    const qint64 ms = us / 1000;
    appendPaddedDigits(out, ms / 3600000, 2);
    out.append(':');
    appendPaddedDigits(out, ms / 60000 % 60, 2);
    out.append(':');
    appendPaddedDigits(out, ms / 1000 % 60, 2);
    if (us % 1000) {
        out.append('.');
        appendPaddedDigits(out, us % 1000000, 6);
    } else if (ms % 1000) {
        out.append('.');
        appendPaddedDigits(out, ms % 1000, 3);
    }
    return true;
}

} // namespace

// FUtf8 is the form SQLite parses. FOffset, FFirstEnd and each `base` are byte positions in it,
// not character positions in FSql.
TZSqliteStatement::TZSqliteStatement(std::shared_ptr<TZSqliteDb> db, const TZRewrittenSql &sql)
    : FDb(std::move(db))
    , FSql(sql)
    , FUtf8(sql.sql.toUtf8())
{
}

// The same FValues serve each statement of the text, so "?2" means the second value in whichever
// statement it stands. A number beyond the list binds an invalid QVariant instead of reading past
// the end.
void TZSqliteStatement::bindAll(sqlite3_stmt *stmt) const
{
    const TZSqliteApi &api = *FDb->api;
    const int count = api.bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        // Placeholders are "?N": N is the value's place; others take their own index.
        const char *name = api.bind_parameter_name(stmt, i);
        int index = i;
        if (name && name[0] == '?' && name[1])
            index = QByteArray(name + 1).toInt();
        FDb->bind(stmt, i, index >= 1 && index <= FValues.size() ? FValues.at(index - 1).value : QVariant());
    }
}

TZDriverResult TZSqliteStatement::run(const std::shared_ptr<TZSqliteStmt> &stmt, int base)
{
    const TZSqliteApi &api = *FDb->api;
    // Every run gets a new number, because the reset below ends whatever rows the previous run of
    // this shared statement still had to give.
    ++stmt->generation;
    api.reset(stmt->stmt);
    api.clear_bindings(stmt->stmt);
    bindAll(stmt->stmt);
    const sqlite3_int64 changesBefore = api.total_changes64(FDb->db);
    const int rc = FDb->step(stmt->stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // The reset comes before the raise, so the kept statement is not left in the middle of a
        // run when the exception leaves.
        api.reset(stmt->stmt);
        FDb->raise(rc, &FSql, &FUtf8, base);
    }
    TZDriverResult result;
    // Result columns count as well as a row: a SELECT that finds nothing ends with SQLITE_DONE at
    // once but still needs a cursor to show its columns. The statement is not reset on this path,
    // since the cursor goes on reading from it; the flag says whether the step above already
    // fetched a row.
    if (rc == SQLITE_ROW || api.column_count(stmt->stmt) > 0) {
        result.cursor = std::make_unique<TZSqliteCursor>(stmt, rc == SQLITE_ROW, changesBefore);
        return result;
    }
    // changes64() keeps the count of the last data change, so a statement
    // that changed nothing (DDL, an UPDATE of no rows) must not report it.
    result.rowsAffected = api.total_changes64(FDb->db) != changesBefore ? api.changes64(FDb->db) : 0;
    api.reset(stmt->stmt);
    return result;
}

std::optional<TZDriverResult> TZSqliteStatement::runNext()
{
    const TZSqliteApi &api = *FDb->api;
    while (FOffset < FUtf8.size()) {
        const int base = FOffset;
        // A later execute() lands here and skips the parsing; FFirstEnd puts the offset where the
        // first preparation ended.
        if (base == 0 && FFirst) {
            FOffset = FFirstEnd;
            return run(FFirst, 0);
        }
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        const int rc = api.prepare_v2(FDb->db, FUtf8.constData() + base, int(FUtf8.size() - base), &raw, &tail);
        if (rc != SQLITE_OK) {
            // A text that cannot be parsed has no known end of statement, so the rest is given up
            // and a following nextResult() finds nothing.
            FOffset = int(FUtf8.size());
            FDb->raise(rc, &FSql, &FUtf8, base);
        }
        // SQLite's tail points just behind the statement it compiled. For "SELECT 1; SELECT 2" the
        // offset becomes 9, and the next call prepares from there with base 9.
        FOffset = tail ? int(tail - FUtf8.constData()) : int(FUtf8.size());
        if (!raw)
            continue;   // only blanks or comments
        auto stmt = std::make_shared<TZSqliteStmt>();
        stmt->db = FDb;
        stmt->stmt = raw;
        if (base == 0) {
            FFirst = stmt;
            FFirstEnd = FOffset;
        }
        return run(stmt, base);
    }
    return std::nullopt;
}

TZDriverResult TZSqliteStatement::execute(const QList<TZBindValue> &values)
{
    FValues = values;
    FOffset = 0;
    std::optional<TZDriverResult> first = runNext();
    if (first)
        return std::move(*first);
    // A text of blanks or comments alone is no error: it gives a result without a cursor and with
    // no rows affected.
    TZDriverResult none;
    none.rowsAffected = 0;
    return none;
}

std::optional<TZDriverResult> TZSqliteStatement::nextResult()
{
    return runNext();
}

bool TZSqliteStatement::prepareOnly()
{
    const TZSqliteApi &api = *FDb->api;
    if (!FFirst) {
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        const int rc = api.prepare_v2(FDb->db, FUtf8.constData(), int(FUtf8.size()), &raw, &tail);
        if (rc != SQLITE_OK)
            FDb->raise(rc, &FSql, &FUtf8, 0);
        if (!raw)
            return false;
        auto stmt = std::make_shared<TZSqliteStmt>();
        stmt->db = FDb;
        stmt->stmt = raw;
        FFirst = stmt;
        FFirstEnd = tail ? int(tail - FUtf8.constData()) : int(FUtf8.size());
    }
    // Only semicolons and blanks may follow the first statement. A trailing comment also returns
    // false, which merely sends the batch through execute() row by row.
    for (qsizetype i = FFirstEnd; i < FUtf8.size(); ++i) {
        const char c = FUtf8.at(i);
        if (c != ';' && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return api.column_count(FFirst->stmt) == 0;
}

// Binds one cell without going through a QVariant, except for a date that appendTemporal()
// declines. SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so FScratch can be
// overwritten by the next cell.
void TZSqliteStatement::bindCell(sqlite3_stmt *stmt, int index, const TZCell &cell)
{
    const TZSqliteApi &api = *FDb->api;
    const auto bindText = [&](const char *data, qsizetype size) {
        if (size > qsizetype(std::numeric_limits<int>::max()))
            return int(SQLITE_TOOBIG);
        return api.bind_text(stmt, index, data, int(size), SQLITE_TRANSIENT);
    };
    int rc = SQLITE_OK;
    switch (cell.kind()) {
    case TZCellKind::Null:
        rc = api.bind_null(stmt, index);
        break;
    case TZCellKind::Boolean:
        rc = api.bind_int64(stmt, index, cell.toBoolean() ? 1 : 0);
        break;
    case TZCellKind::Int64:
        rc = api.bind_int64(stmt, index, cell.toInt64());
        break;
    case TZCellKind::UInt64:
        // SQLite integers are signed 64-bit. Anything above 9223372036854775807 would turn
        // negative, so it is bound as its decimal digits.
        if (cell.toUInt64() <= quint64(std::numeric_limits<qint64>::max())) {
            rc = api.bind_int64(stmt, index, cell.toInt64());
        } else {
            FScratch = QByteArray::number(cell.toUInt64());
            rc = bindText(FScratch.constData(), FScratch.size());
        }
        break;
    case TZCellKind::Double:
        rc = api.bind_double(stmt, index, cell.toDouble());
        break;
    case TZCellKind::Date:
    case TZCellKind::Time:
    case TZCellKind::Timestamp:
        if (!appendTemporal(FScratch, cell))
            FScratch = TZSqliteTypes::temporalText(cell.toVariant()).toUtf8();
        rc = bindText(FScratch.constData(), FScratch.size());
        break;
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        if (cell.isUtf16()) {
            FScratch = cell.utf16().toUtf8();
            rc = bindText(FScratch.constData(), FScratch.size());
        } else {
            const QByteArrayView utf8 = cell.utf8();
            rc = bindText(utf8.data(), utf8.size());
        }
        break;
    case TZCellKind::Bytes: {
        const QByteArrayView bytes = cell.byteView();
        rc = bytes.size() <= qsizetype(std::numeric_limits<int>::max())
            ? api.bind_blob(stmt, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT)
            : SQLITE_TOOBIG;
        break;
    }
    }
    if (rc != SQLITE_OK)
        FDb->raise(rc);
}

TZBatchResult TZSqliteStatement::executeBatchRows(const TZBatchRows &rows)
{
    // Database errors are handed back in batch.error together with the count of rows done, not
    // thrown to the caller; this includes a failure to prepare.
    TZBatchResult batch;
    try {
        if (!prepareOnly())
            return IZDriverStatement::executeBatchRows(rows);
    } catch (const EZDatabaseError &) {
        batch.error = std::current_exception();
        return batch;
    }
    const TZSqliteApi &api = *FDb->api;
    sqlite3_stmt *stmt = FFirst->stmt;
    // Per parameter of the statement, the placeholder whose value it takes
    // ("?N" names its place; others take their own index).
    const int count = api.bind_parameter_count(stmt);
    // Worked out once, before the rows. SQLite numbers parameters from 1, so element 0 stays
    // unused; "?2" is stored as 1, the zero-based place in a row, and -1 marks a parameter without
    // a value.
    std::vector<int> places(size_t(count) + 1, -1);
    for (int i = 1; i <= count; ++i) {
        const char *name = api.bind_parameter_name(stmt, i);
        const int place = name && name[0] == '?' && name[1] ? QByteArray(name + 1).toInt() : i;
        places[size_t(i)] = place >= 1 && place <= rows.placeholderCount() ? place - 1 : -1;
    }
    FValues.clear();
    // With the offset at the end, a nextResult() after the batch finds no statement left to run.
    FOffset = int(FUtf8.size());
    ++FFirst->generation;
    try {
        for (int r = 0; r < rows.count(); ++r) {
            api.reset(stmt);
            api.clear_bindings(stmt);
            for (int i = 1; i <= count; ++i) {
                const int place = places[size_t(i)];
                // A parameter without a place stays NULL, as clear_bindings() left it.
                if (place >= 0)
                    bindCell(stmt, i, rows.cell(r, place));
            }
            const sqlite3_int64 changesBefore = api.total_changes64(FDb->db);
            const int rc = FDb->step(stmt);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                api.reset(stmt);
                FDb->raise(rc, &FSql, &FUtf8, 0);
            }
            if (api.total_changes64(FDb->db) != changesBefore)
                batch.rowsAffected += api.changes64(FDb->db);
            // Counted only after a successful step: if the third of five rows fails, done is 2 and
            // the last two are not tried.
            ++batch.done;
        }
    } catch (const EZDatabaseError &) {
        batch.error = std::current_exception();
    }
    // Runs after success and failure alike, ending the last step and letting go of the copied
    // values while the statement itself stays prepared.
    api.reset(stmt);
    api.clear_bindings(stmt);
    return batch;
}
