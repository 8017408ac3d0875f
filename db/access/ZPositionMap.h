#pragma once

#include <QList>

// Maps a position in a rewritten statement (parameter markers replaced by
// placeholders) back to the caller's original text. Both are 0-based UTF-16
// indexes. A position inside a placeholder maps to the start of its marker.
// A value type; its members are pure.
class TZPositionMap
{
public:
    // Records that original[originalStart, +originalLength) became
    // rewritten[rewrittenStart, +rewrittenLength). Segments are added in order.
    void addReplacement(int originalStart, int originalLength, int rewrittenStart, int rewrittenLength);

    int toOriginal(int rewrittenPosition) const;

private:
    struct Segment
    {
        int originalStart;
        int originalLength;
        int rewrittenStart;
        int rewrittenLength;
    };
    QList<Segment> FSegments;
};
