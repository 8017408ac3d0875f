/*
 * Splits a profile's connection text into database, host, port and schema, and removes single
 * attributes from attribute lists. ParseConnectString looks at the protocol first and at the "//"
 * form only when no protocol rule applies, so the same text can be read differently under two
 * protocols. RemoveConnectionAttribute relies on SplitConnectionEntries keeping every character,
 * which lets it rebuild the string from the entries it keeps.
 */
#include "db/ConnectString.h"

#include "core/text/TextUtils.h"

#include <QStringList>

namespace {

bool sameAscii(QStringView a, QStringView b)
{
    // The size test makes this an equality; the position test alone would also accept a longer
    // text that begins with b.
    return a.size() == b.size() && SubStrAtPosIgnoreCase(a, b, 1);
}

// Stored profiles of OLE DB data sources hold only the source's name; the
// provider string makes them a complete connection string.
const QString kOleDbProviderPrefix =
    QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=");

} // namespace

// For "//srv:3306/shop;hr" under a protocol without a rule of its own, the first "/" after the
// prefix separates "srv:3306" from "shop;hr", giving Host srv, Port 3306, Database shop and Schema
// hr. Without that slash EConnectStringError is raised.
TConnectStringParts ParseConnectString(const QString &AProtocol, const QString &AConnString)
{
    TConnectStringParts parts;
    const bool holdsAssignment = AConnString.contains(u'=');
    if (sameAscii(AProtocol, u"oracle")) {
        parts.Database = AConnString;
    } else if (sameAscii(AProtocol, u"odbc")) {
        // Text without "=" is taken as a bare source name: Sales becomes DSN=Sales.
        parts.Database = holdsAssignment ? AConnString : QStringLiteral("DSN=") + AConnString;
    } else if (SubStrAtPosIgnoreCase(AProtocol, u"ado", 1) || sameAscii(AProtocol, u"sqlserver")
               || PosIgnoreCase(u"oledb", AProtocol) > 0) {
        parts.Database = holdsAssignment ? AConnString : kOleDbProviderPrefix + AConnString;
    } else if (AConnString.startsWith(QLatin1String("//"))) {
        const QString rest = AConnString.mid(2);
        const qsizetype slash = rest.indexOf(u'/');
        if (slash < 0)
            throw EConnectStringError(QStringLiteral("Database syntax should be //server:port/database"));
        const QString server = rest.left(slash);
        QString database = rest.mid(slash + 1);
        const qsizetype semicolon = database.indexOf(u';');
        if (semicolon >= 0) {
            parts.Schema = database.mid(semicolon + 1);
            database.truncate(semicolon);
        }
        parts.Database = database;
        const qsizetype colon = server.indexOf(u':');
        if (colon >= 0) {
            parts.Host = server.left(colon);
            const qsizetype nextColon = server.indexOf(u':', colon + 1);
            // A second colon ends the port, and what follows it up to the slash is dropped;
            // without one, the length -1 takes the rest. An empty port, as in "//srv:/shop",
            // becomes "0".
            const QString port = server.mid(colon + 1, nextColon < 0 ? -1 : nextColon - colon - 1);
            parts.Port = port.isEmpty() ? QStringLiteral("0") : port;
        } else {
            parts.Host = server;
        }
    } else {
        parts.Database = AConnString;
    }
    return parts;
}

namespace {

// The entries of a connection string, each with its own trailing ";".
QStringList SplitConnectionEntries(const QString &AText)
{
    QStringList entries;
    QString entry;
    const qsizetype n = AText.size();
    qsizetype i = 0;
    bool inValue = false;
    bool valueStarted = false;
    while (i < n) {
        const QChar c = AText.at(i);
        entry.append(c);
        ++i;
        if (c == u';') {
            entries.append(entry);
            entry.clear();
            inValue = false;
            valueStarted = false;
            continue;
        }
        if (!inValue) {
            inValue = c == u'=';
            continue;
        }
        // Only the first non-blank character of a value can open a quoted part; a quote or brace
        // further on is ordinary text, and the next ";" ends the entry.
        if (valueStarted || c.isSpace())
            continue;
        valueStarted = true;
        if (c != u'{' && c != u'"' && c != u'\'')
            continue;
        // A quoted value: read to its closing character; a doubled closing
        // character stands for itself.
        const QChar close = c == u'{' ? u'}' : c;
        // Semicolons are taken in here without ending the entry: DRIVER={a;b}};c};UID=x gives
        // DRIVER={a;b}};c}; and UID=x. An unclosed value runs to the end of the text.
        while (i < n) {
            const QChar d = AText.at(i);
            entry.append(d);
            ++i;
            if (d != close)
                continue;
            if (i < n && AText.at(i) == close) {
                entry.append(close);
                ++i;
                continue;
            }
            break;
        }
    }
    if (!entry.isEmpty())
        entries.append(entry);
    return entries;
}

} // namespace

// Drops every entry of that name together with its semicolon: removing uid from
// "DSN=x;UID=a;PWD=b" gives "DSN=x;PWD=b". Entries without "=" are kept, and the others keep their
// order and spelling.
QString RemoveConnectionAttribute(const QString &AConnString, const QString &AName)
{
    QString result;
    for (const QString &entry : SplitConnectionEntries(AConnString)) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals >= 0 && entry.left(equals).trimmed().compare(AName.trimmed(), Qt::CaseInsensitive) == 0)
            continue;
        result += entry;
    }
    return result;
}
