#pragma once

#include <QString>
#include <QStringList>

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
    // The engine's words that cannot stand unquoted as a table or column
    // name (from the server where it lists them, else the driver's own
    // list): upper case, sorted, each once. Empty when the engine's words
    // are unknown. Set it through setReservedWords().
    QStringList reservedWords;

    // Keeps `words` upper-cased, sorted and each once.
    void setReservedWords(const QStringList &words);
    // The word, in any case, is one of reservedWords.
    bool isReservedWord(const QString &word) const;
};
