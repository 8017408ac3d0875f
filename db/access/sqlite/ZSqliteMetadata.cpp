#include "db/access/sqlite/ZSqliteMetadata.h"

#include "db/access/ZMetaResults.h"
#include "db/access/sqlite/ZSqliteConnection.h"
#include "db/access/sqlite/ZSqliteTypes.h"
#include "core/text/TextUtils.h"

namespace {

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
        const QString sql = QStringLiteral("SELECT name, type FROM %1.sqlite_master "
                                           "WHERE type IN ('table', 'view') AND name LIKE ?1 ESCAPE '\\' ORDER BY name")
                                .arg(QuotedStr(catalog, u'"'));
        for (const QVariantList &row : FConnection.rows(sql, {pattern})) {
            const QString name = row.value(0).toString();
            QString type = row.value(1).toString().toUpper();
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
            TZSqliteTypes::describe(d, row.value(2).toString().toUtf8(), 0);
            const bool notNull = row.value(3).toInt() != 0;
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
        const QList<QVariantList> rows = FConnection.rows(
            QStringLiteral("SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete "
                           "FROM pragma_foreign_key_list(?1, ?2) ORDER BY id, seq"),
            {args.name, catalog});
        for (const QVariantList &row : rows) {
            QVariant pkColumn = row.value(4);
            if (pkColumn.isNull()) {
                // A reference without columns names the parent's primary key.
                const QList<QVariantList> pk = FConnection.rows(
                    QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) WHERE pk = ?3"),
                    {row.value(2), catalog, row.value(1).toInt() + 1});
                pkColumn = pk.isEmpty() ? QVariant() : pk.first().value(0);
            }
            t->addRow({catalog, QVariant(), row.value(2), pkColumn, catalog, QVariant(), args.name, row.value(3),
                       row.value(1).toInt() + 1, TZMetaResults::ruleCode(row.value(5).toString()),
                       TZMetaResults::ruleCode(row.value(6).toString()), QStringLiteral("FK_%1_%2").arg(args.name).arg(row.value(0).toInt()),
                       QVariant(), 7});
        }
    }
    return t;
}
