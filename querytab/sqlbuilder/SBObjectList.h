#pragma once

#include "db/ZConnMngr.h"
#include "db/ZConnTypes.h"
#include "db/access/ZDatabaseInfo.h"
#include "db/access/ZResultTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// How the SQL builder's lists name things on the session: the server's kind
// and the quoting of names. The panel fills it from the connection manager;
// tests give plain functions.
struct TSBNaming
{
    // Catalogs stand for schemas (a MySQL or MariaDB session).
    bool MySQL = false;
    // "Tables" hides objects whose type contains "SYSTEM".
    bool Firebird = false;
    // A name as pasted: quoted as needed, with the session's case rule.
    std::function<QString(const QString &, TIdentifierKind)> Quote;
    // A name quoted as needed, its case unchanged.
    std::function<QString(const QString &, TIdentifierKind)> QuoteUnchanged;
    // The permanent alias of an object, or empty.
    std::function<QString(const TSchemaObject &)> AliasOf;
};

// The object list of the SQL builder without its widget: every object of
// the last object-list result (the full list, owned) and the objects shown,
// in display order (the display list; row i is entry i), with the column
// titles, the row texts, sorting and searching.
//
// A load replaces everything. Row texts are made on demand, so a list of
// many thousands of objects costs one object each and no texts.
//
// Threads: one thread at a time (the UI thread in the program). No call
// raises for a row outside the list: At gives null, RowTexts an empty list.
class TSBObjectList
{
public:
    // Forgets every object; the kind becomes zolNone, the columns empty.
    void Clear();

    // The result of a "Tables" or "System Tables" request: one object per row
    // (TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE with "BASE TABLE" kept as
    // "TABLE", REMARKS), rows whose type is "SEQUENCE" in any case left out.
    void LoadTables(const TZResultTable &ATable, TOzMetaType AKind, const TSBNaming &ANaming);
    // The result of a "Stored Procedures" request; PROCEDURE_TYPE 0 and 1 read
    // "Procedure", 2 "Function", anything else "Unknown".
    void LoadProcedures(const TZResultTable &ATable, const TSBNaming &ANaming);
    // Catalogs and schemas: the result's columns become the list's (see
    // ColumnTitle); the first column is the name, a second the catalog. The
    // whole list is shown, sorted by name ignoring case.
    void LoadResultSet(const TZResultTable &ATable, TOzMetaType AKind);
    // "Database Details": property and value rows (see the source for the
    // rows and their order).
    void LoadDatabaseDetails(const TZDatabaseInfo &AInfo, const QString &AProtocol, const QString &AClientVersion,
                             const QString &AServerVersion);
    // Rebuilds the display list of tables, system tables or procedures for
    // AKind: "Name", "Type" and "Alias" (tables) or "Note" (procedures); the
    // full list sorted by raw name ignoring case. For any other kind the
    // display list is emptied and the columns left as they are.
    void FillDisplay(TOzMetaType AKind, bool AFirebird);

    // The kind the columns were made for.
    TOzMetaType Kind() const { return FKind; }
    const QStringList &Columns() const { return FColumns; }
    int Count() const { return int(FDisplay.size()); }
    int FullCount() const { return int(FFull.size()); }
    const TSchemaObject *At(int ARow) const;
    // The row index of an object of the display list, -1 when absent.
    int RowOf(const TSchemaObject *AObject) const;

    // The cells of a row: the caption first. Tables and procedures: the
    // name quoted with the case rule, with "Use Schema" preceded by the
    // quoted schema (MySQL: catalog) and "." unless that is empty; the type
    // in lower case; for
    // tables the alias. Details: property and value; catalogs: the name;
    // schemas: name and catalog.
    QStringList RowTexts(int ARow, const TSBNaming &ANaming, bool AUseSchema) const;
    QString Caption(int ARow, const TSBNaming &ANaming, bool AUseSchema) const;

    // Sorts the display list: column 1 by type, column 2 by alias (a missing
    // alias read as "~~~"), any other column by raw name; all ignoring case;
    // stable.
    void Sort(int AColumn, bool AAscending, const TSBNaming &ANaming);

    // The search button: the first caption holding AText (ignoring case),
    // from the row after ASelected to the end, then, when ASelected is after
    // the first row, from the first row up to ASelected itself. -1 when
    // there is none (also for an empty text).
    int Search(const QString &AText, int ASelected, const TSBNaming &ANaming, bool AUseSchema) const;
    // Typing into the list: the first caption that begins with AText
    // (ignoring case) from AStart on and, with AWrap, from the first row on;
    // each row tried once. -1 when there is none.
    int IncrementalSearch(const QString &AText, int AStart, bool AWrap, const TSBNaming &ANaming,
                          bool AUseSchema) const;

    // A result column's title: "TABLE_CATALOG" and "TABLE_CAT" read
    // "Catalog", "TABLE_SCHEM" reads "Schema"; others as they are.
    static QString ColumnTitle(const QString &ALabel);
    // "Procedure", "Function" or "Unknown" for a PROCEDURE_TYPE.
    static QString ProcedureTypeText(int AType);

private:
    void sortFullByName();

    TOzMetaType FKind = zolNone;
    QStringList FColumns;
    std::vector<std::unique_ptr<TSchemaObject>> FFull;
    std::vector<TSchemaObject *> FDisplay;
};
