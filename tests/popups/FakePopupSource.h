#pragma once

#include "db/SchemaLists.h"
#include "db/ZDBStruct.h"
#include "sql/editor/TypingPopupSource.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

// A session made of plain lists, for the popup's logic without a server.
// Names with anything but lower-case letters, digits and "_" are quoted as
// they are pasted; quoted names handed back are unquoted again.
class FakePopupSource : public ITypingPopupSource
{
public:
    struct Table
    {
        QString name;
        QString type = QStringLiteral("TABLE");
        QStringList columns;
        QString synSchema, synTable;   // a synonym's target
    };

    bool Connected() const override { return connected; }
    int LoginCounter() const override { return logins; }
    QString SessionCatalog() const override { return catalog; }
    QString SessionSchema() const override { return schema; }
    QString ObjectFromAlias(const QString &AAlias) const override
    {
        for (const auto &[alias, object] : tempAliases)
            if (alias.compare(AAlias, Qt::CaseInsensitive) == 0)
                return object;
        return aliases.value(AAlias.toLower());
    }
    void AddTempAlias(const QString &AAlias, const QString &AObject) override
    {
        tempAliases.append({AAlias, AObject});
    }
    bool IsSchema(const QString &AWord) override { return tables.contains(unquote(AWord).toLower()); }
    bool IsTable(const QString &AWord) override { return find(schema, AWord) != nullptr; }
    QString QuoteName(const QString &AName, TIdentifierKind) const override
    {
        for (QChar c : AName)
            if (!(c.isDigit() || c == u'_' || (c >= u'a' && c <= u'z')))
                return QLatin1Char('"') + AName + QLatin1Char('"');
        return AName;
    }
    QStringList CatalogNames() override { return {catalog}; }
    QStringList SchemaNames() override
    {
        failIf(QStringLiteral("schemas"));
        return tables.keys();
    }
    std::unique_ptr<TZTableDictionary> TableDictionary(const QString &ACatalog, const QString &ASchema) override
    {
        failIf(QStringLiteral("tables"));
        std::vector<std::pair<QString, std::unique_ptr<TDBTableInfo>>> entries;
        for (const Table &t : tables.value(unquote(ASchema).toLower())) {
            auto info = std::make_unique<TDBTableInfo>(ACatalog, unquote(ASchema), t.name);
            info->SetTableType(t.type);
            entries.emplace_back(QuoteName(t.name, ikTable), std::move(info));
        }
        return TZTableDictionary::FromEntries(std::move(entries));
    }
    bool ResolveSynonym(TDBTableInfo &AInfo) override
    {
        const Table *t = find(AInfo.Schema(), AInfo.Name());
        if (!t || t->synTable.isEmpty())
            return false;
        AInfo.SetSynSchema(t->synSchema);
        AInfo.SetSynTable(t->synTable);
        return true;
    }
    QStringList ColumnNames(const QString &, const QString &ASchema, const QString &ATable) override
    {
        failIf(QStringLiteral("columns"));
        columnRequests.append(unquote(ASchema) + QLatin1Char('.') + unquote(ATable));
        const Table *t = find(ASchema, ATable);
        return t ? t->columns : QStringList();
    }
    QStringList ProcedureNames(const QString &, const QString &) override { return procedures; }
    bool KeywordsUpperCase() const override { return upperKeywords; }

    static QString unquote(const QString &AName)
    {
        return AName.startsWith(u'"') && AName.endsWith(u'"') && AName.size() > 1 ? AName.mid(1, AName.size() - 2)
                                                                                 : AName;
    }
    const Table *find(const QString &ASchema, const QString &AName) const
    {
        auto it = tables.constFind(unquote(ASchema).toLower());
        if (it == tables.constEnd())
            return nullptr;
        for (const Table &t : *it)
            if (t.name.compare(unquote(AName), Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }
    void failIf(const QString &AWhat) const
    {
        if (failing == AWhat)
            throw std::runtime_error("connection lost");
    }

    bool connected = true;
    int logins = 1;
    QString catalog = QStringLiteral("db");
    QString schema = QStringLiteral("app");
    QMap<QString, QList<Table>> tables;   // schema (lower case) -> tables
    QHash<QString, QString> aliases;      // permanent: alias (lower case) -> object
    QList<std::pair<QString, QString>> tempAliases;
    QStringList procedures;
    bool upperKeywords = true;
    QString failing;                      // "schemas", "tables" or "columns" raise
    QStringList columnRequests;           // "schema.table" of each column request
};
