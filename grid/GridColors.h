#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

// Colours as the class library keeps them: 0x00BBGGRR for a plain colour, or
// 0xFF0000nn for system colour number nn, which follows the palette.
//
// This is the grid's one adapter to QColor; until the foundation's colour
// adapter exists the grid keeps its own here, so that every conversion it
// makes goes through ColorToQColor / QColorToColor.
using TColor = std::int32_t;

constexpr TColor RGBToColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr TColor clBlack = RGBToColor(0, 0, 0);
constexpr TColor clMaroon = RGBToColor(128, 0, 0);
constexpr TColor clGray = RGBToColor(128, 128, 128);
constexpr TColor clSilver = RGBToColor(192, 192, 192);
constexpr TColor clRed = RGBToColor(255, 0, 0);
constexpr TColor clWhite = RGBToColor(255, 255, 255);

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// A system colour is taken from the palette; a plain colour as it is.
QColor ColorToQColor(TColor color, const QPalette &palette);
// The plain 0x00BBGGRR value of an opaque colour.
TColor QColorToColor(const QColor &color);
// A system colour resolved to its plain value in the palette.
TColor ColorToRGB(TColor color, const QPalette &palette);

// Lightness changed by `luminance` on the 0..240 hue-lightness-saturation
// scale (negative: darker), clamped to the scale.
TColor AdjustLuminance(TColor color, int luminance);
inline TColor GetShadowColor(TColor color, int luminance = -50) { return AdjustLuminance(color, luminance); }
inline TColor GetHighlightColor(TColor color, int luminance = 19) { return AdjustLuminance(color, luminance); }
