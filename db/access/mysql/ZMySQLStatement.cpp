#include "db/access/mysql/ZMySQLStatement.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZParamScanner.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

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

TZMySQLStatement::TZMySQLStatement(std::shared_ptr<TZMySQLDb> db, const TZRewrittenSql &sql, bool streamed)
    : FDb(std::move(db))
    , FSql(sql)
    , FStreamed(streamed)
    , FIsCall(startsWithCall(sql.sql))
{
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
        return current(true);
    }
    bool rowsCame = false;
    do {
        TZDriverResult result = current(false);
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

TZDriverResult TZMySQLStatement::current(bool streamed)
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
        result.cursor = std::make_unique<TZMySQLCursor>(FDb, FStream);
        return result;
    }
    TZMyResultPtr res = FDb->wrap(nullptr);
    {
        TZMySQLDb::Running running(*FDb);
        res = FDb->wrap(api.storeResult(FDb->conn));
    }
    if (!res)
        FDb->raise();
    result.cursor = std::make_unique<TZMySQLCursor>(FDb, std::move(res));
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
    FStream->result.reset();
    FDb->stream.reset();
    for (;;) {
        if (!FDb->next())
            return std::nullopt;
        const bool hasRows = FDb->api->fieldCount(FDb->conn) > 0;
        if (!hasRows && FIsCall && !FDb->api->moreResults(FDb->conn))
            return std::nullopt;   // the CALL's closing status
        return current(true);
    }
}
