/*
 * Turns a stepped SQLite statement into typed rows. The constructor describes the columns while
 * the first row is still on the statement; fetch() then hands out that row without stepping and
 * steps for each row after it, and readRow() passes the values to the row writer. The generation
 * taken at the start tells whether the statement still belongs to this cursor. Once it differs,
 * neither fetch() nor the destructor touches the statement, because a newer run owns it.
 */
#include "db/access/sqlite/ZSqliteCursor.h"

#include "db/access/sqlite/ZSqliteTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

TZSqliteCursor::TZSqliteCursor(std::shared_ptr<TZSqliteStmt> stmt, bool hasRow, qint64 changesBefore)
    : FStmt(std::move(stmt))
    , FGeneration(FStmt->generation)
    , FPending(hasRow)
    , FDone(!hasRow)
    , FChangesBefore(changesBefore)
{
    const TZSqliteApi &api = *FStmt->db->api;
    sqlite3_stmt *s = FStmt->stmt;
    const int count = api.column_count(s);
    FColumns.reserve(count);
    for (int c = 0; c < count; ++c) {
        TZColumnDesc d;
        d.label = QString::fromUtf8(api.column_name(s, c));
        // describe() also gets the storage class of the waiting first row, or 0 when there is no
        // row to ask. An expression has no declared type: SQLite returns null for it and the
        // QByteArray is empty.
        TZSqliteTypes::describe(d, QByteArray(api.column_decltype(s, c)), hasRow ? api.column_type(s, c) : 0);
        // These functions exist only in SQLite libraries built with column metadata, hence the
        // test of the pointer. For an expression they return null, which leaves the names empty.
        if (api.column_table_name) {
            d.tableName = QString::fromUtf8(api.column_table_name(s, c));
            d.columnName = QString::fromUtf8(api.column_origin_name(s, c));
            d.catalogName = QString::fromUtf8(api.column_database_name(s, c));
        }
        FColumns.append(d);
        // FReadings runs parallel to FColumns, one entry per column, so that readRow() need not
        // work out the choice again for each row.
        switch (d.sqlType) {
        case stBoolean: FReadings.append(Reading::Boolean); break;
        case stBigDecimal: case stCurrency: FReadings.append(Reading::Decimal); break;
        case stDate: case stTime: case stTimestamp: FReadings.append(Reading::Temporal); break;
        default: FReadings.append(Reading::Plain); break;
        }
    }
    if (!hasRow)
        noteRowsChanged();   // the statement is done already
}

TZSqliteCursor::~TZSqliteCursor()
{
    // A statement left in the middle of its rows would keep its read lock.
    if (!FDone && current())
        FStmt->db->api->reset(FStmt->stmt);
}

bool TZSqliteCursor::fetch(IZRowWriter &row)
{
    if (FDone || !current())
        return false;
    if (FPending) {
        FPending = false;
        readRow(row);
        return true;
    }
    TZSqliteDb &db = *FStmt->db;
    const int rc = db.step(FStmt->stmt);
    if (rc == SQLITE_ROW) {
        readRow(row);
        return true;
    }
    // Set before raise() can throw: one more step after the end would start the statement again
    // from its first row.
    FDone = true;
    if (rc == SQLITE_DONE)
        noteRowsChanged();
    db.api->reset(FStmt->stmt);
    // The reset comes before the throw so that a failed statement does not stay open. SQLite keeps
    // the step's error through the reset, and raise() can still read it.
    if (rc != SQLITE_DONE)
        db.raise(rc);
    return false;
}

void TZSqliteCursor::noteRowsChanged()
{
    // changes64() counts the statement's rows once it is done; it keeps the
    // count of an earlier data change when this one changed nothing.
    const TZSqliteApi &api = *FStmt->db->api;
    // With a total of 40 before the run and 43 now, changes64() holds this run's count. With the
    // total still at 40, a writing statement reports 0 and a read-only one keeps -1.
    if (api.total_changes64(FStmt->db->db) != FChangesBefore)
        FRowsChanged = api.changes64(FStmt->db->db);
    else if (!api.stmt_readonly(FStmt->stmt))
        FRowsChanged = 0;
}

void TZSqliteCursor::readRow(IZRowWriter &row) const
{
    const TZSqliteApi &api = *FStmt->db->api;
    sqlite3_stmt *s = FStmt->stmt;
    const int count = int(FColumns.size());
    // SQLite keeps each value in its own storage class whatever the column
    // declares, so the class picks the call and the declared type only
    // refines it; no value goes through text on its way to the row.
    for (int c = 0; c < count; ++c) {
        const Reading reading = FReadings.at(c);
        switch (api.column_type(s, c)) {
        case SQLITE_NULL:
            row.setNull(c);
            break;
        case SQLITE_INTEGER: {
            const qint64 i = api.column_int64(s, c);
            if (reading == Reading::Boolean) {
                row.setBoolean(c, i != 0);
            } else if (reading == Reading::Decimal) {
                // The longest value, -9223372036854775808, takes 20 characters. to_chars() writes
                // no closing NUL, so the length is passed along.
                char digits[24];
                const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
                row.setDecimalText(c, digits, end - digits);
            } else {
                row.setInt64(c, i);
            }
            break;
        }
        case SQLITE_FLOAT:
            if (reading == Reading::Decimal) {
                // The 15 significant digits SQLite itself shows for a stored REAL.
                const double value = api.column_double(s, c);
                char digits[32];
                const auto [end, error] =
                    std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
                // A stored 0.30000000000000004 becomes "0.3" and goes out as decimal text. 1e20
                // becomes "1e+20" and takes the other branch, as does an infinity, whose "inf" has
                // no 'e' to find.
                if (error == std::errc() && std::isfinite(value) && std::find(digits, end, 'e') == end) {
                    row.setDecimalText(c, digits, end - digits);
                } else {
                    const QString text = TZSqliteTypes::decimalText(value);
                    row.setUtf16(c, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
                }
            } else {
                row.setDouble(c, api.column_double(s, c));
            }
            break;
        case SQLITE_BLOB: {
            const void *data = api.column_blob(s, c);
            row.setBytes(c, data, api.column_bytes(s, c));
            break;
        }
        default: {
            // column_text() has to come first, since it may convert the value; column_bytes() then
            // gives the length of that same UTF-8 text.
            const auto *text = reinterpret_cast<const char *>(api.column_text(s, c));
            const int size = api.column_bytes(s, c);
            if (reading == Reading::Temporal) {
                qint64 day = 0, microseconds = 0;
                const TZSQLType type = FColumns.at(c).sqlType;
                // Only text is parsed as a date or time; a number stored in such a column has gone
                // out as a number above.
                if (TZSqliteTypes::parseTemporal(type, text, size, day, microseconds)) {
                    if (type == stDate)
                        row.setDate(c, day);
                    else if (type == stTime)
                        row.setTime(c, microseconds);
                    else
                        row.setTimestamp(c, day, microseconds);
                    break;
                }
                // A text of another form is kept as it is.
            }
            row.setUtf8(c, text, size);
            break;
        }
        }
    }
}
