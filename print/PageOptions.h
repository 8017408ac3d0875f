#pragma once

#include "core/format/FormatSettings.h"

#include <QString>

// A margin text as the page options keep it, in inches: the leading run of
// digits, commas and points read with the settings' decimal separator;
// "mm" after it means millimetres and "cm" centimetres, anything else
// inches. A text whose number does not read counts as 1 inch.
double MarginTextToInches(const QString &Text, const TFormatSettings &Settings = FormatSettings());

// The page options of one print or preview, as texts in the form the page
// options dialog gives them; a flag text "1" means on.
class TOlPageOptions
{
public:
    bool UseInches = true;
    int FCurrentPageIndex = 0;
    QString FLeftMargin = QStringLiteral("1");
    QString FRightMargin = QStringLiteral("1");
    QString FTopMargin = QStringLiteral("1");
    QString FBottomMargin = QStringLiteral("1");
    QString FHeaderLeftText;
    QString FHeaderCenterText;
    QString FHeaderRightText;
    QString FFooterLeftText;
    QString FFooterCenterText;
    QString FFooterRightText;
    QString FPlainPrinting;
    QString FLineNumbers;
    QString FTitleText;
    QString FShowTitle;
    QString FHeaderLine;
    QString FRecordLines;
    QString FColumnLines;
    QString FLastColumnLine;

    double LeftMarginInches() const { return MarginTextToInches(FLeftMargin); }
    double RightMarginInches() const { return MarginTextToInches(FRightMargin); }
    double TopMarginInches() const { return MarginTextToInches(FTopMargin); }
    double BottomMarginInches() const { return MarginTextToInches(FBottomMargin); }
};
