/*
 * Offers a fixed list of colours with swatch and name, and adds one not listed when it is
 * selected; the colour number in the item data identifies each entry.
 */
#include "app/options/ColorComboBox.h"

#include "core/gui/ColorAdapter.h"

#include <QPixmap>

namespace {

constexpr TColor ListedColors[] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF,
    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0,
    clWindowText,
};

} // namespace

TColorComboBox::TColorComboBox(QWidget *parent) : QComboBox(parent)
{
    for (TColor color : ListedColors)
        addColor(color);
    // Connected only after filling, because the first item added becomes current and would
    // otherwise emit ColorChanged during construction.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit ColorChanged(SelectedColor()); });
}

void TColorComboBox::addColor(TColor color)
{
    QPixmap swatch(14, 14);
    const QColor shown = TColorToQColor(color, palette());
    swatch.fill(shown.isValid() ? shown : QColor(Qt::transparent));
    addItem(QIcon(swatch), ColorDisplayName(color), QVariant(int(color)));
}

TColor TColorComboBox::SelectedColor() const
{
    // No selection reads as the class library's colour 0.
    return currentIndex() < 0 ? clBlack : TColor(currentData().toInt());
}

void TColorComboBox::SetSelectedColor(TColor color)
{
    int index = findData(QVariant(int(color)));
    // The added entry stays, so selecting the same colour again finds it and adds no duplicate.
    if (index < 0) {
        addColor(color);
        index = count() - 1;
    }
    setCurrentIndex(index);
}
