#pragma once

#include <QProxyStyle>

// The look of the three themes: Fusion, with what a dark palette needs to
// stay readable.
// - The toolbars' overflow buttons show the program's chevron glyph, drawn in
//   the palette's text colour (Fusion's picture is a dark grey whatever the
//   palette).
// - Under a dark palette (a window colour of lightness below 128) the edges
//   of text fields, spin and combo boxes, check boxes and radio buttons are
//   drawn in EdgeColor, those of a field with the focus in FocusEdgeColor:
//   Fusion takes them from the window and highlight colours made darker,
//   which vanish on a dark window, together with the empty field or box.
// UI thread only; owned by the application once set as its style.
class TProgramStyle : public QProxyStyle
{
public:
    TProgramStyle();

    // The colour of field edges under a dark palette: halfway between the
    // window colour and the window text colour.
    static QColor EdgeColor(const QPalette &Palette);
    // The edge of a field with the focus under a dark palette: the highlight
    // colour made lighter.
    static QColor FocusEdgeColor(const QPalette &Palette);
    static bool IsDarkPalette(const QPalette &Palette);

    QIcon standardIcon(StandardPixmap Icon, const QStyleOption *Option = nullptr,
                       const QWidget *Widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement Element, const QStyleOption *Option, QPainter *Painter,
                       const QWidget *Widget = nullptr) const override;
    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex *Option, QPainter *Painter,
                            const QWidget *Widget = nullptr) const override;
    void polish(QWidget *Widget) override;
    using QProxyStyle::polish;
};
