#include "db/access/sqlite/ZSqliteMetadata.h"

#include "db/access/ZMetaResults.h"
#include "db/access/sqlite/ZSqliteConnection.h"
#include "db/access/sqlite/ZSqliteTypes.h"
#include "core/text/TextUtils.h"

#include <QHash>

namespace {

// The words, quoted names, texts and marks of a statement, comments left
// out; a quoted name is given without its quotes.
QStringList sqlTokens(const QString &sql)
{
    QStringList tokens;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'"' || c == u'`' || c == u'[' || c == u'\'') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString text;
            for (++i; i < n; ++i) {
                if (sql.at(i) == close) {
                    // A doubled quote stands for one: "a""b" gives a"b. Square brackets have no
                    // such escape, so the first ] ends the name.
                    if (close != u']' && i + 1 < n && sql.at(i + 1) == close) {
                        text += close;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql.at(i);
            }
            // The leading quote marks a string, so that the text 'REFERENCES' cannot be taken for
            // the keyword.
            tokens.append(c == u'\'' ? u'\'' + text : text);
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            const qsizetype start = i;
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'_' || sql.at(i) == u'$'))
                ++i;
            tokens.append(sql.mid(start, i - start));
        } else {
            // Any other character is a token of its own, which lets foreignKeyNames() compare
            // brackets and commas directly.
            tokens.append(QString(c));
            ++i;
        }
    }
    return tokens;
}

// The names of the named foreign keys of a CREATE TABLE statement, by their
// columns in lower case joined by commas: "CONSTRAINT name FOREIGN KEY
// (columns)" among the table's constraints, or "CONSTRAINT name REFERENCES"
// in a column's definition. A name given twice, or columns of two keys, name
// no key: SQLite lets both be.
QHash<QString, QString> foreignKeyNames(const QString &createTable)
{
    QHash<QString, QString> names;
    QHash<QString, int> columnUses, nameUses;
    const auto name = [&](const QString &columns, const QString &given) {
        ++columnUses[columns];
        ++nameUses[given.toLower()];
        // insert() replaces an earlier entry for the same columns. Nothing is lost by that, since
        // the count makes the last loop drop the entry anyway.
        names.insert(columns, given);
    };
    const QStringList tokens = sqlTokens(createTable);
    const auto is = [&](qsizetype i, const char *word) {
        // An index past the end does not match, so the tests below can look ahead without checking
        // the size.
        return i < tokens.size() && tokens.at(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    int depth = 0;
    qsizetype definition = -1;   // where the current definition of the table's list began
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens.at(i);
        // Depth 1 is the table's own list. Deeper brackets, as in DECIMAL(10,2) or a CHECK, only
        // change the depth, so their commas start no new definition.
        if (t == u"(") {
            if (++depth == 1)
                definition = i + 1;
        } else if (t == u")") {
            --depth;
        } else if (t == u"," && depth == 1) {
            definition = i + 1;
        } else if (depth == 1 && is(i, "CONSTRAINT") && i + 2 < tokens.size()) {
            // CONSTRAINT fk FOREIGN KEY (A, b) is entered as "a,b" with the name fk. The inner
            // loop leaves i alone, so the outer loop still meets both brackets and the depth stays
            // right.
            if (is(i + 2, "FOREIGN") && is(i + 3, "KEY") && is(i + 4, "(")) {
                QStringList columns;
                for (qsizetype j = i + 5; j < tokens.size() && tokens.at(j) != u")"; ++j) {
                    if (tokens.at(j) != u",")
                        columns.append(tokens.at(j).toLower());
                }
                // In "b INT CONSTRAINT fk REFERENCES p(id)" the definition begins at b, and fk is
                // entered for that column. A definition that begins with CONSTRAINT has no column
                // name in that place.
                name(columns.join(u','), tokens.at(i + 1));
            } else if (is(i + 2, "REFERENCES") && definition >= 0 && !is(definition, "CONSTRAINT")) {
                name(tokens.at(definition).toLower(), tokens.at(i + 1));
            }
        }
    }
    // FK1 and fk1 count as one name here, so both entries go, and importedKeys() falls back to its
    // numbered names.
    for (auto it = names.begin(); it != names.end();) {
        if (columnUses.value(it.key()) > 1 || nameUses.value(it.value().toLower()) > 1)
            it = names.erase(it);
        else
            ++it;
    }
    return names;
}

} // namespace

TZResultTablePtr TZSqliteMetadata::request(TZMetaRequest request, const TZMetaArgs &args)
{
    switch (request) {
    case TZMetaRequest::Catalogs: {
        auto t = MakeResultTable({"TABLE_CAT"});
        for (const QString &c : catalogs(QString()))
            t->addRow({c});
        return t;
    }
    // SQLite has no schemas within a database, no stored procedures and no sequence objects, so
    // these requests need no query.
    case TZMetaRequest::Schemas:
        return TZMetaResults::empty(request);
    case TZMetaRequest::TableTypes:
        return TZMetaResults::tableTypes({"SYSTEM TABLE", "TABLE", "VIEW"});
    case TZMetaRequest::Tables: return tables(args);
    case TZMetaRequest::Procedures:
    case TZMetaRequest::Sequences:
        return TZMetaResults::empty(request);
    case TZMetaRequest::Columns: return columns(args);
    case TZMetaRequest::PrimaryKeys: return primaryKeys(args);
    case TZMetaRequest::IndexInfo: return indexInfo(args);
    case TZMetaRequest::ImportedKeys: return importedKeys(args);
    case TZMetaRequest::ProcedureColumns:
        return TZMetaResults::empty(request);
    }
    // Reached only with a value outside the cases above; the caller then gets an empty pointer,
    // not an empty table.
    return {};
}

QStringList TZSqliteMetadata::catalogs(const QString &wanted)
{
    QStringList names;
    for (const QVariantList &row : FConnection.rows(QStringLiteral("PRAGMA database_list"))) {
        const QString name = row.value(1).toString();
        if (wanted.isEmpty() || name.compare(wanted, Qt::CaseInsensitive) == 0)
            names.append(name);
    }
    return names;
}

TZResultTablePtr TZSqliteMetadata::tables(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"});
    const QString pattern = TZMetaResults::patternOrAny(args.name);
    for (const QString &catalog : catalogs(args.catalog)) {
        // A database name cannot be a bound parameter, so it is quoted into the statement, while
        // the pattern is bound. The backslash makes a following _ or % literal: my\_t matches my_t
        // but not myat.
        const QString sql = QStringLiteral("SELECT name, type FROM %1.sqlite_master "
                                           "WHERE type IN ('table', 'view') AND name LIKE ?1 ESCAPE '\\' ORDER BY name")
                                .arg(QuotedStr(catalog, u'"'));
        for (const QVariantList &row : FConnection.rows(sql, {pattern})) {
            const QString name = row.value(0).toString();
            QString type = row.value(1).toString().toUpper();
            // sqlite_sequence thus becomes a SYSTEM TABLE. This must come before the filter on
            // args.types, or a request for TABLE alone would list it too.
            if (name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive))
                type = QStringLiteral("SYSTEM ") + type;
            if (!args.types.isEmpty() && !args.types.contains(type, Qt::CaseInsensitive))
                continue;
            t->addRow({catalog, QVariant(), name, type, QVariant()});
        }
    }
    return t;
}

TZResultTablePtr TZSqliteMetadata::columns(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                    "COLUMN_SIZE", "DECIMAL_DIGITS", "REMARKS", "COLUMN_DEF", "ORDINAL_POSITION", "IS_NULLABLE"});
    for (const QString &catalog : catalogs(args.catalog)) {
        const QList<QVariantList> rows = FConnection.rows(
            QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value FROM pragma_table_info(?1, ?2) ORDER BY cid"),
            {args.name, catalog});
        for (const QVariantList &row : rows) {
            TZColumnDesc d;
            // The storage class is 0 because there is no value to look at, only the declared type.
            TZSqliteTypes::describe(d, row.value(2).toString().toUtf8(), 0);
            const bool notNull = row.value(3).toInt() != 0;
            // cid counts from 0 and ORDINAL_POSITION from 1.
            t->addRow({catalog, QVariant(), args.name, row.value(1), int(d.sqlType), row.value(2), d.size, d.scale,
                       QVariant(), row.value(4), row.value(0).toInt() + 1,
                       notNull ? QStringLiteral("NO") : QStringLiteral("YES")});
        }
    }
    return t;
}

TZResultTablePtr TZSqliteMetadata::primaryKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"});
    for (const QString &catalog : catalogs(args.catalog)) {
        // pk is 0 outside the key and otherwise the 1-based place within it, which can differ from
        // the column order: PRIMARY KEY (b, a) gives 1 for b and 2 for a.
        const QList<QVariantList> rows = FConnection.rows(
            QStringLiteral("SELECT name, pk FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk"),
            {args.name, catalog});
        for (const QVariantList &row : rows)
            t->addRow({catalog, QVariant(), args.name, row.value(0), row.value(1).toInt(), QVariant()});
    }
    return t;
}

TZResultTablePtr TZSqliteMetadata::indexInfo(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "NON_UNIQUE", "INDEX_NAME", "ORDINAL_POSITION",
                    "COLUMN_NAME"});
    for (const QString &catalog : catalogs(args.catalog)) {
        const QList<QVariantList> indexes = FConnection.rows(
            QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1, ?2) ORDER BY name"),
            {args.name, catalog});
        for (const QVariantList &index : indexes) {
            const bool unique = index.value(1).toInt() != 0;
            if (args.uniqueOnly && !unique)
                continue;
            const QList<QVariantList> keys = FConnection.rows(
                QStringLiteral("SELECT seqno, name FROM pragma_index_info(?1, ?2) ORDER BY seqno"),
                {index.value(0), catalog});
            for (const QVariantList &key : keys) {
                // Each indexed column gets a row of its own, so an index on two columns appears
                // twice, with positions 1 and 2 made from seqno 0 and 1. COLUMN_NAME is null where
                // the index holds an expression.
                t->addRow({catalog, QVariant(), args.name, !unique, index.value(0), key.value(0).toInt() + 1,
                           key.value(1)});
            }
        }
    }
    return t;
}

TZResultTablePtr TZSqliteMetadata::importedKeys(const TZMetaArgs &args)
{
    auto t = MakeResultTable({"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT",
                    "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE", "DELETE_RULE",
                    "FK_NAME", "PK_NAME", "DEFERRABILITY"});
    for (const QString &catalog : catalogs(args.catalog)) {
        // id numbers the key and seq its columns from 0. The order matters: columnsOfKey below
        // appends in row order, and the joined text must match the column order written in the
        // table's statement.
        const QList<QVariantList> rows = FConnection.rows(
            QStringLiteral("SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete "
                           "FROM pragma_foreign_key_list(?1, ?2) ORDER BY id, seq"),
            {args.name, catalog});
        // SQLite keeps the names of foreign keys only in the table's statement;
        // a key without one is named by the table and its number.
        const QList<QVariantList> statement = FConnection.rows(
            QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE")
                .arg(QuotedStr(catalog, u'"')),
            {args.name});
        // Without a statement the text is empty, no names are found and each key gets its numbered
        // name.
        const QHash<QString, QString> named =
            foreignKeyNames(statement.isEmpty() ? QString() : statement.first().value(0).toString());
        QHash<int, QStringList> columnsOfKey;
        for (const QVariantList &row : rows)
            columnsOfKey[row.value(0).toInt()].append(row.value(3).toString().toLower());
        // This counts unnamed keys too, which foreignKeyNames() does not report. When a named and
        // an unnamed key share the same columns, the name could belong to either.
        QHash<QString, int> keysOfColumns;
        for (const QStringList &columns : std::as_const(columnsOfKey))
            ++keysOfColumns[columns.join(u',')];
        const auto keyName = [&](int id) {
            const QString columns = columnsOfKey.value(id).join(u',');
            const QString fallback = QStringLiteral("FK_%1_%2").arg(args.name).arg(id);
            // A name from the statement is used only if exactly one key has these columns.
            // Otherwise, or when no name was found, key 0 of the table orders becomes FK_orders_0.
            return keysOfColumns.value(columns) == 1 ? named.value(columns, fallback) : fallback;
        };
        for (const QVariantList &row : rows) {
            QVariant pkColumn = row.value(4);
            // seq counts from 0 and pk from 1, so the row with seq 1 takes the parent's column
            // with pk = 2. PKCOLUMN_NAME stays null if the parent table is missing or has no such
            // key column.
            if (pkColumn.isNull()) {
                // A reference without columns names the parent's primary key.
                const QList<QVariantList> pk = FConnection.rows(
                    QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) WHERE pk = ?3"),
                    {row.value(2), catalog, row.value(1).toInt() + 1});
                pkColumn = pk.isEmpty() ? QVariant() : pk.first().value(0);
            }
            // Both sides carry the same catalog, since a SQLite foreign key cannot refer to a
            // table in another database.
            t->addRow({catalog, QVariant(), row.value(2), pkColumn, catalog, QVariant(), args.name, row.value(3),
                       row.value(1).toInt() + 1, TZMetaResults::ruleCode(row.value(5).toString()),
                       TZMetaResults::ruleCode(row.value(6).toString()),
                       keyName(row.value(0).toInt()),
                       QVariant(), 7});
        }
    }
    return t;
}
