#pragma once

// What the rows a benchmark reads take in memory. Header only, like
// BenchSupport.h.

#include "db/access/ZRowCache.h"

#include <malloc.h>

namespace BenchSupport {

// The heap in use, the row cache's own mappings included.
inline double heapMB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd + TZRowCache::mappedBytes()) / (1024.0 * 1024.0);
}

} // namespace BenchSupport
