#pragma once

#include "core/options/ColorNames.h"
#include "core/gui/ColorAdapter.h"

// Colours of the grid's painting. Conversions go through the one colour
// adapter (core/gui/ColorAdapter.h); what the foundation's colour list does
// not name yet, the grid names here.
namespace GridColors {

constexpr TColor RGBToColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

inline constexpr TColor clGray = RGBToColor(128, 128, 128);
inline constexpr TColor clSilver = RGBToColor(192, 192, 192);
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clBtnFace = clSystemColor | 15;

// A system colour resolved to its plain 0x00BBGGRR value in the palette.
TColor ColorToRGB(TColor color, const QPalette &palette);

// Lightness changed by `luminance` on the 0..240 hue-lightness-saturation
// scale (negative: darker), clamped to the scale; a system colour is taken
// from the palette first.
TColor AdjustLuminance(TColor color, int luminance, const QPalette &palette = QPalette());
inline TColor GetShadowColor(TColor color, int luminance = -50) { return AdjustLuminance(color, luminance); }
inline TColor GetHighlightColor(TColor color, int luminance = 19) { return AdjustLuminance(color, luminance); }

} // namespace GridColors
