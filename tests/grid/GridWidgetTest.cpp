#include "grid/VclGrids.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace GridColors;

namespace {

// A grid that records every cell it paints (with the state it was painted
// in), every focus rectangle, and how it brings the screen up to date.
class ProbeGrid : public TCustomDrawGridEx
{
public:
    struct Painted
    {
        TPixelRect rect;
        TGridDrawState state;
    };
    std::map<std::pair<int, int>, Painted> painted;   // (col, row)
    std::vector<TPixelRect> focusRects;
    int scrolls = 0;
    int fullUpdates = 0;

    ProbeGrid()
    {
        resize(400, 300);
    }

    // Paints the viewport into an image, as a screen update would; child
    // widgets (an open editor) are left out, so every cell is painted.
    QImage Render()
    {
        painted.clear();
        focusRects.clear();
        QImage image(viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    }

    TGridDrawState StateOf(int col, int row) const { return painted.at({col, row}).state; }
    int SelectedCount() const
    {
        int n = 0;
        for (const auto &entry : painted)
            n += (entry.second.state & gdSelected) ? 1 : 0;
        return n;
    }
    void ResetCounters()
    {
        scrolls = 0;
        fullUpdates = 0;
    }

    using TGridCore::SetCurrentCell;
    using TGridCore::SetAnchorCell;
    using TGridCore::FHotTrackCell;
    using TCustomGridEx::RowSelectPartOf;

protected:
    void PaintCell(QPainter &canvas, int col, int row, const TPixelRect &rect, TGridDrawState state) override
    {
        painted[{col, row}] = {rect, state};
        TCustomDrawGridEx::PaintCell(canvas, col, row, rect, state);
    }
    void PaintFocusRect(QPainter &canvas, const TPixelRect &rect) override
    {
        focusRects.push_back(rect);
        TCustomGridEx::PaintFocusRect(canvas, rect);
    }
    void ScrollClientRect(int dx, int dy, const TPixelRect &clip) override
    {
        ++scrolls;
        TCustomGridEx::ScrollClientRect(dx, dy, clip);
    }
    void InvalidateClient() override
    {
        ++fullUpdates;
        TCustomGridEx::InvalidateClient();
    }
};

void ShowFocused(ProbeGrid &g)
{
    g.show();
    g.activateWindow();
    g.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QApplication::processEvents();
}

TEST(GridWidget, OnlySelectedCellsCarryTheSelectedState)
{
    ProbeGrid g;
    ShowFocused(g);
    g.SetCurrentCell(2, 2, true, true);
    g.Render();
    EXPECT_EQ(g.SelectedCount(), 1);
    EXPECT_TRUE(g.StateOf(2, 2) & gdSelected);
    EXPECT_EQ(bool(g.StateOf(2, 2) & gdFocused), g.hasFocus());
    EXPECT_TRUE(g.StateOf(0, 0) & gdFixed);
    EXPECT_FALSE(g.StateOf(1, 1) & gdFixed);

    g.SetAnchorCell({3, 3}, false);
    g.Render();
    EXPECT_EQ(g.SelectedCount(), 4);
    for (int col = 2; col <= 3; ++col)
        for (int row = 2; row <= 3; ++row)
            EXPECT_TRUE(g.StateOf(col, row) & gdSelected) << col << "," << row;
}

TEST(GridWidget, FocusedCellGetsAFocusRectUnlessItIsEdited)
{
    ProbeGrid g;
    ShowFocused(g);
    ASSERT_TRUE(g.hasFocus());
    g.Render();
    ASSERT_EQ(g.focusRects.size(), 1u);
    // Shrunk by one pixel in the themed style.
    const TPixelRect cell = g.CellRect(1, 1);
    EXPECT_EQ(g.focusRects[0], (TPixelRect{cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1}));

    g.SetOptions(g.Options() | goEditing);
    g.OpenEditor();
    ASSERT_TRUE(g.EditorMode());
    g.Render();
    EXPECT_TRUE(g.StateOf(1, 1) & gdSelected);
    EXPECT_TRUE(g.StateOf(1, 1) & gdEditing);
    EXPECT_TRUE(g.focusRects.empty());
}

TEST(GridWidget, RowSelectDrawsOneFrameAndRowElements)
{
    ProbeGrid g;
    ShowFocused(g);
    g.SetOptions(g.Options() | goRowSelect);
    g.SetCurrentCell(2, 2, true, true);
    g.Render();
    ASSERT_EQ(g.focusRects.size(), 1u);
    const TPixelRect band = g.GridRectToClient(g.Selection(), false);
    EXPECT_EQ(g.focusRects[0], (TPixelRect{band.Left + 1, band.Top + 1, band.Right - 1, band.Bottom - 1}));
    for (int col = 1; col <= 4; ++col)
        EXPECT_TRUE(g.StateOf(col, 2) & gdSelected) << col;
    EXPECT_EQ(g.RowSelectPartOf(1, gdSelected), ProbeGrid::rspLeft);
    EXPECT_EQ(g.RowSelectPartOf(2, gdSelected), ProbeGrid::rspCenter);
    EXPECT_EQ(g.RowSelectPartOf(4, gdSelected), ProbeGrid::rspRight);
    g.SetDrawingStyle(gdsClassic);
    EXPECT_EQ(g.RowSelectPartOf(2, gdSelected), ProbeGrid::rspNone);
}

TEST(GridWidget, ZeroWidthColumnIsNotPainted)
{
    ProbeGrid g;
    g.SetColWidths(2, 0);
    g.show();
    g.Render();
    EXPECT_EQ(g.painted.count({2, 1}), 0u);
    EXPECT_EQ(g.painted.count({1, 1}), 1u);
    // Column 3 starts right after column 2's line.
    EXPECT_EQ(g.painted.at({3, 1}).rect.Left, g.painted.at({1, 1}).rect.Right + 2);
}

TEST(GridWidget, ClassicGridLinesOnSilverAreGrey)
{
    ProbeGrid g;
    g.SetDrawingStyle(gdsClassic);
    g.SetColor(clSilver);
    g.show();
    const QImage image = g.Render();
    // Column 3 spans 195..258 with its line at 259; row 3 spans 75..98.
    EXPECT_EQ(image.pixelColor(259, 85), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(image.pixelColor(230, 85), QColor(0xC0, 0xC0, 0xC0));
    // On the default window colour the classic lines are silver.
    g.SetColor(clWindow);
    const QImage plain = g.Render();
    EXPECT_EQ(plain.pixelColor(259, 85), QColor(0xC0, 0xC0, 0xC0));
}

TEST(GridWidget, PressedFixedCellContentMovesOnePixel)
{
    ProbeGrid g;
    g.show();
    g.FHotTrackCell.Rect = {2, 0, 2, 0};
    g.FHotTrackCell.Pressed = true;
    g.Render();
    const TPixelRect cell = g.CellRect(2, 0);
    EXPECT_EQ(g.painted.at({2, 0}).rect, (TPixelRect{cell.Left + 1, cell.Top + 1, cell.Right + 1, cell.Bottom + 1}));
    EXPECT_TRUE(g.StateOf(2, 0) & gdPressed);
    EXPECT_FALSE(g.StateOf(2, 0) & gdHotTrack);   // hot look only with goFixedHotTrack
    g.SetOptions(g.Options() | goFixedHotTrack);
    g.Render();
    EXPECT_TRUE(g.StateOf(2, 0) & gdHotTrack);
    EXPECT_EQ(g.painted.at({1, 0}).rect, g.CellRect(1, 0));
}

TEST(GridWidget, EveryDrawingStylePaintsEveryShownCell)
{
    for (TGridDrawingStyle style : {gdsThemed, gdsGradient, gdsClassic}) {
        ProbeGrid g;
        g.SetRowCount(1000);
        g.SetColCount(30);
        g.SetDrawingStyle(style);
        g.show();
        const QImage image = g.Render();
        const TGridLayout layout = g.CalcLayout();
        const int rows = layout.Vert.LastFullVisible + 2;   // the partly shown one too
        const int cols = layout.Horz.LastFullVisible + 2;
        EXPECT_EQ(int(g.painted.size()), rows * cols) << style;
        // Nothing is left unpainted (the image started magenta).
        bool untouched = false;
        for (int y = 0; y < image.height() && !untouched; y += 3)
            for (int x = 0; x < image.width() && !untouched; x += 3)
                untouched = image.pixelColor(x, y) == QColor(Qt::magenta);
        EXPECT_FALSE(untouched) << style;
    }
}

TEST(GridWidget, ScrollBarsFollowTheModel)
{
    ProbeGrid g;
    g.SetProportionalScrolling(true);
    g.SetRowCount(1000);
    g.SetColCount(30);
    g.show();
    QApplication::processEvents();
    QScrollBar *vbar = g.verticalScrollBar();
    const TGridCore::TScrollInfo info = g.GetScrollInfo(sbVertical);
    EXPECT_TRUE(vbar->isVisible());
    EXPECT_TRUE(g.horizontalScrollBar()->isVisible());
    EXPECT_EQ(vbar->maximum(), info.MaxPos());
    EXPECT_EQ(vbar->maximum(), 32767);
    EXPECT_EQ(vbar->pageStep(), info.Page);
    EXPECT_GT(info.Page, 0);
    // The model's client is the viewport.
    EXPECT_EQ(g.CalcLayout().Vert.ClientExtent, g.viewport()->height());

    // A click on the arrow is a line step; the bar shows the grid's position.
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g.TopRow(), 2);
    EXPECT_EQ(vbar->value(), g.GetScrollInfo(sbVertical).Pos);
    vbar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(g.TopRow(), g.MaxTopLeftFor({29, 999}).Y);
    EXPECT_EQ(vbar->value(), 32767);

    // Dragging the thumb: the view follows only with goThumbTracking, and
    // settles on the release.
    vbar->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_EQ(g.TopRow(), 1);
    vbar->setSliderDown(true);
    vbar->setSliderPosition(16384);
    EXPECT_EQ(g.TopRow(), 1);
    vbar->setSliderDown(false);
    const int expected = 1 + MulDiv(16384, g.MaxTopLeftFor({29, 999}).Y - 1, 32767);
    EXPECT_EQ(g.TopRow(), expected);
    g.SetOptions(g.Options() | goThumbTracking);
    vbar->setSliderDown(true);
    vbar->setSliderPosition(0);
    EXPECT_EQ(g.TopRow(), 1);
    vbar->setSliderDown(false);

    // Growing the window until everything fits hides both bars.
    g.SetRowCount(5);
    g.SetColCount(3);
    QApplication::processEvents();
    EXPECT_FALSE(vbar->isVisible());
    EXPECT_FALSE(g.horizontalScrollBar()->isVisible());
    EXPECT_EQ(g.TopRow(), 1);
}

TEST(GridWidget, ShortMovesScrollPixelsLongOnesRepaint)
{
    ProbeGrid g;
    g.SetRowCount(1000);
    g.show();
    QApplication::processEvents();
    g.ResetCounters();
    g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(g.scrolls, 1);
    EXPECT_EQ(g.fullUpdates, 0);
    g.ResetCounters();
    g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(g.scrolls, 1);
    EXPECT_EQ(g.fullUpdates, 0);
    g.ResetCounters();
    g.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(g.scrolls, 0);
    EXPECT_EQ(g.fullUpdates, 1);
}

TEST(GridWidget, WheelMovesNothingOnTheBaseGrid)
{
    ProbeGrid g;
    g.SetRowCount(1000);
    g.show();
    QApplication::processEvents();
    QWheelEvent wheel(QPointF(100, 100), g.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.viewport(), &wheel);
    QWheelEvent onBar(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.verticalScrollBar(), &onBar);
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_EQ(g.Current(), (TGridCoord{1, 1}));
}

TEST(GridWidget, RightToLeftCellsAreMirroredForTheirContent)
{
    ProbeGrid g;
    TPixelRect drawn;
    g.OnDrawCell = [&](TCustomDrawGridEx *, QPainter &, int col, int row, const TPixelRect &rect, TGridDrawState) {
        if (col == 0 && row == 0)
            drawn = rect;
    };
    g.setLayoutDirection(Qt::RightToLeft);
    g.show();
    g.Render();
    const int cw = g.viewport()->width();
    EXPECT_EQ(drawn, (TPixelRect{cw - 64, 0, cw, 24}));
    EXPECT_EQ(g.CellRect(0, 0), drawn);
    // Hit tests agree with what is drawn.
    EXPECT_EQ(g.MouseCoord(cw - 10, 10), (TGridCoord{0, 0}));
}

TEST(GridWidget, DrawCellEventSeesEveryShownCell)
{
    ProbeGrid g;
    int calls = 0;
    g.OnDrawCell = [&](TCustomDrawGridEx *sender, QPainter &canvas, int, int, const TPixelRect &, TGridDrawState) {
        ++calls;
        EXPECT_EQ(sender->Canvas(), &canvas);
    };
    g.show();
    g.Render();
    EXPECT_EQ(calls, int(g.painted.size()));
    EXPECT_EQ(g.Canvas(), nullptr);
}

} // namespace

namespace {

TEST(GridWidget, FontPrefersUnshapedTextAlsoWhenChanged)
{
    ProbeGrid g;
    EXPECT_TRUE(g.font().styleStrategy() & QFont::PreferNoShaping);
    QFont other(QStringLiteral("Serif"), 14);
    g.setFont(other);
    EXPECT_TRUE(g.font().styleStrategy() & QFont::PreferNoShaping);
    EXPECT_EQ(g.font().pointSize(), 14);
}

} // namespace
