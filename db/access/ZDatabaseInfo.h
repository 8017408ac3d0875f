#pragma once

#include <QString>

// What the server says about identifiers and itself, taken once at connect.
// A value: it is copied to whichever thread reads it.
struct TZDatabaseInfo
{
    bool supportsMixedCaseIdentifiers = false;
    bool storesUpperCaseIdentifiers = false;
    bool storesLowerCaseIdentifiers = false;
    bool storesMixedCaseIdentifiers = true;
    QString identifierQuoteString = QStringLiteral("\"");   // one or two characters
    QString productName;
    QString productVersion;
    QString serverVersion;
};
