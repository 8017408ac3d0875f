/*
 * Prepares one SQL text on a statement handle and runs it with values sent as bound parameters.
 * execute() ends the previous run, lets bind() turn each value into a Binding through bindingOf(),
 * runs the statement, copies output parameters with readOutputs() and describes the first result
 * with current(). nextResult() then moves the same handle forward, while FMoreResults says whether
 * there is anything to ask for. The driver holds pointers into FBindings from bind() on and may
 * fill them as late as the last result, so that list must stay unchanged until the next bind().
 */
#include "db/access/odbc/ZOdbcStatement.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZParamScanner.h"
#include "db/access/ZTemporal.h"
#include "db/access/odbc/ZOdbcTypes.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace {

// Values longer than these go as long data types, which every driver takes
// at any length.
constexpr qsizetype kLongText = 4000;     // characters
constexpr qsizetype kLongBinary = 8000;   // bytes
// Room for a text output parameter's value, in characters.
constexpr qsizetype kOutputText = 8000;

bool isIntegerType(TZSQLType type)
{
    switch (type) {
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stLong: return true;
    default: return false;
    }
}

// The SQL type a value of no declared type is sent as.
TZSQLType typeOfValue(const QVariant &value)
{
    // Unsigned values up to UInt fit a signed 64-bit integer and go as stLong. An invalid value
    // falls to the default, so a NULL of no declared type is sent as text.
    switch (value.metaType().id()) {
    case QMetaType::Bool: return stBoolean;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: return stLong;
    case QMetaType::ULong:
    case QMetaType::ULongLong: return stULong;
    case QMetaType::Float:
    case QMetaType::Double: return stDouble;
    case QMetaType::QByteArray: return stBytes;
    case QMetaType::QDate: return stDate;
    case QMetaType::QTime: return stTime;
    case QMetaType::QDateTime: return stTimestamp;
    default: return stUnicodeString;
    }
}

template <typename T>
void store(std::vector<char> &data, const T &value)
{
    data.resize(sizeof(T));
    std::memcpy(data.data(), &value, sizeof(T));
}

// Copies instead of casting, because a char buffer need not be aligned for T; a buffer shorter
// than T leaves the remaining bytes zero.
template <typename T>
T load(const std::vector<char> &data)
{
    T value{};
    std::memcpy(&value, data.data(), qMin(sizeof(T), data.size()));
    return value;
}

void storeText(std::vector<char> &data, const QString &text, qsizetype minimumChars)
{
    // One unit more for the terminator, and the unused rest is zero. "abc" as input takes 4 units;
    // with a minimum of 8000 for output it takes 8001, so that the driver can write a longer value
    // back.
    const qsizetype chars = qMax(text.size(), minimumChars) + 1;
    data.assign(size_t(chars) * sizeof(SQLWCHAR), 0);
    std::memcpy(data.data(), text.utf16(), size_t(text.size()) * sizeof(SQLWCHAR));
}

} // namespace

// The handle is made from FDb, since db has been moved from by then. Whether the text starts with
// a data change is kept for current().
TZOdbcStatement::TZOdbcStatement(std::shared_ptr<TZOdbcDb> db, const TZRewrittenSql &sql, const TZProperties &options)
    : FDb(std::move(db))
    , FHandle(std::make_shared<TZOdbcStatementHandle>(FDb))
    , FDataChange(TZParamScanner::startsWithDataChange(sql.sql, TZSqlDialect::ODBC))
{
    const TZOdbcApi &api = FDb->api();
    const QString timeout = options.value(QStringLiteral("StatementTimeOut"));
    bool ok = false;
    // An absent or unreadable option leaves the time-out the handle got from its connection; 0 is
    // a valid setting and means no limit.
    const int seconds = timeout.trimmed().toInt(&ok);
    if (ok && seconds >= 0)
        api.setStmtAttr(FHandle->handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
    std::u16string text = sql.sql.toStdU16String();
    if (!ZOdbcSucceeded(api.prepare(FHandle->handle, ZOdbcWide(text), SQLINTEGER(text.size()))))
        FHandle->raise();
}

// Chooses buffer, C type and SQL type for one value. The branches go by type, and a value that
// will not convert, such as a date text that is no date, ends up as text. Each branch leaves a
// buffer of at least one byte, also for NULL, so the driver gets a real address.
TZOdbcStatement::Binding TZOdbcStatement::bindingOf(const TZBindValue &value)
{
    Binding b;
    switch (value.direction) {
    case ptOutput:
    case ptResult: b.io = SQL_PARAM_OUTPUT; break;
    case ptInputOutput: b.io = SQL_PARAM_INPUT_OUTPUT; break;
    default: b.io = SQL_PARAM_INPUT; break;
    }
    const bool output = b.io != SQL_PARAM_INPUT;
    const QVariant &v = value.value;
    // A pure output parameter counts as null: whatever value it came with is not sent, and its
    // buffer only receives.
    const bool null = !v.isValid() || v.isNull() || b.io == SQL_PARAM_OUTPUT;
    TZSQLType type = value.sqlType != stUnknown ? value.sqlType : typeOfValue(v);

    auto asText = [&](const QString &text, SQLSMALLINT sqlType) {
        b.cType = SQL_C_WCHAR;
        b.sqlType = sqlType;
        storeText(b.data, text, output ? kOutputText : 0);
        // The column size counts characters and the indicator bytes: "abc" as input gives 3 and 6.
        // The size is at least 1, so an empty text does not declare a column of no width.
        b.columnSize = SQLULEN(qMax<qsizetype>(output ? kOutputText : text.size(), 1));
        b.indicator = SQLLEN(text.size() * qsizetype(sizeof(SQLWCHAR)));
    };

    if (type == stBoolean) {
        b.cType = SQL_C_BIT;
        b.sqlType = SQL_BIT;
        store(b.data, SQLCHAR(v.toBool() ? 1 : 0));
        b.columnSize = 1;
    } else if (isIntegerType(type) || type == stULong) {
        bool ok = true;
        if (type == stULong) {
            const qulonglong n = null ? 0 : v.toULongLong(&ok);
            b.cType = SQL_C_UBIGINT;
            b.sqlType = SQL_BIGINT;
            store(b.data, SQLUBIGINT(n));
        } else {
            const qlonglong n = null ? 0 : v.toLongLong(&ok);
            // A value of no declared width goes as INTEGER when it fits, so
            // that a server that types parameters by how they are sent still
            // finds the functions and operators that take integers.
            const bool wide = value.sqlType == stLong || value.sqlType == stLongWord || n < INT_MIN || n > INT_MAX;
            const bool small = value.sqlType == stSmall || value.sqlType == stShort || value.sqlType == stByte
                || value.sqlType == stWord;
            b.cType = SQL_C_SBIGINT;
            // The buffer is 64 bits wide in each case and only the SQL type varies. An undeclared
            // 7 goes as INTEGER; an undeclared 3000000000 lies above INT_MAX and goes as BIGINT.
            b.sqlType = wide ? SQL_BIGINT : small ? SQL_SMALLINT : SQL_INTEGER;
            store(b.data, SQLBIGINT(n));
        }
        b.columnSize = 19;
        // asText() replaces the number already stored, along with its types and column size.
        if (!ok)
            asText(v.toString(), SQL_WVARCHAR);   // the server judges the text
    } else if (type == stFloat || type == stDouble) {
        bool ok = true;
        const double n = null ? 0 : v.toDouble(&ok);
        b.cType = SQL_C_DOUBLE;
        b.sqlType = SQL_DOUBLE;
        b.columnSize = 15;
        store(b.data, SQLDOUBLE(n));
        if (!ok)
            asText(v.toString(), SQL_WVARCHAR);
    } else if (type == stBigDecimal || type == stCurrency) {
        QByteArray decimal;
        if (output || null || !TZOdbcTypes::normalizedDecimal(v.toString(), decimal)) {
            asText(null ? QString() : v.toString(), SQL_NUMERIC);
            b.columnSize = output ? 40 : SQLULEN(qMax<qsizetype>(1, v.toString().size()));
        } else {
            b.cType = SQL_C_CHAR;
            b.sqlType = SQL_NUMERIC;
            b.data.assign(decimal.begin(), decimal.end());
            b.data.push_back('\0');
            b.indicator = SQLLEN(decimal.size());
            const qsizetype point = decimal.indexOf('.');
            // Counts the digits without sign and point: -12.5 has 5 characters, which gives a
            // precision of 3. The point stands at index 3, so the scale is 5 - 3 - 1 = 1.
            const qsizetype digitCount = decimal.size() - (decimal.startsWith('-') ? 1 : 0) - (point >= 0 ? 1 : 0);
            b.columnSize = SQLULEN(qMax<qsizetype>(1, digitCount));
            b.digits = SQLSMALLINT(point >= 0 ? decimal.size() - point - 1 : 0);
        }
    } else if (type == stDate && (null || v.toDate().isValid())) {
        const QDate d = null ? QDate() : v.toDate();
        SQL_DATE_STRUCT s{};
        s.year = SQLSMALLINT(d.year());
        s.month = SQLUSMALLINT(d.month());
        s.day = SQLUSMALLINT(d.day());
        b.cType = SQL_C_TYPE_DATE;
        b.sqlType = SQL_TYPE_DATE;
        b.columnSize = 10;
        store(b.data, s);
    } else if (type == stTime && !output && !null && v.typeId() == QMetaType::QString) {
        // A time as text keeps the microseconds a QTime would cut.
        asText(v.toString(), SQL_TYPE_TIME);
        b.digits = 6;
    } else if (type == stTime && (null || v.toTime().isValid())) {
        const QTime t = null ? QTime() : v.toTime();
        if (!output && !null && t.msec() != 0) {
            // The time structure has no fraction: the text keeps it.
            asText(t.toString(QStringLiteral("HH:mm:ss.zzz")), SQL_TYPE_TIME);
            b.columnSize = 12;
            b.digits = 3;
        } else {
            SQL_TIME_STRUCT s{};
            s.hour = SQLUSMALLINT(t.hour());
            s.minute = SQLUSMALLINT(t.minute());
            s.second = SQLUSMALLINT(t.second());
            b.cType = SQL_C_TYPE_TIME;
            b.sqlType = SQL_TYPE_TIME;
            b.columnSize = 8;
            store(b.data, s);
        }
    } else if (type == stTimestamp && !output && !null && v.typeId() == QMetaType::QString) {
        // A time stamp as text keeps the microseconds the structure's
        // millisecond fraction here would cut.
        asText(v.toString(), SQL_TYPE_TIMESTAMP);
        b.digits = 6;
    } else if (type == stTimestamp && (null || v.toDateTime().isValid())) {
        SQL_TIMESTAMP_STRUCT s{};
        if (!null) {
            const TZTimestamp ts = TZTimestamp::fromDateTime(v.toDateTime());
            const QDate d = ts.date();
            const qint64 us = ts.microsecondsOfDay;
            s.year = SQLSMALLINT(d.year());
            s.month = SQLUSMALLINT(d.month());
            s.day = SQLUSMALLINT(d.day());
            // 13:05:07.250 is 47107250000 microseconds of the day: 13 whole hours, 785 minutes
            // that leave 5, 47107 seconds that leave 7, and a rest of 250000 that becomes 250
            // milliseconds, written as 250000000 nanoseconds.
            s.hour = SQLUSMALLINT(us / 3'600'000'000LL);
            s.minute = SQLUSMALLINT(us / 60'000'000 % 60);
            s.second = SQLUSMALLINT(us / 1'000'000 % 60);
            s.fraction = SQLUINTEGER(us % 1'000'000 / 1000 * 1'000'000);   // milliseconds, in nanoseconds
        }
        b.cType = SQL_C_TYPE_TIMESTAMP;
        b.sqlType = SQL_TYPE_TIMESTAMP;
        b.columnSize = 23;
        b.digits = 3;
        store(b.data, s);
    } else if (type == stBytes || type == stBinaryStream) {
        const QByteArray bytes = null ? QByteArray() : v.toByteArray();
        // An output buffer must hold what the server sends back and not just what goes in, hence
        // the larger room; the indicator below still tells the true input length.
        const qsizetype room = output ? qMax<qsizetype>(bytes.size(), kLongBinary) : bytes.size();
        b.cType = SQL_C_BINARY;
        b.sqlType = bytes.size() > kLongBinary || type == stBinaryStream ? SQL_LONGVARBINARY : SQL_VARBINARY;
        b.data.assign(size_t(qMax<qsizetype>(room, 1)), 0);
        std::memcpy(b.data.data(), bytes.constData(), size_t(bytes.size()));
        b.columnSize = SQLULEN(qMax<qsizetype>(room, 1));
        b.indicator = SQLLEN(bytes.size());
    } else {
        const QString text = null ? QString() : v.toString();
        SQLSMALLINT sqlType = type == stGUID ? SQL_GUID : SQL_WVARCHAR;
        if (type != stGUID && (text.size() > kLongText || type == stAsciiStream || type == stUnicodeStream))
            sqlType = SQL_WLONGVARCHAR;
        asText(text, sqlType);
    }
    // Overrides the length set by the branches, because the indicator is what tells the driver
    // NULL, whatever the buffer holds. Text and binary values keep their own length; fixed-size
    // types get the size of their buffer.
    if (null)
        b.indicator = SQL_NULL_DATA;
    else if (b.cType != SQL_C_WCHAR && b.cType != SQL_C_CHAR && b.cType != SQL_C_BINARY)
        b.indicator = SQLLEN(b.data.size());
    return b;
}

void TZOdbcStatement::bind(const QList<TZBindValue> &values)
{
    const TZOdbcApi &api = FDb->api();
    const SQLHSTMT h = FHandle->handle;
    // The order matters: the driver still holds pointers into the old FBindings, so it has to drop
    // them before the list is cleared.
    api.freeStmt(h, SQL_RESET_PARAMS);
    FBindings.clear();
    FBindings.reserve(size_t(values.size()));
    for (const TZBindValue &value : values) {
        FBindings.push_back(bindingOf(value));
        // Drivers cut a text at its first NUL whatever its length says (the
        // SQLite and PostgreSQL drivers both do), so such a text is refused
        // rather than stored cut.
        const Binding &b = FBindings.back();
        if (b.cType == SQL_C_WCHAR && b.io != SQL_PARAM_OUTPUT && b.indicator > 0) {
            const auto *units = reinterpret_cast<const SQLWCHAR *>(b.data.data());
            const SQLWCHAR *end = units + b.indicator / SQLLEN(sizeof(SQLWCHAR));
            if (std::find(units, end, SQLWCHAR(0)) != end)
                throw ZNulInTextError(int(FBindings.size()), QStringLiteral("text sent through ODBC"));
        }
    }
    // Binding starts only when the list is complete, because a growing vector could move its
    // elements and leave the driver with dangling addresses. ODBC counts parameters from 1.
    for (size_t i = 0; i < FBindings.size(); ++i) {
        Binding &b = FBindings[i];
        const SQLRETURN ret = api.bindParameter(h, SQLUSMALLINT(i + 1), b.io, b.cType, b.sqlType, b.columnSize,
                                                b.digits, b.data.data(), SQLLEN(b.data.size()), &b.indicator);
        if (!ZOdbcSucceeded(ret))
            FHandle->raise();
    }
}

void TZOdbcStatement::readOutputs()
{
    FOutputs.clear();
    bool any = false;
    for (const Binding &b : FBindings) {
        QVariant value;
        if (b.io != SQL_PARAM_INPUT && b.indicator != SQL_NULL_DATA) {
            any = true;
            // The indicator can tell the full length of a value that was cut, so it is limited to
            // the buffer. SQL_NO_TOTAL is negative and means that the length is unknown; then the
            // whole buffer is taken.
            const qsizetype length = b.indicator == SQL_NO_TOTAL ? qsizetype(b.data.size())
                                                                 : qMin<qsizetype>(b.indicator, b.data.size());
            switch (b.cType) {
            case SQL_C_BIT: value = load<SQLCHAR>(b.data) != 0; break;
            case SQL_C_SBIGINT: value = qlonglong(load<SQLBIGINT>(b.data)); break;
            case SQL_C_UBIGINT: value = qulonglong(load<SQLUBIGINT>(b.data)); break;
            case SQL_C_DOUBLE: value = double(load<SQLDOUBLE>(b.data)); break;
            case SQL_C_CHAR: value = QString::fromLatin1(b.data.data(), length); break;
            case SQL_C_BINARY: value = QByteArray(b.data.data(), length); break;
            case SQL_C_TYPE_DATE: {
                const auto s = load<SQL_DATE_STRUCT>(b.data);
                value = QDate(s.year, s.month, s.day);
                break;
            }
            case SQL_C_TYPE_TIME: {
                const auto s = load<SQL_TIME_STRUCT>(b.data);
                value = QTime(s.hour, s.minute, s.second);
                break;
            }
            case SQL_C_TYPE_TIMESTAMP: {
                const auto s = load<SQL_TIMESTAMP_STRUCT>(b.data);
                value = QDateTime(QDate(s.year, s.month, s.day),
                                  QTime(s.hour, s.minute, s.second, int(s.fraction / 1'000'000)), Qt::UTC);
                break;
            }
            default: {
                // Keeps the terminator out of a cut text: 20000 bytes reported for a buffer of
                // 16002 become 16000, which is 8000 characters of two bytes.
                const qsizetype chars = qMin<qsizetype>(length, qsizetype(b.data.size()) - qsizetype(sizeof(SQLWCHAR)))
                    / qsizetype(sizeof(SQLWCHAR));
                value = QString::fromUtf16(reinterpret_cast<const char16_t *>(b.data.data()), chars);
                break;
            }
            }
        }
        // Input parameters and NULL outputs add an invalid value, so an index in this list is the
        // parameter's index.
        FOutputs.append(value);
    }
    // Without an output parameter the list is left empty, which nextResult() takes as the sign
    // that there is nothing to read again.
    if (!any && std::none_of(FBindings.begin(), FBindings.end(), [](const Binding &b) { return b.io != SQL_PARAM_INPUT; }))
        FOutputs.clear();
}

TZDriverResult TZOdbcStatement::current(bool first)
{
    SQLSMALLINT columns = 0;
    if (!ZOdbcSucceeded(FDb->api().numResultCols(FHandle->handle, &columns)))
        FHandle->raise();
    TZDriverResult result;
    if (columns > 0) {
        auto cursor = std::make_unique<TZOdbcCursor>(FHandle);
        // FDataChange describes the start of the text, so it holds for the first result only. A
        // data change can return rows as well, for example an INSERT with a RETURNING clause, and
        // then the cursor is what has to count the changed rows.
        if (first && FDataChange)
            cursor->countChangedRows();
        result.cursor = std::move(cursor);
        return result;
    }
    // No columns means no rows to read, only a count. A driver that cannot give one leaves
    // rowsAffected at its default and does not fail the statement.
    SQLLEN count = -1;
    if (ZOdbcSucceeded(FDb->api().rowCount(FHandle->handle, &count)))
        result.rowsAffected = count;
    return result;
}

TZDriverResult TZOdbcStatement::execute(const QList<TZBindValue> &values)
{
    const TZOdbcApi &api = FDb->api();
    const SQLHSTMT h = FHandle->handle;
    // What is left of the previous run (rows, results) is dropped.
    api.freeStmt(h, SQL_CLOSE);
    // A cursor left from the previous run belongs to a lower number and has thereby ended.
    ++FHandle->result;
    // Cleared before bind() and the call, both of which may raise; nextResult() then answers
    // nothing instead of asking a handle whose run failed.
    FMoreResults = false;
    bind(values);
    SQLRETURN ret;
    {
        TZOdbcDb::Running running(*FDb, h);
        ret = api.execute(h);
    }
    if (ret == SQL_NO_DATA) {
        // A data change that touched no row; later statements of the text
        // may still give results.
        FMoreResults = true;
        readOutputs();
        TZDriverResult result;
        result.rowsAffected = 0;
        return result;
    }
    if (!ZOdbcSucceeded(ret))
        FHandle->raise();
    if (ret == SQL_SUCCESS_WITH_INFO)
        FDb->keepWarnings(SQL_HANDLE_STMT, h);
    FMoreResults = true;
    readOutputs();
    return current(true);
}

std::optional<TZDriverResult> TZOdbcStatement::nextResult()
{
    if (!FMoreResults)
        return std::nullopt;
    const TZOdbcApi &api = FDb->api();
    const SQLHSTMT h = FHandle->handle;
    // Raised before the call, since SQLMoreResults discards the rows of the current result and a
    // cursor still open on them must not go on reading.
    ++FHandle->result;
    SQLRETURN ret;
    {
        TZOdbcDb::Running running(*FDb, h);
        ret = api.moreResults(h);
    }
    if (ret == SQL_NO_DATA) {
        FMoreResults = false;
        // Some drivers fill output parameters only once every result is read.
        if (!FOutputs.isEmpty())
            readOutputs();
        return std::nullopt;
    }
    if (!ZOdbcSucceeded(ret)) {
        FMoreResults = false;
        FHandle->raise();
    }
    if (ret == SQL_SUCCESS_WITH_INFO)
        FDb->keepWarnings(SQL_HANDLE_STMT, h);
    return current(false);
}
