#pragma once

#include <QString>

#include <cstdint>

// Colours as the class library keeps them: 0x00BBGGRR for an RGB colour, the
// high byte 0xFF for a system colour (its low byte the system colour's
// number), and two special values. Widget code turns them into QColor through
// core/gui/ColorAdapter.h. Pure functions, thread-safe.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSystemColor = TColor(0xFF000000);
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The class library's names: the sixteen standard colours, clMoneyGreen,
// clSkyBlue, clCream, clMedGray, the system colours, clNone and clDefault.
// Names are matched without regard to letter case.
bool IdentToColor(const QString &ident, TColor &color);
bool ColorToIdent(TColor color, QString &ident);

// A colour name, else an integer by the class library's rules ("255",
// "$00FF8040"). False when the text is neither.
bool TryStringToColor(const QString &text, TColor &color);

// The colour's name, else "$" and eight hexadecimal digits.
QString ColorToString(TColor color);

// The name a person reads: "Maroon", "Money green", "Window text" for the
// named colours; a colour without a name keeps its stored text ("$00112233").
QString ColorDisplayName(TColor color);
