#pragma once

#include "grid/GridCore.h"

#include <vector>

// A headless grid model that records what it asks of its window: invalidated
// rectangles, whole-window refreshes, moved window contents and every
// recomputation of the scroll ranges.
class RecordingGrid : public TGridCore
{
public:
    struct Scroll
    {
        int dx;
        int dy;
        TPixelRect clip;
    };

    std::vector<TPixelRect> invalidated;
    int refreshes = 0;
    std::vector<Scroll> scrolls;
    int rangeComputations = 0;

    // A grid without scroll bars whose client is exactly w x h.
    static void MakeFixedClient(RecordingGrid &g, int w, int h)
    {
        g.SetScrollBars(ssNone);
        g.SetBoundsSize(w, h);
    }

    void ClearRecords()
    {
        invalidated.clear();
        refreshes = 0;
        scrolls.clear();
        rangeComputations = 0;
    }

    void UpdateScrollRange() override
    {
        if (!IsUpdating())
            ++rangeComputations;
        TGridCore::UpdateScrollRange();
    }

    // Protected model operations, opened for the tests.
    using TGridCore::FEditRecord;
    using TGridCore::ResizeGrid;
    using TGridCore::SetAnchorCell;
    using TGridCore::SetCurrentCell;
    using TGridCore::ClientHeight;
    using TGridCore::ClientWidth;

protected:
    void InvalidateClientRect(const TPixelRect &r) override { invalidated.push_back(r); }
    void InvalidateClient() override { ++refreshes; }
    void ScrollClientRect(int dx, int dy, const TPixelRect &clip) override { scrolls.push_back({dx, dy, clip}); }
};
