#include "grid/ComboHistory.h"

#include <QComboBox>

void AddToHistory(QStringList &entries, const QString &text, int maxCount)
{
    if (text.isEmpty())
        return;
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            entries.removeAt(i);
    entries.prepend(text);
    while (entries.size() > qMax(maxCount, 0))
        entries.removeLast();
}

QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    items.reserve(combo->count());
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

void AddToComboHistory(QComboBox *combo, const QString &text, int maxCount)
{
    QStringList items = ComboItems(combo);
    AddToHistory(items, text, maxCount);
    // Rebuilding the items selects the first one, which would replace the
    // edit text; it is put back afterwards.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItems(items);
    combo->blockSignals(blocked);
    combo->setEditText(text);
}
