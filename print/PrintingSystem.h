#pragma once

#include "core/format/FormatSettings.h"
#include "print/PageOptions.h"

#include <QDateTime>
#include <QFont>
#include <QPicture>
#include <QString>

#include <functional>

class QObject;
class QPainter;
class QPrinter;
class TOlvarinPrinterInfo;
class TOlvarinPViewForm;
class QWidget;

// What the print dialog is asked to offer, and what the user chose.
struct TPrintDialogRequest
{
    int MinPage = 1;
    int MaxPage = 1;
    bool AllowSelection = false;   // the "selection" choice is offered
};

struct TPrintDialogAnswer
{
    bool Accepted = false;
    bool PageRange = false;        // the user chose FromPage..ToPage
    int FromPage = 0;
    int ToPage = 0;
    bool Selection = false;        // the user chose to print the selection
};

// Shows the print dialog for `printer` (which the user may change: device,
// file, copies) and returns the choice.
using TPrintDialogFunction = std::function<TPrintDialogAnswer(QPrinter &printer, const TPrintDialogRequest &request)>;

// The standard print dialog (QPrintDialog); for the program, not for tests.
TPrintDialogAnswer ShowQtPrintDialog(QPrinter &printer, const TPrintDialogRequest &request);

// A header or footer rectangle in pixels; Right and Bottom are exclusive.
struct TPagePixelRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TPagePixelRect &) const = default;
};

// The header and footer rectangles of a page: T is the line height of the
// header and footer font.
TPagePixelRect HeaderRect(int pageWidth, int leftMargin, int rightMargin, int topGutter, int T);
TPagePixelRect FooterRect(int pageWidth, int pageHeight, int leftMargin, int rightMargin, int bottomGutter, int T);

// Prints a multi-page document whose pages somebody else draws: counts the
// pages through OnBeforeDrawing, asks the print dialog, records each page
// with its header and footer and sends it to the printer.
//
// Pages are drawn in pixels of the physical page at the printer's
// resolution, (0,0) the paper corner. Each page is recorded first and then
// played on the printer, so that a page that fails leaves nothing half drawn
// on its sheet. Fonts set on the painters handed to the events must be sized
// in pixels (FontAtResolution); the painters start with the header and footer
// font at the printer's resolution.
//
// Errors: an exception from an event ends the print job and reaches the
// caller; when the printer writes a file, that file is written under a
// temporary name and takes its own name only when every page is printed, so
// an earlier file of that name stays as it was. UI thread only.
class TOlvarinPrintingSystem
{
public:
    using TDrawPageEvent = std::function<void(TOlvarinPrintingSystem &Sender, QPainter &Canvas, int CurrentPage, bool isPreview)>;
    using TBeforeDrawingEvent = std::function<void(TOlvarinPrintingSystem &Sender, QPainter &Canvas, bool isPreview)>;
    using TPageOptionsEvent = std::function<void(QObject *Sender)>;

    // The printer metrics and the printer default to the global ones.
    explicit TOlvarinPrintingSystem(TOlvarinPrinterInfo *PrinterInfo = nullptr);

    TDrawPageEvent OnDrawPage;            // nothing prints without it
    TBeforeDrawingEvent OnBeforeDrawing;  // lays the document out, sets NumPages
    TPageOptionsEvent OnPageOptions;
    bool PrintHeader = true;
    bool PrintFooter = true;
    QString PrintJobName = QStringLiteral("Olvarin Printing System Job");
    QString PrintTitle;
    QString PrintUsername;
    QString RegistryBasePath;
    QString RegistrySection;
    QFont FHeaderFooterFont;              // Arial 8 points, black
    int NumPages = 0;
    int CurrPage = 0;
    QDateTime FPrintDateTime;
    QString FWorkspaceName;
    bool PrtDlgAllowSelection = false;    // offer "selection" in the print dialog
    bool PrtDlgPrintSelection = false;    // the user chose it
    TOlPageOptions PageOptions;
    // The conventions of the date and time macros.
    TFormatSettings DateFormatSettings = FormatSettings();
    // The print dialog; ShowQtPrintDialog by default.
    TPrintDialogFunction PrintDialog;
    // The preview's page buffer: the current page, drawn once and replayed
    // on every paint, scroll and zoom.
    QPicture BufMetafile;
    // The page buffer must be drawn again (set by a page, zoom or options change).
    bool RedrawNeeded = true;
    // Shows the preview form modally (QDialog::exec by default); a test
    // steps through the form instead.
    std::function<void(TOlvarinPViewForm &Form)> ShowPreviewForm;

    // Asks the print dialog and prints the chosen pages. Does nothing without
    // OnDrawPage, or when the dialog is cancelled.
    void Print();
    // Fires OnPageOptions (with `AOwner` as sender) when assigned; true in
    // either case, also when the user cancelled.
    bool ShowPageOptionsModal(QObject *AOwner);
    // Shows the print preview modally over `AOwner` (the application's active
    // window when null), taking its bounds. With no OnDrawPage the preview
    // shows an empty grey area.
    void ShowPreviewModal(QWidget *AOwner = nullptr);
    // Lays the document out again for a preview: OnBeforeDrawing(preview).
    void RunBeforeDrawing(bool isPreview);
    // Paints page CurrPage onto `Panel`, stretched to its client size: the
    // page buffer is drawn first when RedrawNeeded. Nothing without OnDrawPage.
    void PaintPreviewPage(QWidget *Panel);

    // The macros of header and footer texts, in this order, each occurrence,
    // letter case as written: {title}, {username}, {account}, {workspace},
    // {page}, {totalpages}, {datetime} ("c"), {date} ("ddddd"), {time} ("t").
    // Text a replacement brings in is expanded by the later steps.
    QString ExpandPrintMacros(const QString &Text) const;

    double LeftMarginInches() const { return PageOptions.LeftMarginInches(); }
    double RightMarginInches() const { return PageOptions.RightMarginInches(); }
    double TopMarginInches() const { return PageOptions.TopMarginInches(); }
    double BottomMarginInches() const { return PageOptions.BottomMarginInches(); }
    int LeftMarginPixels() const;
    int RightMarginPixels() const;
    int TopMarginPixels() const;
    int BottomMarginPixels() const;
    int InMarginsPageWidthPixels() const;
    int InMarginsPageHeightPixels() const;
    double InMarginsPageWidthInches() const;
    double InMarginsPageHeightInches() const;
    double PageWidthInches() const;
    double PageHeightInches() const;
    TOlvarinPrinterInfo &PrnInfo() const { return *FPrinterInfo; }

    // Draws the header and the footer of page CurrPage with the painter's font.
    void DrawHeader(QPainter &Canvas) const;
    void DrawFooter(QPainter &Canvas) const;

private:
    void printPages(int fromPage, int toPage);
    void drawThree(QPainter &canvas, const TPagePixelRect &rect, const QString &left, const QString &center,
                   const QString &right) const;
    QFont headerFooterFont() const;

    TOlvarinPrinterInfo *FPrinterInfo;
};
