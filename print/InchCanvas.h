#pragma once

#include "print/PrinterInfo.h"

#include <QPointF>
#include <QString>

class QFont;
class QPainter;

// Text alignment of TextOut and ExtTextOut, as the reference point of the
// text: horizontally left, right or centre, vertically top, bottom or
// baseline (combine one of each).
enum TTextAlignFlag : int {
    taLeft = 0,
    taRight = 2,
    taCenter = 6,
    taTop = 0,
    taBottom = 8,
    taBaseline = 24,
};

// Options of ExtTextOut.
enum TExtTextOutOption : int {
    etoOpaque = 2,    // fill the rectangle with the background first
    etoClipped = 4,   // clip the text to the rectangle
};

// Draws on a painter with every position in inches, converted with the
// object's own PPIX and PPIY (set by the user before drawing; rounding to the
// nearest pixel, halves to even). The painter is not owned and must stay
// active while the object is used. Fonts are sized in pixels of PPIY, so that
// text has its point size whatever the paint device's own resolution.
class TInchCanvas
{
public:
    explicit TInchCanvas(QPainter *ACanvas);

    QPainter *FCanvas;
    int PPIX = 0;
    int PPIY = 0;

    int ItoPX(double inches) const noexcept { return RoundToPixel(inches * PPIX); }
    int ItoPY(double inches) const noexcept { return RoundToPixel(inches * PPIY); }
    double PtoIX(int pixels) const noexcept { return PPIX ? double(pixels) / PPIX : 0.0; }
    double PtoIY(int pixels) const noexcept { return PPIY ? double(pixels) / PPIY : 0.0; }

    void MoveTo(double X, double Y);
    void LineTo(double X, double Y);
    void TextOut(double X, double Y, const QString &Text);
    // The text at (X, Y), clipped to the rectangle (X1, Y1)-(X2, Y2).
    void TextRect(double X1, double Y1, double X2, double Y2, double X, double Y, const QString &Text);
    // The text in the rectangle with Qt's alignment and text flags; returns
    // the height of the text in pixels.
    int DrawText(const QString &Text, const TFloatRect &Rect, int Flags);
    // TextOut with TExtTextOutOption options and their rectangle.
    bool ExtTextOut(double X, double Y, int Options, const TFloatRect &Rect, const QString &Text);
    // The text at (X, Y) running downwards (turned a quarter clockwise); the
    // painter's font and transformation are as before afterwards.
    void DrawTextVertical(const QString &Text, double X, double Y);
    // The painter's font becomes `font`; a size in points is taken at PPIY.
    void SetFont(const QFont &font);
    // TTextAlignFlag flags for TextOut and ExtTextOut.
    void SetTextAlign(int Flags) noexcept { FTextAlign = Flags; }
    // The height of a text line of the current font ("Mg"), in inches.
    double GetFontHeight() const;

private:
    QPointF anchorFor(int x, int y, const QString &text) const;

    QPointF FPenPos;
    int FTextAlign = taLeft | taTop;
};

// `font` with a pixel size of its point size at `ppiY` (fonts given in
// pixels stay as they are).
QFont FontAtResolution(const QFont &font, int ppiY);
