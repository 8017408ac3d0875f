/*
 * Decides when an identifier must be quoted for a server and writes it that way.
 * ClassifyIdentifier sorts a name into a class, IdentifierNeedsQuotes weighs that class against
 * the server's case rules, and QuoteIdentifierIfNeeded adds the delimiter; the methods for pasted
 * names build on that result. Names typed with dots are first cut by splitAtDots, which the
 * quoting and the parsing of written names share. The reserved word list is the one static object
 * and is constant once built.
 */
#include "db/IdentifierRules.h"

#include <algorithm>
#include <utility>

namespace {

bool isAsciiDigit(QChar c)
{
    // The range is compared by hand because QChar::isDigit also accepts digits of other scripts,
    // which must end up in class 4.
    return c >= u'0' && c <= u'9';
}

// The parts of a written name between the dots outside quotes (opened by
// `open`, closed by `close`; a doubled closing quote leaves and enters
// again), the quotes kept.
QStringList splitAtDots(const QString &text, QChar open, QChar close)
{
    QStringList parts;
    QString part;
    bool inQuotes = false;
    for (QChar c : text) {
        // Inside quotes just the closing character counts, so with "[" and "]" the text [a[b.c].d
        // gives "[a[b.c]" and "d". A doubled closing quote toggles twice and leaves the state as
        // it was.
        if (inQuotes ? c == close : c == open)
            inQuotes = !inQuotes;
        if (c == u'.' && !inQuotes) {
            parts.append(part);
            part.clear();
        } else {
            part.append(c);
        }
    }
    // Appended even when empty, so the result has at least one part, which parseName's
    // parts.last() relies on; "a." gives "a" and "".
    parts.append(part);
    return parts;
}

// The parts of a written name between the dots outside quotes: the last is
// ATable, the one before it ASchema.
void parseName(const QString &input, QChar open, QChar close, QString &schema, QString &table)
{
    // Both outputs are emptied before the input is read, so the input must not be the same QString
    // object as either of them.
    schema.clear();
    table.clear();
    const QString text = input.trimmed();
    if (text.isEmpty())
        return;
    const QStringList parts = splitAtDots(text, open, close);
    table = parts.last().trimmed();
    if (parts.size() >= 2)
        schema = parts.at(parts.size() - 2).trimmed();
}

// The opening and the closing quote of a delimiter (double quotes for none).
std::pair<QChar, QChar> quoteChars(const QString &delim)
{
    // With no delimiter, parsing still honours double quotes, although QuoteIdentifierIfNeeded
    // then adds none.
    if (delim.isEmpty())
        return {u'"', u'"'};
    return {delim.front(), delim.back()};
}

} // namespace

const QStringList &ReservedIdentifierWords()
{
    // Built on the first call and shared afterwards. A new word must go in at its sorted place and
    // in upper case, or the binary search in IsReservedIdentifier can miss it and its neighbours.
    static const QStringList words = [] {
        const char *const list[] = {
            "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR",
            "CHECK", "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE",
            "DECIMAL", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FILE",
            "FLOAT", "FOR", "FROM", "GRANT", "GROUP", "HAVING", "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT",
            "INDEX", "INITIAL", "INSERT", "INTEGER", "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG",
            "MAXEXTENTS", "MINUS", "MLSLABEL", "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT",
            "NULL", "NUMBER", "OF", "OFFLINE", "ON", "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR",
            "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT",
            "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START", "SUCCESSFUL", "SYNONYM", "SYSDATE",
            "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE", "USER", "VALIDATE",
            "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH"};
        QStringList l;
        for (const char *w : list)
            l.append(QString::fromLatin1(w));
        return l;
    }();
    return words;
}

bool IsReservedIdentifier(const QString &AWord)
{
    // Only ASCII letters, digits, "_" and "$" reach here, so per-unit upper
    // casing and QString's code-unit order agree with the list's byte order.
    const QString key = ApplyCaseChange(ccUpper, AWord);
    const QStringList &words = ReservedIdentifierWords();
    return std::binary_search(words.cbegin(), words.cend(), key);
}

TIdentifierRules TIdentifierRules::FromDatabaseInfo(const TZDatabaseInfo &AInfo)
{
    TIdentifierRules rules;
    rules.CaseSensitive = AInfo.supportsMixedCaseIdentifiers;
    rules.StoresUpper = AInfo.storesUpperCaseIdentifiers;
    rules.StoresLower = AInfo.storesLowerCaseIdentifiers;
    rules.StoresMixed = AInfo.storesMixedCaseIdentifiers;
    rules.QuoteDelim = AInfo.identifierQuoteString;
    rules.EngineReservedWords = AInfo.reservedWords;
    return rules;
}

int TIdentifierRules::ClassifyIdentifier(const QString &AText) const
{
    if (AText.isEmpty())
        return 0;
    // A "$" first begins a parameter or a dollar quote on several servers;
    // the servers that store names in upper case begin them with a letter.
    if (isAsciiDigit(AText.front()) || AText.front() == u'$' || (AText.front() == u'_' && StoresUpper))
        return 4;
    bool lower = false;
    bool upper = false;
    for (QChar c : AText) {
        if (c >= u'a' && c <= u'z')
            lower = true;
        else if (c >= u'A' && c <= u'Z')
            upper = true;
        else if (!isAsciiDigit(c) && c != u'_' && c != u'$')
            return 4;
    }
    // A text without letters that gets this far begins with "_", since a leading digit or "$" has
    // already returned 4. "_1" therefore gives 0 here, but 4 above when StoresUpper is set.
    if (!lower && !upper)
        return 0;
    // Tested before the case classes, so "order" gives 4 and not 1, and is quoted whatever case
    // the server stores.
    if (IsReservedIdentifier(AText)
        || std::binary_search(EngineReservedWords.cbegin(), EngineReservedWords.cend(),
                              ApplyCaseChange(ccUpper, AText)))
        return 4;
    return lower && upper ? 3 : (lower ? 1 : 2);
}

bool TIdentifierRules::IdentifierNeedsQuotes(const QString &AText) const
{
    // Classes 1 and 2 need quotes when the server would fold the name to the other case: "emp"
    // where upper case is stored, "EMP" where lower case is stored.
    switch (ClassifyIdentifier(AText)) {
    case 1: return !CaseSensitive && StoresUpper;
    case 2: return !CaseSensitive && StoresLower;
    case 3: return !StoresMixed;
    case 4: return true;
    default: return false;
    }
}

QString TIdentifierRules::QuoteIdentifierIfNeeded(const QString &AText) const
{
    if (!IdentifierNeedsQuotes(AText))
        return AText;
    if (QuoteDelim.size() == 1) {
        QString inner = AText;
        // Doubling comes before wrapping, otherwise the outer quotes would be doubled too: a"b
        // becomes "a""b".
        inner.replace(QuoteDelim, QuoteDelim + QuoteDelim);
        return QuoteDelim + inner + QuoteDelim;
    }
    if (QuoteDelim.size() == 2) {
        const QString closing(QuoteDelim.at(1));
        QString inner = AText;
        // With "[]" as delimiter, a]b becomes [a]]b].
        inner.replace(closing, closing + closing);
        return QuoteDelim.at(0) + inner + closing;
    }
    return AText;
}

bool TIdentifierRules::IsQuotedIdentifier(const QString &AText) const
{
    return !AText.isEmpty() && !QuoteDelim.isEmpty() && AText.front() == QuoteDelim.front()
           && AText.back() == QuoteDelim.back();
}

void TIdentifierRules::ParseWrittenName(const QString &AWritten, QString &ASchema, QString &ATable) const
{
    const auto [open, close] = quoteChars(QuoteDelim);
    parseName(AWritten, open, close, ASchema, ATable);
}

QString TIdentifierRules::QuoteWrittenName(const QString &AWritten) const
{
    const auto [open, close] = quoteChars(QuoteDelim);
    QStringList parts = splitAtDots(AWritten, open, close);
    for (QString &p : parts) {
        p = p.trimmed();
        // A lone quote character is both first and last, so IsQuotedIdentifier accepts it; the
        // length test sends it on to be quoted. On a server storing upper case, my table.Emp
        // becomes "my table".Emp, because Emp is class 3 and not 4.
        if (!(p.size() >= 2 && IsQuotedIdentifier(p)) && ClassifyIdentifier(p) == 4)
            p = QuoteIdentifierIfNeeded(p);
    }
    // An empty part is class 0 and stays empty, so "a..b" keeps both dots.
    return parts.join(u'.');
}

QString TIdentifierRules::IdentQuote(const QString &AInput, TCaseChange ACaseChange) const
{
    return IsQuotedIdentifier(AInput) ? AInput : QuoteStoredName(AInput, ACaseChange);
}

QString TIdentifierRules::QuoteStoredName(const QString &AName, TCaseChange ACaseChange) const
{
    const QString quoted = QuoteIdentifierIfNeeded(AName);
    // Wrapping lengthens the text, so a difference means that quotes were added. Such a name is
    // returned before the case change, because the case inside quotes is part of the name. With
    // ccLower, EMP on a server storing upper case needs no quotes and becomes emp.
    if (quoted != AName || ACaseChange == ccUnchanged)
        return quoted;
    return ApplyCaseChange(ACaseChange, AName);
}

void ParseIdentName(const QString &AInput, QString &ASchema, QString &ATable)
{
    parseName(AInput, u'"', u'"', ASchema, ATable);
}
