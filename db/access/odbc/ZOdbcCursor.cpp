/*
 * Turns the result a statement handle is at into described columns and rows. The constructor
 * describes the columns and picks a kind for each; fetch() then moves to the next row, and
 * readValue() uses the kind to choose the C type asked of the driver and the writer call that
 * takes the value. The statement handle is shared, so its result number is remembered at
 * construction and compared before each SQLFetch. FEnded is final, whether the rows ran out, the
 * statement moved on or SQLFetch failed.
 */
#include "db/access/odbc/ZOdbcCursor.h"

namespace {

constexpr qsizetype kPiece = 8192;   // bytes asked for per SQLGetData call

} // namespace

// The parameter is moved from first, so FResult reads the member, which must stay declared before
// it. The buffer holds one piece and a wide NUL: 8194 bytes, of which 8192 can be text.
TZOdbcCursor::TZOdbcCursor(std::shared_ptr<TZOdbcStatementHandle> statement)
    : FStatement(std::move(statement))
    , FResult(FStatement->result)
    , FBuffer(size_t(kPiece) + sizeof(SQLWCHAR))
{
    describe();
}

// The driver counts this length in bytes: 24 bytes are 12 characters. It reports the length of the
// whole text even when it had to cut it, hence the limit of 255 characters. An attribute the
// driver cannot give is an empty text, not an error.
QString TZOdbcCursor::textAttribute(int column, SQLUSMALLINT field) const
{
    std::u16string buffer(256, u'\0');
    SQLSMALLINT length = 0;
    const SQLRETURN ret = FStatement->db->api().colAttribute(FStatement->handle, SQLUSMALLINT(column + 1), field,
                                                             ZOdbcWide(buffer),
                                                             SQLSMALLINT(buffer.size() * sizeof(SQLWCHAR)), &length,
                                                             nullptr);
    if (!ZOdbcSucceeded(ret) || length <= 0)
        return QString();
    const qsizetype chars = qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), qsizetype(buffer.size()) - 1);
    return ZOdbcText(reinterpret_cast<const SQLWCHAR *>(buffer.data()), chars);
}

void TZOdbcCursor::describe()
{
    const TZOdbcApi &api = FStatement->db->api();
    const SQLHSTMT h = FStatement->handle;
    SQLSMALLINT count = 0;
    if (!ZOdbcSucceeded(api.numResultCols(h, &count)))
        FStatement->raise();
    for (int c = 0; c < count; ++c) {
        std::u16string name(256, u'\0');
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
        SQLRETURN ret = api.describeCol(h, SQLUSMALLINT(c + 1), ZOdbcWide(name), SQLSMALLINT(name.size()),
                                        &nameLength, &type, &size, &digits, &nullable);
        // Buffer size and name length count characters here, not bytes. A label of 300 characters
        // comes back cut with nameLength 300, so the buffer becomes 301, one for the NUL, and the
        // column is described again.
        if (ret == SQL_SUCCESS_WITH_INFO && nameLength >= SQLSMALLINT(name.size())) {
            name.assign(size_t(nameLength) + 1, u'\0');
            ret = api.describeCol(h, SQLUSMALLINT(c + 1), ZOdbcWide(name), SQLSMALLINT(name.size()), &nameLength,
                                  &type, &size, &digits, &nullable);
        }
        if (!ZOdbcSucceeded(ret))
            FStatement->raise();
        // The return value is not checked: if the call fails without writing an answer, the column
        // counts as signed.
        SQLLEN isUnsigned = SQL_FALSE;
        api.colAttribute(h, SQLUSMALLINT(c + 1), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);

        TZColumnDesc column;
        column.label = ZOdbcText(reinterpret_cast<const SQLWCHAR *>(name.data()),
                                 qMin<qsizetype>(nameLength, qsizetype(name.size()) - 1));
        column.typeName = textAttribute(c, SQL_DESC_TYPE_NAME);
        column.nullable = nullable != SQL_NO_NULLS;
        // Character types say unsigned too; only integers take it.
        const bool integer = type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_BIGINT;
        // FKinds and FColumns must grow together, as fetch() counts the columns in one and
        // readValue() looks up the same index in the other.
        FKinds.append(TZOdbcTypes::describe(column, type, qint64(size), digits, integer && isUnsigned == SQL_TRUE));
        column.catalogName = textAttribute(c, SQL_DESC_CATALOG_NAME);
        column.schemaName = textAttribute(c, SQL_DESC_SCHEMA_NAME);
        column.tableName = textAttribute(c, SQL_DESC_BASE_TABLE_NAME);
        column.columnName = textAttribute(c, SQL_DESC_BASE_COLUMN_NAME);
        // Without a base table a column name is no origin to edit, so both stay empty.
        if (column.tableName.isEmpty())
            column.columnName.clear();
        FColumns.append(column);
    }
}

// The result number is compared here too, because FEnded stays false until the next fetch()
// notices that the statement moved on; a cursor left behind must not hold up the connection.
bool TZOdbcCursor::blocksConnection() const
{
    return !FEnded && FStatement->result == FResult && FStatement->db->oneActiveStatement;
}

bool TZOdbcCursor::endsWithTransaction() const
{
    return !FEnded && FStatement->result == FResult && FStatement->db->cursorsEndWithTransaction;
}

bool TZOdbcCursor::fetch(IZRowWriter &row)
{
    if (FEnded)
        return false;
    // Fetching now would take rows of the newer result and read them with this result's columns
    // and kinds.
    if (FStatement->result != FResult) {
        FEnded = true;
        return false;
    }
    TZOdbcDb &db = *FStatement->db;
    SQLRETURN ret;
    {
        // Makes the statement visible to cancel() for the length of the call only; the inner scope
        // clears it before the return value is handled.
        TZOdbcDb::Running running(db, FStatement->handle);
        ret = db.api().fetch(FStatement->handle);
    }
    if (ret == SQL_NO_DATA) {
        FEnded = true;
        return false;
    }
    if (!ZOdbcSucceeded(ret)) {
        // Set before raise() throws, so a later fetch() returns false without calling the driver
        // and the cursor no longer blocks the connection.
        FEnded = true;
        FStatement->raise();
    }
    // Keep the ascending order: ODBC lets a driver refuse SQLGetData for a column that lies before
    // the last one read.
    for (int c = 0; c < FColumns.size(); ++c)
        readValue(row, c);
    ++FRowsRead;
    return true;
}

// Each SQLGetData call on the same column goes on where the last one stopped, and the indicator
// gives the bytes that were left before the call. A text of 10000 UTF-16 units is 20000 bytes: the
// indicators are 20000, 11808 and 3616, the bytes appended 8192, 8192 and 3616. An empty value has
// indicator 0 and returns true with no bytes, which keeps it apart from NULL.
bool TZOdbcCursor::readLong(int column, SQLSMALLINT cType, QByteArray &bytes)
{
    const TZOdbcApi &api = FStatement->db->api();
    const SQLHSTMT h = FStatement->handle;
    // A character piece ends in a NUL the driver adds; binary pieces do not.
    const qsizetype terminator = cType == SQL_C_WCHAR ? qsizetype(sizeof(SQLWCHAR)) : 0;
    bytes.clear();
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN ret = api.getData(h, SQLUSMALLINT(column + 1), cType, FBuffer.data(),
                                          SQLLEN(FBuffer.size()), &indicator);
        if (ret == SQL_NO_DATA)
            return true;   // every piece was read
        if (!ZOdbcSucceeded(ret))
            FStatement->raise();
        if (indicator == SQL_NULL_DATA)
            return false;
        // In a full character piece the last two bytes are the NUL and must stay out of the value;
        // a binary piece fills all 8194 bytes.
        const qsizetype room = qsizetype(FBuffer.size()) - terminator;
        if (indicator == SQL_NO_TOTAL || indicator > room) {
            // Cut to the buffer: more follows.
            bytes.append(FBuffer.data(), room);
            // With a known total one reservation covers the rest: after the first piece of 20000
            // bytes it asks for 8192 + 11808 + 2.
            if (indicator != SQL_NO_TOTAL && bytes.capacity() < bytes.size() + indicator - room)
                bytes.reserve(bytes.size() + indicator - room + terminator);
            continue;
        }
        bytes.append(FBuffer.data(), indicator);
        return true;
    }
}

// The fixed-size kinds break out to the checks after the switch, where an error raises before the
// indicator is trusted. The long kinds return inside it, since readLong() has already raised
// errors and told NULL apart.
void TZOdbcCursor::readValue(IZRowWriter &row, int column)
{
    using TZOdbcTypes::Kind;
    const TZOdbcApi &api = FStatement->db->api();
    const SQLHSTMT h = FStatement->handle;
    const SQLUSMALLINT number = SQLUSMALLINT(column + 1);
    SQLLEN indicator = 0;
    SQLRETURN ret = SQL_SUCCESS;
    const Kind kind = FKinds.at(column);
    switch (kind) {
    case Kind::Boolean: {
        SQLCHAR value = 0;
        ret = api.getData(h, number, SQL_C_BIT, &value, sizeof(value), &indicator);
        if (ZOdbcSucceeded(ret) && indicator != SQL_NULL_DATA)
            row.setBoolean(column, value != 0);
        break;
    }
    case Kind::Signed: {
        SQLBIGINT value = 0;
        ret = api.getData(h, number, SQL_C_SBIGINT, &value, sizeof(value), &indicator);
        if (ZOdbcSucceeded(ret) && indicator != SQL_NULL_DATA)
            row.setInt64(column, value);
        break;
    }
    case Kind::Unsigned: {
        SQLUBIGINT value = 0;
        ret = api.getData(h, number, SQL_C_UBIGINT, &value, sizeof(value), &indicator);
        if (ZOdbcSucceeded(ret) && indicator != SQL_NULL_DATA)
            row.setUInt64(column, value);
        break;
    }
    case Kind::Float: {
        SQLDOUBLE value = 0;
        ret = api.getData(h, number, SQL_C_DOUBLE, &value, sizeof(value), &indicator);
        if (ZOdbcSucceeded(ret) && indicator != SQL_NULL_DATA)
            row.setDouble(column, value);
        break;
    }
    case Kind::Bytes: {
        QByteArray bytes;
        if (readLong(column, SQL_C_BINARY, bytes))
            row.setBytes(column, bytes.constData(), bytes.size());
        else
            row.setNull(column);
        return;
    }
    default: {
        // Text, and the types read from their text.
        QByteArray bytes;
        if (!readLong(column, SQL_C_WCHAR, bytes)) {
            row.setNull(column);
            return;
        }
        // The view borrows the local array's bytes, so the row writer has to be called before this
        // block ends.
        const QStringView text(reinterpret_cast<const char16_t *>(bytes.constData()),
                               bytes.size() / qsizetype(sizeof(char16_t)));
        if (kind == Kind::Text)
            row.setUtf16(column, text.utf16(), text.size());
        else
            TZOdbcTypes::writeText(row, column, kind, text);
        return;
    }
    }
    if (!ZOdbcSucceeded(ret))
        FStatement->raise();
    if (indicator == SQL_NULL_DATA)
        row.setNull(column);
}
