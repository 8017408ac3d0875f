#pragma once

#include <QString>
#include <QStringList>

// What the completion popup lists, and its fixed keyword table. Pure values;
// any thread.

enum TPopupListType {
    pltCatalogs,
    pltSchemas,
    pltTables,
    pltColumns,
    pltStoredProcedures,
    pltKeywords,
};

// The caption the list-type button shows: "Catalogs", "Schemas", "Tables",
// "Columns", "Stored Procedures", "Keywords".
QString PopupListTypeCaption(TPopupListType AType);

// The 64 common SQL words the Keywords list offers, in their table order, all
// upper case or all lower case.
const QStringList &PopupKeywords(bool AUpperCase);
