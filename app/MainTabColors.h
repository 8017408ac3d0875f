#pragma once

#include "core/options/ColorNames.h"

#include <QString>

#include <optional>

// The colours of one query tab on the main window's tab row, as a pure
// function of the tab's state and the session's profile colour. Colours are
// 0x00BBGGRR values. No value means the tab row paints it as usual. Pure;
// thread-safe.
struct TMainTabColorInput
{
    bool HoldsForm = true;               // the page holds a query tab form
    QString Caption;                     // "-…-" marks a separator tab
    std::optional<TColor> ProfileColor;  // the session profile's tab colour
    bool DarkTheme = false;
    TColor ButtonFace = 0;               // the style's button-face colour
    bool Current = false;
    bool Modified = false;
    bool Busy = false;
    bool ShowTabIcons = true;            // option "ShowTabIcons"
};

struct TMainTabColors
{
    std::optional<TColor> Background;
    std::optional<TColor> Text;
};

inline constexpr TColor kSeparatorTabGrey = 0x808080;
inline constexpr TColor kModifiedTabText = 0x0000FF;   // red
inline constexpr TColor kBusyTabText = 0xFF00FF;       // fuchsia

TMainTabColors MainTabColorsFor(const TMainTabColorInput &Input);

// The colour with its HSL lightness raised by Amount (of 255), capped at white.
TColor LightenColor(TColor Color, int Amount);

// Whether a caption marks a separator tab (begins and ends with "-").
bool IsSeparatorTabCaption(const QString &Caption);
