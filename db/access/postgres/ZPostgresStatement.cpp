#include "db/access/postgres/ZPostgresStatement.h"

#include "db/access/ZDigits.h"
#include "db/access/ZExceptions.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Rows per statement of a grouped batch, and the values one may take (the
// protocol counts them in 16 bits).
constexpr int kGroupRows = 100;
constexpr int kMaxGroupValues = 32767;

const QString kTextHolder = QStringLiteral("PostgreSQL text");

// Type OIDs of the parameters the driver types itself.
constexpr unsigned oidBool = 16, oidBytea = 17, oidInt8 = 20, oidInt4 = 23, oidFloat8 = 701, oidDate = 1082,
                   oidTime = 1083, oidTimestamp = 1114, oidNumeric = 1700;

QByteArray dateText(const QDate &date)
{
    // The server writes years before 1 as "… BC"; 1 BC is QDate's year -1.
    const int year = date.year();
    QByteArray text = QByteArray::number(std::abs(year)).rightJustified(4, '0') + '-'
        + QByteArray::number(date.month()).rightJustified(2, '0') + '-'
        + QByteArray::number(date.day()).rightJustified(2, '0');
    return year < 0 ? text + " BC" : text;
}

QByteArray timeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

// The parameter values in the server's text form (bytes in binary form).
// Numbers, booleans, bytes and date-times are typed as such, like the
// standard database drivers do; texts are left to the server to type from
// where they stand, so a text reaches any column type that reads it.
struct EncodedParams
{
    std::vector<QByteArray> storage;
    std::vector<unsigned> types;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    // The first parameter (1-based) whose text holds a NUL, 0 when none:
    // libpq sends a text value up to its first NUL whatever its length
    // says, and no text type of the server holds one, so such a value is
    // refused rather than stored cut.
    int nulParameter = 0;

    explicit EncodedParams(const QList<TZBindValue> &binds)
    {
        const size_t n = size_t(binds.size());
        storage.resize(n);
        types.assign(n, 0);
        values.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const QVariant &v = binds.at(qsizetype(i)).value;
            if (!v.isValid() || v.isNull())
                continue;
            QByteArray &text = storage[i];
            switch (v.typeId()) {
            case QMetaType::Bool:
                text = v.toBool() ? "t" : "f";
                types[i] = oidBool;
                break;
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::SChar:
            case QMetaType::UShort:
            case QMetaType::UChar:
                text = QByteArray::number(v.toInt());
                types[i] = oidInt4;
                break;
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong: {
                const qint64 value = v.toLongLong();
                text = QByteArray::number(value);
                types[i] = value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()
                    ? oidInt4 : oidInt8;
                break;
            }
            case QMetaType::ULong:
            case QMetaType::ULongLong: {
                const quint64 value = v.toULongLong();
                text = QByteArray::number(value);
                types[i] = value <= quint64(std::numeric_limits<qint64>::max()) ? oidInt8 : oidNumeric;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double value = v.toDouble();
                if (std::isnan(value))
                    text = "NaN";
                else if (std::isinf(value))
                    text = value > 0 ? "Infinity" : "-Infinity";
                else
                    text = QByteArray::number(value, 'g', 17);
                types[i] = oidFloat8;
                break;
            }
            case QMetaType::QByteArray:
                text = v.toByteArray();
                types[i] = oidBytea;
                formats[i] = 1;
                break;
            case QMetaType::QDate:
                text = dateText(v.toDate());
                types[i] = oidDate;
                break;
            case QMetaType::QTime:
                text = timeText(v.toTime());
                types[i] = oidTime;
                break;
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                text = dateText(dt.date()) + ' ' + timeText(dt.time());
                types[i] = oidTimestamp;
                break;
            }
            default:
                text = v.toString().toUtf8();
                break;
            }
            if (formats[i] == 0 && nulParameter == 0 && text.contains('\0'))
                nulParameter = int(i) + 1;
            values[i] = text.constData();
            lengths[i] = int(text.size());
        }
    }
};

} // namespace

TZPostgresStatement::TZPostgresStatement(std::shared_ptr<TZPostgresDb> db, const TZRewrittenSql &sql, bool streamed)
    : FDb(std::move(db))
    , FSql(sql)
    , FUtf8(sql.sql.toUtf8())
    , FStreamed(streamed)
{
}

TZDriverResult TZPostgresStatement::execute(const QList<TZBindValue> &values)
{
    FResults.clear();
    FStream.reset();
    if (values.isEmpty() && FSql.placeholderParams.isEmpty()) {
        FDb->send(FUtf8, 0, nullptr, nullptr, nullptr, nullptr, FStreamed);
    } else {
        const EncodedParams params(values);
        if (params.nulParameter)
            throw ZNulInTextError(params.nulParameter, kTextHolder);
        FDb->send(FUtf8, int(values.size()), params.types.data(), params.values.data(), params.lengths.data(),
                  params.formats.data(), FStreamed);
    }
    std::optional<TZDriverResult> first;
    if (FStreamed) {
        FStream = std::make_shared<TZPostgresStream>();
        FStream->query = FDb->queries;
        FStream->sql = FSql;
        first = readStreamed();
    } else {
        TZPgResultPtr failure = FDb->wrap(nullptr);
        while (TZPgResultPtr result = FDb->nextResult()) {
            const ExecStatusType status = FDb->api->resultStatus(result.get());
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
                if (!failure)
                    failure = std::move(result);
            } else if (status != PGRES_EMPTY_QUERY) {
                FResults.push_back(std::move(result));
            }
        }
        if (failure) {
            FResults.clear();
            FDb->raise(failure.get(), &FSql);
        }
        if (FDb->api->status(FDb->conn) == CONNECTION_BAD)
            FDb->raiseConnectionError();
        first = takeBuffered();
    }
    if (first)
        return std::move(*first);
    TZDriverResult none;
    none.rowsAffected = 0;
    return none;
}

bool TZPostgresStatement::canPipeline(int rows) const
{
    // Outside a transaction a pipeline runs as one implicit transaction, so
    // a failing row would take the rows before it along: there each row goes
    // on its own. A text without placeholders may hold several statements,
    // which the extended protocol refuses.
    return rows >= 2 && FDb->api->canPipeline() && !FSql.placeholderParams.isEmpty() && !FStreamed
        && FDb->api->transactionStatus(FDb->conn) == PQTRANS_INTRANS;
}

TZBatchResult TZPostgresStatement::executeBatch(const QList<QList<TZBindValue>> &rows)
{
    if (!canPipeline(int(rows.size())))
        return IZDriverStatement::executeBatch(rows);
    FResults.clear();
    FStream.reset();
    TZBatchResult batch;
    try {
        std::vector<EncodedParams> encoded;
        encoded.reserve(size_t(rows.size()));
        std::vector<TZPgRowParams> params;
        params.reserve(size_t(rows.size()));
        const int count = int(rows.first().size());
        for (const QList<TZBindValue> &values : rows) {
            encoded.emplace_back(values);
            const EncodedParams &e = encoded.back();
            // Row by row, the rows before it run and its own is refused.
            if (e.nulParameter)
                return IZDriverStatement::executeBatch(rows);
            params.push_back(TZPgRowParams{e.values.data(), e.lengths.data(), e.formats.data()});
        }
        TZPgResultPtr failure = FDb->wrap(nullptr);
        batch.done = FDb->runPipeline(FUtf8, count, params, failure, batch.rowsAffected);
        if (failure)
            FDb->raise(failure.get(), &FSql);
    } catch (const EZDatabaseError &) {
        batch.error = std::current_exception();
    }
    return batch;
}

namespace {

void appendInt(QByteArray &out, qint64 value)
{
    if (value < 0)
        out.append('-');
    appendPaddedDigits(out, value < 0 ? 0 - quint64(value) : quint64(value), 1);
}

// As dateText() writes it.
void appendDate(QByteArray &out, qint64 julianDay)
{
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(julianDay).getDate(&year, &month, &day);
    appendPaddedDigits(out, quint64(std::abs(year)), 4);
    out.append('-');
    appendPaddedDigits(out, quint64(month), 2);
    out.append('-');
    appendPaddedDigits(out, quint64(day), 2);
    if (year < 0)
        out.append(" BC");
}

// The time of day to the microsecond, which the server reads at full
// precision for time and timestamp columns.
void appendTime(QByteArray &out, qint64 micros)
{
    const quint64 us = quint64(qMax<qint64>(micros, 0));
    appendPaddedDigits(out, us / 3600000000ULL, 2);
    out.append(':');
    appendPaddedDigits(out, us / 60000000ULL % 60, 2);
    out.append(':');
    appendPaddedDigits(out, us / 1000000ULL % 60, 2);
    out.append('.');
    appendPaddedDigits(out, us % 1000000ULL, 6);
}

// A value other than NULL or bytes in the server's text form.
void appendValueText(QByteArray &out, const TZCell &cell)
{
    switch (cell.kind()) {
    case TZCellKind::Null:
    case TZCellKind::Bytes:
        break;
    case TZCellKind::Boolean:
        out.append(cell.toBoolean() ? 't' : 'f');
        break;
    case TZCellKind::Int64:
        appendInt(out, cell.toInt64());
        break;
    case TZCellKind::UInt64:
        appendPaddedDigits(out, cell.toUInt64(), 1);
        break;
    case TZCellKind::Double: {
        const double value = cell.toDouble();
        if (std::isnan(value))
            out.append("NaN");
        else if (std::isinf(value))
            out.append(value > 0 ? "Infinity" : "-Infinity");
        else
            out.append(QByteArray::number(value, 'g', 17));
        break;
    }
    case TZCellKind::Date:
        appendDate(out, cell.julianDay());
        break;
    case TZCellKind::Time:
        appendTime(out, cell.microsecondsOfDay());
        break;
    case TZCellKind::Timestamp:
        appendDate(out, cell.julianDay());
        out.append(' ');
        appendTime(out, cell.microsecondsOfDay());
        break;
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        if (cell.isUtf16())
            out.append(cell.utf16().toUtf8());
        else
            out.append(cell.utf8());
        break;
    }
}

// `text` as a field of COPY's text form: a backslash, and the tab, newline
// and carriage return that would end a field or a row, as escapes.
void appendCopyEscaped(QByteArray &out, QByteArrayView text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *plain = p;
        while (p < end && *p != '\\' && *p != '\t' && *p != '\n' && *p != '\r')
            ++p;
        out.append(plain, p - plain);
        if (p == end)
            break;
        const char c = *p++;
        out.append('\\');
        out.append(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
    }
}

// One value as a field of COPY's text form: what a parameter in the text
// form carries, NULL as \N, bytes as bytea's hexadecimal input.
void appendCopyValue(QByteArray &out, const TZCell &cell)
{
    switch (cell.kind()) {
    case TZCellKind::Null:
        out.append("\\N");
        return;
    case TZCellKind::Bytes: {
        static const char digits[] = "0123456789abcdef";
        const QByteArrayView bytes = cell.byteView();
        out.append("\\\\x");
        const qsizetype at = out.size();
        out.resize(at + 2 * bytes.size());
        char *hex = out.data() + at;
        for (const char b : bytes) {
            *hex++ = digits[uchar(b) >> 4];
            *hex++ = digits[uchar(b) & 15];
        }
        return;
    }
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        if (cell.isUtf16())
            appendCopyEscaped(out, cell.utf16().toUtf8());
        else
            appendCopyEscaped(out, cell.utf8());
        return;
    default:
        // Numbers, booleans and date-times hold no character to escape.
        appendValueText(out, cell);
        return;
    }
}

// The table and columns of a text that starts "INSERT INTO name [(columns)]
// VALUES (", each name as the server reads it (unquoted, in lower case);
// false for any other start.
bool parseInsertTarget(const QString &sql, QStringList &table, QStringList &columns, bool &listed)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    const auto skipSpace = [&] {
        while (i < n && sql.at(i).isSpace())
            ++i;
    };
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    const auto keyword = [&](QLatin1StringView word) {
        skipSpace();
        if (QStringView(sql).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0
            || (i + word.size() < n && wordChar(sql.at(i + word.size()))))
            return false;
        i += word.size();
        return true;
    };
    const auto name = [&](QString &out) {
        skipSpace();
        out.clear();
        if (i < n && sql.at(i) == u'"') {
            for (++i;; ++i) {
                if (i >= n)
                    return false;
                if (sql.at(i) == u'"') {
                    if (i + 1 < n && sql.at(i + 1) == u'"') {
                        out += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    return !out.isEmpty();
                }
                out += sql.at(i);
            }
        }
        if (i >= n || !(sql.at(i).isLetter() || sql.at(i) == u'_'))
            return false;
        for (; i < n && wordChar(sql.at(i)); ++i) {
            const QChar c = sql.at(i);
            out += c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
        }
        return true;
    };
    const auto punctuation = [&](QChar c) {
        skipSpace();
        if (i < n && sql.at(i) == c) {
            ++i;
            return true;
        }
        return false;
    };
    if (!keyword(QLatin1StringView("INSERT")) || !keyword(QLatin1StringView("INTO")))
        return false;
    table.clear();
    columns.clear();
    QString part;
    do {
        if (!name(part))
            return false;
        table << part;
    } while (table.size() < 2 && punctuation(u'.'));
    listed = punctuation(u'(');
    if (listed) {
        do {
            if (!name(part))
                return false;
            columns << part;
        } while (punctuation(u','));
        if (!punctuation(u')'))
            return false;
    }
    return keyword(QLatin1StringView("VALUES")) && punctuation(u'(');
}

QByteArray quotedName(const QStringList &parts)
{
    QByteArray name;
    for (const QString &part : parts) {
        if (!name.isEmpty())
            name += '.';
        name += '"' + QString(part).replace(u'"', QStringLiteral("\"\"")).toUtf8() + '"';
    }
    return name;
}

} // namespace

const QByteArray &TZPostgresStatement::groupPrefix()
{
    if (FGroupChecked)
        return FGroupPrefix;
    FGroupChecked = true;
    // Only a plain INSERT whose text ends with one VALUES row of the
    // placeholders $1 … $n in order, and holds no other placeholder.
    static const QRegularExpression insert(
        QStringLiteral("^\\s*INSERT\\s.*\\bVALUES\\s*\\(([\\s$0-9,]*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = insert.match(FSql.sql);
    if (!m.hasMatch())
        return FGroupPrefix;
    const QStringList list = m.captured(1).split(QLatin1Char(','));
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).trimmed() != QStringLiteral("$%1").arg(i + 1))
            return FGroupPrefix;
    }
    static const QRegularExpression placeholder(QStringLiteral("\\$[0-9]"));
    if (FSql.sql.count(placeholder) != list.size() || list.size() != FSql.placeholderParams.size())
        return FGroupPrefix;
    FGroupPrefix = FSql.sql.left(m.capturedStart(1) - 1).toUtf8();
    return FGroupPrefix;
}

QByteArray TZPostgresStatement::groupedSql(int rows, int count) const
{
    QByteArray sql = FGroupPrefix;
    int n = 0;
    for (int r = 0; r < rows; ++r) {
        sql += r ? ",(" : "(";
        for (int p = 0; p < count; ++p) {
            if (p)
                sql += ',';
            sql += '$' + QByteArray::number(++n);
        }
        sql += ')';
    }
    return sql;
}

TZPostgresStatement::GroupPath TZPostgresStatement::groupPath()
{
    if (FGroupPath != GroupPath::Unchecked)
        return FGroupPath;
    FGroupPath = GroupPath::Insert;
    QStringList table, columns;
    bool listed = false;
    // Generated columns came with 12, as did pg_partition_ancestors().
    if (groupPrefix().isEmpty() || !parseInsertTarget(FSql.sql, table, columns, listed)
        || FDb->api->serverVersion(FDb->conn) < 120000)
        return FGroupPath;
    // The table as INSERT finds it. COPY fills an ordinary table as INSERT
    // does unless rules rewrite the INSERT, row-level security checks it
    // (COPY refuses it) or triggers of the user's run (a statement trigger
    // fires once per COPY).
    TZPgResultPtr target = FDb->run(
        "SELECT c.oid, c.relkind = 'r' AND NOT c.relhasrules AND NOT c.relrowsecurity"
        "   AND NOT EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal),"
        " EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'f'"
        "   AND k.confrelid IN (SELECT relid FROM pg_partition_ancestors(c.oid) UNION SELECT c.oid)),"
        " quote_ident(n.nspname) || '.' || quote_ident(c.relname)"
        " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = to_regclass($1)",
        {quotedName(table)});
    const TZPostgresApi &api = *FDb->api;
    if (!target || api.ntuples(target.get()) != 1)
        return FGroupPath;
    // A key to the table itself is checked at the end of each statement, so
    // that a row may refer to a later row of its own statement: such rows go
    // one to a statement.
    if (*api.getvalue(target.get(), 0, 2) == 't')
        return FGroupPath = GroupPath::Single;
    if (*api.getvalue(target.get(), 0, 1) != 't')
        return FGroupPath;
    TZPgResultPtr attributes = FDb->run(
        "SELECT a.attname, quote_ident(a.attname), a.attidentity = 'a' OR a.attgenerated <> '',"
        " coalesce(nullif(t.typbasetype, 0), t.oid) = 'bytea'::regtype"
        " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
        " WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {QByteArray(api.getvalue(target.get(), 0, 0))});
    const int count = int(FSql.placeholderParams.size());
    const int known = attributes ? api.ntuples(attributes.get()) : 0;
    if ((listed && columns.size() != count) || (!listed && known < count))
        return FGroupPath;
    QByteArray list;
    std::vector<bool> bytea;
    for (int p = 0; p < count; ++p) {
        int row = listed ? -1 : p;
        for (int a = 0; listed && a < known; ++a) {
            if (QString::fromUtf8(api.getvalue(attributes.get(), a, 0)) == columns.at(p))
                row = a;
        }
        if (row < 0 || (listed && columns.indexOf(columns.at(p)) != p))
            return FGroupPath;
        // INSERT refuses a value for an identity column GENERATED ALWAYS
        // and for a generated column; COPY takes the first.
        if (*api.getvalue(attributes.get(), row, 2) == 't')
            return FGroupPath;
        if (p)
            list += ", ";
        list += api.getvalue(attributes.get(), row, 1);
        bytea.push_back(*api.getvalue(attributes.get(), row, 3) == 't');
    }
    FCopySql = "COPY " + QByteArray(api.getvalue(target.get(), 0, 3)) + " (" + list + ") FROM STDIN";
    FCopyBytea = std::move(bytea);
    return FGroupPath = GroupPath::Copy;
}

// Whether COPY reads the batch's values as the parameters of an INSERT are
// read: bytes go as parameters in their binary form, which only bytea reads
// as COPY's text does; and the data is written in UTF-8.
bool TZPostgresStatement::copyTakes(const TZBatchRows &rows) const
{
    const char *encoding = FDb->api->parameterStatus(FDb->conn, "client_encoding");
    if (!encoding || qstrcmp(encoding, "UTF8") != 0)
        return false;
    for (int p = 0; p < rows.placeholderCount(); ++p) {
        if (FCopyBytea[size_t(p)])
            continue;
        for (int r = 0; r < rows.count(); ++r) {
            if (rows.cell(r, p).kind() == TZCellKind::Bytes)
                return false;
        }
    }
    return true;
}

bool TZPostgresStatement::runCopy(const TZBatchRows &rows, qint64 &affected)
{
    // Rows go some 16 KB at a time: the server reads the first while the
    // next are written.
    constexpr qsizetype kChunk = qsizetype(16) << 10;
    const int count = rows.placeholderCount();
    int next = 0;
    return FDb->runCopy(FCopySql, FBatchBytes, [&](QByteArray &out) {
        for (; next < rows.count() && out.size() < kChunk; ++next) {
            for (int p = 0; p < count; ++p) {
                if (p)
                    out.append('\t');
                appendCopyValue(out, rows.cell(next, p));
            }
            out.append('\n');
        }
        return next < rows.count();
    }, affected);
}

TZBatchResult TZPostgresStatement::executeBatchRows(const TZBatchRows &rows)
{
    if (!canPipeline(rows.count()))
        return IZDriverStatement::executeBatchRows(rows);
    FResults.clear();
    FStream.reset();
    TZBatchResult batch;
    try {
        // Each value in the server's text form (bytes in binary form), as
        // EncodedParams writes it, one after the other in one buffer, each
        // ended by a NUL; a row's pointers are taken once its values are
        // written, and all of them again once the buffer no longer grows.
        const int count = rows.placeholderCount();
        const size_t cells = size_t(rows.count()) * size_t(count);
        // A text with a NUL is refused (see EncodedParams): row by row, the
        // rows before it run and its own fails.
        if (holdsNul(rows))
            return IZDriverStatement::executeBatchRows(rows);
        // Grouped rows go as one COPY where it lands what INSERT does, else
        // as grouped INSERTs; a failed COPY leaves the rows to run one at a
        // time.
        const GroupPath path = rows.grouped ? groupPath() : GroupPath::Single;
        bool groupInsert = path == GroupPath::Insert;
        if (path == GroupPath::Copy) {
            groupInsert = !copyTakes(rows);
            qint64 affected = 0;
            if (!groupInsert && runCopy(rows, affected)) {
                batch.done = rows.count();
                batch.rowsAffected = affected;
                return batch;
            }
        }
        FBatchBytes.resize(0);   // keeps its room for the next batch
        FBatchOffsets.assign(cells, -1);
        FBatchLengths.assign(cells, 0);
        FBatchFormats.assign(cells, 0);
        FBatchValues.assign(cells, nullptr);
        // Writes rows [from, to) and points at their values.
        const auto encode = [&](int from, int to) {
            size_t at = size_t(from) * size_t(count);
            for (int r = from; r < to; ++r) {
                for (int p = 0; p < count; ++p, ++at)
                    encodeValue(rows.cell(r, p), at);
            }
            pointAt(size_t(from) * size_t(count), at);
        };
        const auto paramsAt = [&](size_t row) {
            const size_t first = row * size_t(count);
            return TZPgRowParams{FBatchValues.data() + first, FBatchLengths.data() + first,
                                 FBatchFormats.data() + first};
        };
        // Grouped: rows of a group lie one after the other, so the group's
        // values are its first row's onwards. The server's work per
        // statement is then shared by the group's rows. Each group is
        // written just before it goes, while the server runs those before.
        const int groupRows = count > 0 ? qMin(kGroupRows, kMaxGroupValues / count) : 0;
        if (groupInsert && groupRows >= 2 && rows.count() >= groupRows && !groupPrefix().isEmpty()) {
            const int full = rows.count() / groupRows;
            const int grouped = full * groupRows;
            const auto group = [&](size_t g) {
                const int from = int(g) * groupRows;
                encode(from, from + groupRows);
                return paramsAt(size_t(from));
            };
            const auto single = [&](size_t i) {
                const int r = grouped + int(i);
                encode(r, r + 1);
                return paramsAt(size_t(r));
            };
            if (FGroupSql.isEmpty())
                FGroupSql = groupedSql(groupRows, count);
            qint64 affected = 0;
            if (FDb->runGroupedPipeline(FGroupSql, groupRows * count, size_t(full), group, FUtf8, count,
                                        size_t(rows.count() - grouped), single, affected)) {
                batch.done = rows.count();
                batch.rowsAffected = affected;
                return batch;
            }
            // A row failed: the batch was undone, and runs again row by row
            // for each row's own outcome. Every row is written by now.
            pointAt(0, cells);
        } else {
            encode(0, rows.count());
        }
        std::vector<TZPgRowParams> params;
        params.reserve(size_t(rows.count()));
        for (size_t r = 0; r < size_t(rows.count()); ++r)
            params.push_back(paramsAt(r));
        TZPgResultPtr failure = FDb->wrap(nullptr);
        batch.done = FDb->runPipeline(FUtf8, count, params, failure, batch.rowsAffected);
        if (failure)
            FDb->raise(failure.get(), &FSql);
    } catch (const EZDatabaseError &) {
        batch.error = std::current_exception();
    }
    return batch;
}

// One value into the batch's buffer, as cell `at` of the batch.
void TZPostgresStatement::encodeValue(const TZCell &cell, size_t at)
{
    const qsizetype start = FBatchBytes.size();
    switch (cell.kind()) {
    case TZCellKind::Null:
        return;
    case TZCellKind::Bytes:
        FBatchBytes.append(cell.byteView());
        FBatchFormats[at] = 1;
        break;
    default:
        appendValueText(FBatchBytes, cell);
        break;
    }
    FBatchOffsets[at] = start;
    FBatchLengths[at] = int(FBatchBytes.size() - start);
    // libpq reads a text value up to its NUL, whatever its length says.
    FBatchBytes.append('\0');
}

// Points the cells [from, to) of the batch at their values.
void TZPostgresStatement::pointAt(size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k)
        FBatchValues[k] = FBatchOffsets[k] >= 0 ? FBatchBytes.constData() + FBatchOffsets[k] : nullptr;
}

bool TZPostgresStatement::holdsNul(const TZBatchRows &rows)
{
    const int count = rows.placeholderCount();
    for (int r = 0; r < rows.count(); ++r) {
        for (int p = 0; p < count; ++p) {
            const TZCell cell = rows.cell(r, p);
            if (cell.kind() != TZCellKind::Text && cell.kind() != TZCellKind::Decimal)
                continue;
            if (cell.isUtf16() ? cell.utf16().contains(QChar(0))
                               : std::memchr(cell.utf8().data(), 0, size_t(cell.utf8().size())) != nullptr)
                return true;
        }
    }
    return false;
}

TZDriverResult TZPostgresStatement::commandResult(const PGresult *result) const
{
    TZDriverResult command;
    // Commands that count nothing (DDL, SET) give an empty count.
    const char *count = FDb->api->cmdTuples(const_cast<PGresult *>(result));
    command.rowsAffected = count && *count ? QByteArray(count).toLongLong() : 0;
    return command;
}

TZDriverResult TZPostgresStatement::changedRows(const PGresult *result) const
{
    // Rows of INSERT, UPDATE, DELETE or MERGE … RETURNING: the count of
    // changed rows comes with them (a SELECT's count is only its rows).
    TZDriverResult rows;
    const char *tag = FDb->api->cmdStatus(const_cast<PGresult *>(result));
    if (tag && (qstrncmp(tag, "INSERT ", 7) == 0 || qstrncmp(tag, "UPDATE ", 7) == 0
                || qstrncmp(tag, "DELETE ", 7) == 0 || qstrncmp(tag, "MERGE ", 6) == 0))
        rows.rowsAffected = commandResult(result).rowsAffected;
    return rows;
}

std::optional<TZDriverResult> TZPostgresStatement::takeBuffered()
{
    if (FResults.empty())
        return std::nullopt;
    TZPgResultPtr result = std::move(FResults.front());
    FResults.pop_front();
    if (FDb->api->resultStatus(result.get()) == PGRES_TUPLES_OK) {
        TZDriverResult rows = changedRows(result.get());
        rows.cursor = std::make_unique<TZPostgresCursor>(FDb, std::move(result));
        return rows;
    }
    return commandResult(result.get());
}

std::optional<TZDriverResult> TZPostgresStatement::readStreamed()
{
    for (;;) {
        if (FStream->query != FDb->queries)
            return std::nullopt;
        TZPgResultPtr result = FDb->nextResult();
        if (!result) {
            if (FDb->api->status(FDb->conn) == CONNECTION_BAD)
                FDb->raiseConnectionError();
            return std::nullopt;
        }
        switch (FDb->api->resultStatus(result.get())) {
        case PGRES_SINGLE_TUPLE: {
            TZDriverResult rows;
            rows.cursor = std::make_unique<TZPostgresCursor>(FDb, std::move(result), FStream);
            return rows;
        }
        case PGRES_TUPLES_OK: {
            // A result without rows comes whole.
            TZDriverResult rows;
            rows.cursor = std::make_unique<TZPostgresCursor>(FDb, std::move(result));
            return rows;
        }
        case PGRES_COMMAND_OK:
            return commandResult(result.get());
        case PGRES_EMPTY_QUERY:
            continue;
        default:
            FDb->finishPending();
            FDb->raise(result.get(), &FSql);
        }
    }
}

std::optional<TZDriverResult> TZPostgresStatement::nextResult()
{
    if (!FStreamed)
        return takeBuffered();
    if (!FStream || FStream->query != FDb->queries)
        return std::nullopt;
    // Rows of the current result that nobody read are skipped.
    while (FStream->rowsPending) {
        TZPgResultPtr result = FDb->nextResult();
        if (!result) {
            FStream->rowsPending = false;
            return std::nullopt;
        }
        const ExecStatusType status = FDb->api->resultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE)
            continue;
        FStream->rowsPending = false;
        if (status != PGRES_TUPLES_OK) {
            FDb->finishPending();
            FDb->raise(result.get(), &FSql);
        }
    }
    return readStreamed();
}
