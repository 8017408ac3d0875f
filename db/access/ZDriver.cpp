#include "db/access/ZDriver.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowWriters.h"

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
                if (next->rowsAffected > 0)
                    batch.rowsAffected += next->rowsAffected;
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
