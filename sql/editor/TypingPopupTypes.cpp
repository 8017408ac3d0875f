/*
 * Two stateless lookups back the completion popup: one turns a list type into its caption, the
 * other hands out a keyword table that is built on first use and shared by reference afterwards.
 */
#include "sql/editor/TypingPopupTypes.h"

QString PopupListTypeCaption(TPopupListType AType)
{
    switch (AType) {
    case pltCatalogs: return QStringLiteral("Catalogs");
    case pltSchemas: return QStringLiteral("Schemas");
    case pltTables: return QStringLiteral("Tables");
    case pltColumns: return QStringLiteral("Columns");
    case pltStoredProcedures: return QStringLiteral("Stored Procedures");
    case pltKeywords: return QStringLiteral("Keywords");
    }
    // Reached only by a value outside the enumeration, which gets an empty caption.
    return QString();
}

const QStringList &PopupKeywords(bool AUpperCase)
{
    static const QStringList upper = {
        "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CHECK",
        "COLUMN", "CONSTRAINT", "COUNT", "CREATE", "DATABASE", "DEFAULT", "DELETE", "DISTINCT",
        "DROP", "EXEC", "EXISTS", "FOR", "FOREIGN", "FROM", "FULL", "GROUP", "HAVING", "IN",
        "INDEX", "INNER", "INSERT", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT",
        "NATURAL", "NOT", "NULL", "OR", "ORDER", "OUTER", "PRIMARY", "PROCEDURE", "REPLACE",
        "RIGHT", "ROWNUM", "SELECT", "SET", "SUM", "TABLE", "TOP", "TRUNC", "TRUNCATE", "UNION",
        "UNIQUE", "UPDATE", "VALUES", "VIEW", "WHERE", "WITH",
    };
    // Derived from the upper-case table on the first call, so both lists have the same words at
    // the same indexes. Static storage keeps the returned references valid.
    static const QStringList lower = [] {
        QStringList words;
        for (const QString &w : upper)
            words.append(w.toLower());
        return words;
    }();
    return AUpperCase ? upper : lower;
}
