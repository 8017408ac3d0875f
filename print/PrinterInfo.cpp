/*
 * Turns a QPrinter's resolution and page layout into plain numbers that the printing code can read
 * without asking the printer again. Setup reads the pixel values first and derives the borders and
 * the inch values from them, so the two sets agree. The numbers are a snapshot: a change made
 * through Printer() shows only after another Setup. GetPrinterInfo hands out one shared instance,
 * set up when it is created, and the two text functions format metrics for diagnosis.
 */
#include "print/PrinterInfo.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <memory>

TFloatRect MakeFloatRect(double ALeft, double ATop, double ARight, double ABottom)
{
    return {ALeft, ATop, ARight, ABottom};
}

// The value must fit an int after rounding. The result follows the thread's floating-point
// rounding mode, so code that changes that mode changes page positions too.
int RoundToPixel(double value) noexcept
{
    // The default rounding mode rounds halves to even.
    return int(std::nearbyint(value));
}

TOlvarinPrinterInfo::TOlvarinPrinterInfo() = default;

// References obtained from Printer() end with this object.
TOlvarinPrinterInfo::~TOlvarinPrinterInfo()
{
    delete FPrinter;
}

// Returns the same printer for the life of this object, so a device, orientation or file name set
// on it is still there for the next job. Creating a QPrinter needs the application object, so the
// first call must come after that exists.
QPrinter &TOlvarinPrinterInfo::Printer()
{
    if (!FPrinter) {
        // QPrinter takes the default printer, or writes PDF when there is none.
        FPrinter = new QPrinter(QPrinter::HighResolution);
    }
    return *FPrinter;
}

void TOlvarinPrinterInfo::Setup()
{
    Setup(&Printer());
}

void TOlvarinPrinterInfo::Setup(QPrinter *printer)
{
    if (!printer)
        return;
    // The resolution goes into locals first, so that an unusable printer leaves the previous
    // metrics untouched.
    const int dpiX = printer->logicalDpiX();
    const int dpiY = printer->logicalDpiY();
    if (dpiX <= 0 || dpiY <= 0)
        return;
    PPIX = dpiX;
    PPIY = dpiY;
    // The unprintable border is the layout's minimum margins, whatever
    // margins the user chose.
    QPageLayout layout = printer->pageLayout();
    const QRect full = layout.fullRectPixels(PPIX);
    // In full page mode the paint rectangle ignores the margins and would show no border at all,
    // and printPages uses that mode.
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(layout.minimumMargins());
    const QRect printable = layout.paintRectPixels(PPIX);
    // The resolution is already stored at this point; sizes, borders and inch values keep their
    // earlier readings.
    if (full.isEmpty())
        return;
    PageWidthPixels = full.width();
    PageHeightPixels = full.height();
    PrinterOffsetXPix = printable.left();
    PrinterOffsetYPix = printable.top();
    PrinterHorzRes = printable.width();
    PrinterVertRes = printable.height();

    // The right and bottom borders are what the offset and the printable size leave over. With
    // 5100 pixels of paper, 4900 printable and an offset of 100, the right border is 5100 - 4900 -
    // 100 = 100.
    LeftGutterPixels = PrinterOffsetXPix;
    RightGutterPixels = PageWidthPixels - PrinterHorzRes - PrinterOffsetXPix;
    TopGutterPixels = PrinterOffsetYPix;
    BottomGutterPixels = PageHeightPixels - PrinterVertRes - PrinterOffsetYPix;

    // Every inch value comes from the pixel value of the same axis: at 600 pixels per inch, 5100
    // pixels are 8.5 inches and the offset of 100 is 0.167.
    PageWidthInches = double(PageWidthPixels) / PPIX;
    PageHeightInches = double(PageHeightPixels) / PPIY;
    PrinterOffsetXInches = double(PrinterOffsetXPix) / PPIX;
    PrinterOffsetYInches = double(PrinterOffsetYPix) / PPIY;
    PrinterHorzResInches = double(PrinterHorzRes) / PPIX;
    PrinterVertResInches = double(PrinterVertRes) / PPIY;
    LeftGutterInches = PrinterOffsetXInches;
    RightGutterInches = PageWidthInches - PrinterHorzResInches - PrinterOffsetXInches;
    TopGutterInches = PrinterOffsetYInches;
    BottomGutterInches = PageHeightInches - PrinterVertResInches - PrinterOffsetYInches;
    // Right and Bottom are edges measured from the paper corner, not border widths. With the
    // numbers above, Right is 0.167 + 8.167 = 8.333 on paper 8.5 wide.
    GuttersInches = MakeFloatRect(LeftGutterInches, TopGutterInches, LeftGutterInches + PrinterHorzResInches,
                                  TopGutterInches + PrinterVertResInches);
}

// Formats the stored fields without reading the printer, so before a successful Setup the numbers
// are zeros. The last line lists the edges of the printable rectangle, not four widths.
QString TOlvarinPrinterInfo::GetPrinterInfoText() const
{
    const auto f = [](double v) { return QString::asprintf("%.2f", v); };
    QStringList lines;
    lines << QStringLiteral("Paper Width Pixels: %1").arg(PageWidthPixels)
          << QStringLiteral("Paper Height Pixels: %1").arg(PageHeightPixels)
          << QStringLiteral("Left Gutter Pixels: %1").arg(LeftGutterPixels)
          << QStringLiteral("Right Gutter Pixels: %1").arg(RightGutterPixels)
          << QStringLiteral("Top Gutter Pixels: %1").arg(TopGutterPixels)
          << QStringLiteral("Bottom Gutter Pixels: %1").arg(BottomGutterPixels)
          << QStringLiteral("Printable Width Pixels: %1").arg(PrinterHorzRes)
          << QStringLiteral("Printable Height Pixels: %1").arg(PrinterVertRes)
          << QStringLiteral(" ")
          << QStringLiteral("Pixels Per Inch X: %1").arg(PPIX)
          << QStringLiteral("Pixels Per Inch Y: %1").arg(PPIY)
          << QStringLiteral("Paper Width Inches: ") + f(PageWidthInches)
          << QStringLiteral("Paper Height Inches: ") + f(PageHeightInches)
          << QStringLiteral("Left Gutter Inches: ") + f(LeftGutterInches)
          << QStringLiteral("Right Gutter Inches: ") + f(RightGutterInches)
          << QStringLiteral("Top Gutter Inches: ") + f(TopGutterInches)
          << QStringLiteral("Bottom Gutter Inches: ") + f(BottomGutterInches)
          << QStringLiteral("Printable Width Inches: ") + f(PrinterHorzResInches)
          << QStringLiteral("Printable Height Inches: ") + f(PrinterVertResInches)
          << QStringLiteral("Printer Gutter Margin Inches: (%1, %2, %3, %4)")
                 .arg(f(GuttersInches.Left), f(GuttersInches.Top), f(GuttersInches.Right), f(GuttersInches.Bottom));
    return lines.join(u'\n');
}

// Setup runs here only when the object is created; later calls return whatever the last Setup
// left. The first call also creates the printer and so needs the application object.
TOlvarinPrinterInfo &GetPrinterInfo()
{
    static std::unique_ptr<TOlvarinPrinterInfo> info;
    if (!info) {
        info = std::make_unique<TOlvarinPrinterInfo>();
        info->Setup();
    }
    return *info;
}

// With a device the metrics are in that device's pixels; a null device gives the font's default
// metrics, and the two aspect lines then read "n/a".
QString GetTextMetricsInfoText(const QFont &font, QPaintDevice *device)
{
    const QFontMetrics fm = device ? QFontMetrics(font, device) : QFontMetrics(font);
    // Describes the font that was matched, so the family and style printed can differ from those
    // asked for.
    const QFontInfo info(font);
    const QString na = QStringLiteral("n/a");
    const auto num = [](int v) { return QString::number(v); };
    QStringList lines;
    lines << QStringLiteral("Font Face: %1").arg(info.family().left(32))
          << QStringLiteral("tmHeight: %1").arg(fm.height())
          << QStringLiteral("tmAscent: %1").arg(fm.ascent())
          << QStringLiteral("tmDescent: %1").arg(fm.descent())
          << QStringLiteral("tmInternalLeading: %1").arg(num(fm.height() - info.pixelSize()))
          << QStringLiteral("tmExternalLeading: %1").arg(fm.leading())
          << QStringLiteral("tmAveCharWidth: %1").arg(fm.averageCharWidth())
          << QStringLiteral("tmMaxCharWidth: %1").arg(fm.maxWidth())
          << QStringLiteral("tmWeight: %1").arg(info.weight())
          << QStringLiteral("tmOverhang: %1").arg(na)
          << QStringLiteral("tmDigitizedAspectX: %1").arg(device ? num(device->logicalDpiX()) : na)
          << QStringLiteral("tmDigitizedAspectY: %1").arg(device ? num(device->logicalDpiY()) : na)
          << QString()
          << QStringLiteral("tmFirstChar: %1").arg(na)
          << QStringLiteral("tmLastChar: %1").arg(na)
          << QStringLiteral("tmDefaultChar: %1").arg(na)
          << QStringLiteral("tmBreakChar: %1").arg(QStringLiteral(" "))
          << QString()
          << QStringLiteral("tmItalic: %1").arg(info.italic() ? 1 : 0)
          << QStringLiteral("tmUnderlined: %1").arg(info.underline() ? 1 : 0)
          << QStringLiteral("tmStruckOut: %1").arg(info.strikeOut() ? 1 : 0)
          << QStringLiteral("tmCharSet: %1").arg(na)
          << QStringLiteral("tmPitchAndFamily: %1").arg(na)
          << QStringLiteral("tmPitchAndFamily-Pitch: %1")
                 .arg(info.fixedPitch() ? QStringLiteral("Fixed") : QStringLiteral("Variable"))
          << QStringLiteral("tmPitchAndFamily-Family: %1").arg(na);
    return lines.join(u'\n');
}
