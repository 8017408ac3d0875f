#pragma once

#include "core/options/ColorNames.h"

#include <QComboBox>

// A drop-down list of the class library's named colours, each with a swatch
// and the name a person reads ("Maroon", "Money green"; ColorDisplayName):
// the sixteen standard colours, clMoneyGreen, clSkyBlue, clCream, clMedGray
// and clWindowText (drawn in the palette's text colour). The selection is the
// colour itself, so options keep storing the constants ("clMaroon"). A colour that is no
// entry (a "$00BBGGRR" value, another system colour) is added as an entry of
// its own when it is selected, so every colour read from an option is
// written back unchanged. UI thread only.
class TColorComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget *parent = nullptr);

    TColor SelectedColor() const;
    void SetSelectedColor(TColor color);

signals:
    // After every change of the selection, by the user or the program.
    void ColorChanged(TColor color);

private:
    void addColor(TColor color);
};
