/*
 * Draws lines and text on a QPainter from positions in inches, converted to whole pixels first.
 * TextOut, TextRect and ExtTextOut share one path: anchorFor moves the converted reference point
 * to the baseline start that QPainter expects. PPIX and PPIY must be set beforehand, since they
 * scale the positions and PPIY also the fonts.
 */
#include "print/InchCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

QFont FontAtResolution(const QFont &font, int ppiY)
{
    QFont f(font);
    // A font sized in pixels has a pointSizeF of -1 and passes through unchanged. 12 points at 600
    // ppi give 12 * 600 / 72 = 100 pixels; Qt refuses a pixel size of 0, hence the minimum of 1.
    if (font.pointSizeF() > 0 && ppiY > 0)
        f.setPixelSize(std::max(1, RoundToPixel(font.pointSizeF() * ppiY / 72.0)));
    return f;
}

TInchCanvas::TInchCanvas(QPainter *ACanvas) : FCanvas(ACanvas) {}

void TInchCanvas::MoveTo(double X, double Y)
{
    FPenPos = QPointF(ItoPX(X), ItoPY(Y));
}

void TInchCanvas::LineTo(double X, double Y)
{
    const QPointF to(ItoPX(X), ItoPY(Y));
    FCanvas->drawLine(FPenPos, to);
    FPenPos = to;
}

// The baseline point of a text whose reference point is (x, y) by the
// current alignment.
QPointF TInchCanvas::anchorFor(int x, int y, const QString &text) const
{
    const QFontMetrics fm = FCanvas->fontMetrics();
    double left = x;
    // taCenter (6) contains the bit of taRight (2), so it is tested first and by its whole mask;
    // the same holds for taBaseline (24) and taBottom (8) below.
    if ((FTextAlign & taCenter) == taCenter)
        left -= fm.horizontalAdvance(text) / 2.0;
    else if (FTextAlign & taRight)
        left -= fm.horizontalAdvance(text);
    double baseline = y + fm.ascent();
    if ((FTextAlign & taBaseline) == taBaseline)
        baseline = y;
    else if (FTextAlign & taBottom)
        baseline = y - fm.descent();
    return QPointF(left, baseline);
}

void TInchCanvas::TextOut(double X, double Y, const QString &Text)
{
    FCanvas->drawText(anchorFor(ItoPX(X), ItoPY(Y), Text), Text);
}

void TInchCanvas::TextRect(double X1, double Y1, double X2, double Y2, double X, double Y, const QString &Text)
{
    FCanvas->save();
    // QRect counts both corners as inside, hence the -1: 1 to 2 inches at 600 ppi is pixels 600 to
    // 1199.
    FCanvas->setClipRect(QRect(QPoint(ItoPX(X1), ItoPY(Y1)), QPoint(ItoPX(X2) - 1, ItoPY(Y2) - 1)),
                         Qt::IntersectClip);
    FCanvas->drawText(anchorFor(ItoPX(X), ItoPY(Y), Text), Text);
    FCanvas->restore();
}

int TInchCanvas::DrawText(const QString &Text, const TFloatRect &Rect, int Flags)
{
    const QRect r(QPoint(ItoPX(Rect.Left), ItoPY(Rect.Top)), QPoint(ItoPX(Rect.Right) - 1, ItoPY(Rect.Bottom) - 1));
    QRect used;
    FCanvas->drawText(r, Flags, Text, &used);
    return used.height();
}

bool TInchCanvas::ExtTextOut(double X, double Y, int Options, const TFloatRect &Rect, const QString &Text)
{
    const QRect r(QPoint(ItoPX(Rect.Left), ItoPY(Rect.Top)), QPoint(ItoPX(Rect.Right) - 1, ItoPY(Rect.Bottom) - 1));
    FCanvas->save();
    if (Options & etoOpaque)
        FCanvas->fillRect(r, FCanvas->background());
    if (Options & etoClipped)
        FCanvas->setClipRect(r, Qt::IntersectClip);
    FCanvas->drawText(anchorFor(ItoPX(X), ItoPY(Y), Text), Text);
    FCanvas->restore();
    return FCanvas->isActive();
}

void TInchCanvas::DrawTextVertical(const QString &Text, double X, double Y)
{
    // A copy of the state holds the turn; the font itself is never changed.
    FCanvas->save();
    FCanvas->translate(ItoPX(X), ItoPY(Y));
    // After the turn about (X, Y) the text's downward axis points left, so the letter tops lie at
    // X and the baseline one ascent to its left.
    FCanvas->rotate(90);
    FCanvas->drawText(QPointF(0, FCanvas->fontMetrics().ascent()), Text);
    FCanvas->restore();
}

void TInchCanvas::SetFont(const QFont &font)
{
    FCanvas->setFont(FontAtResolution(font, PPIY));
}

double TInchCanvas::GetFontHeight() const
{
    // The line height of the font, which the text "Mg" spans.
    return PtoIY(std::abs(FCanvas->fontMetrics().height()));
}
