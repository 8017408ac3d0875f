#include "db/access/ZSqliteCursor.h"

#include "db/access/ZSqliteTypes.h"

TZSqliteCursor::TZSqliteCursor(std::shared_ptr<TZSqliteStmt> stmt, bool hasRow)
    : FStmt(std::move(stmt))
    , FGeneration(FStmt->generation)
    , FPending(hasRow)
    , FDone(!hasRow)
{
    const TZSqliteApi &api = *FStmt->db->api;
    sqlite3_stmt *s = FStmt->stmt;
    const int count = api.column_count(s);
    FColumns.reserve(count);
    for (int c = 0; c < count; ++c) {
        TZColumnDesc d;
        d.label = QString::fromUtf8(api.column_name(s, c));
        TZSqliteTypes::describe(d, QByteArray(api.column_decltype(s, c)), hasRow ? api.column_type(s, c) : 0);
        if (api.column_table_name) {
            d.tableName = QString::fromUtf8(api.column_table_name(s, c));
            d.columnName = QString::fromUtf8(api.column_origin_name(s, c));
            d.catalogName = QString::fromUtf8(api.column_database_name(s, c));
        }
        FColumns.append(d);
    }
}

TZSqliteCursor::~TZSqliteCursor()
{
    // A statement left in the middle of its rows would keep its read lock.
    if (!FDone && current())
        FStmt->db->api->reset(FStmt->stmt);
}

bool TZSqliteCursor::fetch(QVariantList &row)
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
    FDone = true;
    db.api->reset(FStmt->stmt);
    if (rc != SQLITE_DONE)
        db.raise(rc);
    return false;
}

void TZSqliteCursor::readRow(QVariantList &row) const
{
    const TZSqliteApi &api = *FStmt->db->api;
    sqlite3_stmt *s = FStmt->stmt;
    const int count = int(FColumns.size());
    row.resize(count);
    for (int c = 0; c < count; ++c) {
        const TZColumnDesc &d = FColumns.at(c);
        QVariant &v = row[c];
        switch (api.column_type(s, c)) {
        case SQLITE_NULL:
            v = QVariant();
            break;
        case SQLITE_INTEGER: {
            const qint64 i = api.column_int64(s, c);
            if (d.sqlType == stBoolean)
                v = i != 0;
            else if (d.sqlType == stBigDecimal || d.sqlType == stCurrency)
                v = QString::number(i);
            else
                v = qlonglong(i);
            break;
        }
        case SQLITE_FLOAT:
            if (d.sqlType == stBigDecimal || d.sqlType == stCurrency) {
                // The 15 significant digits SQLite itself shows for a stored REAL.
                v = TZSqliteTypes::decimalText(api.column_double(s, c));
            } else {
                v = api.column_double(s, c);
            }
            break;
        case SQLITE_BLOB: {
            const void *data = api.column_blob(s, c);
            v = QByteArray(static_cast<const char *>(data), api.column_bytes(s, c));
            break;
        }
        default: {
            const auto *text = reinterpret_cast<const char *>(api.column_text(s, c));
            const int size = api.column_bytes(s, c);
            if (d.sqlType == stDate || d.sqlType == stTime || d.sqlType == stTimestamp) {
                v = TZSqliteTypes::parseTemporal(d.sqlType, text, size);
                if (v.isValid())
                    break;
                // A text of another form is kept as it is.
            }
            v = QString::fromUtf8(text, size);
            break;
        }
        }
    }
}
