/*
 * Presents the list manager's current view as table rows and draws the icons for it. The icons are
 * made once in the constructor; texts and colours are asked from the list at each data call, so
 * only the row count is held here. That count changes in Refresh alone, between the reset calls,
 * so that attached views learn of it.
 */
#include "db/gui/LoginListModel.h"

#include "core/gui/ColorAdapter.h"
#include "db/LoginListMngr.h"
#include "db/TabColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QIcon colorIcon(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(160));
    painter.setBrush(color);
    // The half-pixel offsets put the one pixel wide outline on whole pixels: the left edge at 2.5
    // covers 2 to 3, the right edge at 13.5 covers 13 to 14.
    painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    return QIcon(pixmap);
}

QIcon pinIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A push pin: a round red head on a grey needle, leaning right.
    painter.setPen(QPen(QColor(90, 90, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(7.5, 8.5), QPointF(3, 14.5));
    painter.setPen(QColor(140, 20, 20));
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(QPointF(10, 6), 4.5, 4.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 170, 170));
    painter.drawEllipse(QPointF(8.8, 4.8), 1.4, 1.4);
    return QIcon(pixmap);
}

} // namespace

TLoginListModel::TLoginListModel(TLoginListManager &AList, QObject *parent)
    : QAbstractTableModel(parent)
    , FList(AList)
    , FPinIcon(pinIcon())
{
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    FColorIcons[0] = QIcon(blank);
    const auto &values = TabColorValues();
    // Colour values start at slot 1, since slot 0 is the blank icon: values[0] goes to
    // FColorIcons[1]. The array has seven slots, so there may be at most six colours.
    for (size_t i = 0; i < values.size(); ++i)
        FColorIcons[i + 1] = colorIcon(TColorToQColor(values[i]));
}

void TLoginListModel::Refresh()
{
    // A reset makes views drop their selection and current index, so a caller that wants to keep
    // them must set them again.
    beginResetModel();
    FRowCount = FList.Count();
    endResetModel();
}

int TLoginListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRowCount;
}

int TLoginListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kViewItemCount;
}

QVariant TLoginListModel::data(const QModelIndex &index, int role) const
{
    // Both counts are tested because the list may have become shorter since the last Refresh; a
    // view can then still ask for a row that is gone.
    if (!index.isValid() || index.row() >= FRowCount || index.row() >= FList.Count())
        return {};
    const TLoginItem *item = FList.GetLoginItem(index.row());
    const TViewItem viewItem = ColumnViewItem(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return viewItem == viFavorite ? QVariant() : QVariant(ViewItemText(viewItem, item->GetViewItemValue(viewItem)));
    case Qt::DecorationRole:
        if (viewItem == viKeyName) {
            const int colorIndex = ColorNameToIndex(item->BGColor());
            // A blank icon keeps the names of profiles without a colour in
            // line with the others.
            return FColorIcons.at(size_t(colorIndex > 0 ? colorIndex : 0));
        }
        if (viewItem == viFavorite)
            return item->Favorite == 1 ? QVariant(FPinIcon) : QVariant();
        return {};
    default:
        return {};
    }
}

QVariant TLoginListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kViewItemCount)
        return {};
    if (role == Qt::DisplayRole)
        return ViewItemCaption(ColumnViewItem(section));
    return {};
}
