#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace OLTest {

// The contrast ratio of two colours by their relative luminance (1 for the
// same colour, 21 for black on white); readable text needs 4.5, glyphs and
// edges 3.
inline double ContrastRatio(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The highest contrast any pixel of `area` of `image` has against `ground`;
// a pixel is taken as drawn over `ground`, so half-transparent ones count
// with the colour they show.
inline double MaxContrastIn(const QImage &image, const QRect &area, const QColor &ground)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    double best = 1.0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const double a = c.alphaF();
            const QColor shown = QColor::fromRgbF(float(c.redF() * a + ground.redF() * (1 - a)),
                                                  float(c.greenF() * a + ground.greenF() * (1 - a)),
                                                  float(c.blueF() * a + ground.blueF() * (1 - a)));
            best = std::max(best, ContrastRatio(shown, ground));
        }
    return best;
}

} // namespace OLTest
