/*
 * Turns edits of one held row into INSERT, UPDATE, DELETE and SELECT statements against the single
 * table that a query's fields come from. Construction works out, from the driver's field
 * descriptions, the statement text and the metadata, which fields can be written and which columns
 * tell a row apart. Changing or refreshing a row then builds SQL with numbered markers, finds the
 * row through the held values of those columns, and sends it through run(). Inserts, updates and
 * deletes also pass through guarded(), which undoes a change when its body throws; changeOneRow()
 * relies on this to reject a wrong row count after the statement has run. An empty base column
 * name marks a field as not writable, and every method skips such fields.
 */
#include "db/access/ZRowUpdater.h"

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZField.h"
#include "db/access/ZPlainSelect.h"
#include "db/access/ZRowWriters.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <map>

namespace {

const QString notUniqueText = QStringLiteral("The record could not be identified uniquely; no change was made.");
// refreshRow() cuts this text at " No change", since it changes nothing itself; without those
// words it would report the whole text.
const QString notFoundText = QStringLiteral(
    "The record was not found; it may have been changed or deleted by another user. No change was made.");

// Writes microseconds since midnight as hh:mm:ss.ffffff with all six decimals. For 3723000045,
// seconds is 3723, giving 01:02:03, and the remainder 45 is padded to .000045.
QString microsecondTime(qint64 microseconds)
{
    const qint64 seconds = microseconds / 1000000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(microseconds % 1000000, 6, 10, QLatin1Char('0'));
}

// The value a held cell goes to the server as. Times with microseconds that a
// QTime cannot hold go as text, which the server reads in the column's type.
TZBindValue bindOf(const TZCell &cell, TZSQLType type)
{
    TZBindValue v;
    // The column's type is set first and stays even for NULL, where it is all that the driver
    // learns about the value.
    v.sqlType = type;
    v.direction = ptInput;
    switch (cell.kind()) {
    case TZCellKind::Null:
        break;
    case TZCellKind::Boolean:
        v.value = cell.toBoolean();
        break;
    case TZCellKind::Int64:
        v.value = qlonglong(cell.toInt64());
        break;
    case TZCellKind::UInt64:
        v.value = qulonglong(cell.toUInt64());
        break;
    case TZCellKind::Double:
        v.value = cell.toDouble();
        break;
    // An exact decimal travels as its text under its own type, so that no digit is lost through a
    // double.
    case TZCellKind::Decimal:
        v.value = cell.text();
        v.sqlType = stBigDecimal;
        break;
    case TZCellKind::Text:
        v.value = cell.text();
        break;
    case TZCellKind::Bytes:
        v.value = cell.bytes();
        break;
    case TZCellKind::Date:
        v.value = QDate::fromJulianDay(cell.julianDay());
        break;
    case TZCellKind::Time: {
        const qint64 us = cell.microsecondsOfDay();
        // QTime counts whole milliseconds. 2000 microseconds go as a QTime of 2 ms; 1500 would be
        // cut to 1 ms, so they go as "00:00:00.001500".
        if (us % 1000 == 0)
            v.value = QTime::fromMSecsSinceStartOfDay(int(us / 1000));
        else
            v.value = microsecondTime(us);
        break;
    }
    case TZCellKind::Timestamp: {
        const qint64 us = cell.microsecondsOfDay();
        const QDate date = QDate::fromJulianDay(cell.julianDay());
        // The same split as for Time. Qt::UTC keeps the clock time as held, where local time could
        // shift it or hit an hour that daylight saving skips.
        if (us % 1000 == 0)
            v.value = QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(us / 1000)), Qt::UTC);
        else
            v.value = date.toString(Qt::ISODate) + u' ' + microsecondTime(us);
        break;
    }
    }
    return v;
}

// Tells insertRow() whether a key column can take the number that the driver reports as the last
// insert id.
bool isIntegerType(TZSQLType type)
{
    switch (type) {
    case stByte: case stShort: case stWord: case stSmall: case stLongWord: case stInteger: case stULong: case stLong:
        return true;
    default:
        return false;
    }
}

} // namespace

// SQL text together with the values for its markers. Marker :pN belongs to values[N - 1], and
// run() finds each value by that number, so values may only be appended, never reordered or
// removed.
struct TZRowUpdater::Statement
{
    QString sql;
    QList<TZBindValue> values;

    // The marker of a new value.
    QString add(const TZBindValue &value)
    {
        // Appended before the marker is made, so that size() already counts this value: the first
        // one becomes :p1.
        values.append(value);
        return QStringLiteral(":p%1").arg(values.size());
    }
};

TZRowUpdater::TZRowUpdater(TZConnection &connection, const std::vector<std::unique_ptr<TZField>> &fields,
                           const QString &sql)
    : FConnection(connection)
{
    const QString quotes = connection.databaseInfo().identifierQuoteString;
    // The quote string may be one character for both ends or an opening and a closing one: "[]"
    // gives [ and ], a single backtick gives a backtick twice. Double quotes stand in when there
    // is none.
    FOpenQuote = quotes.isEmpty() ? QStringLiteral("\"") : quotes.left(1);
    FCloseQuote = quotes.isEmpty() ? QStringLiteral("\"") : quotes.right(1);

    // The per-field lists get their full size before any early return, so they can be indexed by
    // field even when nothing turns out to be writable. A return before names are filled in leaves
    // every base column empty, and editable() then answers false for all fields.
    const size_t n = fields.size();
    FBaseColumns.resize(n);
    FLob.resize(n);
    FSqlTypes.resize(n);
    FZoneClock.resize(n);
    const bool duckDb = TZParamScanner::dialectOfProtocol(FConnection.protocol()) == TZSqlDialect::DuckDB;
    std::vector<TZColumnDesc> descs;
    for (const auto &f : fields)
        descs.push_back(f->columnDesc());
    // With no table name on any field the driver has told nothing, and the statement text is the
    // only source. With at least one, the driver's word is taken but checked against the metadata.
    if (std::all_of(descs.begin(), descs.end(), [](const TZColumnDesc &d) { return d.tableName.isEmpty(); })) {
        if (!originsFromStatement(sql, descs))
            return;
    } else {
        checkOrigins(sql, descs);
    }
    bool found = false;
    for (const TZColumnDesc &d : descs) {
        // Expressions have no origin and do not count against the single-table rule; they just
        // stay read-only.
        if (d.tableName.isEmpty() || d.columnName.isEmpty())
            continue;
        if (!found) {
            FCatalog = d.catalogName;
            FSchema = d.schemaName;
            FTable = d.tableName;
            found = true;
        } else if (d.catalogName != FCatalog || d.schemaName != FSchema || d.tableName != FTable) {
            return;   // several tables: which one a change belongs to is not clear
        }
    }
    if (!found)
        return;

    QSet<QString> labels;
    QSet<QString> columns;
    for (size_t i = 0; i < n; ++i) {
        const TZColumnDesc &d = descs[i];
        FLob[i] = isBlobField(d.fieldType) || isMemoField(d.fieldType);
        FSqlTypes[i] = d.sqlType;
        // The type name decides how a time with a zone is compared and written: Session makes
        // whereClause() cast the column, Utc makes valueMarker() cast the value.
        if (d.typeName.compare(u"timestamptz", Qt::CaseInsensitive) == 0)
            FZoneClock[i] = TZoneClock::Session;
        else if (duckDb && d.typeName.compare(u"TIMESTAMP WITH TIME ZONE", Qt::CaseInsensitive) == 0)
            FZoneClock[i] = TZoneClock::Utc;
        // Labels are compared without regard to case, so of "id" and "ID" only the first can be
        // written. A label is recorded even when its field is then skipped, so an expression also
        // claims its label.
        const QString label = d.label.toLower();
        const bool repeatedLabel = labels.contains(label);
        labels.insert(label);
        if (repeatedLabel || d.tableName.isEmpty() || d.columnName.isEmpty() || columns.contains(d.columnName))
            continue;
        // Each base column belongs to one field at most. In SELECT a, a AS b the second field
        // stays read-only; otherwise an INSERT or UPDATE could name the column twice.
        columns.insert(d.columnName);
        FBaseColumns[i] = d.columnName;
        FModifiable = true;
    }
    if (!FModifiable)
        return;

    // Names qualified as far as the server needs: the schema where there is
    // one, else the catalog (a database of a server without schemas).
    FQuotedTable = quote(FTable);
    if (!FSchema.isEmpty())
        FQuotedTable = quote(FSchema) + u'.' + FQuotedTable;
    else if (!FCatalog.isEmpty())
        FQuotedTable = quote(FCatalog) + u'.' + FQuotedTable;

    // Finds the field that holds a table column, comparing the name exactly. It gives -1 when the
    // column was not selected or its field is not writable, which makes a key containing that
    // column unusable.
    auto fieldOf = [&](const QString &column) {
        for (size_t i = 0; i < n; ++i) {
            if (FBaseColumns[i] == column)
                return int(i);
        }
        return -1;
    };

    IZDatabaseMetadata &meta = connection.metadata();
    try {
        const TZResultTablePtr pk = meta.getPrimaryKeys(FCatalog, FSchema, FTable);
        // The map sorts the key columns by KEY_SEQ, whatever order the metadata returns them in.
        std::map<int, QString> ordered;
        for (int r = 0; r < pk->rowCount(); ++r)
            ordered.emplace(pk->intValue(r, QStringLiteral("KEY_SEQ")), pk->text(r, QStringLiteral("COLUMN_NAME")));
        std::vector<int> key;
        for (const auto &[seq, column] : ordered) {
            key.push_back(fieldOf(column));
            // One missing column spoils the whole key. With key (a, b) and only a selected, key
            // becomes {0, -1}, the last entry fails the test below, and the unique indexes are
            // tried next.
            if (key.back() < 0)
                break;
        }
        if (!key.empty() && key.back() >= 0) {
            FKey = key;
            FUniqueKey = true;
            return;
        }
    } catch (const EZSQLConnectionLost &) {
        // A lost connection is passed on at once, while other database errors merely lead to the
        // next way of identifying rows.
        throw;
    } catch (const EZDatabaseError &) {
        // No key information: rows are found by their values.
    }
    try {
        const TZResultTablePtr indexes = meta.getIndexInfo(FCatalog, FSchema, FTable, true);
        if (indexes->rowCount() > 0) {
            const TZResultTablePtr cols = meta.getColumns(FCatalog, FSchema, FTable);
            QSet<QString> notNull;
            for (int r = 0; r < cols->rowCount(); ++r) {
                // Just an explicit "NO" counts as not nullable, so a column whose nullability is
                // unknown is treated as nullable.
                if (cols->text(r, QStringLiteral("IS_NULLABLE")) == u"NO")
                    notNull.insert(cols->text(r, QStringLiteral("COLUMN_NAME")));
            }
            // Index name -> columns in key order; rows come grouped by index.
            std::map<QString, std::map<int, QString>> byIndex;
            for (int r = 0; r < indexes->rowCount(); ++r) {
                if (indexes->value(r, QStringLiteral("NON_UNIQUE")).toBool())
                    continue;
                byIndex[indexes->text(r, QStringLiteral("INDEX_NAME"))].emplace(
                    indexes->intValue(r, QStringLiteral("ORDINAL_POSITION")),
                    indexes->text(r, QStringLiteral("COLUMN_NAME")));
            }
            for (const auto &[name, keyColumns] : byIndex) {
                std::vector<int> key;
                bool usable = !keyColumns.empty();
                for (const auto &[pos, column] : keyColumns) {
                    const int f = fieldOf(column);
                    // A nullable column rules the index out: many servers let a unique index hold
                    // several rows with NULL, so it would not single out one row.
                    if (f < 0 || !notNull.contains(column)) {
                        usable = false;
                        break;
                    }
                    key.push_back(f);
                }
                // The index with the fewest columns wins, which keeps the WHERE clause short.
                // Between equal sizes the first by name stays, because a later one must be
                // strictly smaller.
                if (usable && (!FUniqueKey || key.size() < FKey.size())) {
                    FKey = key;
                    FUniqueKey = true;
                }
            }
            if (FUniqueKey)
                return;
        }
    } catch (const EZSQLConnectionLost &) {
        throw;
    } catch (const EZDatabaseError &) {
    }
    // SQLite names a row's own identity "rowid" as its origin (when no
    // column of the table has that name): it tells the rows apart.
    if (const int rowid = fieldOf(QStringLiteral("rowid")); rowid >= 0 && connection.isProtocol(QStringLiteral("sqlite"))) {
        try {
            const TZResultTablePtr cols = meta.getColumns(FCatalog, FSchema, FTable);
            bool named = false;
            // Compared in any case, as SQLite treats column names. A real column called ROWID
            // would hide the row identity and need not be unique.
            for (int r = 0; r < cols->rowCount(); ++r)
                named = named || cols->text(r, QStringLiteral("COLUMN_NAME")).compare(u"rowid", Qt::CaseInsensitive) == 0;
            if (!named) {
                FKey = {rowid};
                FUniqueKey = true;
                return;
            }
        } catch (const EZSQLConnectionLost &) {
            throw;
        } catch (const EZDatabaseError &) {
        }
    }
    // Last resort: a row is found by all its writable values except large objects. FUniqueKey is
    // not set on this path, which makes changeOneRow() insist on exactly one affected row.
    for (size_t i = 0; i < n; ++i) {
        if (!FBaseColumns[i].isEmpty() && !FLob[i])
            FKey.push_back(int(i));
    }
}

// Works out each field's origin by reading a simple SELECT and matching its items with the table's
// metadata columns. It returns false when that cannot be done clearly, and descs is then
// unchanged, because it is written only after the last check. driverTable, when given, is the
// table that the driver named and is looked up first.
bool TZRowUpdater::originsFromStatement(const QString &sql, std::vector<TZColumnDesc> &descs,
                                        const TZColumnDesc *driverTable) const
{
    if (sql.isEmpty() || FOpenQuote.size() != 1 || FCloseQuote.size() != 1)
        return false;
    const std::optional<TZPlainSelect> plain = ZReadPlainSelect(sql, FOpenQuote[0], FCloseQuote[0]);
    if (!plain)
        return false;
    // The table's columns in order; a plain name as written, else folded
    // either way, as the engine may keep it.
    auto spellings = [](const TZPlainSelect::Name &name) {
        if (name.quoted || name.text.isEmpty())
            return QStringList{name.text};
        return QStringList{name.text, name.text.toLower(), name.text.toUpper()};
    };
    IZDatabaseMetadata &meta = FConnection.metadata();
    TZResultTablePtr columns;
    // When the statement's table is the one the driver named, the driver's catalog and schema lead
    // straight to it, without searching by spelling.
    if (driverTable
        && (plain->table.quoted ? plain->table.text == driverTable->tableName
                                : plain->table.text.compare(driverTable->tableName, Qt::CaseInsensitive) == 0))
        columns = meta.getColumns(driverTable->catalogName, driverTable->schemaName, driverTable->tableName);
    for (const QString &catalog : spellings(plain->catalog)) {
        for (const QString &schema : spellings(plain->schema)) {
            for (const QString &table : spellings(plain->table)) {
                // The first lookup that finds columns is kept. The break leaves just the innermost
                // loop, but the outer loops then break again at their first step and make no
                // further lookups.
                if (columns && columns->rowCount() > 0)
                    break;
                columns = meta.getColumns(catalog, schema, table);
            }
        }
    }
    if (!columns || columns->rowCount() == 0)
        return false;
    std::map<int, int> ordered;   // ordinal position -> metadata row
    for (int r = 0; r < columns->rowCount(); ++r) {
        // The same name in several schemas: which table is meant is the server's choice.
        if (columns->text(r, QStringLiteral("TABLE_SCHEM")) != columns->text(0, QStringLiteral("TABLE_SCHEM"))
            || columns->text(r, QStringLiteral("TABLE_CAT")) != columns->text(0, QStringLiteral("TABLE_CAT")))
            return false;
        ordered.emplace(columns->intValue(r, QStringLiteral("ORDINAL_POSITION")), r);
    }
    // An exact match returns at once, even after a match that differed in case; a quoted name
    // accepts nothing but an exact match.
    auto rowOf = [&](const TZPlainSelect::Name &name) {
        int found = -1;
        for (int r = 0; r < columns->rowCount(); ++r) {
            const QString column = columns->text(r, QStringLiteral("COLUMN_NAME"));
            if (column == name.text)
                return r;
            if (!name.quoted && column.compare(name.text, Qt::CaseInsensitive) == 0)
                found = found < 0 ? r : -2;   // -2: more than one spelling matches
        }
        return found;
    };
    std::vector<int> rows;   // per field: metadata row, or -1 for an expression
    for (const TZPlainSelect::Item &item : plain->items) {
        if (item.star) {
            // A star stands for all table columns in ordinal order, which is the order in which
            // the server returns them.
            for (const auto &[position, r] : ordered)
                rows.push_back(r);
        } else {
            // max() turns -2 into -1, so a column with two possible spellings is handled like an
            // expression and gets no origin.
            rows.push_back(item.column.text.isEmpty() ? -1 : std::max(rowOf(item.column), -1));
        }
    }
    // The fields are matched by position alone, so the counts must agree. If the star expands to
    // three columns but the result has four fields, each origin after the difference could be off
    // by one.
    if (rows.size() != descs.size())
        return false;
    for (size_t i = 0; i < descs.size(); ++i) {
        if (rows[i] < 0)
            continue;
        descs[i].catalogName = columns->text(rows[i], QStringLiteral("TABLE_CAT"));
        descs[i].schemaName = columns->text(rows[i], QStringLiteral("TABLE_SCHEM"));
        descs[i].tableName = columns->text(rows[i], QStringLiteral("TABLE_NAME"));
        descs[i].columnName = columns->text(rows[i], QStringLiteral("COLUMN_NAME"));
    }
    return true;
}

// Corrects origins whose column names the metadata does not know. If the metadata cannot be read,
// is empty or knows all the names, or if the statement cannot be read either, descs stays as the
// driver gave it.
void TZRowUpdater::checkOrigins(const QString &sql, std::vector<TZColumnDesc> &descs) const
{
    // Dereferenced without a check: the constructor calls this only when some field has a table
    // name.
    const TZColumnDesc first =
        *std::find_if(descs.begin(), descs.end(), [](const TZColumnDesc &d) { return !d.tableName.isEmpty(); });
    QSet<QString> names;
    try {
        const TZResultTablePtr columns = FConnection.metadata().getColumns(first.catalogName, first.schemaName,
                                                                           first.tableName);
        for (int r = 0; r < columns->rowCount(); ++r)
            names.insert(columns->text(r, QStringLiteral("COLUMN_NAME")));
    } catch (const EZSQLConnectionLost &) {
        throw;
    } catch (const EZDatabaseError &) {
        return;   // nothing to check against
    }
    if (names.isEmpty())
        return;
    // Only fields of the first named table are judged, since names holds that table's columns
    // alone.
    auto unknown = [&](const TZColumnDesc &d) {
        return !d.tableName.isEmpty() && d.tableName == first.tableName && d.schemaName == first.schemaName
            && d.catalogName == first.catalogName && !names.contains(d.columnName);
    };
    if (std::none_of(descs.begin(), descs.end(), unknown))
        return;
    // The copy is emptied of origins first, so that afterwards a table name in it means the
    // statement placed that field.
    std::vector<TZColumnDesc> read = descs;
    for (TZColumnDesc &d : read)
        d.catalogName = d.schemaName = d.tableName = d.columnName = QString();
    // A column the statement places takes that place; the driver's word on
    // the rest stands (a catalog may leave some columns out, SQLite's rowid
    // say), under the table's names as the metadata gives them. A wrong
    // column fails at the server, changing nothing.
    if (!originsFromStatement(sql, read, &first))
        return;
    const auto placed = std::find_if(read.begin(), read.end(), [](const TZColumnDesc &d) { return !d.tableName.isEmpty(); });
    if (placed == read.end())
        return;
    const TZColumnDesc table = *placed;
    for (size_t i = 0; i < descs.size(); ++i) {
        TZColumnDesc &d = descs[i];
        if (!read[i].tableName.isEmpty()) {
            d = read[i];
        } else if (d.tableName == first.tableName && d.schemaName == first.schemaName
                   && d.catalogName == first.catalogName && !d.tableName.isEmpty()) {
            // A field the statement did not place keeps its column name but takes the metadata's
            // names for the table. If the driver left the schema empty and the metadata says
            // "main", the two would otherwise look like different tables, and the constructor
            // would make nothing writable.
            d.catalogName = table.catalogName;
            d.schemaName = table.schemaName;
            d.tableName = table.tableName;
        }
    }
}

bool TZRowUpdater::editable(int column) const
{
    return column >= 0 && size_t(column) < FBaseColumns.size() && !FBaseColumns[size_t(column)].isEmpty();
}

// Doubles the closing quote inside the name, so that it does not end the identifier early: a"b
// becomes "a""b", and with brackets a]b becomes [a]]b].
QString TZRowUpdater::quote(const QString &identifier) const
{
    QString inner = identifier;
    inner.replace(FCloseQuote, FCloseQuote + FCloseQuote);
    return FOpenQuote + inner + FCloseQuote;
}

// Builds the condition that finds a row from its held key values and appends those values to the
// statement. Markers are numbered as they are added, so the values of a SET list must already be
// in the statement when this is called.
QString TZRowUpdater::whereClause(const TZRowCache &rows, int row, Statement &statement) const
{
    QStringList terms;
    for (const int f : FKey) {
        const TZCell cell = rows.cell(row, f);
        QString column = quote(FBaseColumns[size_t(f)]);
        // The held value is the session's clock time: the row's instant is
        // compared as that clock time too, so that the two instants of a
        // repeated hour both match and the row-count check refuses the
        // change, instead of the server taking the value for one of them.
        if (FZoneClock[size_t(f)] == TZoneClock::Session)
            column = QStringLiteral("CAST(%1 AS timestamp)").arg(column);
        // A comparison with NULL by = is not true for any row, so NULL needs IS NULL; such a term
        // adds no value and uses no marker number.
        if (cell.isNull())
            terms.append(column + QStringLiteral(" IS NULL"));
        else
            terms.append(column + QStringLiteral(" = ") + valueMarker(statement, cell, size_t(f)));
    }
    // A table whose every column is a large object has nothing to compare:
    // the row-count check alone keeps the change to one row.
    return terms.isEmpty() ? QStringLiteral("1 = 1") : terms.join(QStringLiteral(" AND "));
}

// Adds a held value to the statement and returns the SQL that stands for it. Both new values and
// key comparisons go through here, so a column is written and searched for in the same form.
QString TZRowUpdater::valueMarker(Statement &statement, const TZCell &cell, size_t f) const
{
    const QString marker = statement.add(bindOf(cell, FSqlTypes[f]));
    // The held clock time is UTC's: so it is written.
    if (FZoneClock[f] == TZoneClock::Utc)
        return QStringLiteral("(CAST(%1 AS TIMESTAMP) AT TIME ZONE 'UTC')").arg(marker);
    return marker;
}

// Lists the writable columns in field order. storeReturned() walks the fields with the same skip
// rule and pairs them by position, so the two must be changed together.
QString TZRowUpdater::selectList() const
{
    QStringList columns;
    for (const QString &column : FBaseColumns) {
        if (!column.isEmpty())
            columns.append(quote(column));
    }
    return columns.join(QStringLiteral(", "));
}

// Runs a statement on the driver and reads all its results. Returns the sum of the changed-row
// counts, or -1 if no result gave one; rowsOut, if given, receives the rows of the first result
// when that has a cursor.
qint64 TZRowUpdater::run(IZDriverConnection &driver, const Statement &statement, TZRowCache *rowsOut) const
{
    const TZDriverCapabilities caps = driver.capabilities();
    const TZRewrittenSql rewritten =
        TZParamScanner::rewrite(statement.sql, TZParamScanner::dialectOfProtocol(FConnection.protocol()),
                                caps.paramStyle);
    // Drops the first character of the name and reads the rest as the number: p3 gives index 2. A
    // number outside the list gives a default bind value.
    auto valueOf = [&](const QString &name) {
        const int index = name.mid(1).toInt() - 1;
        return index >= 0 && index < statement.values.size() ? statement.values.at(index) : TZBindValue();
    };
    QList<TZBindValue> values;
    // With question marks each placeholder needs its own value, in the order in which they stand
    // in the text, even if a name repeats; in the other styles there is one value per distinct
    // entry in paramNames.
    if (caps.paramStyle == TZParamStyle::Question) {
        for (const int index : rewritten.placeholderParams)
            values.append(valueOf(rewritten.paramNames.at(index)));
    } else {
        for (const QString &name : rewritten.paramNames)
            values.append(valueOf(name));
    }
    std::unique_ptr<IZDriverStatement> prepared = driver.prepare(rewritten, TZProperties());
    std::optional<TZDriverResult> result = prepared->execute(values);
    qint64 affected = -1;
    bool first = true;
    TZSkipRowWriter skip;
    while (result) {
        if (result->cursor) {
            IZDriverCursor &cursor = *result->cursor;
            if (rowsOut && first) {
                rowsOut->reset(cursor.columnCount());
                for (;;) {
                    bool found = false;
                    try {
                        // beginRow() opens a row before it is known whether there is one, so each
                        // path must end it: commit when found, discard at the end of the rows or
                        // on an exception.
                        found = cursor.fetch(rowsOut->beginRow());
                    } catch (...) {
                        rowsOut->discardRow();
                        throw;
                    }
                    if (!found) {
                        rowsOut->discardRow();
                        break;
                    }
                    rowsOut->commitRow();
                }
            } else {
                while (cursor.fetch(skip)) {
                }
            }
        }
        // The first count lifts affected from -1 to 0 before adding. Thus 0 means that the server
        // reported no changed rows, and -1 that it reported nothing.
        if (const qint64 changed = result->rowsChanged(); changed >= 0)
            affected = qMax<qint64>(affected, 0) + changed;
        first = false;
        result = prepared->nextResult();
    }
    return affected;
}

// Runs body so that a failure leaves no part of its change behind, where the driver allows it.
// needTransaction asks for a transaction of its own if none is running; inside a running one a
// savepoint is used, so the caller's earlier work survives a failed change.
void TZRowUpdater::guarded(IZDriverConnection &driver, bool needTransaction, const std::function<void()> &body) const
{
    const TZDriverCapabilities caps = driver.capabilities();
    const bool inTransaction = FConnection.inTransaction();
    const bool own = !inTransaction && needTransaction;
    // Inside an own transaction too: a full rollback could end other readers' rows.
    const bool savepoint = caps.savepoints && (inTransaction || own);
    // Reached when no transaction is running and none is needed, or when one is running without
    // savepoints. A throw from body then undoes nothing, which is why changeOneRow() counts the
    // rows beforehand in the second case.
    if (!own && !savepoint) {
        body();
        return;
    }
    auto exec = [&](const char *sql) {
        Statement s;
        s.sql = QString::fromLatin1(sql);
        run(driver, s, nullptr);
    };
    if (own)
        driver.begin(FConnection.transactIsolationLevel(), false);
    try {
        if (savepoint)
            exec("SAVEPOINT ol_row_change");
        body();
    } catch (const EZSQLConnectionLost &) {
        // With the connection gone there is nothing left to send a rollback to.
        throw;
    } catch (...) {
        try {
            if (savepoint) {
                // Rolling back to a savepoint keeps it in place, so it is released as well. An own
                // transaction is then committed with nothing of the change left in it.
                exec("ROLLBACK TO SAVEPOINT ol_row_change");
                exec("RELEASE SAVEPOINT ol_row_change");
                if (own)
                    driver.commit();
            } else {
                // Only an own transaction gets here: without one and without a savepoint, the
                // early return above was taken. The caller's transaction is therefore not rolled
                // back.
                driver.rollback();
            }
        } catch (const EZSQLConnectionLost &) {
            throw;
        } catch (...) {
            // The first failure is the one to report; the server's
            // transaction state is taken again after the statement.
            if (own) {
                try {
                    driver.rollback();
                } catch (...) {
                }
            }
        }
        // The inner handlers have finished, so this rethrows the failure of body, not one from the
        // undoing.
        throw;
    }
    // Released before the commit, because the savepoint exists only within the transaction that
    // the commit ends.
    if (savepoint)
        exec("RELEASE SAVEPOINT ol_row_change");
    if (own)
        driver.commit();
}

// Copies the first returned row over the held one. column moves on only for writable fields, in
// step with selectList(); the other fields keep what they held, and an empty result leaves the row
// as it is.
void TZRowUpdater::storeReturned(const TZRowCache &returned, TZRowCache &rows, int row) const
{
    if (returned.rowCount() == 0)
        return;
    int column = 0;
    for (size_t i = 0; i < FBaseColumns.size() && column < returned.columnCount(); ++i) {
        if (FBaseColumns[i].isEmpty())
            continue;
        rows.setCell(row, int(i), returned.cell(0, column++));
    }
}

void TZRowUpdater::insertRow(IZResultOwner *owner, TZRowCache &rows, int row, const std::vector<bool> &assigned)
{
    Statement statement;
    QStringList columns;
    QStringList markers;
    for (size_t i = 0; i < FBaseColumns.size(); ++i) {
        // Unassigned columns are left out, so that the server fills in their defaults, whereas a
        // column assigned NULL is sent as NULL. Fields beyond the end of assigned count as
        // unassigned.
        if (FBaseColumns[i].isEmpty() || i >= assigned.size() || !assigned[i])
            continue;
        columns.append(quote(FBaseColumns[i]));
        markers.append(valueMarker(statement, rows.cell(row, int(i)), i));
    }
    statement.sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(FQuotedTable)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(FQuotedTable, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    const bool returning = FConnection.capabilities().insertReturning;
    // Asks for the stored row in the same statement, which brings back defaults and generated keys
    // without a second query.
    if (returning)
        statement.sql += QStringLiteral(" RETURNING ") + selectList();

    TZRowCache returned;
    std::optional<qint64> insertId;
    FConnection.runStatement(owner, statement.sql, [&](IZDriverConnection &driver) {
        // A single INSERT needs no transaction of its own, hence false; within a running
        // transaction it still gets a savepoint where there are any.
        guarded(driver, false, [&] {
            run(driver, statement, returning ? &returned : nullptr);
            // Taken on the same driver connection directly after the INSERT, before guarded()
            // sends any further statement.
            if (!returning)
                insertId = driver.lastInsertId();
        });
    });
    if (returning) {
        storeReturned(returned, rows, row);
        return;
    }
    // A generated single integer key comes from the library; the rest of the
    // row (defaults) from reading it again.
    if (insertId && FUniqueKey && FKey.size() == 1) {
        const int f = FKey.front();
        // A key that the caller supplied is not NULL and is kept; the reported id is used just for
        // an integer key left empty.
        if (rows.cell(row, f).isNull() && isIntegerType(FSqlTypes[size_t(f)]))
            rows.setValue(row, f, qlonglong(*insertId));
    }
    if (!FUniqueKey)
        return;
    for (const int f : FKey) {
        // With a key part still unknown the new row cannot be found again, so it stays as entered.
        if (rows.cell(row, f).isNull())
            return;
    }
    try {
        refreshRow(owner, rows, row);
    } catch (const EZSQLConnectionLost &) {
        throw;
    } catch (const EZDatabaseError &) {
        // The row is in; what the server made of it shows at the next refresh.
    }
}

// Completes an UPDATE or DELETE with the WHERE clause for one held row and runs it. head brings
// the values already used in sqlHead, and keyRows the values that the row still has on the server.
void TZRowUpdater::changeOneRow(IZResultOwner *owner, const QString &sqlHead, const Statement &head,
                                const TZRowCache &keyRows, int keyRow)
{
    // Copied with its values, so that the numbering goes on: with two SET values the first key
    // value becomes :p3.
    Statement statement = head;
    statement.sql = sqlHead + QStringLiteral(" WHERE ") + whereClause(keyRows, keyRow, statement);
    FConnection.runStatement(owner, statement.sql, [&](IZDriverConnection &driver) {
        if (!FUniqueKey && FConnection.inTransaction() && !driver.capabilities().savepoints) {
            // Nothing could undo a change of several rows here: count first.
            Statement count;
            count.sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(FQuotedTable);
            // The count has a statement of its own, and its markers start again at :p1, because it
            // does not contain the SET values.
            count.sql += whereClause(keyRows, keyRow, count);
            TZRowCache counted;
            run(driver, count, &counted);
            if (counted.rowCount() != 1 || counted.value(0, 0).toLongLong() != 1)
                throw EZDatabaseError(notUniqueText);
        }
        // Without a unique key the statement may hit several rows, so a transaction is required:
        // throwing inside the body is what makes guarded() take the change back.
        guarded(driver, !FUniqueKey, [&] {
            const qint64 affected = run(driver, statement, nullptr);
            // A unique key cannot match two rows, so just 0 is an error and -1, no count given, is
            // accepted. Without one the count must be exactly 1, and -1 is refused too.
            if (FUniqueKey) {
                if (affected == 0)
                    throw EZDatabaseError(notFoundText);
            } else if (affected != 1) {
                throw EZDatabaseError(notUniqueText);
            }
        });
    });
}

// The WHERE clause uses the old values and the SET list the new ones, so a row is still found when
// its key columns themselves are changed.
void TZRowUpdater::updateRow(IZResultOwner *owner, const TZRowCache &old, int oldRow, const TZRowCache &rows,
                             int row, const std::vector<bool> &modified)
{
    Statement statement;
    QStringList sets;
    for (size_t i = 0; i < FBaseColumns.size(); ++i) {
        if (FBaseColumns[i].isEmpty() || i >= modified.size() || !modified[i])
            continue;
        sets.append(quote(FBaseColumns[i]) + QStringLiteral(" = ") + valueMarker(statement, rows.cell(row, int(i)), i));
    }
    // With no writable column modified, no statement is sent, and the row's existence is not
    // checked either.
    if (sets.isEmpty())
        return;
    changeOneRow(owner, QStringLiteral("UPDATE %1 SET %2").arg(FQuotedTable, sets.join(QStringLiteral(", "))),
                 statement, old, oldRow);
}

void TZRowUpdater::deleteRow(IZResultOwner *owner, const TZRowCache &rows, int row)
{
    // A DELETE has no values before its WHERE clause, so it starts from an empty statement and the
    // key values begin at :p1.
    changeOneRow(owner, QStringLiteral("DELETE FROM %1").arg(FQuotedTable), Statement(), rows, row);
}

// Reads the row again by its held key values and overwrites its writable fields. Throws if it is
// no longer found, leaving the held row unchanged; insertRow() ignores that error, since its row
// has already been sent.
void TZRowUpdater::refreshRow(IZResultOwner *owner, TZRowCache &rows, int row)
{
    Statement statement;
    statement.sql = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(selectList(), FQuotedTable);
    statement.sql += whereClause(rows, row, statement);
    TZRowCache fresh;
    FConnection.runStatement(owner, statement.sql,
                             [&](IZDriverConnection &driver) { run(driver, statement, &fresh); });
    if (fresh.rowCount() == 0)
        throw EZDatabaseError(notFoundText.left(notFoundText.indexOf(QStringLiteral(" No change"))));
    storeReturned(fresh, rows, row);
}
