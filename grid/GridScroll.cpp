// Scrolling of the grid model: the first scrolling column and row shown, how
// the window contents follow, and the two scroll bars on the 0..32767 scale.

#include "grid/GridCore.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Truncates a finite value that fits in 32 bits; false otherwise (the
// arithmetic failure the scroll bar code falls back from).
bool TruncToInt(double value, int &result)
{
    if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return false;
    result = int(std::trunc(value));
    return true;
}

} // namespace

bool TGridCore::HasBar(TScrollBarKind bar) const
{
    if (bar == sbHorizontal)
        return FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    return FScrollBars == ssVertical || FScrollBars == ssBoth;
}

const TGridCore::TScrollInfo &TGridCore::GetScrollInfo(TScrollBarKind bar) const
{
    return bar == sbHorizontal ? FHorzScroll : FVertScroll;
}

// The platform's scroll bar keeps its page inside the range and its position
// inside 0..MaxPos; these setters do the same.
void TGridCore::SetScrollInfo(TScrollBarKind bar, const TScrollInfo &info)
{
    TScrollInfo v = info;
    v.Max = std::max(v.Max, v.Min);
    v.Page = std::clamp(v.Page, 0, v.Max - v.Min + 1);
    v.Pos = std::clamp(v.Pos, v.Min, v.MaxPos());
    if (v == Bar(bar))
        return;
    Bar(bar) = v;
    ScrollBarChanged(bar);
}

void TGridCore::SetScrollRange(TScrollBarKind bar, int min, int max)
{
    TScrollInfo v = Bar(bar);
    v.Min = min;
    v.Max = max;
    SetScrollInfo(bar, v);
}

void TGridCore::SetScrollPos(TScrollBarKind bar, int pos)
{
    TScrollInfo v = Bar(bar);
    v.Pos = pos;
    SetScrollInfo(bar, v);
}

void TGridCore::SetLeftCol(int value)
{
    value = std::max(value, FFixedCols);
    if (value != FTopLeft.X)
        SetTopLeft(value, FTopLeft.Y);
}

void TGridCore::SetTopRow(int value)
{
    value = std::max(value, FFixedRows);
    const int visible = VisibleRowCount();
    if (value > FRowCount - FFixedRows - visible)
        value = FRowCount - FFixedRows - visible + 1;
    value = std::min(value, FRowCount - FFixedRows);
    // With one fixed row the formula keeps the last page full; with more it
    // could name a fixed row, which must never scroll.
    value = std::max(value, FFixedRows);
    if (value != FTopLeft.Y)
        SetTopLeft(FTopLeft.X, value);
}

void TGridCore::SetTopLeft(int left, int top)
{
    if (left == FTopLeft.X && top == FTopLeft.Y)
        return;
    UpdatePendingPainting();
    const TGridCoord oldTopLeft = FTopLeft;
    FTopLeft = {left, top};
    AfterTopLeftMove(oldTopLeft);
}

void TGridCore::AfterTopLeftMove(TGridCoord oldTopLeft)
{
    UpdateScrollPos();
    const TGridLayout layout = CalcLayout();
    // Pixels between the old and the new first line; more than the visible
    // scrolling area means nothing on screen can be reused.
    auto distance = [&](const TGridAxisLayout &axis, bool horz, int from, int to, int &delta) {
        delta = 0;
        if (from == to)
            return true;
        const int lo = std::min(from, to);
        const int hi = std::max(from, to);
        const std::int64_t visible = axis.CellsEnd - axis.FixedEnd;
        std::int64_t sum = 0;
        if (horz ? FColWidths.empty() : FRowHeights.empty()) {
            sum = SumExtents(horz, lo, hi, axis.LineWidth);
        } else {
            for (int i = lo; i < hi && sum <= visible; ++i)
                sum += LineExtent(horz, i) + axis.LineWidth;
        }
        if (sum > visible)
            return false;
        delta = to > from ? -int(sum) : int(sum);
        return true;
    };
    int dx = 0;
    int dy = 0;
    if (distance(layout.Horz, true, oldTopLeft.X, FTopLeft.X, dx) && distance(layout.Vert, false, oldTopLeft.Y, FTopLeft.Y, dy)) {
        if (dx != 0 || dy != 0)
            ScrollCells(dx, dy);
    } else {
        RefreshGrid();
    }
    NotifyTopLeftChanged();
}

void TGridCore::ScrollCells(int dx, int dy)
{
    const TGridLayout layout = CalcLayout();
    const int hf = layout.Horz.FixedEnd;
    const int vf = layout.Vert.FixedEnd;
    const int cw = layout.Horz.ClientExtent;
    const int ch = layout.Vert.ClientExtent;
    const bool rtl = IsRightToLeft();
    // Horizontal strips are laid out from the right in a right-to-left layout.
    auto mirrored = [&](TPixelRect r) { return rtl ? TPixelRect{cw - r.Right, r.Top, cw - r.Left, r.Bottom} : r; };
    const int mdx = rtl ? -dx : dx;
    if (dy != 0 && dx != 0) {
        ScrollClientRect(mdx, 0, mirrored({hf, 0, cw, vf}));
        ScrollClientRect(0, dy, mirrored({0, vf, hf, ch}));
        ScrollClientRect(mdx, dy, mirrored({hf, vf, cw, ch}));
    } else if (dy != 0) {
        ScrollClientRect(0, dy, {0, vf, cw, ch});
    } else {
        ScrollClientRect(mdx, 0, mirrored({hf, 0, cw, ch}));
    }
    if (FOptions & goRowSelect)
        InvalidateGridRect(Selection());
}

void TGridCore::UpdateScrollPos()
{
    if (!HandleAllocated() || FScrollBars == ssNone || FInScrollRange)
        return;
    const TGridLayout layout = CalcLayout();
    const TGridCoord maxTopLeft = MaxTopLeftFor({FColCount - 1, FRowCount - 1}, layout);
    const bool rtl = IsRightToLeft();
    if (HasBar(sbHorizontal)) {
        if (FColCount == 1) {
            const int room = layout.Horz.ClientExtent - layout.Horz.FixedEnd;
            const int largest = GetColWidths(0) - room;
            if (FColOffset > 0 && GetColWidths(0) - FColOffset < room) {
                // The offset is no longer valid: re-clamping scrolls and sets the position.
                HandleScrollCommand(sbHorizontal, scThumbPosition, rtl ? 0 : largest, true);
            } else {
                const int pos = rtl ? largest - FColOffset : FColOffset;
                if (FHorzScroll.Pos != pos)
                    SetScrollPos(sbHorizontal, pos);
            }
        } else {
            int pos = MulDiv(FTopLeft.X - FFixedCols, ThumbScale, maxTopLeft.X - FFixedCols);
            if (rtl)
                pos = ThumbScale - pos;
            if (FHorzScroll.Pos != pos)
                SetScrollPos(sbHorizontal, pos);
        }
    }
    if (HasBar(sbVertical)) {
        const int pos = MulDiv(FTopLeft.Y - FFixedRows, ThumbScale, maxTopLeft.Y - FFixedRows);
        if (FVertScroll.Pos != pos)
            SetScrollPos(sbVertical, pos);
    }
}

void TGridCore::UpdateHorzRange(int clientWidth, int clientHeight, TGridCoord oldTopLeft, bool &painted)
{
    if (!HasBar(sbHorizontal))
        return;
    if (FColCount == 1) {
        SetScrollRange(sbHorizontal, 0, std::max(GetColWidths(0) - clientWidth, 0));
        return;
    }
    const TGridLayout layout = CalcLayoutFor(clientWidth, clientHeight);
    const int largest = MaxTopLeftFor({FColCount - 1, FRowCount - 1}, layout).X;
    SetScrollRange(sbHorizontal, 0, largest > FFixedCols ? ThumbScale : 0);
    if (largest < std::min(oldTopLeft.X, FTopLeft.X)) {
        if (!painted) {
            UpdatePendingPainting();
            painted = true;
        }
        FTopLeft.X = largest;
    }
}

void TGridCore::UpdateVertRange(int clientWidth, int clientHeight, TGridCoord oldTopLeft, bool &painted)
{
    if (!HasBar(sbVertical))
        return;
    const TGridLayout layout = CalcLayoutFor(clientWidth, clientHeight);
    const int largest = MaxTopLeftFor({FColCount - 1, FRowCount - 1}, layout).Y;
    SetScrollRange(sbVertical, 0, largest > FFixedRows ? ThumbScale : 0);
    if (largest < std::min(oldTopLeft.Y, FTopLeft.Y)) {
        if (!painted) {
            UpdatePendingPainting();
            painted = true;
        }
        FTopLeft.Y = largest;
    }
}

void TGridCore::UpdateScrollRange()
{
    if (FScrollBars == ssNone || !HandleAllocated() || !IsShowing() || IsUpdating() || FInScrollRange)
        return;
    // Start as if no bar were shown; showing a bar shrinks the client, which
    // is taken into account below.
    int width = ClientWidth();
    int height = ClientHeight();
    if (HasBar(sbHorizontal) && FHorzScroll.CanScroll())
        height += ScrollBarExtent(sbHorizontal);
    if (HasBar(sbVertical) && FVertScroll.CanScroll())
        width += ScrollBarExtent(sbVertical);
    const TGridCoord oldTopLeft = FTopLeft;
    bool painted = false;
    {
        // Showing or hiding a bar resizes the window, which asks for this
        // computation again; the flag keeps that inner call (and the position
        // update) out until the ranges are settled.
        FInScrollRange = true;
        struct Reset
        {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{FInScrollRange};

        UpdateHorzRange(width, height, oldTopLeft, painted);
        height = ClientHeight();
        UpdateVertRange(width, height, oldTopLeft, painted);
        // Compared with the width the horizontal range assumed, so that a
        // vertical bar that is (or became) shown is always taken into account.
        if (ClientWidth() != width)
            UpdateHorzRange(ClientWidth(), height, oldTopLeft, painted);
        ApplyProportionalScrollingToGrid();
    }
    UpdateScrollPos();
    if (!(FTopLeft == oldTopLeft))
        AfterTopLeftMove(oldTopLeft);
}

void TGridCore::ApplyProportionalScrollingToGrid()
{
    if (!IsShowing() || !HandleAllocated() || IsUpdating())
        return;
    DoProportionalScrollbarHorz();
    DoProportionalScrollbarVert();
}

void TGridCore::DoProportionalScrollbarVert()
{
    if (!HandleAllocated() || FRowCount == 0 || !HasBar(sbVertical))
        return;
    const TScrollInfo current = FVertScroll;
    const std::int64_t fixedH = SumExtents(false, 0, FFixedRows, FGridLineWidth);
    const std::int64_t scrollH = SumExtents(false, FFixedRows, FRowCount, FGridLineWidth);
    const std::int64_t aboveH = SumExtents(false, FFixedRows, std::max(FTopLeft.Y, FFixedRows), FGridLineWidth);
    const int clientHeight = ClientHeight();
    // Single precision, as the scroll bar values were always computed.
    const float ratio = scrollH > 0 ? float(clientHeight - fixedH) / float(scrollH) : 1.0f;
    if (ratio >= 1.0f)
        return;
    TScrollInfo info{0, ThumbScale, 0, current.Pos};
    if (FProportionalScrolling) {
        const float max = (ratio + float(ThumbScale)) / (1.0f - ratio);
        int maxValue = 0;
        int pos = current.Pos;
        bool ok = TruncToInt(max, maxValue);
        if (ok && scrollH > clientHeight)
            ok = TruncToInt(double(aboveH) / double(scrollH - clientHeight) * 32768.0, pos);
        if (ok) {
            info.Max = maxValue;
            info.Page = std::max(maxValue - (ThumbScale - 1), 0);
            info.Pos = pos;
        }
    }
    SetScrollInfo(sbVertical, info);
}

void TGridCore::DoProportionalScrollbarHorz()
{
    // A one-column grid's bar counts pixels of its column, not the thumb scale.
    if (!HandleAllocated() || FColCount <= 1 || !HasBar(sbHorizontal))
        return;
    const TScrollInfo current = FHorzScroll;
    const std::int64_t fixedW = SumExtents(true, 0, FFixedCols, FGridLineWidth);
    const std::int64_t scrollW = SumExtents(true, FFixedCols, FColCount, FGridLineWidth);
    const std::int64_t leftW = SumExtents(true, FFixedCols, std::max(FTopLeft.X, FFixedCols), FGridLineWidth);
    const int clientWidth = ClientWidth();
    const double ratio = scrollW > 0 ? double(clientWidth - fixedW) / double(scrollW) : 1.0;
    if (ratio >= 1.0)
        return;
    TScrollInfo info{0, ThumbScale, 0, current.Pos};
    if (FProportionalScrolling) {
        // The horizontal formula subtracts the ratio where the vertical one adds it.
        int maxValue = ThumbScale;
        int pos = current.Pos;
        // A value out of 32-bit range cannot occur for client widths below
        // 65536 pixels; should it, the plain range is kept.
        if (TruncToInt((double(ThumbScale) - ratio) / (1.0 - ratio), maxValue)) {
            info.Max = maxValue;
            info.Page = std::max(maxValue - (ThumbScale - 1), 0);
        }
        if (scrollW > clientWidth && TruncToInt(double(leftW) / double(scrollW - clientWidth) * 32768.0, pos))
            info.Pos = pos;
    }
    SetScrollInfo(sbHorizontal, info);
}

int TGridCore::NextScrollLine(TScrollBarKind bar, TScrollCode code, int pos, int direction, int current,
                              const TGridLayout &layout, int minLine, int maxLine) const
{
    const bool horz = bar == sbHorizontal;
    // Right-to-left turns the horizontal bar round; the vertical one never.
    const int dir = horz ? direction : 1;
    const TGridAxisLayout &axis = horz ? layout.Horz : layout.Vert;
    switch (code) {
    case scLineUp:
        return current - dir;
    case scLineDown:
        return current + dir;
    case scPageUp:
        return current - dir * std::max(current - MaxTopLeftAxis(axis, horz, current), 1);
    case scPageDown:
        return current + dir * std::max(axis.LastFullVisible - current, 1);
    case scThumbTrack:
        if (!(FOptions & goThumbTracking))
            return current;
        [[fallthrough]];
    case scThumbPosition:
        if (horz && direction == -1)
            return maxLine - MulDiv(pos, maxLine - minLine, ThumbScale);
        return minLine + MulDiv(pos, maxLine - minLine, ThumbScale);
    case scTop:
        return minLine;
    case scBottom:
        return maxLine;
    case scEndScroll:
        break;
    }
    return current;
}

void TGridCore::HandleScrollCommand(TScrollBarKind bar, TScrollCode code, int pos, bool useRightToLeft)
{
    const int direction = IsRightToLeft() && useRightToLeft ? -1 : 1;
    FocusForScrollCommand();
    if (bar == sbHorizontal && FColCount == 1) {
        ScrollOneColumnPixels(code, pos, direction);
        return;
    }
    const TGridLayout layout = CalcLayout();
    const TGridCoord maxTopLeft = MaxTopLeftFor({FColCount - 1, FRowCount - 1}, layout);
    const bool horz = bar == sbHorizontal;
    const int minLine = horz ? FFixedCols : FFixedRows;
    const int maxLine = horz ? maxTopLeft.X : maxTopLeft.Y;
    const int current = horz ? FTopLeft.X : FTopLeft.Y;
    int line = NextScrollLine(bar, code, pos, direction, current, layout, minLine, maxLine);
    // Lines without extent are stepped over in the direction of the move.
    const bool stepping = code == scLineUp || code == scLineDown || code == scPageUp || code == scPageDown;
    if (stepping && line != current) {
        const int step = line > current ? 1 : -1;
        while (line > minLine && line < maxLine && LineExtent(horz, line) < 1)
            line += step;
    }
    TGridCoord topLeft = FTopLeft;
    (horz ? topLeft.X : topLeft.Y) = line;
    topLeft.X = std::clamp(topLeft.X, FFixedCols, std::max(FFixedCols, maxTopLeft.X));
    topLeft.Y = std::clamp(topLeft.Y, FFixedRows, std::max(FFixedRows, maxTopLeft.Y));
    if (!(topLeft == FTopLeft))
        SetTopLeft(topLeft.X, topLeft.Y);
}

void TGridCore::ScrollOneColumnPixels(TScrollCode code, int pos, int direction)
{
    const TGridLayout layout = CalcLayout();
    const int room = layout.Horz.ClientExtent - layout.Horz.FixedEnd;
    const int largest = GetColWidths(FFixedCols) - room;
    int offset = FColOffset;
    switch (code) {
    case scLineUp:
        offset -= ZeroCharWidth() * direction;
        break;
    case scLineDown:
        offset += ZeroCharWidth() * direction;
        break;
    case scPageUp:
        offset -= room * direction;
        break;
    case scPageDown:
        offset += room * direction;
        break;
    case scThumbTrack:
        if (!(FOptions & goThumbTracking))
            break;
        [[fallthrough]];
    case scThumbPosition:
        offset = direction == -1 ? largest - pos : pos;
        break;
    case scTop:
        offset = 0;
        break;
    case scBottom:
        offset = largest;
        break;
    case scEndScroll:
        break;
    }
    offset = std::clamp(offset, 0, std::max(largest, 0));
    if (offset == FColOffset)
        return;
    const int oldOffset = FColOffset;
    FColOffset = offset;
    ScrollCells(oldOffset - offset, 0);
    InvalidateClientRect({0, 0, layout.Horz.ClientExtent, layout.Vert.FixedEnd});
    UpdatePendingPainting();
    UpdateScrollPos();
}

void TGridCore::ScrollCellIntoView(TGridCoord cell)
{
    if (!HandleAllocated())
        return;
    const TGridLayout layout = CalcLayout();
    if (cell.X >= FTopLeft.X && cell.X <= layout.Horz.LastFullVisible && cell.Y >= FTopLeft.Y
        && cell.Y <= layout.Vert.LastFullVisible)
        return;
    const TGridCoord m = MaxTopLeftFor(cell, layout);
    TGridCoord topLeft = FTopLeft;
    // A fixed line is always shown; only scrolling lines move the view.
    if (cell.X < FTopLeft.X && cell.X >= FFixedCols)
        topLeft.X = cell.X;
    else if (cell.X > layout.Horz.LastFullVisible)
        topLeft.X = m.X;
    if (cell.Y < FTopLeft.Y && cell.Y >= FFixedRows)
        topLeft.Y = cell.Y;
    else if (cell.Y > layout.Vert.LastFullVisible)
        topLeft.Y = m.Y;
    if (topLeft == FTopLeft)
        return;
    UpdatePendingPainting();
    const TGridCoord oldTopLeft = FTopLeft;
    FTopLeft = topLeft;
    AfterTopLeftMove(oldTopLeft);
}
