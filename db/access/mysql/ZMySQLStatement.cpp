#include "db/access/mysql/ZMySQLStatement.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZDigits.h"
#include "db/access/ZParamScanner.h"
#include "db/access/ZRowCache.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// True when the text's first word (after blanks and comments) is CALL.
bool startsWithCall(const QString &sql)
{
    static const QRegularExpression call(
        QStringLiteral("^(?:\\s+|--[^\\n]*(?:\\n|$)|#[^\\n]*(?:\\n|$)|/\\*.*?\\*/)*call\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return call.match(sql).hasMatch();
}

bool isNumericType(TZSQLType type)
{
    return type >= stByte && type <= stBigDecimal;
}

QByteArray quotedText(const QByteArray &text)
{
    return '\'' + text + '\'';
}

QByteArray timeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

QByteArray dateText(const QDate &date)
{
    return QByteArray::number(date.year()).rightJustified(4, '0') + '-'
        + QByteArray::number(date.month()).rightJustified(2, '0') + '-'
        + QByteArray::number(date.day()).rightJustified(2, '0');
}

// Output values of a CALL's variables: the types the session variables hold.
class ValueWriter : public IZRowWriter
{
public:
    explicit ValueWriter(int columns) : values(columns) {}
    void setNull(int c) override { values[c] = QVariant(); }
    void setBoolean(int c, bool v) override { values[c] = v; }
    void setInt64(int c, qint64 v) override { values[c] = v; }
    void setUInt64(int c, quint64 v) override { values[c] = v; }
    void setDouble(int c, double v) override { values[c] = v; }
    void setDecimalText(int c, const char *t, qsizetype n) override { values[c] = QString::fromLatin1(t, n); }
    void setUtf8(int c, const char *t, qsizetype n) override { values[c] = QString::fromUtf8(t, n); }
    void setUtf16(int c, const char16_t *t, qsizetype n) override { values[c] = QString::fromUtf16(t, n); }
    void setBytes(int c, const void *d, qsizetype n) override
    {
        values[c] = QByteArray(static_cast<const char *>(d), n);
    }
    void setDate(int c, qint64 day) override { values[c] = QDate::fromJulianDay(day); }
    void setTime(int c, qint64 us) override { values[c] = QTime::fromMSecsSinceStartOfDay(int(us / 1000)); }
    void setTimestamp(int c, qint64 day, qint64 us) override
    {
        values[c] = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(us / 1000)), Qt::UTC);
    }

    QVariantList values;
};

} // namespace

TZMySQLStatement::TZMySQLStatement(std::shared_ptr<TZMySQLDb> db, const TZRewrittenSql &sql, bool streamed,
                                   std::optional<qint64> readAside)
    : FDb(std::move(db))
    , FSql(sql)
    , FIsCall(startsWithCall(sql.sql))
    , FDataChange(TZParamScanner::startsWithDataChange(sql.sql, TZSqlDialect::MySQL))
{
    FStreamed = streamed && !(readAside && FIsCall);
    if (FStreamed)
        FReadAside = readAside;
}

TZMySQLStatement::~TZMySQLStatement()
{
    if (FArrays)
        FDb->closeStatement(FArrays);
}

QByteArray TZMySQLStatement::literal(const TZMySQLDb &db, const TZBindValue &bind)
{
    const QVariant &v = bind.value;
    if (!v.isValid() || v.isNull())
        return "NULL";
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "TRUE" : "FALSE";
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double value = v.toDouble();
        if (!std::isfinite(value))
            throw EZConversionError(QStringLiteral("The value %1 cannot be sent to the server: it has no "
                                                   "infinite numbers or NaN.").arg(value));
        return QByteArray::number(value, 'g', 17);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return "X'" + bytes.toHex() + '\'';
    }
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        return date.isValid() ? quotedText(dateText(date)) : QByteArray("NULL");
    }
    case QMetaType::QTime: {
        const QTime time = v.toTime();
        return time.isValid() ? quotedText(timeText(time)) : QByteArray("NULL");
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? quotedText(dateText(dt.date()) + ' ' + timeText(dt.time())) : QByteArray("NULL");
    }
    default:
        break;
    }
    const QString text = v.toString();
    if (isNumericType(bind.sqlType)) {
        // Written without quotes, so it must be a number and nothing else.
        static const QRegularExpression number(
            QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
        const QString trimmed = text.trimmed();
        if (!number.match(trimmed).hasMatch())
            throw EZConversionError(QStringLiteral("\"%1\" is not a number.").arg(text));
        return trimmed.toLatin1();
    }
    return db.quote(text);
}

TZDriverResult TZMySQLStatement::execute(const QList<TZBindValue> &values)
{
    FResults.clear();
    FStream.reset();
    FOutputs.clear();

    QByteArray text;
    QByteArray setVariables, readVariables;
    int outputs = 0;
    QList<int> valueOfVariable;
    if (values.isEmpty() && FSql.placeholderParams.isEmpty()) {
        text = FSql.sql.toUtf8();
    } else {
        // The text kept its markers; each is replaced by its value's literal.
        const QString &sql = FSql.sql;
        int copied = 0;
        QList<int> variableOf(values.size(), 0);
        for (const TZParamMarker &m : TZParamScanner::scan(sql, TZSqlDialect::MySQL)) {
            int index = -1;
            for (int i = 0; i < FSql.paramNames.size(); ++i) {
                if (FSql.paramNames.at(i).compare(m.name, Qt::CaseInsensitive) == 0) {
                    index = i;
                    break;
                }
            }
            text += QStringView(sql).mid(copied, m.start - copied).toUtf8();
            copied = m.start + m.length;
            const TZBindValue bind = index >= 0 && index < values.size() ? values.at(index) : TZBindValue{};
            const bool output = FIsCall && (bind.direction == ptOutput || bind.direction == ptInputOutput);
            if (!output) {
                text += literal(*FDb, bind);
                continue;
            }
            if (variableOf[index] == 0) {
                variableOf[index] = ++outputs;
                valueOfVariable.append(index);
                const QByteArray name = "@ol_out" + QByteArray::number(outputs);
                setVariables += (setVariables.isEmpty() ? "SET " : ", ") + name + " = "
                    + (bind.direction == ptInputOutput ? literal(*FDb, bind) : QByteArray("NULL"));
                readVariables += (readVariables.isEmpty() ? "SELECT " : ", ") + name;
            }
            text += "@ol_out" + QByteArray::number(variableOf[index]);
        }
        text += QStringView(sql).mid(copied).toUtf8();
    }

    if (!setVariables.isEmpty())
        FDb->run(setVariables);
    const bool streamed = FStreamed && outputs == 0;
    FDb->send(text);
    FQuery = FDb->queries;
    if (streamed) {
        return current(true, true);
    }
    bool rowsCame = false;
    do {
        TZDriverResult result = current(false, FResults.empty());
        if (result.cursor) {
            rowsCame = true;
        } else if (FIsCall && rowsCame && !FDb->api->moreResults(FDb->conn)) {
            // The closing status of a CALL that returned rows.
            break;
        }
        FResults.push_back(std::move(result));
    } while (FDb->next());
    if (outputs > 0)
        readOutputs(readVariables, valueOfVariable, int(values.size()));
    if (FResults.empty()) {
        TZDriverResult none;
        none.rowsAffected = 0;
        return none;
    }
    TZDriverResult first = std::move(FResults.front());
    FResults.pop_front();
    return first;
}

TZDriverResult TZMySQLStatement::current(bool streamed, bool first)
{
    const TZMySQLApi &api = *FDb->api;
    TZDriverResult result;
    if (api.fieldCount(FDb->conn) == 0) {
        const my_ulonglong affected = api.affectedRows(FDb->conn);
        result.rowsAffected = affected == static_cast<my_ulonglong>(-1) ? 0 : qint64(affected);
        return result;
    }
    if (streamed) {
        MYSQL_RES *res = api.useResult(FDb->conn);
        if (!res)
            FDb->raise();
        FStream = std::make_shared<TZMySQLStream>();
        FStream->query = FDb->queries;
        FStream->result = FDb->wrap(res);
        FDb->stream = FStream;
        auto cursor = std::make_unique<TZMySQLCursor>(FDb, FStream, FReadAside);
        if (first && FDataChange)
            cursor->countChangedRows();
        result.cursor = std::move(cursor);
        return result;
    }
    TZMyResultPtr res = FDb->wrap(nullptr);
    {
        TZMySQLDb::Running running(*FDb);
        res = FDb->wrap(api.storeResult(FDb->conn));
    }
    if (!res)
        FDb->raise();
    auto cursor = std::make_unique<TZMySQLCursor>(FDb, std::move(res));
    if (first && FDataChange)
        cursor->countChangedRows();
    result.cursor = std::move(cursor);
    return result;
}

void TZMySQLStatement::readOutputs(const QByteArray &select, const QList<int> &valueOfVariable, int valueCount)
{
    TZMyResultPtr rows = FDb->run(select);
    if (!rows)
        return;
    TZMySQLCursor cursor(FDb, std::move(rows));
    ValueWriter writer(int(valueOfVariable.size()));
    FOutputs = QVariantList(valueCount);
    if (!cursor.fetch(writer))
        return;
    for (int v = 0; v < valueOfVariable.size(); ++v)
        FOutputs[valueOfVariable.at(v)] = writer.values.at(v);
}

std::optional<TZDriverResult> TZMySQLStatement::nextResult()
{
    if (!FStreamed || !FStream) {
        if (FResults.empty())
            return std::nullopt;
        TZDriverResult next = std::move(FResults.front());
        FResults.pop_front();
        return next;
    }
    if (FQuery != FDb->queries)
        return std::nullopt;
    // Rows of the current result that nobody read are skipped.
    FStream->finish();
    FDb->stream.reset();
    for (;;) {
        if (!FDb->next())
            return std::nullopt;
        const bool hasRows = FDb->api->fieldCount(FDb->conn) > 0;
        if (!hasRows && FIsCall && !FDb->api->moreResults(FDb->conn))
            return std::nullopt;   // the CALL's closing status
        return current(true, false);
    }
}

namespace {

// A name of the text as the server reads it: back-quoted ones unquoted.
QString unquotedName(const QString &name)
{
    if (name.size() >= 2 && name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return name;
}

// Errors after which the rows of a failed group do not run again: the
// statement was stopped (a cancel). A lock wait time-out that left the
// transaction open is a row's fault like any other: the rows run again one
// to a statement, so that only the row that waited fails.
bool stopsTheBatch(int code)
{
    return code == 1317;
}

// 'YYYY-MM-DD' as dateText() writes it, for the years 1 to 9999; false for
// others.
bool appendDate(QByteArray &out, qint64 julianDay)
{
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(julianDay).getDate(&year, &month, &day);
    if (year < 1 || year > 9999)
        return false;
    appendPaddedDigits(out, quint64(year), 4);
    out.append('-');
    appendPaddedDigits(out, quint64(month), 2);
    out.append('-');
    appendPaddedDigits(out, quint64(day), 2);
    return true;
}

// The time of day to the millisecond, as timeText() writes it, or to the
// microsecond when the value holds a fraction of a millisecond (which the
// values sent one row to a statement keep as well).
void appendTime(QByteArray &out, qint64 micros)
{
    const quint64 us = quint64(qBound<qint64>(0, micros, 86399999999LL));
    const quint64 ms = us / 1000;
    appendPaddedDigits(out, ms / 3600000, 2);
    out.append(':');
    appendPaddedDigits(out, ms / 60000 % 60, 2);
    out.append(':');
    appendPaddedDigits(out, ms / 1000 % 60, 2);
    out.append('.');
    if (us % 1000)
        appendPaddedDigits(out, us % 1000000, 6);
    else
        appendPaddedDigits(out, ms % 1000, 3);
}

// True when `text` is a number as literal() takes it, with no blank around.
bool isPlainNumber(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// Appends the literal of the common kinds of values without a QVariant
// between: what literal() writes for them. False, with `out` as it was,
// for the others (literal() writes those).
bool appendLiteral(QByteArray &out, const TZMySQLDb &db, const TZCell &cell, TZSQLType type)
{
    const qsizetype start = out.size();
    switch (cell.kind()) {
    case TZCellKind::Null:
        out.append("NULL");
        return true;
    case TZCellKind::Int64: {
        const qint64 value = cell.toInt64();
        if (value < 0)
            out.append('-');
        appendPaddedDigits(out, value < 0 ? 0 - quint64(value) : quint64(value), 1);
        return true;
    }
    case TZCellKind::UInt64:
        appendPaddedDigits(out, cell.toUInt64(), 1);
        return true;
    case TZCellKind::Date:
    case TZCellKind::Timestamp:
        out.append('\'');
        if (!appendDate(out, cell.julianDay())) {
            out.truncate(start);
            return false;
        }
        if (cell.kind() == TZCellKind::Timestamp) {
            out.append(' ');
            appendTime(out, cell.microsecondsOfDay());
        }
        out.append('\'');
        return true;
    case TZCellKind::Time:
        out.append('\'');
        appendTime(out, cell.microsecondsOfDay());
        out.append('\'');
        return true;
    case TZCellKind::Boolean:
        out.append(cell.toBoolean() ? "TRUE" : "FALSE");
        return true;
    case TZCellKind::Decimal:
    case TZCellKind::Text: {
        // A number goes without quotes; literal() says why a text is none.
        // A NUL is left to literal() too.
        if (type >= stByte && type <= stBigDecimal) {
            if (cell.isUtf16() || !isPlainNumber(cell.utf8()))
                return false;
            out.append(cell.utf8());
            return true;
        }
        QByteArray converted;
        const QByteArrayView utf8 = cell.isUtf16() ? QByteArrayView(converted = cell.utf16().toUtf8()) : cell.utf8();
        if (utf8.contains('\0'))
            return false;
        out.resize(start + utf8.size() * 2 + 2);
        char *at = out.data() + start;
        *at = '\'';
        const unsigned long length = db.api->realEscapeString(db.conn, at + 1, utf8.data(),
                                                              static_cast<unsigned long>(utf8.size()));
        if (length == static_cast<unsigned long>(-1)) {
            out.truncate(start);
            return false;
        }
        out.truncate(start + 1 + qsizetype(length));
        out.append('\'');
        return true;
    }
    default:
        return false;
    }
}

// Rows bound as arrays of values, one array per marker of the VALUES row,
// each value sent as the server reads its literal in the text execute()
// writes: integers and Booleans as integers, numbers written without an
// exponent as decimals, with one as doubles, texts, dates and times as
// texts (their text between the quotes), bytes as binary strings. A
// marker's values share one type; a value of another type starts a new
// group, a value with no such form (literal() refuses it, or writes it
// otherwise) runs alone in the text.
class ArrayRows
{
public:
    // Full: the row starts the next group; Alone: it runs alone, in the text.
    enum class Added { Yes, Full, Alone };

    ArrayRows(const TZBatchRows &rows, const std::vector<int> &values)
        : FRows(rows), FValues(values), FCapacity(size_t(rows.count()))
    {
        const size_t cells = FValues.size() * FCapacity;
        FNumbers.resize(cells);
        FPointers.resize(cells);
        FOffsets.resize(cells);
        FLengths.resize(cells);
        FIndicators.resize(cells);
        FTypes.resize(FValues.size());
        FRowTypes.resize(FValues.size());
        FBinds.resize(FValues.size());
    }

    int count() const { return FCount; }

    // Starts a group.
    void clear()
    {
        FCount = 0;
        FBytes = 0;
        FText.truncate(0);
        std::fill(FTypes.begin(), FTypes.end(), Type::Null);
    }

    // Adds row `row` of the batch to the group, unless the group would
    // then pass `budget` bytes (a group of one takes any row).
    Added add(int row, qsizetype budget)
    {
        const qsizetype textBefore = FText.size();
        qsizetype bytes = 0;
        FRowTypes = FTypes;
        for (size_t v = 0; v < FValues.size(); ++v) {
            const int p = FValues[v];
            const size_t slot = v * FCapacity + size_t(FCount);
            const Type type = write(FRows.cell(row, p), FRows.types[size_t(p)], slot);
            if (type == Type::Alone || (type != Type::Null && FRowTypes[v] != Type::Null && FRowTypes[v] != type)) {
                FText.truncate(textBefore);
                return type == Type::Alone ? Added::Alone : Added::Full;
            }
            if (type != Type::Null)
                FRowTypes[v] = type;
            bytes += 1 + (type == Type::Null ? 0 : type <= Type::Double ? 8 : qsizetype(FLengths[slot]) + 9);
        }
        if (FCount > 0 && FBytes + bytes > budget) {
            FText.truncate(textBefore);
            return Added::Full;
        }
        std::swap(FTypes, FRowTypes);
        FBytes += bytes;
        ++FCount;
        return Added::Yes;
    }

    // The binds of the group, valid until the next change.
    MYSQL_BIND *binds()
    {
        for (size_t v = 0; v < FValues.size(); ++v) {
            const size_t at = v * FCapacity;
            for (size_t r = 0; r < size_t(FCount); ++r) {
                if (FOffsets[at + r] >= 0)
                    FPointers[at + r] = FText.constData() + FOffsets[at + r];
            }
            MYSQL_BIND &b = FBinds[v];
            std::memset(&b, 0, sizeof b);
            b.u.indicator = &FIndicators[at];
            switch (FTypes[v]) {
            case Type::Signed:
            case Type::Unsigned:
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.is_unsigned = FTypes[v] == Type::Unsigned;
                b.buffer = &FNumbers[at];
                break;
            case Type::Double:
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &FNumbers[at];
                break;
            default:
                b.buffer_type = FTypes[v] == Type::Decimal ? MYSQL_TYPE_NEWDECIMAL
                    : FTypes[v] == Type::Bytes             ? MYSQL_TYPE_BLOB
                                                           : MYSQL_TYPE_STRING;
                b.buffer = &FPointers[at];
                b.length = &FLengths[at];
                break;
            }
        }
        return FBinds.data();
    }

private:
    // Null goes with any type; Signed, Unsigned and Double are 8 bytes.
    enum class Type : quint8 { Null, Signed, Unsigned, Double, Decimal, Text, Bytes, Alone };

    Type number(quint64 bits, Type type, size_t slot)
    {
        FNumbers[slot] = bits;
        FIndicators[slot] = STMT_INDICATOR_NONE;
        return type;
    }

    // A value in FText from `start` on.
    Type text(qsizetype start, Type type, size_t slot)
    {
        FOffsets[slot] = start;
        FLengths[slot] = static_cast<unsigned long>(FText.size() - start);
        FIndicators[slot] = STMT_INDICATOR_NONE;
        return type;
    }

    // A value read where it lies (the rows outlive the group).
    Type outside(QByteArrayView bytes, Type type, size_t slot)
    {
        FOffsets[slot] = -1;
        FPointers[slot] = bytes.data();
        FLengths[slot] = static_cast<unsigned long>(bytes.size());
        FIndicators[slot] = STMT_INDICATOR_NONE;
        return type;
    }

    // A number written as literal() writes it: without an exponent a
    // decimal (where the text has an integer, a numeric column takes the
    // same value), with one a double.
    Type numberText(QByteArrayView digits, size_t slot)
    {
        if (digits.contains('e') || digits.contains('E')) {
            bool ok = false;
            const double value = QByteArray(digits.data(), digits.size()).toDouble(&ok);
            if (!ok || !std::isfinite(value))
                return Type::Alone;
            quint64 bits;
            std::memcpy(&bits, &value, sizeof bits);
            return number(bits, Type::Double, slot);
        }
        qsizetype count = 0;
        for (const char ch : digits)
            count += ch >= '0' && ch <= '9';
        if (count > 65)
            return Type::Alone;
        const qsizetype start = FText.size();
        FText.append(digits.data(), digits.size());
        return text(start, Type::Decimal, slot);
    }

    Type write(const TZCell &cell, TZSQLType sqlType, size_t slot)
    {
        const bool numeric = sqlType >= stByte && sqlType <= stBigDecimal;
        switch (cell.kind()) {
        case TZCellKind::Null:
            FIndicators[slot] = STMT_INDICATOR_NULL;
            FLengths[slot] = 0;
            FOffsets[slot] = -1;
            FPointers[slot] = nullptr;
            return Type::Null;
        case TZCellKind::Boolean:
            return number(cell.toBoolean() ? 1 : 0, Type::Signed, slot);
        case TZCellKind::Int64:
            return number(quint64(cell.toInt64()), Type::Signed, slot);
        case TZCellKind::UInt64:
            return number(cell.toUInt64(), Type::Unsigned, slot);
        case TZCellKind::Double: {
            const double value = cell.toDouble();
            if (!std::isfinite(value))
                return Type::Alone;
            return numberText(QByteArray::number(value, 'g', 17), slot);
        }
        case TZCellKind::Date:
        case TZCellKind::Timestamp: {
            const qsizetype start = FText.size();
            if (!appendDate(FText, cell.julianDay())) {
                FText.truncate(start);
                return Type::Alone;
            }
            if (cell.kind() == TZCellKind::Timestamp) {
                FText.append(' ');
                appendTime(FText, cell.microsecondsOfDay());
            }
            return text(start, Type::Text, slot);
        }
        case TZCellKind::Time: {
            const qsizetype start = FText.size();
            appendTime(FText, cell.microsecondsOfDay());
            return text(start, Type::Text, slot);
        }
        case TZCellKind::Decimal:
        case TZCellKind::Text:
            if (numeric) {
                if (cell.isUtf16() || !isPlainNumber(cell.utf8()))
                    return Type::Alone;
                return numberText(cell.utf8(), slot);
            }
            if (cell.isUtf16()) {
                const qsizetype start = FText.size();
                FText.append(cell.utf16().toUtf8());
                return text(start, Type::Text, slot);
            }
            return outside(cell.utf8(), Type::Text, slot);
        case TZCellKind::Bytes:
            // X'…' is a number where a number is wanted.
            if (numeric)
                return Type::Alone;
            return outside(cell.byteView(), Type::Bytes, slot);
        }
        return Type::Alone;
    }

    const TZBatchRows &FRows;
    const std::vector<int> &FValues;
    const size_t FCapacity;   // rows of a group at most
    int FCount = 0;
    qsizetype FBytes = 0;
    QByteArray FText;   // values written here, for the group
    std::vector<quint64> FNumbers;   // per value slot (marker × capacity + row)
    std::vector<const char *> FPointers;
    std::vector<qsizetype> FOffsets;   // into FText; -1: FPointers holds the place
    std::vector<unsigned long> FLengths;
    std::vector<char> FIndicators;
    std::vector<Type> FTypes, FRowTypes;   // per marker: of the group, with the row being added
    std::vector<MYSQL_BIND> FBinds;
};

} // namespace

const QByteArray &TZMySQLStatement::groupPrefix()
{
    if (FGroupChecked)
        return FGroupPrefix;
    FGroupChecked = true;
    // Only "INSERT INTO name [(columns)] VALUES (:a, :b, …)": the markers
    // make the one row of VALUES and stand nowhere else; each names a
    // different value.
    const QString &sql = FSql.sql;
    const QList<TZParamMarker> markers = TZParamScanner::scan(sql, TZSqlDialect::MySQL);
    if (markers.size() < 1 || FIsCall)
        return FGroupPrefix;
    static const QRegularExpression head(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+((?:`(?:[^`]|``)*`|[A-Za-z0-9_$]+)(?:\\s*\\.\\s*(?:`(?:[^`]|``)*`|[A-Za-z0-9_$]+))?)"
                       "\\s*(?:\\([^()]*\\))?\\s*VALUES\\s*(\\()\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression between(QStringLiteral("^\\s*,\\s*$"));
    static const QRegularExpression tail(QStringLiteral("^\\s*\\)\\s*;?\\s*$"));
    const QRegularExpressionMatch m = head.match(QStringView(sql).left(markers.first().start));
    if (!m.hasMatch() || !tail.match(QStringView(sql).mid(markers.last().start + markers.last().length)).hasMatch())
        return FGroupPrefix;
    std::vector<int> values;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const TZParamMarker &marker = markers.at(i);
        if (i > 0) {
            const TZParamMarker &before = markers.at(i - 1);
            const int from = before.start + before.length;
            if (!between.match(QStringView(sql).mid(from, marker.start - from)).hasMatch())
                return FGroupPrefix;
        }
        int index = -1;
        for (int n = 0; n < FSql.paramNames.size(); ++n) {
            if (FSql.paramNames.at(n).compare(marker.name, Qt::CaseInsensitive) == 0)
                index = n;
        }
        if (index < 0 || std::find(values.begin(), values.end(), index) != values.end())
            return FGroupPrefix;
        values.push_back(index);
    }
    const QString name = m.captured(1);
    static const QRegularExpression dot(QStringLiteral("^((?:`(?:[^`]|``)*`|[A-Za-z0-9_$]+))\\s*\\.\\s*(.*)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch parts = dot.match(name);
    FGroupSchema = parts.hasMatch() ? unquotedName(parts.captured(1)) : QString();
    FGroupTable = unquotedName(parts.hasMatch() ? parts.captured(2) : name);
    FGroupValues = std::move(values);
    FGroupPrefix = QStringView(sql).left(m.capturedStart(2)).toUtf8();
    return FGroupPrefix;
}

qsizetype TZMySQLStatement::groupPacket()
{
    // The transaction state and the query sent apart from its answer come
    // from MariaDB's client library.
    if (!FDb->api->getInfo || !FDb->api->sendQuery || !FDb->api->readQueryResult || groupPrefix().isEmpty())
        return 0;
    if (!FGroupTableFits) {
        // A statement of a transactional engine is undone whole when a row
        // fails; a trigger might change a table that is not.
        const QByteArray schema = FGroupSchema.isEmpty() ? QByteArray("DATABASE()") : FDb->quote(FGroupSchema);
        TZMyResultPtr found = FDb->run(
            "SELECT COUNT(*) FROM information_schema.TABLES t JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
            "WHERE t.TABLE_SCHEMA = " + schema + " AND t.TABLE_NAME = " + FDb->quote(FGroupTable)
            + " AND t.TABLE_TYPE = 'BASE TABLE' AND e.TRANSACTIONS = 'YES' AND NOT EXISTS (SELECT 1 FROM "
              "information_schema.TRIGGERS g WHERE g.EVENT_OBJECT_SCHEMA = t.TABLE_SCHEMA AND "
              "g.EVENT_OBJECT_TABLE = t.TABLE_NAME)");
        MYSQL_ROW row = found ? FDb->api->fetchRow(found.get()) : nullptr;
        FGroupTableFits = row && row[0] && qstrcmp(row[0], "1") == 0;
    }
    if (!*FGroupTableFits)
        return 0;
    // Without a strict mode a statement of several rows takes what a
    // statement of one refuses (a NULL for a NOT NULL column, a text too
    // long), with a warning. The mode may change between batches.
    TZMyResultPtr session = FDb->run("SELECT @@SESSION.sql_mode, @@SESSION.max_allowed_packet");
    MYSQL_ROW row = session ? FDb->api->fetchRow(session.get()) : nullptr;
    if (!row || !row[0] || !row[1])
        return 0;
    const QByteArray mode(row[0]);
    if (!mode.contains("STRICT_TRANS_TABLES") && !mode.contains("STRICT_ALL_TABLES"))
        return 0;
    return QByteArray(row[1]).toLongLong();
}

MYSQL_STMT *TZMySQLStatement::prepareArrays()
{
    const TZMySQLApi &api = *FDb->api;
    if (FArrays)
        return FArrays;
    if (FArraysRefused || !api.stmtInit || !api.stmtPrepare || !api.stmtAttrSet || !api.stmtBindParam
        || !api.stmtExecute || !api.stmtAffectedRows || !api.stmtErrorNumber || !api.stmtError || !api.stmtSqlState
        || !api.stmtClose)
        return nullptr;
    // Arrays of values in one execution: MariaDB's client library (the one
    // with getInfo) and a MariaDB server from 10.2 on.
    unsigned long capabilities = 0;
    if (api.getInfo(FDb->conn, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &capabilities)
        || !(capabilities & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32))) {
        FArraysRefused = true;
        return nullptr;
    }
    QByteArray text = FGroupPrefix + '(';
    for (size_t v = 0; v < FGroupValues.size(); ++v)
        text += v ? ",?" : "?";
    text += ')';
    FDb->finishPending();
    MYSQL_STMT *statement = api.stmtInit(FDb->conn);
    if (!statement)
        return nullptr;
    ++FDb->queries;
    int failed;
    {
        TZMySQLDb::Running running(*FDb);
        failed = api.stmtPrepare(statement, text.constData(), static_cast<unsigned long>(text.size()));
    }
    if (failed) {
        // A server that cannot prepare the text gets it with the values written in.
        const unsigned code = api.stmtErrorNumber(statement);
        if (TZMySQLDb::isLostCode(code)) {
            try {
                FDb->raise(statement);
            } catch (...) {
                api.stmtClose(statement);
                throw;
            }
        }
        api.stmtClose(statement);
        FArraysRefused = true;
        return nullptr;
    }
    FArrays = statement;
    return statement;
}

TZBatchResult TZMySQLStatement::executeBatch(const QList<QList<TZBindValue>> &rows)
{
    TZBatchResult batch;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const TZBatchResult one = IZDriverStatement::executeBatch({rows.at(r)});
        batch.rowsAffected += one.rowsAffected;
        if (one.error) {
            batch.error = one.error;
            return batch;
        }
        ++batch.done;
        try {
            for (const QString &text : FDb->takeWarnings())
                batch.warnings.push_back({int(r), text});
        } catch (const EZDatabaseError &) {
            // The rows ran; a lost connection shows at the next statement.
        }
    }
    return batch;
}

TZBatchResult TZMySQLStatement::executeBatchRows(const TZBatchRows &rows)
{
    if (!rows.grouped || rows.count() < 2)
        return IZDriverStatement::executeBatchRows(rows);
    TZBatchResult batch;
    qsizetype packet = 0;
    try {
        packet = groupPacket();
    } catch (const EZDatabaseError &) {
        batch.error = std::current_exception();
        return batch;
    }
    if (packet <= 1024)
        return IZDriverStatement::executeBatchRows(rows);
    FResults.clear();
    FStream.reset();
    FOutputs.clear();

    // Rows [from, to) one to a statement, each with its own outcome.
    const auto rowByRow = [&](int from, int to) {
        QList<QList<TZBindValue>> values;
        for (int r = from; r < to; ++r)
            values.append(rows.bindValues(r));
        const TZBatchResult single = executeBatch(values);
        for (const TZBatchResult::Warning &w : single.warnings)
            batch.warnings.push_back({from + w.row, w.text});
        batch.done += single.done;
        batch.rowsAffected += single.rowsAffected;
        batch.error = single.error;
        return !single.error;
    };
    // In the handler of the error of a group the server ran: the group was
    // undone whole, and its rows run again, unless the failure ended the
    // transaction (a deadlock undoes the rows before the batch too: run
    // again they would each commit on their own) or stopped the run. The
    // server is asked, since an error carries no status. False when the
    // batch ends with its outcome.
    const auto groupFailed = [&](int first, int count, bool inTransaction, const EZSQLException &e) {
        if (stopsTheBatch(e.errorCode()) || (inTransaction && FDb->inTransaction() != true)) {
            batch.error = std::current_exception();
            batch.errorRows = count;
            return false;
        }
        return rowByRow(first, first + count);
    };

    MYSQL_STMT *arrays = nullptr;
    try {
        arrays = prepareArrays();
    } catch (const EZDatabaseError &) {
        batch.error = std::current_exception();
        return batch;
    }
    if (arrays) {
        // Groups of up to 1 MB, bound as arrays, one execution each.
        const TZMySQLApi &api = *FDb->api;
        const qsizetype budget = qMin<qsizetype>(packet - 1024, qsizetype(1) << 20);
        ArrayRows group(rows, FGroupValues);
        int next = 0;
        while (next < rows.count()) {
            group.clear();
            const int first = next;
            bool alone = false;
            for (; next < rows.count(); ++next) {
                const ArrayRows::Added added = group.add(next, budget);
                if (added == ArrayRows::Added::Yes)
                    continue;
                alone = added == ArrayRows::Added::Alone;
                break;
            }
            if (group.count() == 1 && !rowByRow(first, next))
                return batch;
            if (group.count() > 1) {
                const bool inTransaction = FDb->inTransaction() == true;
                try {
                    FDb->finishPending();
                    ++FDb->queries;
                    unsigned size = unsigned(group.count());
                    bool failed;
                    {
                        TZMySQLDb::Running running(*FDb);
                        failed = api.stmtAttrSet(arrays, STMT_ATTR_ARRAY_SIZE, &size)
                            || api.stmtBindParam(arrays, group.binds()) || api.stmtExecute(arrays);
                    }
                    if (failed)
                        FDb->raise(arrays);
                    batch.done += group.count();
                    const my_ulonglong affected = api.stmtAffectedRows(arrays);
                    if (affected != static_cast<my_ulonglong>(-1))
                        batch.rowsAffected += qint64(affected);
                } catch (const EZSQLConnectionLost &) {
                    batch.error = std::current_exception();
                    return batch;
                } catch (const EZSQLException &e) {
                    if (!groupFailed(first, group.count(), inTransaction, e))
                        return batch;
                }
            }
            if (alone) {
                if (!rowByRow(next, next + 1))
                    return batch;
                ++next;
            }
        }
        return batch;
    }

    // Else texts of many rows of some 16 KB: the next one is written while
    // the server runs the one before.
    const qsizetype budget = qMin<qsizetype>(packet - 1024, qsizetype(16) << 10);
    // The group the server runs while the next is written.
    struct Sent
    {
        int first = 0;
        int count = 0;
        bool inTransaction = false;
    };
    std::optional<Sent> sent;
    // Ends the group sent: false when the batch ends with its outcome.
    const auto finishSent = [&] {
        const Sent group = *sent;
        sent.reset();
        try {
            FDb->readAnswer();
            const my_ulonglong affected = FDb->api->affectedRows(FDb->conn);
            FDb->finishPending();
            batch.done += group.count;
            if (affected != static_cast<my_ulonglong>(-1))
                batch.rowsAffected += qint64(affected);
            return true;
        } catch (const EZSQLConnectionLost &) {
            batch.error = std::current_exception();
            return false;
        } catch (const EZSQLException &e) {
            return groupFailed(group.first, group.count, group.inTransaction, e);
        }
    };

    int next = 0;
    while (next < rows.count() || sent) {
        // As many rows as fit, their values written as execute() writes them;
        // a row whose value cannot be written ends the group and runs alone.
        const int first = next;
        QByteArray &text = FGroupText;
        text.truncate(0);
        text += FGroupPrefix;
        bool unwritable = false;
        for (; next < rows.count(); ++next) {
            const qsizetype rowStart = text.size();
            text += next > first ? ",(" : "(";
            try {
                for (size_t v = 0; v < FGroupValues.size(); ++v) {
                    if (v)
                        text += ',';
                    const int p = FGroupValues[v];
                    const TZCell cell = rows.cell(next, p);
                    if (!appendLiteral(text, *FDb, cell, rows.types[size_t(p)]))
                        text += literal(*FDb, TZBindValue{cell.toVariant(), rows.types[size_t(p)], rows.directions[size_t(p)]});
                }
            } catch (const EZDatabaseError &) {
                text.truncate(rowStart);
                unwritable = true;
                break;
            }
            text += ')';
            if (next > first && text.size() > budget) {
                text.truncate(rowStart);
                break;
            }
        }
        if (sent && !finishSent())
            return batch;
        const int count = next - first;
        if (count == 1 && !rowByRow(first, next))
            return batch;
        if (count > 1) {
            const bool inTransaction = FDb->inTransaction() == true;
            try {
                FDb->sendOnly(text);
                sent = Sent{first, count, inTransaction};
            } catch (const EZDatabaseError &) {
                batch.error = std::current_exception();
                return batch;
            }
        }
        if (unwritable) {
            if (sent && !finishSent())
                return batch;
            if (!rowByRow(next, next + 1))
                return batch;
            ++next;
        }
    }
    return batch;
}
