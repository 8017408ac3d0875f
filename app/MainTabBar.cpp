#include "app/MainTabBar.h"

#include "core/gui/ColorAdapter.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QToolTip>

namespace {

constexpr int kImageGap = 4;
// The space QTabBar keeps beside a tab button.
constexpr int kButtonPadding = 4;
// How much lower an inactive tab stands than the current one.
constexpr int kInactiveDrop = 2;

QColor inactiveFill(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    return window.lightness() < 128 ? window.lighter(135) : window.darker(112);
}

} // namespace

TMainTabBar::TMainTabBar(QWidget *parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("MainTabBar"));
    setMovable(true);
    setTabsClosable(true);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setDocumentMode(true);
    setDrawBase(false);
}

void TMainTabBar::SetLook(const TTabRowLook &look)
{
    if (auto *pages = qobject_cast<QTabWidget *>(parentWidget()))
        pages->setTabPosition(look.OnTop ? QTabWidget::North : QTabWidget::South);
    else
        setShape(look.OnTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    SetTabShape(look.Shape);
    SetStacked(look.Stacked);
}

void TMainTabBar::SetTabShape(TTabShape shape)
{
    if (shape == FShape)
        return;
    FShape = shape;
    // The shapes take different room beside the caption: setting the elide
    // mode again is what makes QTabBar lay its tabs out anew.
    setElideMode(elideMode());
    updateGeometry();
    updateRows();
    update();
}

void TMainTabBar::SetStacked(bool stacked)
{
    if (stacked == FStacked)
        return;
    FStacked = stacked;
    updateRows();
    updateGeometry();
    update();
}

int TMainTabBar::RowCount() const
{
    return FMultiRow ? FRowCount : 1;
}

bool TMainTabBar::AtBottom() const
{
    return shape() == QTabBar::RoundedSouth || shape() == QTabBar::TriangularSouth;
}

int TMainTabBar::leftInset() const
{
    return FShape == TTabShape::Slanted ? fontMetrics().height() / 2 : 0;
}

int TMainTabBar::rightInset() const
{
    switch (FShape) {
    case TTabShape::Slanted: return fontMetrics().height() / 2;
    case TTabShape::Notched: return fontMetrics().height() / 3;
    case TTabShape::Rounded: break;
    }
    return 0;
}

QSize TMainTabBar::tabSizeHint(int index) const
{
    // The width is worked out here in full rather than taken from QTabBar,
    // which counts the close button only while it exists: the same tab must
    // be as wide in one row as in several, or a row at the limit would flip
    // between the two layouts.
    const QSize base = QTabBar::tabSizeHint(index);
    QFont bold = font();
    bold.setBold(true);
    QStyleOptionTab opt;
    initStyleOption(&opt, index);
    int width = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this);
    width += QFontMetrics(bold).horizontalAdvance(tabText(index)) + kImageGap;
    if (!tabIcon(index).isNull())
        width += iconSize().width() + kImageGap;
    width += style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, this) + kButtonPadding;
    width += leftInset() + rightInset();
    return QSize(width, base.height());
}

int TMainTabBar::availableWidth() const
{
    if (auto *pages = qobject_cast<QTabWidget *>(parentWidget()); pages && documentMode())
        return pages->width();
    return width();
}

QList<QRect> TMainTabBar::wrappedCells(int width, int *rows) const
{
    QList<QRect> cells;
    int rowHeight = 0;
    for (int i = 0; i < count(); ++i)
        rowHeight = qMax(rowHeight, tabSizeHint(i).height());
    int x = 0;
    int row = 0;
    for (int i = 0; i < count(); ++i) {
        const int w = qMin(tabSizeHint(i).width(), qMax(1, width));
        if (x > 0 && x + w > width) {
            ++row;
            x = 0;
        }
        cells.append(QRect(x, row * rowHeight, w, rowHeight));
        x += w;
    }
    if (rows)
        *rows = count() > 0 ? row + 1 : 1;
    return cells;
}

bool TMainTabBar::needsRows(int width) const
{
    if (!FStacked || count() < 2)
        return false;
    int total = 0;
    for (int i = 0; i < count(); ++i)
        total += tabSizeHint(i).width();
    return total > width;
}

void TMainTabBar::updateRows()
{
    if (FUpdatingRows)
        return;
    FUpdatingRows = true;
    const bool multi = needsRows(availableWidth());
    const int oldRows = RowCount();
    if (multi != FMultiRow) {
        FMultiRow = multi;
        FPressedIndex = -1;
        // Several rows leave no place for the buttons QTabBar puts in its
        // single row.
        setUsesScrollButtons(!multi);
        setTabsClosable(!multi);
    }
    if (FMultiRow)
        FCells = wrappedCells(availableWidth(), &FRowCount);
    else {
        FCells.clear();
        FRowCount = 1;
    }
    FUpdatingRows = false;
    if (RowCount() != oldRows)
        updateGeometry();
    update();
}

QSize TMainTabBar::sizeHint() const
{
    const int width = availableWidth();
    if (!needsRows(width))
        return QTabBar::sizeHint();
    int rows = 1;
    const QList<QRect> cells = wrappedCells(width, &rows);
    const int height = cells.isEmpty() ? 0 : cells.last().bottom() + 1;
    return QSize(width, height);
}

QSize TMainTabBar::minimumSizeHint() const
{
    if (!FStacked)
        return QTabBar::minimumSizeHint();
    // Any width will do: the tabs wrap.
    return QSize(0, sizeHint().height());
}

void TMainTabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    updateRows();
}

void TMainTabBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    updateRows();
}

void TMainTabBar::tabLayoutChange()
{
    QTabBar::tabLayoutChange();
    updateRows();
}

void TMainTabBar::resizeEvent(QResizeEvent *event)
{
    QTabBar::resizeEvent(event);
    updateRows();
}

QRect TMainTabBar::TabRectAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    if (FMultiRow)
        return index < FCells.size() ? FCells.at(index) : QRect();
    return tabRect(index);
}

QPainterPath TMainTabBar::TabOutline(int index) const
{
    const QRect cell = TabRectAt(index);
    if (!cell.isValid())
        return {};
    // Drawn as for a row above the pages (open at the bottom), then mirrored
    // for a row below them.
    QRectF r(cell);
    r.adjust(0.5, 0, -0.5, 0);
    if (index != currentIndex())
        r.setTop(r.top() + kInactiveDrop);
    else
        r.setTop(r.top() + 0.5);
    const qreal x0 = r.left(), x1 = r.right(), y0 = r.top(), y1 = r.bottom();
    QPainterPath path;
    switch (FShape) {
    case TTabShape::Rounded: {
        const qreal radius = qMin<qreal>(6, r.height() / 3);
        path.moveTo(x0, y1);
        path.lineTo(x0, y0 + radius);
        path.arcTo(QRectF(x0, y0, 2 * radius, 2 * radius), 180, -90);
        path.lineTo(x1 - radius, y0);
        path.arcTo(QRectF(x1 - 2 * radius, y0, 2 * radius, 2 * radius), 90, -90);
        path.lineTo(x1, y1);
        break;
    }
    case TTabShape::Notched: {
        const qreal notch = qMin<qreal>(2 * rightInset(), r.height() / 2);
        path.moveTo(x0, y1);
        path.lineTo(x0, y0);
        path.lineTo(x1 - notch, y0);
        path.lineTo(x1, y0 + notch);
        path.lineTo(x1, y1);
        break;
    }
    case TTabShape::Slanted: {
        path.moveTo(x0, y1);
        path.lineTo(x0 + leftInset(), y0);
        path.lineTo(x1 - rightInset(), y0);
        path.lineTo(x1, y1);
        break;
    }
    }
    if (AtBottom()) {
        const qreal mirror = cell.top() + cell.bottom() + 1;
        path = QTransform(1, 0, 0, -1, 0, mirror).map(path);
    }
    return path;
}

int TMainTabBar::TabIndexAt(const QPoint &pos) const
{
    // Where outlines meet (slanted sides), the one drawn on top wins: the
    // current tab, then its neighbours as they are painted.
    const QPointF p = QPointF(pos) + QPointF(0.5, 0.5);
    const int current = currentIndex();
    if (current >= 0 && TabOutline(current).contains(p))
        return current;
    for (int i = count() - 1; i >= 0; --i)
        if (i != current && TabOutline(i).contains(p))
            return i;
    for (int i = 0; i < count(); ++i)
        if (TabRectAt(i).contains(pos))
            return i;
    return -1;
}

bool TMainTabBar::event(QEvent *event)
{
    if (FMultiRow && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = TabIndexAt(help->pos());
        const QString tip = index >= 0 ? tabToolTip(index) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, TabRectAt(index));
        return true;
    }
    return QTabBar::event(event);
}

void TMainTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int current = currentIndex();
    for (int i = 0; i < count(); ++i)
        if (i != current)
            paintTab(painter, i);

    // The line where the row meets the pages; the current tab opens into it.
    const QColor line = palette().color(QPalette::Dark);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(line);
    const int y = AtBottom() ? 0 : height() - 1;
    painter.drawLine(0, y, width() - 1, y);
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (current >= 0)
        paintTab(painter, current);
}

void TMainTabBar::paintTab(QPainter &painter, int index)
{
    const QRect cell = TabRectAt(index);
    if (!cell.isValid() || !cell.intersects(rect()))
        return;
    QStyleOptionTab opt;
    initStyleOption(&opt, index);
    opt.rect = cell;
    const bool current = index == currentIndex();
    const TMainTabColors colors = ColorsFor ? ColorsFor(index) : TMainTabColors();

    const QPainterPath outline = TabOutline(index);
    QColor fill = current ? palette().color(QPalette::Window) : inactiveFill(palette());
    if (colors.Background)
        fill = TColorToQColor(*colors.Background, palette());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(outline);
    // The open side is left unstroked only where the tab touches the pages.
    const bool touchesPages = !FMultiRow || (AtBottom() ? cell.top() == 0 : cell.bottom() == height() - 1);
    QPainterPath stroke = outline;
    if (!(current && touchesPages))
        stroke.closeSubpath();
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);

    // The caption, bold for the current tab, and the tab's image right of it.
    QFont f = font();
    f.setBold(current);
    painter.setFont(f);
    painter.setPen(colors.Text ? TColorToQColor(*colors.Text, palette()) : palette().color(QPalette::WindowText));
    const QIcon image = tabIcon(index);
    opt.icon = QIcon();
    QRect label;
    if (tabButton(index, QTabBar::RightSide) || tabButton(index, QTabBar::LeftSide))
        label = style()->subElementRect(QStyle::SE_TabBarTabText, &opt, this).adjusted(leftInset(), 0, 0, 0);
    else
        label = cell.adjusted(leftInset() + kImageGap, 0, -rightInset() - kImageGap, 0);
    const QRectF drawn = outline.boundingRect();
    label.setTop(int(drawn.top()));
    label.setBottom(int(drawn.bottom()));
    QRect textRect = label;
    const QSize imageSize = iconSize();
    if (!image.isNull())
        textRect.setRight(textRect.right() - imageSize.width() - kImageGap);
    const int textWidth = QFontMetrics(f).horizontalAdvance(opt.text);
    const int left = textRect.left() + qMax(0, (textRect.width() - textWidth) / 2);
    painter.drawText(QRect(left, textRect.top(), textRect.right() - left + 1, textRect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, opt.text);
    if (!image.isNull()) {
        const int x = qMin(left + textWidth + kImageGap, label.right() - imageSize.width() + 1);
        const int y = label.top() + (label.height() - imageSize.height()) / 2;
        image.paint(&painter, QRect(QPoint(x, y), imageSize));
    }
}

void TMainTabBar::mousePressEvent(QMouseEvent *event)
{
    emit MousePressed(event->button());
    // The middle button closes a tab on release; it must not start a drag.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    if (!FMultiRow) {
        QTabBar::mousePressEvent(event);
        return;
    }
    // QTabBar knows only its single row: in several rows the press is ours.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = TabIndexAt(event->position().toPoint());
    if (index >= 0) {
        setCurrentIndex(index);
        FPressedIndex = index;
        FPressPos = event->position().toPoint();
    }
    event->accept();
}

void TMainTabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!FMultiRow) {
        QTabBar::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (FPressedIndex < 0 || !(event->buttons() & Qt::LeftButton) || !isMovable()
        || (pos - FPressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const int to = TabIndexAt(pos);
    if (to >= 0 && to != FPressedIndex) {
        moveTab(FPressedIndex, to);
        FPressedIndex = to;
    }
}

void TMainTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    const int index = TabIndexAt(event->position().toPoint());
    const QPoint global = event->globalPosition().toPoint();
    if (FMultiRow)
        FPressedIndex = -1;
    else if (button != Qt::MiddleButton)
        QTabBar::mouseReleaseEvent(event);
    emit MouseReleased(index, button, global);
}

void TMainTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && TabIndexAt(event->position().toPoint()) < 0) {
        emit EmptyAreaDoubleClicked();
        event->accept();
        return;
    }
    if (FMultiRow) {
        event->accept();
        return;
    }
    QTabBar::mouseDoubleClickEvent(event);
}
