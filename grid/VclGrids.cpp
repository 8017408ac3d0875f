#include "grid/VclGrids.h"

#include "grid/InplaceEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

using namespace GridColors;

TCustomGridEx::TCustomGridEx(QWidget *parent) : QAbstractScrollArea(parent)
{
    FGradientEndColor = GetShadowColor(RGBToColor(0xF0, 0xF0, 0xF0), -25);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel of the viewport is painted by the grid itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    viewport()->grabGesture(Qt::PanGesture);
    SetBorderStyle(bsSingle);
    ApplyBarPolicies();
    for (TScrollBarKind bar : {sbHorizontal, sbVertical}) {
        QScrollBar *sb = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
        sb->setRange(0, 0);
        sb->setSingleStep(1);
        sb->installEventFilter(this);
        connect(sb, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { OnScrollAction(bar, action); });
        connect(sb, &QAbstractSlider::sliderReleased, this, [this, bar] { OnSliderReleased(bar); });
    }
    UpdateInternalDrawingStyle();
    UseUnshapedTextWhereItReads();
    resize(FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
}

// Hundreds of cell texts are drawn per frame; skipping the optional shaping
// features (kerning, ligatures) of simple scripts halves that cost, while
// scripts that need shaping to be legible still get it.
void TCustomGridEx::UseUnshapedTextWhereItReads()
{
    QFont f = font();
    if (f.styleStrategy() & QFont::PreferNoShaping)
        return;
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    setFont(f);
}

TCustomGridEx::~TCustomGridEx() = default;

// ---------------------------------------------------------------- appearance

void TCustomGridEx::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    viewport()->update();
}

void TCustomGridEx::SetFixedColor(TColor value)
{
    if (value == FFixedColor)
        return;
    FFixedColor = value;
    RefreshGrid();
}

void TCustomGridEx::SetGradientStartColor(TColor value)
{
    FGradientStartColor = value;
    RefreshGrid();
}

void TCustomGridEx::SetGradientEndColor(TColor value)
{
    FGradientEndColor = value;
    RefreshGrid();
}

void TCustomGridEx::SetDrawingStyle(TGridDrawingStyle value)
{
    FDrawingStyle = value;
    UpdateInternalDrawingStyle();
    viewport()->update();
}

void TCustomGridEx::UpdateInternalDrawingStyle()
{
    // The widget always has a style to draw the themed elements with.
    FInternalDrawingStyle = FDrawingStyle;
}

void TCustomGridEx::SetDefaultDrawing(bool value)
{
    FDefaultDrawing = value;
    viewport()->update();
}

void TCustomGridEx::SetBorderStyle(TBorderStyle value)
{
    FBorderStyle = value;
    setFrameStyle(value == bsSingle ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TCustomGridEx::SetCustomStyleActive(bool value)
{
    FCustomStyleActive = value;
    viewport()->update();
}

int TCustomGridEx::CharsToColWidth(int textLength, const QString &caption, void *)
{
    const QFontMetrics fm(font());
    int width = textLength * fm.horizontalAdvance(QLatin1Char('0')) + 4;
    if (!caption.isEmpty())
        width = std::max(width, fm.horizontalAdvance(caption) + 4);
    return width;
}

int TCustomGridEx::TextWidthToColWidth(int textLength, const QString &caption, void *columnObj)
{
    return CharsToColWidth(textLength, caption, columnObj);
}

// ---------------------------------------------------------------- the window

int TCustomGridEx::ClientWidth() const
{
    return viewport()->width();
}

int TCustomGridEx::ClientHeight() const
{
    return viewport()->height();
}

bool TCustomGridEx::IsShowing() const
{
    return isVisible();
}

bool TCustomGridEx::IsRightToLeft() const
{
    return layoutDirection() == Qt::RightToLeft;
}

void TCustomGridEx::InvalidateClientRect(const TPixelRect &rect)
{
    if (rect.IsEmpty())
        return;
    if (FGrowthHeld)
        FHeldRegion += rect.ToQRect();
    else
        viewport()->update(rect.ToQRect());
}

void TCustomGridEx::InvalidateClient()
{
    if (FGrowthHeld)
        FHeldRegion = viewport()->rect();
    else
        viewport()->update();
}

void TCustomGridEx::ScrollClientRect(int dx, int dy, const TPixelRect &clip)
{
    if (clip.IsEmpty())
        return;
    // Held, the pixels are not moved: the whole view is painted at the end.
    if (FGrowthHeld)
        FHeldRegion = viewport()->rect();
    else
        viewport()->scroll(dx, dy, clip.ToQRect());
}

void TCustomGridEx::PaceGrowthPainting()
{
    if (FGrowthHeld)
        return;
    if (!FGrowthFrame.isValid() || FGrowthFrame.elapsed() >= GrowthFrameMs || !isVisible()) {
        FGrowthFrame.start();
        return;
    }
    FGrowthHeld = true;
    FHeldRegion = QRegion();
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setUpdatesEnabled(false);
    FGrowthTimer.start(int(std::max<qint64>(1, GrowthFrameMs - FGrowthFrame.elapsed())), this);
}

void TCustomGridEx::ReleaseGrowthPainting()
{
    FGrowthTimer.stop();
    if (!FGrowthHeld)
        return;
    FGrowthHeld = false;
    FGrowthFrame.start();
    // Updates back on: each bar repaints as it now is.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setUpdatesEnabled(true);
    if (!FHeldRegion.isEmpty())
        viewport()->update(FHeldRegion);
    FHeldRegion = QRegion();
}

void TCustomGridEx::ApplyBarPolicies()
{
    for (TScrollBarKind bar : {sbHorizontal, sbVertical})
        ScrollBarChanged(bar);
}

// A bar shows exactly when the model's values can scroll; its visibility is
// set here at once (not left to the scroll area's deferred check) so that the
// client size the range computation reads is always current.
void TCustomGridEx::ScrollBarChanged(TScrollBarKind bar)
{
    const TScrollInfo &info = GetScrollInfo(bar);
    const bool horz = bar == sbHorizontal;
    QScrollBar *sb = horz ? horizontalScrollBar() : verticalScrollBar();
    const Qt::ScrollBarPolicy policy = HasBar(bar) && info.CanScroll() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    sb->setPageStep(info.Page);
    sb->setRange(info.Min, info.MaxPos());
    // Qt lays a horizontal bar out from the right in a right-to-left
    // layout; the model's position counts from the left.
    const int value = horz && IsRightToLeft() ? info.Min + info.MaxPos() - info.Pos : info.Pos;
    if (!sb->isSliderDown())
        sb->setValue(value);
    if (horz && horizontalScrollBarPolicy() != policy)
        setHorizontalScrollBarPolicy(policy);
    else if (!horz && verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

int TCustomGridEx::ScrollBarExtent(TScrollBarKind bar) const
{
    return bar == sbHorizontal ? horizontalScrollBar()->sizeHint().height() : verticalScrollBar()->sizeHint().width();
}

int TCustomGridEx::ZeroCharWidth() const
{
    return QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
}

void TCustomGridEx::FocusForScrollCommand()
{
    if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) && !hasFocus())
        setFocus(Qt::OtherFocusReason);
}

bool TCustomGridEx::HasActiveFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus)) && window()->isActiveWindow();
}

void TCustomGridEx::Click()
{
    if (OnClick)
        OnClick(this);
}

void TCustomGridEx::NotifyFixedCellClick(int col, int row)
{
    if (OnFixedCellClick)
        OnFixedCellClick(this, col, row);
}

// ---------------------------------------------------------------- scroll bars

void TCustomGridEx::OnScrollAction(TScrollBarKind bar, int action)
{
    QScrollBar *sb = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    const TScrollInfo &info = GetScrollInfo(bar);
    // In a right-to-left layout Qt's horizontal bar runs from the right; the
    // model's commands are those of a bar that runs from the left.
    const bool mirrored = bar == sbHorizontal && IsRightToLeft();
    auto modelPos = [&](int qtValue) { return mirrored ? info.Min + info.MaxPos() - qtValue : qtValue; };
    TScrollCode code;
    int pos = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = mirrored ? scLineUp : scLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = mirrored ? scLineDown : scLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = mirrored ? scPageUp : scPageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = mirrored ? scPageDown : scPageUp; break;
    case QAbstractSlider::SliderToMinimum: code = scTop; break;
    case QAbstractSlider::SliderToMaximum: code = scBottom; break;
    case QAbstractSlider::SliderMove:
        code = sb->isSliderDown() ? scThumbTrack : scThumbPosition;
        pos = modelPos(sb->sliderPosition());
        break;
    default:
        return;
    }
    HandleScrollCommand(bar, code, pos, true);
    // The slider applies its own step after this signal; it is replaced by
    // the position the grid set. A dragged thumb stays under the pointer.
    if (!sb->isSliderDown()) {
        const TScrollInfo &now = GetScrollInfo(bar);
        sb->setSliderPosition(mirrored ? now.Min + now.MaxPos() - now.Pos : now.Pos);
    }
}

void TCustomGridEx::OnSliderReleased(TScrollBarKind bar)
{
    QScrollBar *sb = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    const TScrollInfo &info = GetScrollInfo(bar);
    const bool mirrored = bar == sbHorizontal && IsRightToLeft();
    const int pos = mirrored ? info.Min + info.MaxPos() - sb->sliderPosition() : sb->sliderPosition();
    HandleScrollCommand(bar, scThumbPosition, pos, true);
    ScrollBarChanged(bar);
}

// ---------------------------------------------------------------- Qt events

void TCustomGridEx::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    if (IsRightToLeft())
        InvalidateClient();
}

void TCustomGridEx::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateScrollRange();
}

void TCustomGridEx::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
        ApplyBarPolicies();
        InvalidateClient();
        break;
    case QEvent::FontChange:
        UseUnshapedTextWhereItReads();
        if (FInplaceEdit)
            FInplaceEdit->setFont(font());
        break;
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        UpdateInternalDrawingStyle();
        InvalidateClient();
        break;
    default:
        break;
    }
}

void TCustomGridEx::scrollContentsBy(int, int)
{
    // The grid moves its own pixels when its first lines change.
}

bool TCustomGridEx::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel over a scroll bar belongs to the grid, as the bars are part of it.
    if (event->type() == QEvent::Wheel && (watched == horizontalScrollBar() || watched == verticalScrollBar())) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TCustomDrawGridEx

TCustomDrawGridEx::TCustomDrawGridEx(QWidget *parent) : TCustomGridEx(parent)
{
}

void TCustomDrawGridEx::PaintCell(QPainter &canvas, int col, int row, const TPixelRect &rect, TGridDrawState state)
{
    if (!OnDrawCell)
        return;
    if (!IsRightToLeft()) {
        OnDrawCell(this, canvas, col, row, rect, state);
        return;
    }
    // The handler draws unmirrored text into the mirrored cell rectangle.
    const int cw = ClientWidth();
    const TPixelRect mirrored{cw - rect.Right, rect.Top, cw - rect.Left, rect.Bottom};
    canvas.save();
    canvas.resetTransform();
    OnDrawCell(this, canvas, col, row, mirrored, state);
    canvas.restore();
}

bool TCustomDrawGridEx::CanSelectCell(int col, int row)
{
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, col, row, canSelect);
    return canSelect;
}

QString TCustomDrawGridEx::GetEditorText(int col, int row)
{
    QString value;
    if (OnGetEditText)
        OnGetEditText(this, col, row, value);
    return value;
}

QString TCustomDrawGridEx::GetEditorMask(int col, int row)
{
    QString value;
    if (OnGetEditMask)
        OnGetEditMask(this, col, row, value);
    return value;
}

void TCustomDrawGridEx::SetEditText(int col, int row, const QString &value, int index)
{
    if (OnSetEditText)
        OnSetEditText(this, col, row, value, index);
}

void TCustomDrawGridEx::AfterColumnMove(int fromIndex, int toIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, fromIndex, toIndex);
}

void TCustomDrawGridEx::AfterRowMove(int fromIndex, int toIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, fromIndex, toIndex);
}

void TCustomDrawGridEx::NotifyTopLeftChanged()
{
    TCustomGridEx::NotifyTopLeftChanged();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}
