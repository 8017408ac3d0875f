#include "grid/GridColors.h"

#include <algorithm>

namespace GridColors {

TColor ColorToRGB(TColor color, const QPalette &palette)
{
    return QColorToTColor(TColorToQColor(color, palette));
}

TColor AdjustLuminance(TColor color, int luminance, const QPalette &palette)
{
    QColor c = TColorToQColor(color, palette);
    int h, s, l;
    c.getHsl(&h, &s, &l);
    // Qt's lightness runs 0..255; the adjustment is given on the 0..240 scale.
    const int l240 = std::clamp((l * 240 + 127) / 255 + luminance, 0, 240);
    c.setHsl(std::max(h, 0), s, (l240 * 255 + 120) / 240);
    return QColorToTColor(c);
}

} // namespace GridColors
