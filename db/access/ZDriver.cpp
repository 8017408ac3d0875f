#include "db/access/ZDriver.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowWriters.h"
#include "db/access/ZTemporal.h"

TZBatchResult IZDriverStatement::executeBatch(const QList<QList<TZBindValue>> &rows)
{
    TZBatchResult batch;
    TZSkipRowWriter skip;
    for (const QList<TZBindValue> &values : rows) {
        try {
            std::optional<TZDriverResult> next = execute(values);
            while (next) {
                if (next->cursor) {
                    while (next->cursor->fetch(skip)) {
                    }
                }
                if (const qint64 changed = next->rowsChanged(); changed > 0)
                    batch.rowsAffected += changed;
                next = nextResult();
            }
        } catch (const EZDatabaseError &) {
            batch.error = std::current_exception();
            return batch;
        }
        ++batch.done;
    }
    return batch;
}

QList<QVariantList> IZDriverStatement::fetchAllRows(const QVariantList &values)
{
    QList<TZBindValue> binds;
    binds.reserve(values.size());
    for (const QVariant &v : values)
        binds.append({v, stUnknown, ptInput});
    const TZDriverResult result = execute(binds);
    return result.cursor ? ZReadAllRows(*result.cursor) : QList<QVariantList>();
}

namespace {

// A cell as a bound value. A time or time stamp with a fraction finer than
// a millisecond, which QTime and QDateTime cannot hold, goes as its SQL text,
// which every server reads to the microsecond.
QVariant bindValueOf(const TZCell &cell)
{
    switch (cell.kind()) {
    case TZCellKind::Time:
        if (cell.microsecondsOfDay() % 1000 != 0)
            return timeOfDayText(cell.microsecondsOfDay());
        break;
    case TZCellKind::Timestamp:
        if (cell.microsecondsOfDay() % 1000 != 0)
            return cell.timestamp().toText();
        break;
    default:
        break;
    }
    return cell.toVariant();
}

} // namespace

QList<TZBindValue> TZBatchRows::bindValues(int row) const
{
    QList<TZBindValue> values;
    values.reserve(qsizetype(columns.size()));
    for (size_t p = 0; p < columns.size(); ++p)
        values.append(TZBindValue{bindValueOf(cell(row, int(p))), types[p], directions[p]});
    return values;
}

TZBatchResult IZDriverStatement::executeBatchRows(const TZBatchRows &rows)
{
    QList<QList<TZBindValue>> values;
    values.reserve(rows.count());
    for (int r = 0; r < rows.count(); ++r)
        values.append(rows.bindValues(r));
    return executeBatch(values);
}
