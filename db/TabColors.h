#pragma once

#include "core/options/ColorNames.h"

#include <QString>
#include <QStringList>

#include <array>

// The six tab colours a connection profile may carry: the login list shows
// them as icons and the main window paints the session's query tabs with them.
// A profile keeps the colour's name; "Default" or any other name means no tab
// colour. Pure; thread-safe.

// "None" followed by the six names: "Light Red", "Light Yellow", "Light Blue",
// "Light Green", "Light Orange", "Light Purple". Position 1 to 6 is a colour's
// index.
const QStringList &TabColorNames();

// The colours of the six names, in their order (index 1 at position 0).
const std::array<TColor, 6> &TabColorValues();

// The colour of one of the six names (exact, case-sensitive match), else Default.
TColor ColorNameToColor(const QString &Name, TColor Default);

// The position 1 to 6 of one of the six names (exact match), else 0.
int ColorNameToIndex(const QString &Name);
