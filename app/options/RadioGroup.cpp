/*
 * Builds a column of radio buttons whose ids in the button group are the item positions, so the
 * value is read and set by id alone.
 */
#include "app/options/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent), FGroup(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        // Without an explicit id the group hands out negative ones, and ItemIndex() would no
        // longer match the item order.
        FGroup->addButton(button, int(i));
        layout->addWidget(button);
    }
}

int TRadioGroup::ItemIndex() const
{
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *button = FGroup->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; lift that for a moment.
    FGroup->setExclusive(false);
    for (QAbstractButton *b : FGroup->buttons())
        b->setChecked(false);
    // Exclusivity must come back, or later clicks could leave several buttons checked.
    FGroup->setExclusive(true);
}

QRadioButton *TRadioGroup::Button(int index) const
{
    return qobject_cast<QRadioButton *>(FGroup->button(index));
}

int TRadioGroup::Count() const
{
    return int(FGroup->buttons().size());
}
