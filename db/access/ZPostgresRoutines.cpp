#include "db/access/ZPostgresRoutines.h"

namespace {

enum class Kind { Standard, Procedure, Function };

// Whether the routine the description means is a procedure or a function.
Kind kindInCatalog(const TZPostgresCatalog &catalog, const TZProcedureDesc &procedure)
{
    // Servers before 11 have functions only.
    if (catalog.serverVersion < 110000)
        return Kind::Function;
    // Inputs are IN, INOUT and VARIADIC arguments; a procedure's argument
    // types include its OUT arguments (servers from 14 on).
    QString sql = QStringLiteral("SELECT DISTINCT p.prokind FROM pg_catalog.pg_proc p "
                                 "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                                 "WHERE p.prokind IN ('f', 'p') AND p.proname = %1 "
                                 "AND (SELECT pg_catalog.count(*) FROM pg_catalog.unnest(COALESCE(p.proargmodes, "
                                 "pg_catalog.array_fill('i'::\"char\", ARRAY[p.pronargs::int]))) m "
                                 "WHERE m IN ('i', 'b', 'v')) = CAST(%2 AS integer) AND ")
                      .arg(catalog.marker(1), catalog.marker(2));
    int inputs = 0;
    for (const TZProcedureParam &param : procedure.params) {
        if (param.direction == ptInput || param.direction == ptInputOutput)
            ++inputs;
    }
    QStringList values{procedure.name, QString::number(inputs)};
    if (procedure.schema.isEmpty()) {
        sql += QStringLiteral("pg_catalog.pg_function_is_visible(p.oid)");
    } else {
        sql += QStringLiteral("n.nspname = %1").arg(catalog.marker(3));
        values.append(procedure.schema);
    }
    const QStringList kinds = catalog.rows(sql, values);
    // Several kinds, or none: the standard form, and the server's own word.
    if (kinds.size() != 1)
        return Kind::Standard;
    return kinds.front() == u"p" ? Kind::Procedure : Kind::Function;
}

} // namespace

QStringList ZPostgresRoutineSearchPath(const TZPostgresCatalog &catalog)
{
    return catalog.rows(
        QStringLiteral("SELECT s FROM pg_catalog.unnest(pg_catalog.current_schemas(true)) WITH ORDINALITY AS p(s, n) "
                       "WHERE s NOT LIKE 'pg\\_temp\\_%' ORDER BY n"),
        {});
}

std::optional<TZProcedureCall> ZPostgresProcedureCall(const TZProcedureDesc &procedure,
                                                      const TZPostgresCatalog &catalog)
{
    bool hasResult = false, hasOutputs = false;
    for (const TZProcedureParam &param : procedure.params) {
        hasResult = hasResult || param.direction == ptResult;
        hasOutputs = hasOutputs || param.direction == ptOutput || param.direction == ptInputOutput;
    }
    if (hasResult)
        return std::nullopt;
    if (!procedure.hasResultSetColumns) {
        // Without outputs only a procedure has no result.
        if (!hasOutputs || kindInCatalog(catalog, procedure) != Kind::Function)
            return std::nullopt;
    }
    // A function takes its inputs only.
    QStringList markers;
    for (const TZProcedureParam &param : procedure.params) {
        if (param.direction != ptResult && param.direction != ptOutput)
            markers.append(u':' + param.marker);
    }
    TZProcedureCall call;
    call.sql = QStringLiteral("SELECT * FROM %1(%2)").arg(procedure.callName, markers.join(QStringLiteral(", ")));
    call.outputs = TZProcedureOutputs::FirstRow;
    return call;
}
