#pragma once

#include "sql/editor/TypingPopupSource.h"

#include <utility>

class TBaseOptionHandler;
class TZConnManager;

// The completion popup's view of the program's session: the connection
// manager (its state, identifier rules, caches and metadata), the table-alias
// manager and the option "KeywordCasePastes".
//
// Names handed in are turned into stored names by the session's rules: a
// quoted name loses its quotes (a doubled closing delimiter inside becomes
// one), an unquoted one takes the case the server stores unquoted names in.
//
// On a MySQL or MariaDB session the server's databases (catalogs) stand for
// schemas, as in the schema list: the session's schema is its database, and
// a schema handed in names the database whose tables, columns and
// procedures are listed.
//
// Metadata calls take the session's critical section, so they wait while a
// statement runs; the caller shows no popup while the tab runs one.
//
// Threads: UI thread. Errors: driver errors of the list calls propagate.
// Without a connection manager (or before the start-up made one) nothing is
// connected; without an alias manager no word is an alias.
class TSessionPopupSource : public ITypingPopupSource
{
public:
    // Null arguments mean the program's own, looked up at each call.
    explicit TSessionPopupSource(TZConnManager *AConnManager = nullptr, TBaseOptionHandler *AOptions = nullptr);

    bool Connected() const override;
    int LoginCounter() const override;
    QString SessionCatalog() const override;
    QString SessionSchema() const override;
    QString ObjectFromAlias(const QString &AAlias) const override;
    void AddTempAlias(const QString &AAlias, const QString &AObject) override;
    bool IsSchema(const QString &AWord) override;
    bool IsTable(const QString &AWord) override;
    QString QuoteName(const QString &AName, TIdentifierKind AKind) const override;
    QStringList CatalogNames() override;
    QStringList SchemaNames() override;
    std::unique_ptr<TZTableDictionary> TableDictionary(const QString &ACatalog, const QString &ASchema) override;
    bool ResolveSynonym(TDBTableInfo &ATableInfo) override;
    QStringList ColumnNames(const QString &ACatalog, const QString &ASchema, const QString &ATable) override;
    QStringList ProcedureNames(const QString &ACatalog, const QString &ASchema) override;
    bool KeywordsUpperCase() const override;

    // A name as the server stores it (see above); pure.
    static QString StoredName(const QString &AWritten, const TIdentifierRules &ARules);

private:
    TZConnManager *conn() const;
    TBaseOptionHandler *options() const;
    bool catalogsAreSchemas() const;
    // The catalog and schema of a metadata request for the popup's catalog
    // and schema, as stored names.
    std::pair<QString, QString> place(const QString &ACatalog, const QString &ASchema) const;

    TZConnManager *FConnManager;
    TBaseOptionHandler *FOptions;
};
