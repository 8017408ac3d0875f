#include "db/access/ZStoredProc.h"

#include "db/access/ZConnection.h"
#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZExceptions.h"

#include <QSet>

namespace {

bool isPlainIdentifier(const QString &text)
{
    if (text.isEmpty() || !(text.at(0).isLetter() || text.at(0) == u'_'))
        return false;
    for (const QChar c : text) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'))
            return false;
    }
    return true;
}

// A name part that every server takes unquoted as the identifier it spells.
// "#" is no identifier character for most servers: MySQL starts a comment
// with it, so an unquoted "audit#log" would call "audit".
bool isPlainNamePart(const QString &text)
{
    return isPlainIdentifier(text) && !text.contains(u'#');
}

TParamType directionOf(int columnType)
{
    switch (columnType) {
    case pctIn: return ptInput;
    case pctInOut: return ptInputOutput;
    case pctOut: return ptOutput;
    case pctReturn: return ptResult;
    default: return ptUnknown;
    }
}

} // namespace

bool ZProceduresLiveInCatalogs(const TZConnection &connection)
{
    return connection.isProtocol(QStringLiteral("mysql")) || connection.serverProvider() == spMySQL;
}

void TZStoredProc::setStoredProcName(const QString &name)
{
    close();
    FProcName = name;
    FPrepared = false;
    params().clear();
}

QList<TZStoredProc::NamePart> TZStoredProc::nameParts() const
{
    const TZConnection *conn = connection();
    const QString quotes = conn ? conn->databaseInfo().identifierQuoteString : QStringLiteral("\"");
    const QChar open = quotes.isEmpty() ? u'"' : quotes.front();
    const QChar close = quotes.isEmpty() ? u'"' : quotes.back();

    QList<NamePart> parts;
    NamePart part;
    bool afterQuote = false;
    const QString name = FProcName.trimmed();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'.' ) {
            parts.append(part);
            part = NamePart();
            afterQuote = false;
        } else if ((c == u'"' || c == open) && part.text.isEmpty() && !part.quoted) {
            const QChar end = c == u'"' ? u'"' : close;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= name.size())
                    throw EZDatabaseError(QStringLiteral("Invalid procedure name: %1").arg(FProcName));
                if (name.at(j) == end) {
                    if (j + 1 < name.size() && name.at(j + 1) == end) {
                        part.text += end;
                        ++j;
                        continue;
                    }
                    break;
                }
                part.text += name.at(j);
            }
            part.quoted = true;
            afterQuote = true;
            i = j;
        } else if (afterQuote) {
            throw EZDatabaseError(QStringLiteral("Invalid procedure name: %1").arg(FProcName));
        } else {
            part.text += c;
        }
    }
    parts.append(part);
    if (parts.size() > 3)
        throw EZDatabaseError(QStringLiteral("Invalid procedure name: %1").arg(FProcName));
    for (const NamePart &p : std::as_const(parts)) {
        if (p.text.isEmpty())
            throw EZDatabaseError(QStringLiteral("Invalid procedure name: %1").arg(FProcName));
    }
    return parts;
}

void TZStoredProc::prepare()
{
    TZConnection *conn = connection();
    if (!conn)
        throw EZDatabaseError(QStringLiteral("Database connection component is not assigned."));
    const TZDatabaseInfo info = conn->databaseInfo();
    QStringList names;
    for (const NamePart &part : nameParts())
        names.append(storedText(part, info));
    const QString name = names.takeLast();
    const QString qualifier = names.isEmpty() ? QString() : names.takeLast();
    const QString catalog = names.isEmpty() ? QString() : names.takeLast();
    const bool inCatalogs = ZProceduresLiveInCatalogs(*conn);
    const TZResultTablePtr rows = conn->metadata().getProcedureColumns(
        inCatalogs ? (qualifier.isEmpty() ? catalog : qualifier) : catalog, inCatalogs ? QString() : qualifier,
        name);

    close();
    TZParams &list = params();
    list.clear();
    QSet<QString> used;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const int columnType = rows->intValue(r, QStringLiteral("COLUMN_TYPE"));
        if (columnType == pctResultSet)
            continue;
        QString paramName = rows->text(r, QStringLiteral("COLUMN_NAME"));
        if (!isPlainIdentifier(paramName) || used.contains(paramName.toLower()))
            paramName = QStringLiteral("P%1").arg(list.count() + 1);
        used.insert(paramName.toLower());
        TZParam &param = list.add(paramName);
        param.setParamType(directionOf(columnType));
        const int sqlType = rows->intValue(r, QStringLiteral("DATA_TYPE"));
        param.setDataType(sqlType >= stUnknown && sqlType <= stResultSet ? fieldTypeOfSqlType(TZSQLType(sqlType))
                                                                           : ftUnknown);
    }
    FPrepared = true;
}

QString TZStoredProc::storedText(const NamePart &part, const TZDatabaseInfo &info)
{
    if (part.quoted)
        return part.text;
    if (info.storesUpperCaseIdentifiers)
        return part.text.toUpper();
    if (info.storesLowerCaseIdentifiers)
        return part.text.toLower();
    return part.text;
}

QString TZStoredProc::statementText() const
{
    const TZConnection *conn = connection();
    const TZDatabaseInfo info = conn ? conn->databaseInfo() : TZDatabaseInfo();
    const QString quotes = info.identifierQuoteString;
    const QString open = quotes.isEmpty() ? QStringLiteral("\"") : quotes.left(1);
    const QString close = quotes.isEmpty() ? QStringLiteral("\"") : quotes.right(1);
    QStringList parts;
    for (const NamePart &part : nameParts()) {
        if (!part.quoted && isPlainNamePart(part.text)) {
            parts.append(part.text);
        } else {
            // Quoted as the server stores it, so that the call reaches the
            // procedure prepare() described.
            parts.append(open + storedText(part, info).replace(close, close + close) + close);
        }
    }

    const TZParams &list = params();
    const bool function = list.count() > 0 && list[0].paramType() == ptResult;
    QStringList markers;
    for (int i = 0; i < list.count(); ++i) {
        const TParamType direction = list[i].paramType();
        if (direction == ptResult)
            continue;
        // A function takes its inputs only; a procedure call names every argument.
        if (function && direction == ptOutput)
            continue;
        markers.append(u':' + list[i].name());
    }
    return QStringLiteral("%1 %2(%3)")
        .arg(function ? QStringLiteral("SELECT") : QStringLiteral("CALL"), parts.join(u'.'),
             markers.join(QStringLiteral(", ")));
}

void TZStoredProc::execProc()
{
    if (!FPrepared)
        prepare();
    TZParams &list = params();
    if (list.count() > 0 && list[0].paramType() == ptResult) {
        open();
        list[0].setValue(fieldCount() > 0 && !eof() ? field(0).value() : QVariant());
        close();
        return;
    }
    execSQL();
}
