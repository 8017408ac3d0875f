#pragma once

#include <QList>

#include <algorithm>

// Moving the selected items of a list one place up or down as a block (the
// login list's custom order). Indexes are 0-based positions in ascending order
// without repeats. Header only; pure over the list it is given.
namespace TListTUtils {

// True when Count is at least the number of indexes and they are exactly
// 0, 1, ..., n-1.
inline bool IsSelectionAtTop(int Count, const QList<int> &Indexes)
{
    if (Count < Indexes.size())
        return false;
    for (int i = 0; i < Indexes.size(); ++i) {
        if (Indexes[i] != i)
            return false;
    }
    return true;
}

// True when Count is at least the number of indexes and they are exactly
// Count-n, ..., Count-1.
inline bool IsSelectionAtBottom(int Count, const QList<int> &Indexes)
{
    const int n = int(Indexes.size());
    if (Count < n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (Indexes[i] != Count - n + i)
            return false;
    }
    return true;
}

namespace Detail {

inline bool validIndexes(int Count, const QList<int> &Indexes)
{
    for (int i = 0; i < Indexes.size(); ++i) {
        if (Indexes[i] < 0 || Indexes[i] >= Count || (i > 0 && Indexes[i] <= Indexes[i - 1]))
            return false;
    }
    return true;
}

// Takes the items at Indexes out and puts them back as one block whose first
// item lands at `start` (clamped to the shortened list); Indexes becomes the
// block's positions.
template <typename T>
void moveBlock(QList<T> &List, QList<int> &Indexes, int start)
{
    QList<T> block;
    block.reserve(Indexes.size());
    for (int index : std::as_const(Indexes))
        block.append(List[index]);
    for (auto it = Indexes.crbegin(); it != Indexes.crend(); ++it)
        List.removeAt(*it);
    start = std::clamp(start, 0, int(List.size()));
    for (int i = 0; i < block.size(); ++i) {
        List.insert(start + i, block[i]);
        Indexes[i] = start + i;
    }
}

} // namespace Detail

// Moves the items at Indexes up: the block starts one place above the first
// index (not above the top); a selection with gaps is gathered into one block.
// False, nothing changed, when Indexes is empty, the list is empty, there are
// more indexes than items, the indexes are not ascending positions of the list,
// or the selection is already at the top.
template <typename T>
bool MoveIndexesUp(QList<T> &List, QList<int> &Indexes)
{
    const int count = int(List.size());
    if (Indexes.isEmpty() || count == 0 || Indexes.size() > count || !Detail::validIndexes(count, Indexes)
        || IsSelectionAtTop(count, Indexes))
        return false;
    Detail::moveBlock(List, Indexes, Indexes.first() - 1);
    return true;
}

// Moves the items at Indexes down: the block's last item lands one place below
// the last index. False, as for MoveIndexesUp, when the selection is already
// at the bottom.
template <typename T>
bool MoveIndexesDown(QList<T> &List, QList<int> &Indexes)
{
    const int count = int(List.size());
    if (Indexes.isEmpty() || count == 0 || Indexes.size() > count || !Detail::validIndexes(count, Indexes)
        || IsSelectionAtBottom(count, Indexes))
        return false;
    Detail::moveBlock(List, Indexes, Indexes.last() - int(Indexes.size()) + 2);
    return true;
}

} // namespace TListTUtils
