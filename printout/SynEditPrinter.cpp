/*
 * Lays an editor's text out over printer pages by letting Scintilla's own range formatting do the
 * work, once to measure and again to draw. Setup runs first: it fixes the byte range, then formats
 * without drawing from one page start to the next, recording each start in FPageStarts. DrawPage
 * later formats for real from the recorded start of the wanted page. Both passes go through
 * withPrintSettings and formatRange, so they share margins, wrapping and scale; if these differed,
 * the drawn text would no longer fit the measured breaks.
 */
#include "printout/SynEditPrinter.h"

#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"
#include "sql/editor/EditorControl.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kMargins = 5;  // the margins the control knows (0 .. 4)

} // namespace

// The editor on screen is the one that prints, so its settings are borrowed for the length of
// `format` and then returned. The values are read before anything is changed, and the restoring
// object exists before the first change is made.
template <typename F>
void TOzSynEditPrinter::withPrintSettings(F format)
{
    QsciScintillaBase &sci = *FEditor;
    std::array<long, kMargins> widths{};
    std::array<long, kMargins> types{};
    for (int m = 0; m < kMargins; ++m) {
        widths[m] = sci.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, m);
        types[m] = sci.SendScintilla(QsciScintillaBase::SCI_GETMARGINTYPEN, m);
    }
    const long colourMode = sci.SendScintilla(QsciScintillaBase::SCI_GETPRINTCOLOURMODE);
    const long wrapMode = sci.SendScintilla(QsciScintillaBase::SCI_GETPRINTWRAPMODE);
    struct Restore
    {
        QsciScintillaBase &sci;
        const std::array<long, kMargins> &widths;
        const std::array<long, kMargins> &types;
        long colourMode, wrapMode;
        // Being a destructor, this also runs when `format` throws, so the user's editor gets its
        // margins, colour mode and wrap mode back in that case too.
        ~Restore()
        {
            for (int m = 0; m < kMargins; ++m) {
                sci.SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, m, types[m]);
                sci.SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, m, widths[m]);
            }
            sci.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, colourMode);
            sci.SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, wrapMode);
        }
    } restore{sci, widths, types, colourMode, wrapMode};

    // All margins are collapsed first, so fold marks and symbols take no width on paper; only
    // margin 0 may be opened again below.
    for (int m = 0; m < kMargins; ++m)
        sci.SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, m, 0L);
    if (PrintLineNumbers) {
        sci.SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, 0, long(QsciScintillaBase::SC_MARGIN_NUMBER));
        // The width is measured in the line number style for five digits and a leading character,
        // so it does not depend on how many lines the text has.
        const long width = sci.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                             long(QsciScintillaBase::STYLE_LINENUMBER), "_99999");
        sci.SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 0, width);
    }
    // Printed on white either way; plain text also drops the text's colours.
    sci.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                      long(PrintPlainText ? QsciScintillaBase::SC_PRINT_BLACKONWHITE
                                          : QsciScintillaBase::SC_PRINT_COLOURONWHITE));
    sci.SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, long(QsciScintillaBase::SC_WRAP_WORD));
    format();
}

// One page from `from` onto `canvas`: the page's text area in the canvas's
// own resolution, which the control measures its fonts in, scaled to the
// printer pixels of the page. Returns where the next page begins.
long TOzSynEditPrinter::formatRange(QPainter &canvas, bool draw, long from)
{
    const TOlvarinPrinterInfo &info = BPS->PrnInfo();
    QPaintDevice *device = canvas.device();
    // A canvas of 96 dpi for a printer of 600 gives a factor of 6.25. Without a device, or with a
    // resolution of 0, the factor is 1 and the division is avoided.
    const double kx = device && device->logicalDpiX() > 0 ? double(info.PPIX) / device->logicalDpiX() : 1;
    const double ky = device && device->logicalDpiY() > 0 ? double(info.PPIY) / device->logicalDpiY() : 1;
    // Margins are in printer pixels and are divided by the factor: 300 at 6.25 becomes 48. A QRect
    // made from two points includes its bottom right point, hence the -1: a right edge at 4660
    // gives 745.6, rounded to 746, so the last column is 745.
    const QRect area(QPoint(int(std::lround(BPS->LeftMarginPixels() / kx)), int(std::lround(BPS->TopMarginPixels() / ky))),
                     QPoint(int(std::lround((info.PageWidthPixels - BPS->RightMarginPixels()) / kx)) - 1,
                            int(std::lround((info.PageHeightPixels - BPS->BottomMarginPixels()) / ky)) - 1));
    canvas.save();
    canvas.scale(kx, ky);
    // FEnd is passed for every page, and the control stops earlier when the area is full. The
    // returned position is what Setup uses as the next page start.
    const long next = FEditor->SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, draw ? 1UL : 0UL, &canvas, area,
                                             from, FEnd);
    canvas.restore();
    return next;
}

void TOzSynEditPrinter::Setup(TEditorControl *AEditor, QPainter &Canvas, TOlvarinPrintingSystem &APrintingSystem)
{
    FEditor = AEditor;
    BPS = &APrintingSystem;
    FPageStarts.clear();
    long from = 0;
    // Without a selection the range is the whole document, counted in bytes.
    FEnd = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (BPS->PrtDlgPrintSelection && FEditor->SelAvail()) {
        from = FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        FEnd = FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        // The range formatting prints every line it touches: a selection
        // that ends at the start of a line does not take that line.
        const long endLine = FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, FEnd);
        if (FEnd > from && endLine > 0
            && FEnd == FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, endLine))
            FEnd = FEditor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, endLine - 1);
    }
    // The body runs before its condition is tested, so an empty text still records one page start
    // and counts as one page.
    withPrintSettings([&] {
        long pos = from;
        do {
            FPageStarts.append(pos);
            const long next = formatRange(Canvas, false, pos);
            // A page that takes nothing (no room for a line) ends the text,
            // so the measuring never loops.
            if (next <= pos)
                break;
            pos = next;
        } while (pos < FEnd);
    });
    BPS->NumPages = NumPages();
}

void TOzSynEditPrinter::DrawPage(QPainter &Canvas, int PageNumber)
{
    // Before Setup there is no editor and no page start, so the call draws nothing.
    if (!FEditor || PageNumber < 1 || PageNumber > FPageStarts.size())
        return;
    Canvas.save();
    Canvas.setPen(Qt::black);
    // Page 1 is entry 0 of the list. The return value is not needed here, since the page starts
    // are already known.
    withPrintSettings([&] { formatRange(Canvas, true, FPageStarts.at(PageNumber - 1)); });
    Canvas.restore();
}
