#include "db/access/postgres/ZPostgresCursor.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// Fills a list of values (the form the layer's data set takes).
class VariantRowWriter : public IZRowWriter
{
public:
    explicit VariantRowWriter(QVariantList &row) : FRow(row) {}

    void setNull(int c) override { FRow[c] = QVariant(); }
    void setBoolean(int c, bool v) override { FRow[c] = v; }
    void setInt64(int c, qint64 v) override { FRow[c] = qlonglong(v); }
    void setUInt64(int c, quint64 v) override { FRow[c] = qulonglong(v); }
    void setDouble(int c, double v) override { FRow[c] = v; }
    void setDecimalText(int c, const char *t, qsizetype n) override { FRow[c] = QString::fromLatin1(t, n); }
    void setUtf8(int c, const char *t, qsizetype n) override { FRow[c] = QString::fromUtf8(t, n); }
    void setUtf16(int c, const char16_t *t, qsizetype n) override { FRow[c] = QString(reinterpret_cast<const QChar *>(t), n); }
    void setBytes(int c, const void *d, qsizetype n) override { FRow[c] = QByteArray(static_cast<const char *>(d), n); }
    void setDate(int c, qint64 day) override { FRow[c] = QDate::fromJulianDay(day); }
    void setTime(int c, qint64 us) override { FRow[c] = QTime::fromMSecsSinceStartOfDay(int(us / 1000)); }
    void setTimestamp(int c, qint64 day, qint64 us) override
    {
        FRow[c] = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(us / 1000)), Qt::UTC);
    }

private:
    QVariantList &FRow;
};

} // namespace

TZPostgresCursor::TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr result)
    : FDb(std::move(db))
    , FResult(std::move(result))
{
    describe();
    FRows = FDb->api->ntuples(FResult.get());
}

TZPostgresCursor::TZPostgresCursor(std::shared_ptr<TZPostgresDb> db, TZPgResultPtr first,
                                   std::shared_ptr<TZPostgresStream> stream)
    : FDb(std::move(db))
    , FResult(std::move(first))
    , FStream(std::move(stream))
{
    describe();
    FRows = FDb->api->ntuples(FResult.get());
    FStream->rowsPending = true;
}

void TZPostgresCursor::describe()
{
    const TZPostgresApi &api = *FDb->api;
    const PGresult *r = FResult.get();
    const int count = api.nfields(r);
    FColumns.reserve(count);
    FKinds.reserve(count);
    for (int c = 0; c < count; ++c) {
        TZColumnDesc d;
        d.label = QString::fromUtf8(api.fname(r, c));
        FKinds.append(TZPostgresTypes::describe(d, api.ftype(r, c), api.fmod(r, c)));
        FColumns.append(d);
    }
}

void TZPostgresCursor::writeRow(IZRowWriter &row) const
{
    const TZPostgresApi &api = *FDb->api;
    const PGresult *r = FResult.get();
    const int count = int(FKinds.size());
    for (int c = 0; c < count; ++c) {
        if (api.getisnull(r, FRow, c))
            row.setNull(c);
        else
            TZPostgresTypes::write(row, c, FKinds.at(c), api.getvalue(r, FRow, c), api.getlength(r, FRow, c),
                                   FDb->moneyScale);
    }
}

bool TZPostgresCursor::readStreamedRow()
{
    // Another statement took the connection: what was left is gone.
    if (FStream->query != FDb->queries) {
        FEnded = true;
        return false;
    }
    TZPgResultPtr next = FDb->nextResult();
    if (!next) {
        FEnded = true;
        FStream->rowsPending = false;
        return false;
    }
    switch (FDb->api->resultStatus(next.get())) {
    case PGRES_SINGLE_TUPLE:
        FResult = std::move(next);
        FRow = 0;
        FRows = 1;
        return true;
    case PGRES_TUPLES_OK:
        FEnded = true;
        FStream->rowsPending = false;
        return false;
    default:
        FEnded = true;
        FStream->rowsPending = false;
        FDb->finishPending();
        FDb->raise(next.get(), &FStream->sql);
    }
}

bool TZPostgresCursor::fetch(IZRowWriter &row)
{
    if (FEnded)
        return false;
    if (FRow >= FRows) {
        if (!FStream) {
            FEnded = true;
            FResult.reset();   // the rows are the data set's now
            return false;
        }
        if (!readStreamedRow())
            return false;
    }
    writeRow(row);
    ++FRow;
    return true;
}

bool TZPostgresCursor::fetch(QVariantList &row)
{
    row.resize(FColumns.size());
    VariantRowWriter writer(row);
    return fetch(static_cast<IZRowWriter &>(writer));
}
