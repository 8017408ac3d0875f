/*
 * Chooses the call text for a described routine, or leaves the layer's standard form in place by
 * returning nullopt. The parameter directions and the result-set flag settle most cases without
 * touching the server. Only a routine with outputs but neither a result nor result-set columns is
 * looked up in pg_proc, and an unclear answer there also falls back to the standard form.
 */
#include "db/access/postgres/ZPostgresProcedures.h"

namespace {

// Standard stands for an undecided lookup, which the caller treats just like Procedure.
enum class Kind { Standard, Procedure, Function };

// Whether the routine the description means is a procedure or a function.
Kind kindInCatalog(TZPostgresDb &db, const TZProcedureDesc &procedure)
{
    const TZPostgresApi &api = *db.api;
    const int version = api.serverVersion(db.conn);
    // Servers before 11 have no prokind column, so the same letters are built from the older
    // flags; 'p' can't occur there.
    const QString kind = version >= 110000
        ? QStringLiteral("p.prokind")
        : QStringLiteral("CASE WHEN p.proisagg THEN 'a' WHEN p.proiswindow THEN 'w' ELSE 'f' END");
    // Inputs are IN, INOUT and VARIADIC arguments; a procedure's argument
    // types include its OUT arguments (servers from 14 on).
    QString sql = QStringLiteral("SELECT DISTINCT %1 FROM pg_catalog.pg_proc p "
                                 "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                                 "WHERE %1 IN ('f', 'p') AND p.proname = $1 "
                                 "AND (SELECT pg_catalog.count(*) FROM pg_catalog.unnest(COALESCE(p.proargmodes, "
                                 "pg_catalog.array_fill('i'::\"char\", ARRAY[p.pronargs::int]))) m "
                                 "WHERE m IN ('i', 'b', 'v')) = $2::int AND ")
                      .arg(kind);
    // Counted as the query counts them: (IN, OUT, INOUT) gives 2 on both sides. A null proargmodes
    // means that every argument is IN, hence the array filled with 'i'.
    int inputs = 0;
    for (const TZProcedureParam &param : procedure.params) {
        if (param.direction == ptInput || param.direction == ptInputOutput)
            ++inputs;
    }
    // The order must match $1 and $2; the schema, when given, follows as $3.
    QList<QByteArray> values{procedure.name.toUtf8(), QByteArray::number(inputs)};
    if (procedure.schema.isEmpty()) {
        sql += QStringLiteral("pg_catalog.pg_function_is_visible(p.oid)");
    } else {
        sql += QStringLiteral("n.nspname = $3");
        values.append(procedure.schema.toUtf8());
    }
    // DISTINCT folds overloads of one kind into a single row, so two rows mean that a function and
    // a procedure both match.
    const TZPgResultPtr result = db.run(sql.toUtf8().constData(), values);
    // Several kinds, or none: the standard form, and the server's own word.
    if (!result || api.ntuples(result.get()) != 1)
        return Kind::Standard;
    return *api.getvalue(result.get(), 0, 0) == 'p' ? Kind::Procedure : Kind::Function;
}

} // namespace

std::optional<TZProcedureCall> ZPostgresProcedureCall(TZPostgresDb &db, const TZProcedureDesc &procedure,
                                                      bool returnsRows)
{
    (void)returnsRows;
    bool hasResult = false, hasOutputs = false;
    for (const TZProcedureParam &param : procedure.params) {
        hasResult = hasResult || param.direction == ptResult;
        hasOutputs = hasOutputs || param.direction == ptOutput || param.direction == ptInputOutput;
    }
    if (hasResult)
        return std::nullopt;
    Kind kind = Kind::Function;
    if (!procedure.hasResultSetColumns) {
        // Without outputs only a procedure has no result.
        if (!hasOutputs)
            return std::nullopt;
        kind = kindInCatalog(db, procedure);
        if (kind != Kind::Function)
            return std::nullopt;
    }
    // A function takes its inputs only.
    QStringList markers;
    // Parameters (IN, OUT, INOUT) give two markers, the first and the third, in declaration order.
    for (const TZProcedureParam &param : procedure.params) {
        if (param.direction != ptResult && param.direction != ptOutput)
            markers.append(u':' + param.marker);
    }
    TZProcedureCall call;
    call.sql = QStringLiteral("SELECT * FROM %1(%2)").arg(procedure.callName, markers.join(QStringLiteral(", ")));
    call.outputs = TZProcedureOutputs::FirstRow;
    return call;
}
