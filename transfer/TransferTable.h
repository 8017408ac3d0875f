#pragma once

#include "db/IdentifierRules.h"

#include <QString>

#include <memory>

class TDBTableInfo;
class TZConnection;

namespace Tranvex {

// A part of a written name as the server stores it: a quoted part without
// its quotes (a doubled closing quote giving one), an unquoted one in the
// case the server folds it to.
QString StoredNamePart(const QString &part, const TIdentifierRules &rules);

// A table named as the user writes it ("t", "s.t", "s.\"My Table\""), as the
// server stores it, with its columns loaded. The one place where a written
// table name of a transfer is undone, so that the column mapping and the
// import find the same table.
struct TTransferTable
{
    std::unique_ptr<TDBTableInfo> Info;   // catalog empty; schema and name as stored
    QString SqlName;                      // for statements: each part quoted where needed
    TIdentifierRules Rules;
};

// Loads the table's columns (and primary key) on the calling thread. A table
// the server does not know gives an Info without columns. Raises "Import
// Table is not set." for a blank name and the server's errors.
TTransferTable LoadTransferTable(TZConnection &conn, const QString &written);

// LoadTransferTable, raising "Table <written> was not found or has no
// columns." when it has none.
TTransferTable ResolveTransferTable(TZConnection &conn, const QString &written);

} // namespace Tranvex
