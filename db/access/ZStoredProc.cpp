#include "db/access/ZStoredProc.h"

#include "db/access/ZConnection.h"
#include "db/access/ZDatabaseMetadata.h"
#include "db/access/ZExceptions.h"

#include <QHash>
#include <QSet>

#include <algorithm>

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
    const QString catalogArg = inCatalogs ? (qualifier.isEmpty() ? catalog : qualifier) : catalog;
    const QString schemaArg = inCatalogs ? QString() : qualifier;
    const QList<int> chosen = chooseRoutine(*conn, catalogArg, schemaArg, name, qualifier.isEmpty());
    const TZResultTablePtr &rows = FColumns;
    close();
    TZParams &list = params();
    list.clear();
    FDesc = TZProcedureDesc();
    FDesc.catalog = catalog;
    FDesc.schema = qualifier;
    FDesc.name = name;
    QSet<QString> used;
    for (const int r : std::as_const(chosen)) {
        const int columnType = rows->intValue(r, QStringLiteral("COLUMN_TYPE"));
        if (columnType == pctResultSet) {
            FDesc.hasResultSetColumns = true;
            continue;
        }
        const QString described = rows->text(r, QStringLiteral("COLUMN_NAME"));
        QString paramName = described;
        if (!isPlainIdentifier(paramName) || used.contains(paramName.toLower()))
            paramName = QStringLiteral("P%1").arg(list.count() + 1);
        used.insert(paramName.toLower());
        TZParam &param = list.add(paramName);
        param.setParamType(directionOf(columnType));
        const int sqlType = rows->intValue(r, QStringLiteral("DATA_TYPE"));
        param.setDataType(sqlType >= stUnknown && sqlType <= stResultSet ? fieldTypeOfSqlType(TZSQLType(sqlType))
                                                                           : ftUnknown);
        TZProcedureParam desc;
        desc.marker = paramName;
        desc.name = described;
        desc.direction = param.paramType();
        desc.sqlType = sqlType >= stUnknown && sqlType <= stResultSet ? TZSQLType(sqlType) : stUnknown;
        desc.typeName = rows->text(r, QStringLiteral("TYPE_NAME"));
        FDesc.params.append(desc);
    }
    FPrepared = true;
}

namespace {

// One routine of the name: its rows in the procedure-column description.
struct Routine
{
    QString qualifier;   // the schema, or the catalog where routines live in catalogs
    QList<int> rows;
    int inputs = 0;      // IN and INOUT parameters
    int arguments = 0;   // every parameter a call lists: inputs and outputs
};

} // namespace

QList<int> TZStoredProc::chooseRoutine(TZConnection &conn, const QString &catalog, const QString &schema,
                                       const QString &name, bool unqualified)
{
    const bool inCatalogs = ZProceduresLiveInCatalogs(conn);
    FColumns = conn.metadata().getProcedureColumns(catalog, schema, name);
    const TZResultTable &rows = *FColumns;

    // Overloads come as groups of rows with a SPECIFIC_NAME each.
    const bool hasSpecific = rows.findColumn(QStringLiteral("SPECIFIC_NAME")) >= 0;
    QStringList order;
    QHash<QString, Routine> routines;
    const auto routineOf = [&](const TZResultTable &table, int r) -> Routine & {
        const QString qualifier =
            table.text(r, inCatalogs ? QStringLiteral("PROCEDURE_CAT") : QStringLiteral("PROCEDURE_SCHEM"));
        const QString key =
            qualifier + u'\x1f' + (hasSpecific ? table.text(r, QStringLiteral("SPECIFIC_NAME")) : QString());
        if (!routines.contains(key)) {
            order.append(key);
            routines[key].qualifier = qualifier;
        }
        return routines[key];
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        Routine &routine = routineOf(rows, r);
        routine.rows.append(r);
        const int type = rows.intValue(r, QStringLiteral("COLUMN_TYPE"));
        routine.inputs += type == pctIn || type == pctInOut;
        routine.arguments += type == pctIn || type == pctInOut || type == pctOut;
    }
    // A routine without parameters has no rows in the column description,
    // yet it is one of the name's routines: the routine list has it. Without
    // specific names the two answers cannot be matched routine to routine.
    if (hasSpecific) {
        const TZResultTablePtr listed = conn.metadata().getProcedures(catalog, schema, name);
        if (listed->findColumn(QStringLiteral("SPECIFIC_NAME")) >= 0) {
            for (int r = 0; r < listed->rowCount(); ++r) {
                if (listed->text(r, QStringLiteral("PROCEDURE_NAME")) == name)
                    routineOf(*listed, r);
            }
        }
    }
    if (order.size() <= 1)
        return order.isEmpty() ? QList<int>() : routines.value(order.front()).rows;

    // A name without its schema means what the server finds along its search
    // path: routines elsewhere cannot be reached, and an earlier schema's
    // routine hides a later one's.
    const QStringList path = unqualified ? conn.routineSearchPath() : QStringList();
    if (!path.isEmpty()) {
        order.removeIf([&](const QString &key) { return !path.contains(routines.value(key).qualifier); });
        std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
            return path.indexOf(routines.value(a).qualifier) < path.indexOf(routines.value(b).qualifier);
        });
        if (order.size() == 1)
            return routines.value(order.front()).rows;
        if (order.isEmpty())
            return {};
    }

    // The call's argument count: every argument it lists, else its inputs
    // alone (a function with outputs is called with its inputs).
    QStringList matching = order;
    if (FArgumentCount >= 0) {
        const auto taking = [&](auto count) {
            QStringList keys;
            for (const QString &key : std::as_const(order)) {
                if (count(routines.value(key)) == FArgumentCount)
                    keys.append(key);
            }
            return keys;
        };
        matching = taking([](const Routine &r) { return r.arguments; });
        if (matching.isEmpty())
            matching = taking([](const Routine &r) { return r.inputs; });
    }
    // The first schema of the path that has a match.
    if (!path.isEmpty() && !matching.isEmpty()) {
        const QString first = routines.value(matching.front()).qualifier;
        matching.removeIf([&](const QString &key) { return routines.value(key).qualifier != first; });
    }
    if (matching.size() != 1)
        throw EZDatabaseError(QStringLiteral("Procedure %1 is ambiguous").arg(FProcName));
    return routines.value(matching.front()).rows;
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

QString TZStoredProc::callName() const
{
    const TZConnection *conn = connection();
    const TZDatabaseInfo info = conn ? conn->databaseInfo() : TZDatabaseInfo();
    const QString quotes = info.identifierQuoteString;
    const QString open = quotes.isEmpty() ? QStringLiteral("\"") : quotes.left(1);
    const QString close = quotes.isEmpty() ? QStringLiteral("\"") : quotes.right(1);
    QStringList parts;
    for (const NamePart &part : nameParts()) {
        if (!part.quoted && isPlainNamePart(part.text) && !info.isReservedWord(part.text)) {
            parts.append(part.text);
        } else {
            // Quoted as the server stores it, so that the call reaches the
            // procedure prepare() described.
            parts.append(open + storedText(part, info).replace(close, close + close) + close);
        }
    }
    return parts.join(u'.');
}

QString TZStoredProc::standardCall() const
{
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
        .arg(function ? QStringLiteral("SELECT") : QStringLiteral("CALL"), callName(),
             markers.join(QStringLiteral(", ")));
}

QString TZStoredProc::statementText() const
{
    return FCall.sql.isEmpty() ? standardCall() : FCall.sql;
}

void TZStoredProc::prepareRun(bool forRows)
{
    if (!FPrepared)
        prepare();
    TZConnection *conn = connection();
    FForRows = forRows && !FExecuting;
    FCall = TZProcedureCall();
    // The parameters as the caller left them (a type may have changed).
    TZProcedureDesc desc = FDesc;
    desc.callName = callName();
    const TZParams &list = params();
    for (qsizetype i = 0; i < desc.params.size() && i < list.count(); ++i) {
        desc.params[i].marker = list[int(i)].name();
        desc.params[i].direction = list[int(i)].paramType();
        if (list[int(i)].sqlType() != stUnknown)
            desc.params[i].sqlType = list[int(i)].sqlType();
    }
    if (const std::optional<TZProcedureCall> call = conn->procedureCall(desc, FForRows))
        FCall = *call;
    else
        FCall.sql = standardCall();
}

void TZStoredProc::opened()
{
    // Values the library hands back (TZProcedureOutputs::Statement) reach the
    // parameters in the data set's run already.
    if (FCall.outputs == TZProcedureOutputs::FirstRow && (!FForRows || !FDesc.hasResultSetColumns))
        takeOutputs();
}

void TZStoredProc::takeOutputs()
{
    TZParams &list = params();
    auto isOutput = [](const TZParam &p) {
        return p.paramType() == ptOutput || p.paramType() == ptInputOutput || p.paramType() == ptResult;
    };
    QList<TZParam *> outputs;
    for (int i = 0; i < list.count(); ++i) {
        if (isOutput(list[i]))
            outputs.append(&list[i]);
    }
    if (outputs.isEmpty() || fieldCount() == 0 || recordCount() == 0)
        return;
    bool byName = true;
    for (int c = 0; c < fieldCount() && byName; ++c) {
        const TZParam *p = list.findParam(field(c).fieldName());
        byName = p && isOutput(*p);
    }
    for (int c = 0; c < fieldCount(); ++c) {
        TZParam *target = byName ? list.findParam(field(c).fieldName()) : c < outputs.size() ? outputs[c] : nullptr;
        if (target)
            target->setValue(field(c).value());
    }
}

void TZStoredProc::execProc()
{
    if (!FPrepared)
        prepare();
    // Run as a row-returning call so that values returned in a row are seen;
    // the rows themselves are dropped.
    FExecuting = true;
    try {
        open();
    } catch (...) {
        FExecuting = false;
        throw;
    }
    FExecuting = false;
    close();
}
