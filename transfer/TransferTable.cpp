/*
 * Resolves a table name as written into its stored form, its loaded columns and the name to use in
 * statements. The written text is first split by the connection's identifier rules, then each part
 * is unquoted or case-folded, and the result drives both the catalog lookup and SqlName.
 */
#include "transfer/TransferTable.h"

#include "db/ZDBStruct.h"
#include "db/access/ZConnection.h"
#include "platform/Exception.h"

namespace Tranvex {

QString StoredNamePart(const QString &part, const TIdentifierRules &rules)
{
    if (part.size() >= 2 && rules.IsQuotedIdentifier(part)) {
        // The last character of the delimiter is the closing quote; with double quotes, "a""b" is
        // stored as a"b.
        const QString close = rules.QuoteDelim.right(1);
        QString inner = part.mid(1, part.size() - 2);
        inner.replace(close + close, close);
        return inner;
    }
    if (rules.StoresUpper)
        return part.toUpper();
    if (rules.StoresLower)
        return part.toLower();
    return part;
}

TTransferTable LoadTransferTable(TZConnection &conn, const QString &written)
{
    TTransferTable dest;
    dest.Rules = TIdentifierRules::FromDatabaseInfo(conn.databaseInfo());
    QString schema, table;
    dest.Rules.ParseWrittenName(written, schema, table);
    if (table.isEmpty())
        throw Exception(QStringLiteral("Import Table is not set."));
    schema = schema.isEmpty() ? QString() : StoredNamePart(schema, dest.Rules);
    table = StoredNamePart(table, dest.Rules);
    dest.Info = std::make_unique<TDBTableInfo>(QString(), schema, table);
    dest.Info->LoadFromDB(conn, toPrimaryKey);
    // Built from the stored parts, not the written text: on a server that folds to lower case,
    // Sales.Items gives sales.items when neither part needs quotes.
    dest.SqlName = (schema.isEmpty() ? QString() : dest.Rules.QuoteIdentifierIfNeeded(schema) + QLatin1Char('.'))
        + dest.Rules.QuoteIdentifierIfNeeded(table);
    return dest;
}

TTransferTable ResolveTransferTable(TZConnection &conn, const QString &written)
{
    TTransferTable dest = LoadTransferTable(conn, written);
    // LoadTransferTable accepts an unknown table, so an empty column list is the sign tested here.
    if (dest.Info->ColCount() == 0)
        throw Exception(QStringLiteral("Table %1 was not found or has no columns.").arg(written));
    return dest;
}

} // namespace Tranvex
