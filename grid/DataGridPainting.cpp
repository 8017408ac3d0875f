// The data grid's look: cell painting with row marks and sort buttons,
// automatic column sizing, sort requests and caption hints.

#include "grid/DataGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

const QChar CurrentRowMark(0x276F);   // ❯
const QChar EditRowMark(0x2731);      // ✱
constexpr int MaxPaintedChars = 1000;
constexpr int MaxMeasuredChars = 2048;
constexpr int MinAutoWidth = 30;
constexpr int MaxBlobWidth = 400;

Qt::Alignment HorizontalFlag(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    case taLeftJustify: break;
    }
    return Qt::AlignLeft;
}

} // namespace

QString TDataGrid::RowMark(int row) const
{
    if (row < FixedRows())
        return {};
    if (row == Row())
        return QString(row == FEditRecord ? EditRowMark : CurrentRowMark);
    if (FGridMode == gmEditInsert && row == RowCount() - 1)
        return QStringLiteral("+");
    return {};
}

bool TDataGrid::IsOnSortButton(int col, int row, int x) const
{
    if (!FShowSortButtons || FTransposed || row != 0 || col < FixedCols() || col >= ColCount())
        return false;
    const TPixelRect cell = CellRect(col, 0);
    if (cell.IsEmpty())
        return false;
    // The button stands at the right of the cell as it reads, also when the
    // layout is mirrored.
    return x >= cell.Right - (FSortButtonWidth + FCellMarginHorz) && x < cell.Right;
}

// ---------------------------------------------------------------- painting

void TDataGrid::PaintCell(QPainter &canvas, int col, int row, const TPixelRect &rect, TGridDrawState state)
{
    canvas.save();
    QRect r = rect.ToQRect();
    if (IsRightToLeft()) {
        // The canvas is mirrored; the cell's content is drawn the right way round.
        const int cw = ClientWidth();
        canvas.resetTransform();
        r = QRect(cw - rect.Right, rect.Top, rect.Width(), rect.Height());
    }
    canvas.setFont(font());
    const QPalette &pal = palette();
    const bool fixed = state & gdFixed;
    QColor textColor = pal.color(fixed ? QPalette::WindowText : QPalette::Text);

    if (!fixed) {
        const TSelectionType selType = GetSelectionType();
        bool selected = state & gdSelected;
        if ((selType == stCols && FSelectedCols.Contains(col)) || (selType == stRows && FSelectedRows.Contains(row)))
            selected = true;
        const bool underEditor = col == Col() && row == Row() && EditorShown();
        QColor back;
        if (!selected || underEditor) {
            back = FShowAltRowColor && row % 2 == 0 ? TColorToQColor(FAltRowColor, pal) : pal.color(QPalette::Base);
        } else if (!HasActiveFocus()) {
            back = pal.color(QPalette::Button);
        } else if (FUseAltHighlight && !CustomStyleActive()) {
            back = QColor(135, 205, 250);
        } else {
            back = pal.color(QPalette::Highlight);
            textColor = pal.color(QPalette::HighlightedText);
        }
        canvas.fillRect(r, back);
        if (underEditor) {
            canvas.restore();
            return;
        }
    }

    TAlignment alignment = taLeftJustify;
    if (!FTransposed) {
        if (const TColInfo *info = DisplayCol(col)) {
            alignment = row == 0 ? info->CaptionAlignment : info->Alignment;
            if (info->IsReadOnly())
                textColor = TColorToQColor(clRed, pal);
        }
    }

    if (FixedCols() > 0 && col == 0) {
        const QString mark = RowMark(row);
        if (!mark.isEmpty()) {
            QFont markFont = font();
            markFont.setBold(mark != QString(EditRowMark));
            canvas.setFont(markFont);
            canvas.setPen(textColor);
            canvas.drawText(r.adjusted(FCellMarginHorz, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            mark);
            canvas.setFont(font());
        }
    }

    QRect textRect = r.adjusted(FCellMarginHorz, 0, -FCellMarginHorz, 0);
    if (FShowSortButtons && !FTransposed && row == 0 && col >= FixedCols()) {
        PaintSortButton(canvas, r, col);
        textRect.setRight(textRect.right() - (FSortButtonWidth + FCellMarginHorz));
    }

    QString text = GetCellText(col, row, true);
    if (!text.isEmpty() && textRect.width() > 0) {
        text = MakeControlCharsVisible(text.left(MaxPaintedChars));
        const Qt::Alignment horz = col == 0 ? Qt::AlignRight : HorizontalFlag(alignment);
        if (FShowCellEllipses && row >= FixedRows())
            text = canvas.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        canvas.setPen(textColor);
        canvas.drawText(textRect, horz | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    canvas.restore();
}

void TDataGrid::PaintSortButton(QPainter &canvas, const QRect &cell, int col)
{
    const int side = FSortButtonWidth;
    const QRect inner = cell.adjusted(FCellMarginHorz, 0, -FCellMarginHorz, 0);
    // Centred vertically; an odd spare pixel goes above.
    const QRect button(inner.right() + 1 - side, cell.top() + (cell.height() - side + 1) / 2, side, side);
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = button;
    option.state |= col == FSortButtonDownCol ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &canvas, this);

    const TColInfo *info = DisplayCol(col);
    const TSortDir dir = info ? info->SortDir : sdNone;
    if (dir == sdNone)
        return;
    const int size = std::max(1, 3 * logicalDpiY() / 96);
    const QPoint c = button.center();
    const int left = c.x() - size;
    const int top = c.y() - (size / 2 + 1);
    QPolygon arrow;
    if (dir == sdAsc)
        arrow << QPoint(left, top + size) << QPoint(left + 2 * size, top + size) << QPoint(left + size, top);
    else
        arrow << QPoint(left, top) << QPoint(left + 2 * size, top) << QPoint(left + size, top + size);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(palette().color(QPalette::ButtonText));
    canvas.drawPolygon(arrow);
    canvas.restore();
}

// ---------------------------------------------------------------- sizing

void TDataGrid::AutoSize(TAutoSizeType autoSizeType, TAutoSizeUseRows autoSizeRecords, int col)
{
    const QFontMetrics fm(font());
    auto measure = [this](const QString &text) { return GetTextWidth(text); };

    BeginUpdate();
    const bool rowbarOnly = autoSizeType == astRowbarOnly || !OnGetCellData;
    TGridDisplayState saved;
    if (!rowbarOnly)
        GetGridDisplayState(saved);
    try {
        SetDefaultRowHeight(fm.height() + 2 * FCellMarginVert);
        const int widest = 18 * fm.horizontalAdvance(QLatin1Char('M'));
        const QString eights = QStringLiteral("88");
        if (!FTransposed) {
            const QString numbers = FShowRowNumbers ? QString::number(RowCount()) + eights : eights;
            SetColWidths(0, std::max(measure(numbers), 1));
        } else {
            SetColWidths(0, measure(eights));
            int captions = MinAutoWidth;
            for (int r = FixedRows(); r < RowCount(); ++r)
                captions = std::max(captions, measure(MakeControlCharsVisible(GetCellText(1, r, false))));
            SetColWidths(1, captions);
        }
        if (!rowbarOnly) {
            int firstRow = FixedRows();
            int lastRow = RowCount() - 1 - (FGridMode == gmEditInsert ? 1 : 0);
            if (autoSizeRecords == asrVisible) {
                firstRow = TopRow();
                lastRow = std::min(lastRow, TopRow() + VisibleRowCount() + 1);
            }
            const int firstCol = col == -1 ? FixedCols() : col;
            const int lastCol = col == -1 ? ColCount() - 1 : col;
            int fixedWidth = 0;
            for (int c = 0; c < FixedCols(); ++c)
                fixedWidth += GetColWidths(c);
            const int free = ClientWidth() - fixedWidth;
            // Transposed, only the records in view are measured.
            const int lastMeasured = FTransposed ? LeftCol() + (std::max(free, 0) + MinAutoWidth - 1) / MinAutoWidth + 1
                                                 : lastCol;
            const bool captions = autoSizeType == astTitle || autoSizeType == astBoth;
            const bool data = autoSizeType == astData || autoSizeType == astBoth;
            std::vector<std::pair<int, int>> widths;
            for (int c = firstCol; c <= lastCol && c < ColCount(); ++c) {
                if (c < FixedCols())
                    continue;
                const TColInfo *info = FTransposed ? nullptr : DisplayCol(c);
                if (FTransposed && (c < LeftCol() || c > lastMeasured)) {
                    widths.emplace_back(c, widest);
                    continue;
                }
                int width = MinAutoWidth;
                if (info) {
                    width = std::max(width, info->MinWidth);
                    if (captions) {
                        int caption = measure(info->Caption);
                        if (FGridMode != gmBrowse || FShowSortButtons)
                            caption += FSortButtonWidth + 2 * FCellMarginHorz;
                        width = std::max(width, caption);
                    }
                }
                if (data) {
                    for (int r = firstRow; r <= lastRow; ++r) {
                        const QString text = GetCellText(c, r, false);
                        int w;
                        if (text.size() > MaxMeasuredChars)
                            w = 2 * ClientWidth();
                        else
                            w = measure(text.isEmpty() ? FNullText : MakeControlCharsVisible(text));
                        width = std::max(width, w);
                    }
                }
                if (info && info->IsBlob())
                    width = std::min(width, MaxBlobWidth);
                widths.emplace_back(c, width);
            }
            const int cap = std::max(free - MinAutoWidth, widest);
            for (size_t i = 0; i < widths.size(); ++i) {
                int width = widths[i].second;
                if (width > cap) {
                    const bool last = i + 1 == widths.size();
                    if (!last && widths.size() > 1 && widest < free)
                        width = std::max(widest, free / 2);
                    else
                        width = cap;
                }
                SetColWidths(widths[i].first, width);
            }
            SetGridDisplayState(saved);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---------------------------------------------------------------- sorting

void TDataGrid::ClearAllSortIndicators()
{
    for (const auto &info : FDataColList)
        info->SortDir = sdNone;
    InvalidateGridRow(0);
}

void TDataGrid::SortColumn(int displayIndex, TSortDir sortDir, bool toggle, bool addToSort)
{
    Q_UNUSED(toggle);
    TColInfo *info = DisplayCol(displayIndex);
    if (!info)
        return;
    if (FAutoSortButtonHandling && !addToSort)
        ClearAllSortIndicators();
    info->SortDir = sortDir;
    InvalidateGridCell(displayIndex, 0);
    if (!OnSortButtonClickedEvent)
        return;
    bool clearSelections = true;
    bool allow = true;
    OnSortButtonClickedEvent(this, addToSort ? Qt::ControlModifier : Qt::NoModifier, info->DataCol(), sortDir,
                             clearSelections, allow);
    if (!allow) {
        info->SortDir = sdNone;
        InvalidateGridCell(displayIndex, 0);
    } else if (clearSelections) {
        ClearSelections(false, true, true);
    }
}

void TDataGrid::SortButtonReleased(int col, int row, int x, Qt::KeyboardModifiers shift)
{
    const int down = FSortButtonDownCol;
    FSortButtonDownCol = -1;
    InvalidateGridCell(down, 0);
    TColInfo *info = DisplayCol(down);
    if (!info || col != down || !IsOnSortButton(col, row, x))
        return;
    TSortDir wanted = info->SortDir;
    if (FAutoSortButtonHandling)
        wanted = wanted == sdAsc ? sdDesc : sdAsc;
    bool clearSelections = true;
    bool allow = true;
    if (OnSortButtonClickedEvent)
        OnSortButtonClickedEvent(this, shift, info->DataCol(), wanted, clearSelections, allow);
    if (!allow)
        return;
    if (FAutoSortButtonHandling) {
        // With Ctrl the column joins the sort order; it shows its direction
        // and the others keep theirs.
        if (!(shift & Qt::ControlModifier))
            ClearAllSortIndicators();
        info->SortDir = wanted;
        InvalidateGridCell(down, 0);
    }
    if (clearSelections)
        ClearSelections(false, true, true);
}

// ---------------------------------------------------------------- hints

bool TDataGrid::HintVisible() const
{
    return FHintWnd && FHintWnd->isVisible();
}

void TDataGrid::HideHint()
{
    if (FHintWnd)
        FHintWnd->hide();
    FHintCell = {-1, -1};
}

void TDataGrid::UpdateHint(QPoint pos)
{
    if (!FShowHeaderHints) {
        HideHint();
        return;
    }
    const TGridCoord cell = MouseCoord(pos.x(), pos.y());
    if (cell.Y != 0 || cell.X <= 0) {
        HideHint();
        return;
    }
    if (!(cell == FHintCell))
        HideHint();
    const QString caption = GetCellText(cell.X, 0, false);
    const int room = GetColWidths(cell.X) - 2 * FCellMarginHorz - (FShowSortButtons ? FSortButtonWidth : 0);
    if (QFontMetrics(font()).horizontalAdvance(caption) <= room
        || QGuiApplication::applicationState() != Qt::ApplicationActive) {
        HideHint();
        return;
    }
    if (!FHintWnd) {
        FHintWnd = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        FHintWnd->setForegroundRole(QPalette::ToolTipText);
        FHintWnd->setBackgroundRole(QPalette::ToolTipBase);
        FHintWnd->setAutoFillBackground(true);
        FHintWnd->setWordWrap(true);
        FHintWnd->setMargin(2);
    }
    FHintWnd->setText(caption);
    if (const QScreen *screen = this->screen())
        FHintWnd->setMaximumWidth(screen->geometry().width());
    FHintWnd->adjustSize();
    const TPixelRect r = CellRect(cell.X, 0);
    FHintWnd->move(viewport()->mapToGlobal(QPoint(r.Left, r.Top + DefaultRowHeight() + 4)));
    if (!FHintWnd->isVisible())
        FHintWnd->show();
    FHintCell = cell;
}
