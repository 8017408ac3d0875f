#pragma once

// Helpers of the benchmarks that read through the access layer. Header
// only, like BenchSupport.h.

#include "db/access/ZConnection.h"
#include "db/access/ZQuery.h"
#include "db/access/ZRowCache.h"

#include <QVariant>

#include <malloc.h>

namespace BenchSupport {

// The heap in use, the row cache's own mappings included.
inline double heapMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd + TZRowCache::mappedBytes()) / (1024.0 * 1024.0);
}

// The first value of `sql`.
inline QVariant scalar(TZConnection &c, const QString &sql)
{
    TZQuery q;
    q.setConnection(&c);
    q.setSQL(sql);
    q.open();
    return q.field(0).value();
}

} // namespace BenchSupport
