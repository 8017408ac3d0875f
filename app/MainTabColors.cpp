/*
 * Picks a tab's background and text colour from its state. The background comes from the first
 * case that fits: profile colour, then separator, then dark theme. The text colour is layered
 * instead, so a later assignment replaces an earlier one.
 */
#include "app/MainTabColors.h"

#include "core/gui/ColorAdapter.h"

#include <QColor>

bool IsSeparatorTabCaption(const QString &Caption)
{
    return Caption.startsWith(u'-') && Caption.endsWith(u'-');
}

TColor LightenColor(TColor Color, int Amount)
{
    const QColor c = TColorToQColor(Color).toHsl();
    // Clamped because fromHsl takes lightness 0 to 255 only: 245 plus 20 gives 255.
    const int light = qBound(0, c.lightness() + Amount, 255);
    return QColorToTColor(QColor::fromHsl(c.hslHue(), c.hslSaturation(), light));
}

TMainTabColors MainTabColorsFor(const TMainTabColorInput &Input)
{
    TMainTabColors out;
    if (!Input.HoldsForm)
        return out;
    const bool separator = IsSeparatorTabCaption(Input.Caption);

    if (Input.ProfileColor) {
        out.Background = separator ? kSeparatorTabGrey
                                   : (Input.Current ? *Input.ProfileColor : LightenColor(*Input.ProfileColor, 20));
    } else if (separator) {
        out.Background = Input.DarkTheme ? TColor(0) : kSeparatorTabGrey;
    } else if (Input.DarkTheme) {
        out.Background = Input.Current ? LightenColor(Input.ButtonFace, 30) : Input.ButtonFace;
    }

    if (Input.ProfileColor)
        out.Text = TColor(0);
    if (!Input.ShowTabIcons) {
        if (Input.Modified)
            out.Text = kModifiedTabText;
        // Tested last, so a tab both modified and busy shows the busy colour.
        if (Input.Busy)
            out.Text = kBusyTabText;
    }
    return out;
}
