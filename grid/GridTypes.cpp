#include "grid/GridTypes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

TGridRect TGridRect::FromCoords(TGridCoord a, TGridCoord b)
{
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

int MulDiv(int a, int b, int c) noexcept
{
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t n = product < 0 ? -product : product;
    const std::int64_t d = c < 0 ? -std::int64_t(c) : std::int64_t(c);
    // Halves round away from zero, as the platform's function does.
    const std::int64_t q = (n + d / 2) / d;
    if (q > INT_MAX)
        return -1;
    return int(negative ? -q : q);
}
