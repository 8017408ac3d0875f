#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The history lists of the grid's dialogs (searched texts, used formats):
// most recent first, no two entries equal without regard to letter case.
// UI thread only for the combo form.

// Puts `text` first, removing an entry equal to it without regard to case,
// then drops entries past `maxCount`. An empty text changes nothing.
void AddToHistory(QStringList &entries, const QString &text, int maxCount);

// The same on a combo box's items; the combo shows `text` afterwards.
void AddToComboHistory(QComboBox *combo, const QString &text, int maxCount);

// The items of a combo box, in order.
QStringList ComboItems(const QComboBox *combo);
