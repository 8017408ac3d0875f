#pragma once

#include <QString>

class QFont;
class QPaintDevice;
class QPrinter;

// A rectangle in inches.
struct TFloatRect
{
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

TFloatRect MakeFloatRect(double ALeft, double ATop, double ARight, double ABottom);

// The nearest integer, halves to the even one (0.5 -> 0, 1.5 -> 2).
int RoundToPixel(double value) noexcept;

// The metrics of the printer in pixels and inches, for printing code that
// thinks in inches.
//
// The printer is one process-wide QPrinter that this object owns: the page
// options set its orientation and the print dialog its device, and every
// later Setup() reads them. Where no printer is offered, Qt's PDF printer
// stands in, so printing always has a printer.
//
// Pixels are device pixels at the printer's resolution; the paper corner is
// (0,0). The gutters are the paper's unprintable border (0 for a PDF).
// UI thread only.
class TOlvarinPrinterInfo
{
public:
    int PPIX = 0;
    int PPIY = 0;
    int PageWidthPixels = 0;
    int PageHeightPixels = 0;
    int PrinterOffsetXPix = 0;
    int PrinterOffsetYPix = 0;
    int PrinterHorzRes = 0;
    int PrinterVertRes = 0;
    int LeftGutterPixels = 0;
    int RightGutterPixels = 0;
    int TopGutterPixels = 0;
    int BottomGutterPixels = 0;
    double PageWidthInches = 0;
    double PageHeightInches = 0;
    double PrinterOffsetXInches = 0;
    double PrinterOffsetYInches = 0;
    double PrinterHorzResInches = 0;
    double PrinterVertResInches = 0;
    double LeftGutterInches = 0;
    double RightGutterInches = 0;
    double TopGutterInches = 0;
    double BottomGutterInches = 0;
    // The printable rectangle in inches from the paper corner.
    TFloatRect GuttersInches;

    TOlvarinPrinterInfo();
    ~TOlvarinPrinterInfo();
    TOlvarinPrinterInfo(const TOlvarinPrinterInfo &) = delete;
    TOlvarinPrinterInfo &operator=(const TOlvarinPrinterInfo &) = delete;

    // The process-wide printer (created on first use).
    QPrinter &Printer();

    // Re-reads the metrics of Printer(). Never raises.
    void Setup();
    // Reads the metrics of `printer`. When it gives no resolution (null, or
    // no device) the values read until then stay and the inch values are not
    // recomputed. Never raises.
    void Setup(QPrinter *printer);

    int ItoPX(double inches) const noexcept { return RoundToPixel(inches * PPIX); }
    int ItoPY(double inches) const noexcept { return RoundToPixel(inches * PPIY); }
    double PtoIX(int pixels) const noexcept { return PPIX ? double(pixels) / PPIX : 0.0; }
    double PtoIY(int pixels) const noexcept { return PPIY ? double(pixels) / PPIY : 0.0; }

    // A diagnostic text, one value a line.
    QString GetPrinterInfoText() const;

private:
    QPrinter *FPrinter = nullptr;
};

// The global printer info, set up on first use; freed when the program ends.
TOlvarinPrinterInfo &GetPrinterInfo();

// A diagnostic text of `font` as drawn on `device`: the face name and the
// text metrics. Values that the platform's fonts do not have read "n/a".
QString GetTextMetricsInfoText(const QFont &font, QPaintDevice *device);
