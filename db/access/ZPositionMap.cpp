#include "db/access/ZPositionMap.h"

void TZPositionMap::addReplacement(int originalStart, int originalLength, int rewrittenStart,
                                   int rewrittenLength)
{
    FSegments.append({originalStart, originalLength, rewrittenStart, rewrittenLength});
}

int TZPositionMap::toOriginal(int rewrittenPosition) const
{
    if (rewrittenPosition < 0)
        return rewrittenPosition;
    int shift = 0;
    for (const Segment &s : FSegments) {
        if (rewrittenPosition < s.rewrittenStart)
            break;
        if (rewrittenPosition < s.rewrittenStart + s.rewrittenLength)
            return s.originalStart;
        shift = (s.originalStart + s.originalLength) - (s.rewrittenStart + s.rewrittenLength);
    }
    return rewrittenPosition + shift;
}
