#include "app/MainTabBar.h"

#include "core/gui/ColorAdapter.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

namespace {

constexpr int kImageGap = 4;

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
}

QSize TMainTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    // Room for the bold caption of the current tab, so that a change of tab
    // does not shift the row.
    QFont bold = font();
    bold.setBold(true);
    const QString text = tabText(index);
    size.rwidth() += QFontMetrics(bold).horizontalAdvance(text) - fontMetrics().horizontalAdvance(text) + kImageGap;
    return size;
}

void TMainTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        if (!opt.rect.isValid())
            continue;
        const TMainTabColors colors = ColorsFor ? ColorsFor(i) : TMainTabColors();
        const QIcon image = opt.icon;
        opt.icon = QIcon();

        painter.drawControl(QStyle::CE_TabBarTabShape, opt);
        const QRect label = style()->subElementRect(QStyle::SE_TabBarTabText, &opt, this);
        if (colors.Background) {
            QRect fill = opt.rect.adjusted(2, 2, -2, 0);
            painter.fillRect(fill, TColorToQColor(*colors.Background, palette()));
        }

        QFont f = font();
        f.setBold(i == currentIndex());
        painter.setFont(f);
        QColor text = colors.Text ? TColorToQColor(*colors.Text, palette()) : palette().color(QPalette::WindowText);
        painter.setPen(text);
        QRect textRect = label;
        QSize imageSize = iconSize();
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
}

void TMainTabBar::mousePressEvent(QMouseEvent *event)
{
    emit MousePressed(event->button());
    // The middle button closes a tab on release; it must not start a drag.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TMainTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    const int index = tabAt(event->position().toPoint());
    const QPoint global = event->globalPosition().toPoint();
    if (button != Qt::MiddleButton)
        QTabBar::mouseReleaseEvent(event);
    emit MouseReleased(index, button, global);
}

void TMainTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && tabAt(event->position().toPoint()) < 0) {
        emit EmptyAreaDoubleClicked();
        event->accept();
        return;
    }
    QTabBar::mouseDoubleClickEvent(event);
}
