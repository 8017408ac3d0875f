#include "grid/GridColors.h"

#include <algorithm>

namespace {

struct SystemRole
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

SystemRole RoleOf(int index)
{
    switch (index) {
    case 5: return {QPalette::Active, QPalette::Base};               // window
    case 7: return {QPalette::Active, QPalette::WindowText};         // menu text
    case 8: return {QPalette::Active, QPalette::Text};               // window text
    case 13: return {QPalette::Active, QPalette::Highlight};
    case 14: return {QPalette::Active, QPalette::HighlightedText};
    case 15: return {QPalette::Active, QPalette::Button};            // button face
    case 16: return {QPalette::Active, QPalette::Dark};              // button shadow
    case 17: return {QPalette::Disabled, QPalette::Text};            // grey text
    case 18: return {QPalette::Active, QPalette::ButtonText};
    case 20: return {QPalette::Active, QPalette::Light};             // button highlight
    case 21: return {QPalette::Active, QPalette::Shadow};
    case 22: return {QPalette::Active, QPalette::Midlight};
    case 23: return {QPalette::Active, QPalette::ToolTipText};
    case 24: return {QPalette::Active, QPalette::ToolTipBase};
    default: return {QPalette::Active, QPalette::Window};
    }
}

} // namespace

QColor ColorToQColor(TColor color, const QPalette &palette)
{
    if ((color & clSystemColor) == clSystemColor) {
        const SystemRole r = RoleOf(color & 0xFF);
        return palette.color(r.group, r.role);
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor QColorToColor(const QColor &color)
{
    return RGBToColor(color.red(), color.green(), color.blue());
}

TColor ColorToRGB(TColor color, const QPalette &palette)
{
    return QColorToColor(ColorToQColor(color, palette));
}

TColor AdjustLuminance(TColor color, int luminance)
{
    QColor c = ColorToQColor(color, QPalette());
    int h, s, l;
    c.getHsl(&h, &s, &l);
    // Qt's lightness runs 0..255; the adjustment is given on the 0..240 scale.
    const int l240 = std::clamp((l * 240 + 127) / 255 + luminance, 0, 240);
    c.setHsl(std::max(h, 0), s, (l240 * 255 + 120) / 240);
    return QColorToColor(c);
}
