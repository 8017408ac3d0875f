#include "db/ConnectString.h"

#include "core/text/TextUtils.h"

namespace {

bool sameAscii(QStringView a, QStringView b)
{
    return a.size() == b.size() && SubStrAtPosIgnoreCase(a, b, 1);
}

// Stored profiles of OLE DB data sources hold only the source's name; the
// provider string makes them a complete connection string.
const QString kOleDbProviderPrefix =
    QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=");

} // namespace

TConnectStringParts ParseConnectString(const QString &AProtocol, const QString &AConnString)
{
    TConnectStringParts parts;
    const bool holdsAssignment = AConnString.contains(u'=');
    if (sameAscii(AProtocol, u"oracle")) {
        parts.Database = AConnString;
    } else if (sameAscii(AProtocol, u"odbc")) {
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
