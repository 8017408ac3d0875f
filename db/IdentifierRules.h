#pragma once

#include "core/text/CaseUtils.h"
#include "db/access/ZDatabaseInfo.h"

#include <QString>
#include <QStringList>

// How identifiers are written on one server: whether it supports mixed-case
// names, the case it stores unquoted names in, and its quote delimiter (one
// character, or two for a left and a right one). A plain value read from
// the server after each login; pure and thread-safe.
//
// Quoting keeps a name's meaning on the server: a name is put in quotes when
// the server would otherwise read it differently (another case, a digit
// first, a character outside A-Z a-z 0-9 _ $, or a reserved word: one of
// the words below or of the engine's own list).
struct TIdentifierRules
{
    bool CaseSensitive = false;   // supports mixed-case identifiers
    bool StoresUpper = false;
    bool StoresLower = false;
    bool StoresMixed = false;
    QString QuoteDelim = QStringLiteral("\"");
    // The engine's reserved words (TZDatabaseInfo::reservedWords: upper
    // case, sorted); empty when unknown.
    QStringList EngineReservedWords;

    // The rules of the server a connection reports.
    static TIdentifierRules FromDatabaseInfo(const TZDatabaseInfo &AInfo);

    // 0: empty, or no letter at all ("_1", "__"); never quoted.
    // 1: lower-case letters only; 2: upper-case only; 3: both.
    // 4: must be quoted: a digit or "$" first, "_" first on a server that
    //    stores upper case, a character other than an ASCII
    //    letter, digit, "_" or "$" (any blank or non-ASCII letter), or a
    //    reserved word (of the list below or of the engine's).
    int ClassifyIdentifier(const QString &AText) const;
    bool IdentifierNeedsQuotes(const QString &AText) const;
    // The text in the delimiter when it needs quotes, else unchanged. Inside,
    // a one-character delimiter is doubled; of a two-character pair only the
    // closing one ("]" of "[]"), since doubling the opening one would change
    // the name. A delimiter of another length leaves the text unchanged.
    QString QuoteIdentifierIfNeeded(const QString &AText) const;
    // Not empty, begins with the delimiter's first character and ends with
    // its last.
    bool IsQuotedIdentifier(const QString &AText) const;
    // A table name as the user typed it, its parts separated by "." outside
    // quotes: a part the user quoted stays as typed; any other part (blanks
    // around it trimmed) is quoted when it is no plain identifier or is a
    // reserved word (class 4), never for its case, which the server folds
    // as the user expects.
    QString QuoteWrittenName(const QString &AWritten) const;
    // As ParseIdentName, with the server's quote delimiter: a "." inside a
    // part the user quoted does not split it.
    void ParseWrittenName(const QString &AWritten, QString &ASchema, QString &ATable) const;
    // A name as it is pasted into SQL: quoted when needed (a quoted input is
    // kept), then, when still unquoted, cased by ACaseChange.
    QString IdentQuote(const QString &AInput, TCaseChange ACaseChange) const;
    // A name as the server stores it (from its metadata), as it is pasted:
    // as IdentQuote, but never taken for a name already quoted, so that a
    // name that begins and ends with the delimiter is quoted too.
    QString QuoteStoredName(const QString &AName, TCaseChange ACaseChange) const;
};

// The words that are quoted whatever their case: 108 upper-case words in
// byte order.
const QStringList &ReservedIdentifierWords();
// AWord upper-cased is one of them. The look-up always upper-cases, so a
// lower-case "order" is found on servers that store lower or mixed case too.
bool IsReservedIdentifier(const QString &AWord);

// Splits a written name at "." outside double quotes; the quotes stay in
// the parts and each part is trimmed. The last part is ATable, the one
// before it ASchema (empty for a one-part name); parts before those are
// dropped. Both are empty for a blank input.
void ParseIdentName(const QString &AInput, QString &ASchema, QString &ATable);
