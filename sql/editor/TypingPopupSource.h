#pragma once

#include "db/ZConnMngr.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDBTableInfo;
class TZTableDictionary;

// What the completion popup asks of the session: its state, its names, the
// table aliases and the one option it reads. The program's implementation is
// TSessionPopupSource (over the connection manager and the alias manager);
// tests may give their own.
//
// Names handed in (schema, table) are written as the popup shows them,
// quoted or not; an implementation turns them into the names the server
// stores. Names handed out are the server's own; the popup quotes them with
// QuoteName.
//
// Threads: UI thread. Errors: the list calls raise (any std::exception) when
// the server cannot answer; the popup catches them.
class ITypingPopupSource
{
public:
    virtual ~ITypingPopupSource() = default;

    virtual bool Connected() const = 0;
    // Grows by one with every login.
    virtual int LoginCounter() const = 0;
    virtual QString SessionCatalog() const = 0;
    virtual QString SessionSchema() const = 0;

    // The object text of an alias ("schema.name" or "name"); empty when the
    // word is no alias.
    virtual QString ObjectFromAlias(const QString &AAlias) const = 0;
    // A temporary alias for the rest of the login.
    virtual void AddTempAlias(const QString &AAlias, const QString &AObject) = 0;
    virtual bool IsSchema(const QString &AWord) = 0;
    virtual bool IsTable(const QString &AWord) = 0;

    // A name as pasted into SQL on this session (quoted and cased).
    virtual QString QuoteName(const QString &AName, TIdentifierKind AKind) const = 0;

    virtual QStringList CatalogNames() = 0;
    virtual QStringList SchemaNames() = 0;
    // The tables, views and synonyms of the catalog and schema (empty: any).
    virtual std::unique_ptr<TZTableDictionary> TableDictionary(const QString &ACatalog,
                                                              const QString &ASchema) = 0;
    // Sets the synonym target of a table description; false when it is no
    // synonym or the target cannot be found.
    virtual bool ResolveSynonym(TDBTableInfo &ATableInfo) = 0;
    // Column names of one table, in the server's order.
    virtual QStringList ColumnNames(const QString &ACatalog, const QString &ASchema, const QString &ATable) = 0;
    // Procedure names of the catalog and schema, as the server gives them.
    virtual QStringList ProcedureNames(const QString &ACatalog, const QString &ASchema) = 0;

    // Keywords are pasted in upper case (else lower case).
    virtual bool KeywordsUpperCase() const = 0;
};
