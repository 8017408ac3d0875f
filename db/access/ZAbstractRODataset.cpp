#include "db/access/ZAbstractRODataset.h"

#include "db/access/ZConnection.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZLocalFilter.h"
#include "db/access/ZLocalSort.h"
#include "db/access/ZRowUpdater.h"
#include "db/access/ZRowWriters.h"
#include "db/access/ZValueConverter.h"

#include <algorithm>
#include <utility>

namespace {

// Rows moved per lock: other threads get the connection between batches.
constexpr int fetchBatch = 256;

} // namespace

TZAbstractRODataset::TZAbstractRODataset(TZDatasetKind kind)
    : FKind(kind)
    , FFormats(TZFormats::fromGlobalSettings())
{
    FParams.setFormats(&FFormats);
}

TZAbstractRODataset::~TZAbstractRODataset()
{
    setConnection(nullptr);
}

void TZAbstractRODataset::setConnection(TZConnection *connection)
{
    close();
    if (TZConnection *old = FConnection.load())
        old->removeOwner(this);
    FConnection = connection;
    if (connection) {
        connection->addOwner(this);
        FFormats = connection->formats();
    }
}

TZConnection &TZAbstractRODataset::requireConnection() const
{
    TZConnection *c = FConnection.load();
    if (!c)
        throw EZDatabaseError(QStringLiteral("Database connection component is not assigned."));
    if (!c->connected())
        throw EZDatabaseError(QStringLiteral("Not connected."));
    return *c;
}

void TZAbstractRODataset::setSQL(const QString &sql)
{
    close();
    FSql = sql;
    if (FParamCheck) {
        const TZConnection *c = FConnection.load();
        const TZSqlDialect dialect = TZParamScanner::dialectOfProtocol(c ? c->protocol() : QString());
        FParams.setNames(TZParamScanner::paramNames(sql, dialect));
    } else {
        FParams.clear();
    }
}

void TZAbstractRODataset::setParamCheck(bool check)
{
    FParamCheck = check;
    setSQL(FSql);
}

// --- running ---------------------------------------------------------------

void TZAbstractRODataset::run(bool keepRows)
{
    TZConnection &conn = requireConnection();
    close();
    FBatchPrepared = false;
    prepareRun(keepRows);
    const QString text = statementText();
    FRowsAffected = -1;
    FProducedRows = false;
    conn.runStatement(this, text, [&](IZDriverConnection &driver) {
        const TZDriverCapabilities caps = driver.capabilities();
        TZRewrittenSql rewritten;
        if (FParamCheck) {
            rewritten = TZParamScanner::rewrite(text, TZParamScanner::dialectOfProtocol(conn.protocol()),
                                                caps.paramStyle);
        } else {
            rewritten.sql = text;
        }
        QList<TZBindValue> values;
        QStringList placeholders;
        auto bindValue = [&](const QString &name) {
            placeholders.append(name);
            const TZParam *p = FParams.findParam(name);
            return p ? TZBindValue{p->value(), p->sqlType(), p->paramType()} : TZBindValue{};
        };
        if (caps.paramStyle == TZParamStyle::Question) {
            for (int index : std::as_const(rewritten.placeholderParams))
                values.append(bindValue(rewritten.paramNames.at(index)));
        } else {
            for (const QString &name : std::as_const(rewritten.paramNames))
                values.append(bindValue(name));
        }
        FStatement = driver.prepare(rewritten, FProperties);
        TZDriverResult result = FStatement->execute(values);
        // Output values the client library read come back into their output,
        // input/output and result parameters.
        const QVariantList outputs = FStatement->outputValues();
        for (qsizetype i = 0; i < outputs.size() && i < placeholders.size(); ++i) {
            TZParam *p = FParams.findParam(placeholders.at(i));
            if (p && (p->paramType() == ptOutput || p->paramType() == ptInputOutput || p->paramType() == ptResult))
                p->setValue(outputs.at(i));
        }
        if (keepRows) {
            takeResult(result);
            return;
        }
        // execSQL: every result is read to its end so the connection stays in step.
        std::optional<TZDriverResult> next = std::move(result);
        TZSkipRowWriter row;
        while (next) {
            if (next->cursor) {
                FProducedRows = true;
                while (next->cursor->fetch(row)) {
                }
            }
            if (const qint64 changed = next->rowsChanged(); changed >= 0)
                FRowsAffected = qMax<qint64>(FRowsAffected, 0) + changed;
            next = FStatement->nextResult();
        }
        FStatement.reset();
    });
}

void TZAbstractRODataset::takeResult(TZDriverResult &result)
{
    FFields.clear();
    FCursor = std::move(result.cursor);
    FFromCursor = 0;
    const int columns = FCursor ? FCursor->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        FFields.push_back(std::make_unique<TZField>(*this, c, FCursor->column(c)));
    FRows.reset(columns);
    FRowsAffected = FCursor ? -1 : result.rowsAffected;
    FCursorDone = !FCursor;
    FResultClosed = false;
    FActive = true;
    endEdit();
    FUpdater.reset();
    FUpdaterResolved = false;
}

void TZAbstractRODataset::open()
{
    run(true);
    // A sort or filter set before survives reopening when it still fits.
    try {
        if (!FIndexFieldNames.isEmpty())
            FSort = std::make_unique<TZLocalSort>(
                FIndexFieldNames, [this](const QString &n) { return findField(n) ? findField(n)->index() : -1; },
                [this](int c) { return FFields.at(size_t(c))->dataType(); });
    } catch (const EZDatabaseError &) {
        FIndexFieldNames.clear();
    }
    try {
        if (FFiltered && !FFilter.isEmpty())
            FFilterExpr = std::make_unique<TZLocalFilter>(
                FFilter, [this](const QString &n) { return findField(n) ? findField(n)->index() : -1; });
    } catch (const EZDatabaseError &) {
        FFiltered = false;
    }
    rebuildOrder();
    readRows(1, {}, true);
    first();
    opened();
}

qint64 TZAbstractRODataset::execSQL()
{
    run(false);
    return FRowsAffected;
}

TZBatchResult TZAbstractRODataset::runBatch(const std::function<TZBatchResult(IZDriverStatement &)> &send)
{
    TZConnection &conn = requireConnection();
    if (FActive)
        close();
    TZBatchResult batch;
    FRowsAffected = -1;
    FProducedRows = false;
    try {
        conn.runStatement(this, FSql, [&](IZDriverConnection &driver) {
            // A disconnect or close since the last call dropped the statement.
            if (!FStatement || !FBatchPrepared) {
                FStatement.reset();
                FBatchPrepared = false;
                const TZDriverCapabilities caps = driver.capabilities();
                TZRewrittenSql rewritten;
                if (FParamCheck) {
                    rewritten = TZParamScanner::rewrite(FSql, TZParamScanner::dialectOfProtocol(conn.protocol()),
                                                        caps.paramStyle);
                } else {
                    rewritten.sql = FSql;
                }
                const QStringList names = FParams.names();
                FBatchSlots.clear();
                auto slotOf = [&](const QString &name) {
                    for (int i = 0; i < names.size(); ++i) {
                        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                            return i;
                    }
                    return -1;
                };
                if (caps.paramStyle == TZParamStyle::Question) {
                    for (int index : std::as_const(rewritten.placeholderParams))
                        FBatchSlots.push_back(slotOf(rewritten.paramNames.at(index)));
                } else {
                    for (const QString &name : std::as_const(rewritten.paramNames))
                        FBatchSlots.push_back(slotOf(name));
                }
                FStatement = driver.prepare(rewritten, FProperties);
                FBatchPrepared = true;
            }
            batch = send(*FStatement);
            FRowsAffected = batch.rowsAffected;
            // Raised here so that the connection sees the failure (a lost
            // connection closes it, a failed row resynchronises the
            // transaction state).
            if (batch.error)
                std::rethrow_exception(batch.error);
        });
    } catch (const EZDatabaseError &) {
        if (!batch.error)
            batch.error = std::current_exception();
    }
    return batch;
}

TZBatchResult TZAbstractRODataset::execBatch(const QList<QVariantList> &rows)
{
    return runBatch([&](IZDriverStatement &statement) {
        QList<QList<TZBindValue>> values;
        values.reserve(rows.size());
        for (const QVariantList &row : rows) {
            QList<TZBindValue> binds;
            binds.reserve(qsizetype(FBatchSlots.size()));
            for (int slot : FBatchSlots) {
                if (slot < 0) {
                    binds.append(TZBindValue{});
                    continue;
                }
                const TZParam &p = FParams[slot];
                binds.append(TZBindValue{slot < row.size() ? row.at(slot) : QVariant(), p.sqlType(), p.paramType()});
            }
            values.append(std::move(binds));
        }
        return statement.executeBatch(values);
    });
}

TZBatchResult TZAbstractRODataset::execBatch(const TZRowCache &rows, int first, bool grouped)
{
    return runBatch([&](IZDriverStatement &statement) {
        TZBatchRows batch;
        batch.rows = &rows;
        batch.grouped = grouped;
        batch.first = qBound(0, first, rows.rowCount());
        for (int slot : FBatchSlots) {
            const bool known = slot >= 0 && slot < rows.columnCount();
            batch.columns.push_back(known ? slot : -1);
            batch.types.push_back(slot >= 0 ? FParams[slot].sqlType() : stUnknown);
            batch.directions.push_back(slot >= 0 ? FParams[slot].paramType() : ptInput);
        }
        return statement.executeBatchRows(batch);
    });
}

void TZAbstractRODataset::releaseCursor()
{
    FCursor.reset();
    FCursorDone = true;
}

void TZAbstractRODataset::close()
{
    if (TZConnection *c = FConnection.load()) {
        std::lock_guard guard(c->lock());
        releaseCursor();
        FStatement.reset();
    } else {
        releaseCursor();
        FStatement.reset();
    }
    FBatchPrepared = false;
    clearDrained();
    FFields.clear();
    FRows.reset(0);
    FSort.reset();
    FFilterExpr.reset();
    FOrder.clear();
    FUseOrder = false;
    FCurrent = -1;
    FEof = FBof = true;
    FActive = false;
    FResultClosed = false;
    endEdit();
    FUpdater.reset();
    FUpdaterResolved = false;
}

bool TZAbstractRODataset::nextResultSet()
{
    if (!FActive)
        return false;
    TZConnection &conn = requireConnection();
    bool found = false;
    conn.runStatement(this, QStringLiteral("next result"), [&](IZDriverConnection &) {
        // A disconnect from another thread may have dropped the statement.
        if (!FStatement)
            return;
        std::optional<TZDriverResult> next = FStatement->nextResult();
        if (!next)
            return;
        found = true;
        releaseCursor();
        clearDrained();
        takeResult(*next);
    });
    if (!found)
        return false;
    FSort.reset();
    FIndexFieldNames.clear();
    FFilterExpr.reset();
    FFiltered = false;
    rebuildOrder();
    readRows(1, {}, true);
    first();
    return true;
}

// --- fields ----------------------------------------------------------------

TZField *TZAbstractRODataset::findField(const QString &name) const
{
    for (const auto &f : FFields) {
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

TZField &TZAbstractRODataset::fieldByName(const QString &name) const
{
    if (TZField *f = findField(name))
        return *f;
    throw EZDatabaseError(QStringLiteral("Field \"%1\" not found.").arg(name));
}

TZCell TZAbstractRODataset::currentCell(int column) const noexcept
{
    if (FCurrent < 0 || column < 0 || column >= FRows.columnCount())
        return TZCell();
    return FRows.cell(cacheRow(FCurrent), column);
}

void TZAbstractRODataset::setCurrentValue(int column, const QVariant &value)
{
    setCurrentWith(column, [&value](IZRowWriter &writer, int c) { writeVariant(writer, c, value); });
}

void TZAbstractRODataset::setCurrentText(int column, const QString &text)
{
    const TZTextParser parser(column >= 0 && column < int(FFields.size()) ? FFields[size_t(column)]->dataType()
                                                                          : ftUnknown,
                              FFormats);
    setCurrentWith(column, [&](IZRowWriter &writer, int c) { parser.write(text, writer, c); });
}

void TZAbstractRODataset::setCurrentTime(int column, qint64 microsecondsOfDay)
{
    setCurrentWith(column, [microsecondsOfDay](IZRowWriter &writer, int c) { writer.setTime(c, microsecondsOfDay); });
}

void TZAbstractRODataset::setCurrentWith(int column, const std::function<void(IZRowWriter &, int)> &write)
{
    if (!FActive)
        throw EZDatabaseError(QStringLiteral("Query not open for editing."));
    if (FCurrent < 0 || column < 0 || column >= FRows.columnCount())
        throw EZDatabaseError(QStringLiteral("No current record."));
    if (FState == TZDataSetState::Browse) {
        FRows.setWith(cacheRow(FCurrent), column, write);
        return;
    }
    if (!FUpdater || !FUpdater->editable(column) || FFields.at(size_t(column))->readOnly())
        throw EZDatabaseError(
            QStringLiteral("Field '%1' cannot be modified.").arg(FFields.at(size_t(column))->fieldName()));
    FRows.setWith(FEditRow, column, write);
    FModified[size_t(column)] = true;
}

// --- fetching --------------------------------------------------------------

bool TZAbstractRODataset::takeDrained()
{
    if (!FHasDrained.load(std::memory_order_acquire))
        return false;
    {
        std::lock_guard guard(FDrainedMutex);
        if (FDrainedTaken >= FDrained.rowCount())
            return false;
        FDrained.writeRow(FDrainedTaken++, FRows.beginRow());
        FRows.commitRow();
        if (FDrainedTaken == FDrained.rowCount()) {
            FDrained.reset(0);
            FDrainedTaken = 0;
        }
        FHasDrained = FDrained.rowCount() > 0 || FDrainError;
    }
    appendVisible(FRows.rowCount() - 1);
    return true;
}

void TZAbstractRODataset::raiseDrainError()
{
    std::exception_ptr error;
    {
        std::lock_guard guard(FDrainedMutex);
        if (FDrained.rowCount() > 0)
            return;
        error = std::exchange(FDrainError, nullptr);
        FHasDrained = false;
    }
    if (error)
        std::rethrow_exception(error);
}

void TZAbstractRODataset::clearDrained()
{
    std::lock_guard guard(FDrainedMutex);
    FDrained.reset(0);
    FDrainedTaken = 0;
    FDrainError = nullptr;
    FHasDrained = false;
}

bool TZAbstractRODataset::fetchOne()
{
    if (takeDrained())
        return true;
    if (!FCursor || FCursorDone)
        return false;
    if (FMaxRows > 0 && FFromCursor >= FMaxRows) {
        releaseCursor();
        return false;
    }
    bool found = false;
    try {
        found = FCursor->fetch(FRows.beginRow());
    } catch (...) {
        FRows.discardRow();
        throw;
    }
    if (!found) {
        FRows.discardRow();
        releaseCursor();
        return false;
    }
    FRows.commitRow();
    ++FFromCursor;
    appendVisible(FRows.rowCount() - 1);
    // The row that reaches the limit is the last one: say so at once.
    if (FMaxRows > 0 && FFromCursor >= FMaxRows)
        releaseCursor();
    return true;
}

bool TZAbstractRODataset::readRows(int wanted, const std::function<bool(int)> &stop, bool wait)
{
    auto enough = [&] { return wanted >= 0 && visibleCount() >= wanted; };
    bool stopped = false;
    while (!enough() && !stopped) {
        if (takeDrained())
            continue;
        // Raised here, outside the connection's calls: it ends this result only.
        raiseDrainError();
        TZConnection *conn = FConnection.load();
        if (FCursorDone || !conn || !conn->connected())
            break;
        const bool ran = conn->runFetch([&] {
            for (int n = 0; n < fetchBatch && !enough(); ++n) {
                if (!fetchOne())
                    break;
                if (stop && stop(visibleCount())) {
                    stopped = true;
                    break;
                }
            }
        }, wait);
        if (!ran)
            return false;
    }
    return true;
}

int TZAbstractRODataset::fetchUpTo(int rows, const std::function<bool(int)> &stop)
{
    if (FActive)
        readRows(rows, stop, true);
    return recordCount();
}

int TZAbstractRODataset::readForward(const std::function<bool(const TZRowCache &, int)> &each)
{
    if (!FActive)
        return 0;
    endEdit();
    int seen = 0;
    bool go = true;
    const int columns = FRows.columnCount();
    auto dropHeld = [&] {
        FRows.reset(columns);
        FOrder.clear();
        FCurrent = -1;
    };
    for (int r = 0; go && r < FRows.rowCount(); ++r) {
        ++seen;
        go = each(FRows, r);
    }
    dropHeld();
    TZRowCache batch;
    batch.reset(columns);
    while (go) {
        // Rows another statement made the connection read aside come first.
        if (takeDrained()) {
            ++seen;
            go = each(FRows, FRows.rowCount() - 1);
            dropHeld();
            continue;
        }
        raiseDrainError();
        TZConnection *conn = FConnection.load();
        if (FCursorDone || !conn || !conn->connected())
            break;
        conn->runFetch([&] {
            for (int n = 0; n < fetchBatch; ++n) {
                if (!FCursor || FCursorDone)
                    break;
                if (FMaxRows > 0 && FFromCursor >= FMaxRows) {
                    releaseCursor();
                    break;
                }
                bool found = false;
                try {
                    found = FCursor->fetch(batch.beginRow());
                } catch (...) {
                    batch.discardRow();
                    throw;
                }
                if (!found) {
                    batch.discardRow();
                    releaseCursor();
                    break;
                }
                batch.commitRow();
                ++FFromCursor;
            }
        });
        if (batch.rowCount() == 0)
            break;
        for (int r = 0; go && r < batch.rowCount(); ++r) {
            ++seen;
            go = each(batch, r);
        }
        batch.reset(columns);
    }
    FEof = true;
    return seen;
}

int TZAbstractRODataset::tryFetchUpTo(int rows)
{
    if (FActive && !readRows(rows, {}, false))
        return -1;
    return recordCount();
}

bool TZAbstractRODataset::abortPendingRows()
{
    TZConnection *conn = FConnection.load();
    if (!conn)
        return false;
    std::lock_guard guard(conn->lock());
    if (!blocksConnection() || !conn->abortStreamedRows())
        return false;
    // Once the client stops reading, the rows the server sends meanwhile fill
    // the sockets: a server caught waiting to write them sends no cancel
    // error and stays on the statement until the client reads on. The rest
    // is read aside now, up to that error.
    drainResult();
    return true;
}

bool TZAbstractRODataset::lastRowFetched() const
{
    return FCursorDone && !FHasDrained;
}

void TZAbstractRODataset::setMaxRows(int maxRows)
{
    FMaxRows = qMax(0, maxRows);
}

// --- visible rows ----------------------------------------------------------

int TZAbstractRODataset::visibleCount() const
{
    return FUseOrder ? int(FOrder.size()) : FRows.rowCount();
}

int TZAbstractRODataset::recordCount() const
{
    return visibleCount();
}

int TZAbstractRODataset::cacheRow(int visibleIndex) const
{
    return FUseOrder ? FOrder[size_t(visibleIndex)] : visibleIndex;
}

bool TZAbstractRODataset::rowMatches(int row) const
{
    if (!FFilterExpr)
        return true;
    const TZCell cell = FRows.cell(row, FFilterExpr->column());
    if (FFilterExpr->isNullTest())
        return cell.isNull();
    if (cell.isNull())
        return false;
    const TZField &f = *FFields.at(size_t(FFilterExpr->column()));
    // A text shown as it is compares in place.
    if (cell.kind() == TZCellKind::Text && !isNumericField(f.dataType()) && f.dataType() != ftCurrency
        && f.dataType() != ftBCD && f.dataType() != ftFMTBcd) {
        if (cell.isAscii())
            return cell.ascii() == FFilterExpr->text();
        if (cell.isUtf16())
            return cell.utf16() == FFilterExpr->text();
    }
    return TZValueConverter::toDisplayText(cell, f.dataType(), f.displayFormat(), FFormats) == FFilterExpr->text();
}

void TZAbstractRODataset::appendVisible(int row)
{
    if (!FUseOrder || !rowMatches(row))
        return;
    if (FSort) {
        // After every held row that does not sort after it: stable for equal keys.
        const auto at = std::upper_bound(FOrder.begin(), FOrder.end(), row,
                                         [&](int a, int b) { return FSort->less(FRows, a, b); });
        FOrder.insert(at, row);
    } else {
        FOrder.push_back(row);
    }
}

void TZAbstractRODataset::rebuildOrder()
{
    const int current = FCurrent >= 0 && FCurrent < visibleCount() ? cacheRow(FCurrent) : -1;
    FUseOrder = FSort || FFilterExpr;
    FOrder.clear();
    if (FUseOrder) {
        FOrder.reserve(size_t(FRows.rowCount()));
        for (int r = 0; r < FRows.rowCount(); ++r) {
            if (rowMatches(r))
                FOrder.push_back(r);
        }
        if (FSort)
            FSort->sort(FOrder, FRows);
    }
    // Stay on the same row when it is still visible, else go to the first.
    FCurrent = -1;
    if (current >= 0) {
        if (!FUseOrder) {
            FCurrent = current;
        } else {
            const auto it = std::find(FOrder.begin(), FOrder.end(), current);
            if (it != FOrder.end())
                FCurrent = int(it - FOrder.begin());
        }
    }
    if (FCurrent < 0)
        FCurrent = visibleCount() > 0 ? 0 : -1;
    FBof = FCurrent <= 0;
    FEof = visibleCount() == 0;
}

// --- navigation ------------------------------------------------------------

int TZAbstractRODataset::recNo() const
{
    return FCurrent + 1;
}

void TZAbstractRODataset::setRecNo(int recNo)
{
    checkBrowseMode();
    if (!FActive)
        return;
    if (recNo > visibleCount())
        readRows(recNo, {}, true);
    if (visibleCount() == 0) {
        FCurrent = -1;
        FEof = FBof = true;
        return;
    }
    FCurrent = qBound(1, recNo, visibleCount()) - 1;
    FEof = FBof = false;
}

void TZAbstractRODataset::first()
{
    checkBrowseMode();
    FCurrent = visibleCount() > 0 ? 0 : -1;
    FBof = true;
    FEof = visibleCount() == 0;
}

void TZAbstractRODataset::next()
{
    checkBrowseMode();
    if (!FActive)
        return;
    if (FCurrent + 1 >= visibleCount())
        readRows(FCurrent + 2, {}, true);
    if (FCurrent + 1 < visibleCount()) {
        ++FCurrent;
        FBof = false;
    } else {
        FEof = true;
    }
}

void TZAbstractRODataset::prior()
{
    checkBrowseMode();
    if (FCurrent > 0) {
        --FCurrent;
        FEof = false;
    } else {
        FBof = true;
    }
}

void TZAbstractRODataset::last()
{
    checkBrowseMode();
    if (!FActive)
        return;
    readRows(-1, {}, true);
    FCurrent = visibleCount() - 1;
    FEof = true;
    FBof = visibleCount() == 0;
}

void TZAbstractRODataset::moveToLastHeld()
{
    checkBrowseMode();
    FCurrent = visibleCount() - 1;
    FEof = visibleCount() == 0;
    FBof = visibleCount() <= 1;
}

// --- editing ---------------------------------------------------------------

TZRowUpdater *TZAbstractRODataset::updater() const
{
    if (FKind != TZDatasetKind::Query || !FActive || FFields.empty())
        return nullptr;
    if (!FUpdaterResolved) {
        TZConnection *conn = FConnection.load();
        if (!conn || !conn->connected())
            return nullptr;
        FUpdaterResolved = true;
        try {
            FUpdater = std::make_unique<TZRowUpdater>(*conn, FFields, statementText());
        } catch (const EZDatabaseError &) {
            // Unreachable metadata: the rows stay readable, not editable.
            FUpdater.reset();
            return nullptr;
        }
        for (size_t c = 0; c < FFields.size(); ++c) {
            if (!FUpdater->modifiable() || !FUpdater->editable(int(c)))
                FFields[c]->setReadOnly(true);
        }
    }
    return FUpdater.get();
}

bool TZAbstractRODataset::canModify() const
{
    const TZConnection *conn = FConnection.load();
    if (FKind != TZDatasetKind::Query || !FActive || !conn || !conn->connected() || conn->readOnly())
        return false;
    const TZRowUpdater *u = updater();
    return u && u->modifiable();
}

void TZAbstractRODataset::requireModifiable() const
{
    if (!FActive)
        throw EZDatabaseError(QStringLiteral("Query not open for editing."));
    if (!canModify())
        throw EZDatabaseError(QStringLiteral("Cannot modify a read-only dataset."));
}

void TZAbstractRODataset::checkBrowseMode()
{
    if (FActive && (FState == TZDataSetState::Edit || FState == TZDataSetState::Insert))
        post();
}

void TZAbstractRODataset::drainOwnCursor()
{
    // A cursor that blocks the connection is read to its end before this data
    // set's own change statements run; its rows join at the next fetch.
    TZConnection &conn = requireConnection();
    std::lock_guard guard(conn.lock());
    if (blocksConnection())
        drainResult();
}

void TZAbstractRODataset::endEdit()
{
    FState = TZDataSetState::Browse;
    FEditRow = -1;
    FOldRow.reset(0);
    FModified.clear();
}

bool TZAbstractRODataset::modified() const
{
    return std::find(FModified.begin(), FModified.end(), true) != FModified.end();
}

int TZAbstractRODataset::insertVisible(int visibleIndex)
{
    int row;
    if (!FUseOrder) {
        row = visibleIndex;
        FRows.insertRow(row, {});
    } else {
        FRows.appendRow({});
        row = FRows.rowCount() - 1;
        FOrder.insert(FOrder.begin() + visibleIndex, row);
    }
    FCurrent = visibleIndex;
    FEof = FBof = false;
    return row;
}

void TZAbstractRODataset::removeVisible(int visibleIndex)
{
    const int row = cacheRow(visibleIndex);
    FRows.removeRow(row);
    if (FUseOrder) {
        FOrder.erase(FOrder.begin() + visibleIndex);
        for (int &r : FOrder) {
            if (r > row)
                --r;
        }
    }
    const int count = visibleCount();
    FCurrent = count == 0 ? -1 : qMin(visibleIndex, count - 1);
    FEof = count == 0;
    FBof = FCurrent <= 0;
}

void TZAbstractRODataset::edit()
{
    if (FActive && (FState == TZDataSetState::Edit || FState == TZDataSetState::Insert))
        return;
    requireModifiable();
    if (FCurrent < 0)
        throw EZDatabaseError(QStringLiteral("No current record."));
    FEditRow = cacheRow(FCurrent);
    FOldRow.reset(FRows.columnCount());
    FRows.writeRow(FEditRow, FOldRow.beginRow());
    FOldRow.commitRow();
    FModified.assign(size_t(FRows.columnCount()), false);
    FState = TZDataSetState::Edit;
}

void TZAbstractRODataset::insert()
{
    checkBrowseMode();
    requireModifiable();
    FEditRow = insertVisible(qMax(FCurrent, 0));
    FModified.assign(size_t(FRows.columnCount()), false);
    FState = TZDataSetState::Insert;
}

void TZAbstractRODataset::append()
{
    checkBrowseMode();
    requireModifiable();
    readRows(-1, {}, true);
    FEditRow = insertVisible(visibleCount());
    FModified.assign(size_t(FRows.columnCount()), false);
    FState = TZDataSetState::Insert;
}

void TZAbstractRODataset::post()
{
    if (!FActive || (FState != TZDataSetState::Edit && FState != TZDataSetState::Insert))
        return;
    TZRowUpdater *u = updater();
    if (!u)
        throw EZDatabaseError(QStringLiteral("Cannot modify a read-only dataset."));
    drainOwnCursor();
    if (FState == TZDataSetState::Edit)
        u->updateRow(this, FOldRow, 0, FRows, FEditRow, FModified);
    else
        u->insertRow(this, FRows, FEditRow, FModified);
    endEdit();
}

void TZAbstractRODataset::cancel()
{
    if (!FActive)
        return;
    if (FState == TZDataSetState::Edit && FOldRow.rowCount() == 1) {
        FRows.replaceRow(FEditRow, FOldRow, 0);
    } else if (FState == TZDataSetState::Insert) {
        // The new row is the current one unless a fetch moved it in the order.
        int visible = FCurrent;
        if (visible < 0 || cacheRow(visible) != FEditRow) {
            visible = -1;
            for (int v = 0; v < visibleCount(); ++v) {
                if (cacheRow(v) == FEditRow) {
                    visible = v;
                    break;
                }
            }
        }
        if (visible >= 0)
            removeVisible(visible);
    }
    endEdit();
}

void TZAbstractRODataset::deleteRecord()
{
    if (FActive && FState == TZDataSetState::Insert) {
        cancel();
        return;
    }
    cancel();
    requireModifiable();
    if (FCurrent < 0)
        throw EZDatabaseError(QStringLiteral("No current record."));
    drainOwnCursor();
    updater()->deleteRow(this, FRows, cacheRow(FCurrent));
    removeVisible(FCurrent);
}

void TZAbstractRODataset::refreshCurrentRow()
{
    checkBrowseMode();
    requireModifiable();
    if (FCurrent < 0)
        throw EZDatabaseError(QStringLiteral("No current record."));
    drainOwnCursor();
    updater()->refreshRow(this, FRows, cacheRow(FCurrent));
}

// --- sort and filter -------------------------------------------------------

void TZAbstractRODataset::setIndexFieldNames(const QString &names)
{
    checkBrowseMode();
    std::unique_ptr<TZLocalSort> sort;
    if (!names.trimmed().isEmpty() && FActive) {
        sort = std::make_unique<TZLocalSort>(
            names, [this](const QString &n) { return findField(n) ? findField(n)->index() : -1; },
            [this](int c) { return FFields.at(size_t(c))->dataType(); });
    }
    FIndexFieldNames = names.trimmed();
    FSort = std::move(sort);
    rebuildOrder();
}

void TZAbstractRODataset::setFilter(const QString &filter)
{
    FFilter = filter;
    if (FFiltered)
        setFiltered(true);
}

void TZAbstractRODataset::setFiltered(bool filtered)
{
    checkBrowseMode();
    std::unique_ptr<TZLocalFilter> expression;
    if (filtered && FActive && !FFilter.trimmed().isEmpty()) {
        expression = std::make_unique<TZLocalFilter>(
            FFilter, [this](const QString &n) { return findField(n) ? findField(n)->index() : -1; });
    }
    FFiltered = filtered;
    FFilterExpr = std::move(expression);
    rebuildOrder();
}

// --- the connection's calls ------------------------------------------------

bool TZAbstractRODataset::blocksConnection() const
{
    return FCursor && !FCursorDone && FCursor->blocksConnection();
}

bool TZAbstractRODataset::endsWithTransaction() const
{
    return FCursor && !FCursorDone && FCursor->endsWithTransaction();
}

void TZAbstractRODataset::drainResult()
{
    TZRowCache rows;
    rows.reset(FRows.columnCount());
    std::exception_ptr error;
    try {
        while (FCursor && (FMaxRows == 0 || FFromCursor < FMaxRows)) {
            bool found = false;
            try {
                found = FCursor->fetch(rows.beginRow());
            } catch (...) {
                rows.discardRow();
                throw;
            }
            if (!found) {
                rows.discardRow();
                break;
            }
            rows.commitRow();
            ++FFromCursor;
        }
    } catch (const EZSQLException &e) {
        // The rows end where the failure came; what was read stays, and the
        // failure reaches this data set's next fetch, so that a result cut
        // short never looks complete. A plain copy: a lost connection is the
        // running statement's to report.
        error = std::make_exception_ptr(EZSQLException(e));
    } catch (const Exception &e) {
        error = std::make_exception_ptr(EZDatabaseError(e.message()));
    }
    {
        std::lock_guard guard(FDrainedMutex);
        if (FDrained.rowCount() == 0) {
            FDrained = std::move(rows);
            FDrainedTaken = 0;
        } else {
            for (int r = 0; r < rows.rowCount(); ++r) {
                rows.writeRow(r, FDrained.beginRow());
                FDrained.commitRow();
            }
        }
        FDrainError = error;
        FHasDrained = FDrained.rowCount() > 0 || FDrainError;
    }
    releaseCursor();
}

void TZAbstractRODataset::connectionClosing()
{
    releaseCursor();
    FStatement.reset();
    if (!FKeepData)
        FResultClosed = true;
}

void TZAbstractRODataset::connectionDestroyed()
{
    releaseCursor();
    FStatement.reset();
    FConnection = nullptr;
}
