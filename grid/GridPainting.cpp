// Painting of the grid control: line and background colours by drawing style,
// the grid lines of the four areas, the state of every cell and the order of
// background, content and focus, the row-select frame, and the drag guides.

#include "grid/VclGrids.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <utility>
#include <vector>

using namespace GridColors;

namespace {

QRect ToQ(const TPixelRect &r)
{
    return r.ToQRect();
}

TPixelRect Shrunk(const TPixelRect &r, int by)
{
    return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
}

} // namespace

struct TCustomGridEx::TPaintColors
{
    TColor internal;
    TColor line;
    TColor fixedLine;
    TColor fixedBackground;
};

TCustomGridEx::TPaintColors TCustomGridEx::ColorsForPaint() const
{
    const QPalette &pal = palette();
    const TColor color = ColorToRGB(FColor, pal);
    const TColor f0 = RGBToColor(0xF0, 0xF0, 0xF0);
    TPaintColors c{FColor, clSilver, clGray, FFixedColor};
    switch (FInternalDrawingStyle) {
    case gdsThemed: {
        QStyleOptionViewItem option;
        option.initFrom(this);
        const QRgb gridLine = QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
        c.line = QColorToTColor(QColor::fromRgb(gridLine));
        c.internal = QColorToTColor(pal.color(QPalette::Base));
        c.fixedLine = QColorToTColor(pal.color(QPalette::Mid));
        c.fixedBackground = QColorToTColor(pal.color(QPalette::Button));
        break;
    }
    case gdsGradient:
        c.line = f0 == color ? GetShadowColor(f0, -45) : f0;
        c.fixedBackground = FColor;
        c.fixedLine = GetShadowColor(f0, -45);
        break;
    case gdsClassic:
        c.line = clSilver == color ? GetShadowColor(clSilver, -45) : clSilver;
        c.fixedBackground = FFixedColor;
        c.fixedLine = clGray;
        break;
    }
    return c;
}

void TCustomGridEx::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    FCanvas = &p;
    struct ResetCanvas
    {
        QPainter *&canvas;
        ~ResetCanvas() { canvas = nullptr; }
    } resetCanvas{FCanvas};

    const int cw = ClientWidth();
    const int ch = ClientHeight();
    const bool rtl = IsRightToLeft();
    // Everything below is laid out from the left; a right-to-left layout
    // mirrors the whole canvas.
    if (rtl)
        p.setTransform(QTransform(-1, 0, 0, 1, cw, 0));

    const TPaintColors colors = ColorsForPaint();
    FInternalColor = colors.internal;
    const TGridLayout layout = CalcLayout();
    const TGridAxisLayout &h = layout.Horz;
    const TGridAxisLayout &v = layout.Vert;
    const TPixelRect corner{0, 0, h.FixedEnd, v.FixedEnd};
    const TPixelRect fixedRows{h.FixedEnd - FColOffset, 0, h.CellsEnd, v.FixedEnd};
    const TPixelRect fixedCols{0, v.FixedEnd, h.FixedEnd, v.CellsEnd};
    const TPixelRect cells{h.FixedEnd - FColOffset, v.FixedEnd, h.CellsEnd, v.CellsEnd};

    if (h.LineWidth > 0 || v.LineWidth > 0) {
        QColor line = Q(colors.line);
        if (ColorToRGB(FInternalColor, palette()) == clSilver)
            line = Q(clGray);
        const QColor fixedOn = Q(colors.fixedLine);
        const QColor fixedOff = Q(colors.fixedBackground);
        const bool fh = FOptions & goFixedHorzLine;
        const bool fv = FOptions & goFixedVertLine;
        DrawLines(p, fh, fv, 0, 0, corner, fixedOn, fixedOff, layout);
        p.save();
        p.setClipRect(QRect(QPoint(h.FixedEnd, 0), QPoint(cw, ch)), Qt::IntersectClip);
        DrawLines(p, fh, fv, FTopLeft.X, 0, fixedRows, fixedOn, fixedOff, layout);
        p.restore();
        DrawLines(p, fh, fv, 0, FTopLeft.Y, fixedCols, fixedOn, fixedOff, layout);
        p.save();
        p.setClipRect(QRect(QPoint(h.FixedEnd, 0), QPoint(cw, ch)), Qt::IntersectClip);
        DrawLines(p, FOptions & goHorzLine, FOptions & goVertLine, FTopLeft.X, FTopLeft.Y, cells, line,
                  Q(FInternalColor), layout);
        p.restore();
    }

    const QRegion clip = event->region();
    DrawCells(p, 0, 0, corner, colors.fixedBackground, gdFixed, layout, clip);
    DrawCells(p, FTopLeft.X, 0, fixedRows, colors.fixedBackground, gdFixed, layout, clip);
    DrawCells(p, 0, FTopLeft.Y, fixedCols, colors.fixedBackground, gdFixed, layout, clip);
    DrawCells(p, FTopLeft.X, FTopLeft.Y, cells, FInternalColor, {}, layout, clip);

    if ((FOptions & goRowSelect) && FDefaultDrawing && hasFocus()) {
        TPixelRect frame = GridRectToClient(Selection(), false, false);
        if (FInternalDrawingStyle == gdsThemed && !FCustomStyleActive)
            frame = Shrunk(frame, 1);
        if (!frame.IsEmpty())
            PaintFocusRect(p, frame);
    }

    const QColor outside = Q(FInternalColor);
    if (h.CellsEnd < cw)
        p.fillRect(QRect(QPoint(h.CellsEnd, 0), QPoint(cw - 1, v.CellsEnd - 1)), outside);
    if (v.CellsEnd < ch)
        p.fillRect(QRect(QPoint(0, v.CellsEnd), QPoint(cw - 1, ch - 1)), outside);

    p.resetTransform();
    DrawGuides(p, layout);
}

// Lines are filled strips of the line width, one batch per direction: the
// gap after each cell of the area, in the "on" colour when that direction's
// line option is set and in the background colour when it is not.
void TCustomGridEx::DrawLines(QPainter &p, bool horzFlag, bool vertFlag, int firstCol, int firstRow,
                              const TPixelRect &area, const QColor &onColor, const QColor &offColor,
                              const TGridLayout &layout) const
{
    if (area.IsEmpty())
        return;
    auto strips = [&](bool columns) {
        std::vector<QRect> rects;
        const TGridAxisLayout &axis = columns ? layout.Horz : layout.Vert;
        const int lw = axis.LineWidth;
        if (lw <= 0)
            return rects;
        const int count = columns ? FColCount : FRowCount;
        const int start = columns ? area.Left : area.Top;
        const int end = columns ? area.Right : area.Bottom;
        int pos = start;
        for (int i = columns ? firstCol : firstRow; i < count; ++i) {
            const int extent = LineExtent(columns, i);
            if (extent + lw <= 0)
                continue;
            const int lineStart = pos + extent;
            if (lineStart >= end)
                break;
            rects.push_back(columns ? QRect(lineStart, area.Top, lw, area.Height())
                                    : QRect(area.Left, lineStart, area.Width(), lw));
            pos = lineStart + lw;
        }
        return rects;
    };
    auto draw = [&](bool columns, bool on) {
        const std::vector<QRect> rects = strips(columns);
        if (rects.empty())
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? onColor : offColor);
        p.drawRects(rects.data(), int(rects.size()));
    };
    // The lines whose option is on are drawn last, so they win where lines cross.
    if (horzFlag) {
        draw(true, vertFlag);
        draw(false, horzFlag);
    } else {
        draw(false, horzFlag);
        draw(true, vertFlag);
    }
    p.setBrush(Qt::NoBrush);
}

void TCustomGridEx::DrawCells(QPainter &p, int firstCol, int firstRow, const TPixelRect &area, TColor color,
                              TGridDrawState baseState, const TGridLayout &layout, const QRegion &clip)
{
    if (area.IsEmpty())
        return;
    const int cw = layout.Horz.ClientExtent;
    const bool rtl = IsRightToLeft();
    const TGridRect selection = Selection();
    const bool multiCell = selection.Left != selection.Right || selection.Top != selection.Bottom;
    const bool focused = hasFocus();
    const QColor fontColor = Q(clWindowText);
    int y = area.Top;
    for (int row = firstRow; y < area.Bottom && row < FRowCount; ++row) {
        const int height = GetRowHeights(row);
        int x = area.Left;
        for (int col = firstCol; x < area.Right && col < FColCount; ++col) {
            const int width = GetColWidths(col);
            const TPixelRect r{x, y, x + width, y + height};
            x += width + layout.Horz.LineWidth;
            if (width <= 0 || height <= 0)
                continue;
            const QRect device = rtl ? QRect(cw - r.Right, r.Top, r.Width(), r.Height()) : ToQ(r);
            if (!clip.intersects(device))
                continue;

            TGridDrawState state = baseState;
            if (FHotTrackCell.Rect.Contains(col, row)) {
                if (FOptions & goFixedHotTrack)
                    state |= gdHotTrack;
                if (FHotTrackCell.Pressed)
                    state |= gdPressed;
            }
            if (col == FCurrent.X && row == FCurrent.Y) {
                if (focused)
                    state |= gdFocused;
                state |= gdSelected;
                if (FEditorMode)
                    state |= gdEditing;
            }
            if (multiCell && selection.Contains(col, row))
                state |= gdSelected;

            if (FDefaultDrawing) {
                p.setFont(font());
                p.setPen(fontColor);
                p.setBrush(Qt::SolidPattern);
                if ((state & gdSelected)
                    && (!(state & gdFocused) || (FOptions & (goDrawFocusSelected | goRowSelect))))
                    PaintCellHighlight(p, r, state, col, row);
                else
                    PaintCellBackground(p, r, color, state, col, row);
            }
            const TPixelRect content = (state & gdPressed) ? TPixelRect{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1} : r;
            PaintCell(p, col, row, content, state);

            const bool editorAlwaysShown = (FOptions & goEditing) && (FOptions & goAlwaysShowEditor);
            if (FDefaultDrawing && (!FCustomStyleActive || !(FOptions & goDrawFocusSelected)) && (state & gdFocused)
                && !(state & gdEditing) && !editorAlwaysShown && !(FOptions & goRowSelect)) {
                const bool shrink = FInternalDrawingStyle == gdsThemed && !FCustomStyleActive;
                PaintFocusRect(p, shrink ? Shrunk(r, 1) : r);
            }
        }
        y += height + layout.Vert.LineWidth;
    }
}

void TCustomGridEx::PaintFocusRect(QPainter &canvas, const TPixelRect &rect)
{
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = ToQ(rect);
    option.backgroundColor = palette().color(QPalette::Base);
    canvas.setBrush(Qt::NoBrush);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &canvas, this);
}

TCustomGridEx::TRowSelectPart TCustomGridEx::RowSelectPartOf(int col, TGridDrawState state) const
{
    // The row-selected elements belong to the style, which the themed style draws with.
    if (!((FOptions & goRowSelect) || (state & gdRowSelected)) || FInternalDrawingStyle != gdsThemed)
        return rspNone;
    if (col == FFixedCols)
        return rspLeft;
    if (col == FColCount - 1)
        return rspRight;
    return rspCenter;
}

void TCustomGridEx::PaintCellHighlight(QPainter &canvas, const TPixelRect &rect, TGridDrawState state, int col, int)
{
    const QPalette &pal = palette();
    const QColor highlight = pal.color(QPalette::Highlight);
    const QColor highlightText = pal.color(QPalette::HighlightedText);
    const bool rowSelect = (FOptions & goRowSelect) || (state & gdRowSelected);
    switch (FInternalDrawingStyle) {
    case gdsThemed: {
        const TRowSelectPart part = RowSelectPartOf(col, state);
        // The row element runs on under the neighbour cells, so that a row
        // reads as one band; it is clipped to this cell.
        TPixelRect element = rect;
        QStyleOptionViewItem option;
        option.initFrom(this);
        option.state |= QStyle::State_Selected | QStyle::State_Enabled;
        option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
        switch (part) {
        case rspLeft:
            element.Right += 4;
            option.viewItemPosition = QStyleOptionViewItem::Beginning;
            break;
        case rspCenter:
            element.Left -= 4;
            element.Right += 4;
            option.viewItemPosition = QStyleOptionViewItem::Middle;
            break;
        case rspRight:
            element.Left -= 4;
            option.viewItemPosition = QStyleOptionViewItem::End;
            break;
        case rspNone:
            break;
        }
        option.rect = ToQ(element);
        canvas.fillRect(ToQ(rect), highlight);
        canvas.save();
        canvas.setClipRect(ToQ(rect), Qt::IntersectClip);
        style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &canvas, this);
        canvas.restore();
        canvas.setPen(highlightText);
        break;
    }
    case gdsGradient: {
        const TColor base = QColorToTColor(highlight);
        canvas.setPen(Qt::NoPen);
        canvas.fillRect(ToQ(rect), highlight);
        TPixelRect inner = Shrunk(rect, 1);
        if (rowSelect) {
            inner = {rect.Left, rect.Top + 1, rect.Right, rect.Bottom - 1};
            if (col == FFixedCols)
                inner.Left += 1;
            if (col == FColCount - 1)
                inner.Right -= 1;
        }
        QLinearGradient gradient(0, inner.Top, 0, inner.Bottom);
        gradient.setColorAt(0, TColorToQColor(GetShadowColor(base, 45), pal));
        gradient.setColorAt(1, TColorToQColor(GetShadowColor(base, 10), pal));
        canvas.fillRect(ToQ(inner), gradient);
        canvas.setPen(highlightText);
        break;
    }
    case gdsClassic:
        canvas.fillRect(ToQ(rect), highlight);
        canvas.setPen(highlightText);
        break;
    }
    canvas.setBrush(Qt::NoBrush);
}

void TCustomGridEx::PaintCellBackground(QPainter &canvas, const TPixelRect &rect, TColor color, TGridDrawState state,
                                        int, int)
{
    const QPalette &pal = palette();
    const bool fixed = state & gdFixed;
    if (FInternalDrawingStyle == gdsThemed && fixed) {
        // Over the grid line, as a header section draws its own edge.
        const TPixelRect r{rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1};
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = ToQ(r);
        option.orientation = Qt::Horizontal;
        option.position = QStyleOptionHeader::Middle;
        option.state |= QStyle::State_Raised;
        option.state &= ~QStyle::State_MouseOver;
        if (state & gdPressed)
            option.state |= QStyle::State_Sunken;
        else if (state & gdHotTrack)
            option.state |= QStyle::State_MouseOver;
        canvas.save();
        canvas.setClipRect(ToQ(r), Qt::IntersectClip);
        style()->drawControl(QStyle::CE_HeaderSection, &option, &canvas, this);
        canvas.restore();
        canvas.setPen(pal.color(QPalette::ButtonText));
    } else if (FInternalDrawingStyle == gdsGradient && fixed) {
        TPixelRect r = rect;
        if (!(FOptions & goFixedVertLine))
            r.Right += 1;
        if (!(FOptions & goFixedHorzLine))
            r.Bottom += 1;
        TColor start = FGradientStartColor;
        TColor end = FGradientEndColor;
        if (state & gdPressed) {
            std::swap(start, end);
        } else if (state & gdHotTrack) {
            start = GetHighlightColor(ColorToRGB(start, pal), 19);
            end = GetHighlightColor(ColorToRGB(end, pal), 19);
        }
        QLinearGradient gradient(0, r.Top, 0, r.Bottom);
        gradient.setColorAt(0, TColorToQColor(start, pal));
        gradient.setColorAt(1, TColorToQColor(end, pal));
        canvas.fillRect(ToQ(r), gradient);
    } else {
        QColor fill = TColorToQColor(color, pal);
        if (FInternalDrawingStyle == gdsThemed)
            fill = pal.color((state & gdSelected) && (FOptions & goDrawFocusSelected) ? QPalette::Highlight : QPalette::Base);
        canvas.fillRect(ToQ(rect), fill);
        if (state & gdPressed) {
            // A sunken edge: dark on the top and left, light on the bottom and right.
            const TPixelRect r{rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1};
            canvas.setPen(pal.color(QPalette::Dark));
            canvas.drawLine(r.Left, r.Bottom - 1, r.Left, r.Top);
            canvas.drawLine(r.Left, r.Top, r.Right - 1, r.Top);
            canvas.setPen(pal.color(QPalette::Light));
            canvas.drawLine(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
            canvas.drawLine(r.Right - 1, r.Bottom - 1, r.Right - 1, r.Top);
            canvas.setPen(TColorToQColor(clWindowText, pal));
        }
        if (FInternalDrawingStyle == gdsThemed)
            canvas.setPen(pal.color(QPalette::Text));
    }
    canvas.setBrush(Qt::NoBrush);
}

// ---------------------------------------------------------------- drag guides

TPixelRect TCustomGridEx::SizingGuideRect() const
{
    const TGridLayout layout = CalcLayout();
    const int cw = layout.Horz.ClientExtent;
    const int width = std::max(1, logicalDpiX() / 96);
    if (FGridState == gsColSizing)
        return {FSizingPos - width, 0, FSizingPos + width + 1, layout.Vert.CellsEnd};
    if (FGridState == gsRowSizing) {
        const int length = layout.Horz.CellsEnd;
        const int left = IsRightToLeft() ? cw - length : 0;
        return {left, FSizingPos - width, left + length, FSizingPos + width + 1};
    }
    return {};
}

TPixelRect TCustomGridEx::MoveGuideRect() const
{
    if (FGridState != gsColMoving && FGridState != gsRowMoving)
        return {};
    const bool cols = FGridState == gsColMoving;
    const TPixelRect cell = GridRectToClient(cols ? TGridRect{FMovePos, 0, FMovePos, 0} : TGridRect{0, FMovePos, 0, FMovePos}, false);
    if (cell.IsEmpty())
        return {};
    const bool forward = FMoveIndex < FMovePos;
    if (cols) {
        // The right edge when moving right; in a right-to-left layout that is the left one.
        const bool rightEdge = forward != IsRightToLeft();
        const int x = rightEdge ? cell.Right : cell.Left;
        return {x - 3, 0, x + 3, ClientHeight()};
    }
    const int y = forward ? cell.Bottom : cell.Top;
    return {0, y - 3, ClientWidth(), y + 3};
}

void TCustomGridEx::InvalidateSizingGuide()
{
    InvalidateClientRect(SizingGuideRect());
}

void TCustomGridEx::InvalidateMoveGuide()
{
    InvalidateClientRect(MoveGuideRect());
}

// The guides are drawn over the finished picture from the drag state, so
// that repainting without them erases them.
void TCustomGridEx::DrawGuides(QPainter &p, const TGridLayout &)
{
    const TPixelRect sizing = SizingGuideRect();
    if (!sizing.IsEmpty()) {
        QPen pen(palette().color(QPalette::Text), std::max(1, logicalDpiX() / 96), Qt::DotLine);
        p.setPen(pen);
        const QRect r = ToQ(sizing);
        if (FGridState == gsColSizing)
            p.drawLine(FSizingPos, r.top(), FSizingPos, r.bottom());
        else
            p.drawLine(r.left(), FSizingPos, r.right(), FSizingPos);
    }
    const TPixelRect move = MoveGuideRect();
    if (!move.IsEmpty()) {
        QPen pen(palette().color(QPalette::Text), 5, Qt::DotLine, Qt::FlatCap);
        p.setPen(pen);
        const QRect r = ToQ(move);
        if (FGridState == gsColMoving)
            p.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
        else
            p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    }
}
