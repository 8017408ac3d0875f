/*
 * Produces printed pages and the preview from the same two callbacks: OnBeforeDrawing lays the
 * document out, then OnDrawPage draws one page in printer pixels. Each page is recorded in a
 * QPicture, gets its header and footer, and is replayed on the printer or the preview panel with a
 * scale that suits the device. Layout must come before drawing, since it refreshes the printer
 * metrics and gives the handler its chance to set NumPages. CurrPage, NumPages and FPrintDateTime
 * are shared state that the header and footer tags read while drawing. The preview keeps its
 * recording until RedrawNeeded is set.
 */
#include "print/PrintingSystem.h"

#include "core/format/DateTimeFormat.h"
#include "core/io/FileErrors.h"
#include "platform/Exception.h"
#include "print/InchCanvas.h"
#include "print/PrinterInfo.h"
#include "print/PrintPreviewFrm.h"

#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The hourglass while the document is laid out.
class WaitCursor
{
public:
    // Override cursors form a stack, so each one set needs exactly one restore. FShown keeps the
    // answer from construction for the destructor, and stays false in a program without a GUI
    // application object.
    WaitCursor() : FShown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (FShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (FShown)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool FShown;
};

} // namespace

TPrintDialogAnswer ShowQtPrintDialog(QPrinter &printer, const TPrintDialogRequest &request)
{
    QPrintDialog dialog(&printer);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange;
    if (request.AllowSelection)
        options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    // Keeps the range valid for an empty document: pages 1 to 0 become 1 to 1.
    dialog.setMinMax(request.MinPage, std::max(request.MinPage, request.MaxPage));
    dialog.setFromTo(request.MinPage, std::max(request.MinPage, request.MaxPage));
    // The fields are filled after a cancel too, so the caller has to look at Accepted first. The
    // page numbers count only when PageRange is set.
    TPrintDialogAnswer answer;
    answer.Accepted = dialog.exec() == QDialog::Accepted;
    answer.PageRange = dialog.printRange() == QAbstractPrintDialog::PageRange;
    answer.FromPage = dialog.fromPage();
    answer.ToPage = dialog.toPage();
    answer.Selection = dialog.printRange() == QAbstractPrintDialog::Selection;
    return answer;
}

// T is the height of a text line. With a top border of 100 and T = 50 the rectangle runs from 150
// to 250, one line below the border; without a border it runs from 100 to 200.
TPagePixelRect HeaderRect(int pageWidth, int leftMargin, int rightMargin, int topGutter, int T)
{
    TPagePixelRect r;
    r.Left = leftMargin;
    r.Top = topGutter > 0 ? topGutter + T : 2 * T;
    r.Right = pageWidth - rightMargin;
    r.Bottom = r.Top + 2 * T;
    return r;
}

// Counts up from the paper's bottom edge. On a page 6600 high with T = 50, a border of 100 gives
// 6400 to 6500. Without a border it is 6450 to 6600, and as the text is aligned to the top, two
// line heights stay free below it.
TPagePixelRect FooterRect(int pageWidth, int pageHeight, int leftMargin, int rightMargin, int bottomGutter, int T)
{
    TPagePixelRect r;
    r.Left = leftMargin;
    r.Top = bottomGutter > 0 ? pageHeight - bottomGutter - 2 * T : pageHeight - 3 * T - bottomGutter;
    r.Right = pageWidth - rightMargin;
    r.Bottom = pageHeight - bottomGutter;
    return r;
}

// A null PrinterInfo selects the global one. The date is set here so that the tags have a value
// before the first job; Print and ShowPreviewModal replace it.
TOlvarinPrintingSystem::TOlvarinPrintingSystem(TOlvarinPrinterInfo *PrinterInfo)
    : FHeaderFooterFont(QStringLiteral("Arial"), 8)
    , FPrintDateTime(QDateTime::currentDateTime())
    , FPrinterInfo(PrinterInfo ? PrinterInfo : &GetPrinterInfo())
{
}

// Pages are drawn in printer pixels, so the size follows the printer's vertical resolution, not
// the screen's. The result is outdated once Setup reads another resolution.
QFont TOlvarinPrintingSystem::headerFooterFont() const
{
    return FontAtResolution(FHeaderFooterFont, FPrinterInfo->PPIY);
}

// The tags are replaced one after another, in exact case, and inserted text is searched again by
// the later steps. A title that contains "{page}" therefore shows the page number, while a user
// name that contains "{title}" keeps it as text.
QString TOlvarinPrintingSystem::ExpandPrintMacros(const QString &Text) const
{
    const auto formatted = [this](const char *format) {
        return TDateTimeFormat(QLatin1StringView(format), DateFormatSettings).format(FPrintDateTime);
    };
    QString s = Text;
    s.replace(QStringLiteral("{title}"), PrintTitle);
    s.replace(QStringLiteral("{username}"), PrintUsername);
    s.replace(QStringLiteral("{account}"), PrintUsername);
    s.replace(QStringLiteral("{workspace}"), FWorkspaceName);
    s.replace(QStringLiteral("{page}"), QString::number(CurrPage));
    s.replace(QStringLiteral("{totalpages}"), QString::number(NumPages));
    s.replace(QStringLiteral("{datetime}"), formatted("c"));
    s.replace(QStringLiteral("{date}"), formatted("ddddd"));
    s.replace(QStringLiteral("{time}"), formatted("t"));
    return s;
}

// At 600 pixels per inch a margin of 0.75 inch is 450 pixels. The four margin methods round in the
// same way, each with the resolution of its own axis.
int TOlvarinPrintingSystem::LeftMarginPixels() const
{
    return RoundToPixel(LeftMarginInches() * FPrinterInfo->PPIX);
}

int TOlvarinPrintingSystem::RightMarginPixels() const
{
    return RoundToPixel(RightMarginInches() * FPrinterInfo->PPIX);
}

int TOlvarinPrintingSystem::TopMarginPixels() const
{
    return RoundToPixel(TopMarginInches() * FPrinterInfo->PPIY);
}

int TOlvarinPrintingSystem::BottomMarginPixels() const
{
    return RoundToPixel(BottomMarginInches() * FPrinterInfo->PPIY);
}

// A page of 5100 pixels with two margins of 450 leaves 4200. The result is not limited below, so
// margins wider than the paper give a negative width; the height behaves alike.
int TOlvarinPrintingSystem::InMarginsPageWidthPixels() const
{
    return FPrinterInfo->PageWidthPixels - LeftMarginPixels() - RightMarginPixels();
}

int TOlvarinPrintingSystem::InMarginsPageHeightPixels() const
{
    return FPrinterInfo->PageHeightPixels - TopMarginPixels() - BottomMarginPixels();
}

// Converted back from whole pixels, so it matches what is drawn rather than the exact margins:
// 4200 pixels at 600 per inch are 7 inches. Without a resolution it is 0.
double TOlvarinPrintingSystem::InMarginsPageWidthInches() const
{
    return FPrinterInfo->PtoIX(InMarginsPageWidthPixels());
}

double TOlvarinPrintingSystem::InMarginsPageHeightInches() const
{
    return FPrinterInfo->PtoIY(InMarginsPageHeightPixels());
}

double TOlvarinPrintingSystem::PageWidthInches() const
{
    return FPrinterInfo->PageWidthInches;
}

double TOlvarinPrintingSystem::PageHeightInches() const
{
    return FPrinterInfo->PageHeightInches;
}

bool TOlvarinPrintingSystem::ShowPageOptionsModal(QObject *AOwner)
{
    if (OnPageOptions)
        OnPageOptions(AOwner);
    // True after a cancel too: callers redo their layout either way.
    return true;
}

// The three texts share one rectangle and no width is reserved for each, so long ones can overlap.
// Tags are expanded here, at drawing time, when CurrPage already holds the page being drawn.
void TOlvarinPrintingSystem::drawThree(QPainter &canvas, const TPagePixelRect &r, const QString &left,
                                       const QString &center, const QString &right) const
{
    const QRect rect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    const int flags = Qt::AlignTop | Qt::TextSingleLine;
    canvas.save();
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.drawText(rect, flags | Qt::AlignLeft, ExpandPrintMacros(left));
    canvas.drawText(rect, flags | Qt::AlignHCenter, ExpandPrintMacros(center));
    canvas.drawText(rect, flags | Qt::AlignRight, ExpandPrintMacros(right));
    canvas.restore();
}

// The line height comes from the font set on the canvas, so the caller must set the header font
// first. DrawFooter depends on it in the same way.
void TOlvarinPrintingSystem::DrawHeader(QPainter &Canvas) const
{
    const int T = Canvas.fontMetrics().height();
    const TOlvarinPrinterInfo &p = *FPrinterInfo;
    drawThree(Canvas, HeaderRect(p.PageWidthPixels, LeftMarginPixels(), RightMarginPixels(), p.TopGutterPixels, T),
              PageOptions.FHeaderLeftText, PageOptions.FHeaderCenterText, PageOptions.FHeaderRightText);
}

void TOlvarinPrintingSystem::DrawFooter(QPainter &Canvas) const
{
    const int T = Canvas.fontMetrics().height();
    const TOlvarinPrinterInfo &p = *FPrinterInfo;
    drawThree(Canvas,
              FooterRect(p.PageWidthPixels, p.PageHeightPixels, LeftMarginPixels(), RightMarginPixels(),
                         p.BottomGutterPixels, T),
              PageOptions.FFooterLeftText, PageOptions.FFooterCenterText, PageOptions.FFooterRightText);
}

// The metrics are refreshed even when there is no layout handler. The handler gets a throwaway
// picture as its canvas: it can measure text there with the header font, but nothing drawn on it
// is kept.
void TOlvarinPrintingSystem::RunBeforeDrawing(bool isPreview)
{
    WaitCursor wait;
    // A printer changed in the print dialog counts from here on.
    FPrinterInfo->Setup();
    if (!OnBeforeDrawing)
        return;
    QPicture scratch;
    QPainter canvas(&scratch);
    canvas.setFont(headerFooterFont());
    OnBeforeDrawing(*this, canvas, isPreview);
}

// Lays out twice: first so that the dialog can offer the right page count, then again because the
// user may have picked another printer, paper or selection there. Without a page handler nothing
// happens, not even the dialog.
void TOlvarinPrintingSystem::Print()
{
    if (!OnDrawPage)
        return;
    // Taken once for the job, so every page carries the same date and time.
    FPrintDateTime = QDateTime::currentDateTime();
    QPrinter &printer = FPrinterInfo->Printer();
    printer.setDocName(PrintJobName);
    RunBeforeDrawing(false);

    TPrintDialogRequest request;
    request.MinPage = 1;
    request.MaxPage = NumPages;
    request.AllowSelection = PrtDlgAllowSelection;
    // Cleared before the dialog, so a cancel does not leave the previous job's choice behind.
    PrtDlgPrintSelection = false;
    const TPrintDialogAnswer answer = PrintDialog ? PrintDialog(printer, request) : ShowQtPrintDialog(printer, request);
    if (!answer.Accepted)
        return;
    // Must be set before the second layout, whose handler can read it.
    PrtDlgPrintSelection = answer.Selection;
    RunBeforeDrawing(false);
    int fromPage = 1;
    int toPage = NumPages;
    // Limits the range to existing pages: 3 to 20 of 8 becomes 3 to 8. A range of 9 to 12 becomes
    // 9 to 8, which is empty, so nothing is printed.
    if (answer.PageRange) {
        fromPage = std::max(1, answer.FromPage);
        toPage = std::min(NumPages, answer.ToPage);
    }
    if (fromPage <= toPage)
        printPages(fromPage, toPage);
}

void TOlvarinPrintingSystem::printPages(int fromPage, int toPage)
{
    QPrinter &printer = FPrinterInfo->Printer();
    const QString target = printer.outputFileName();
    const bool wasFullPage = printer.fullPage();
    // Output to a file goes to a temporary file first, renamed at the end.
    std::unique_ptr<QTemporaryFile> temp;
    // The temporary file lies in the target's directory, so the final rename stays within one file
    // system, and a failed job leaves an existing target as it was.
    if (!target.isEmpty()) {
        temp = std::make_unique<QTemporaryFile>(target + QStringLiteral(".XXXXXX"));
        if (!temp->open())
            throw EFCreateError(target, temp->errorString());
        // Closing lets the printer open the file by name. The object still deletes the file when
        // it goes out of scope, which cleans up after any exception below.
        temp->close();
        printer.setOutputFileName(temp->fileName());
    }
    // Puts the printer's settings back on every way out, since the same printer serves later jobs.
    // It is declared before the painter and so destroyed after it, when painting has ended.
    struct Restore
    {
        QPrinter &printer;
        QString target;
        bool fullPage;
        ~Restore()
        {
            printer.setOutputFileName(target);
            printer.setFullPage(fullPage);
        }
    } restore{printer, target, wasFullPage};
    // Page pixel (0,0) is the paper corner: the pages are played as they are,
    // never shifted by the printable area's offset.
    printer.setFullPage(true);

    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("The printer \"%1\" cannot print.").arg(printer.printerName()));
    try {
        for (int page = fromPage; page <= toPage; ++page) {
            // Set before drawing for the "{page}" tag. After the job it stays on the last page
            // printed, and a preview refreshed afterwards shows that page.
            CurrPage = page;
            QPicture picture;
            {
                // The block ends this painter, and with it the recording, before the picture is
                // played.
                QPainter canvas(&picture);
                canvas.setFont(headerFooterFont());
                OnDrawPage(*this, canvas, page, false);
                // The page handler may leave another font or pen behind, and the header's position
                // depends on the font.
                canvas.setFont(headerFooterFont());
                canvas.setPen(Qt::black);
                if (PrintHeader)
                    DrawHeader(canvas);
                if (PrintFooter)
                    DrawFooter(canvas);
            }
            // Playing a picture on a device of another resolution scales it by
            // the ratio of the two; the page is in printer pixels already.
            painter.save();
            // With a picture of 96 dpi and a printer of 600, playing enlarges by 6.25 and this
            // factor of 0.16 brings it back to 1.
            painter.scale(double(picture.logicalDpiX()) / printer.logicalDpiX(),
                          double(picture.logicalDpiY()) / printer.logicalDpiY());
            painter.drawPicture(0, 0, picture);
            painter.restore();
            // Starts a page only between two pages, so the job does not end with a blank one.
            if (page < toPage)
                printer.newPage();
        }
    } catch (...) {
        // The job is aborted before the painter ends, because ending it normally would complete a
        // partial document.
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end())
        throw EWriteError(target.isEmpty() ? printer.printerName() : target, QStringLiteral("The print job failed."));
    // Only after the painter has ended is the output complete and fit to take the target's name.
    // Automatic removal is switched off after a successful rename, so when the rename fails the
    // temporary file is still deleted.
    if (temp) {
        if (std::rename(QFile::encodeName(temp->fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            throw EWriteError(target, QString::fromLocal8Bit(std::strerror(errno)));
        temp->setAutoRemove(false);
    }
}

// The form is built first, then the document is laid out, so that the caption set by
// SetCurrentPage shows the new page count. Showing the form lays out once more, through its own
// first refresh. The form lives only for this call, and its destructor saves the zoom.
void TOlvarinPrintingSystem::ShowPreviewModal(QWidget *AOwner)
{
    FPrintDateTime = QDateTime::currentDateTime();
    FPrinterInfo->Printer().setDocName(PrintJobName);
    CurrPage = 1;
    QWidget *owner = AOwner ? AOwner : QApplication::activeWindow();
    TOlvarinPViewForm form(owner, *this);
    RunBeforeDrawing(true);
    form.SetCurrentPage(1);
    if (ShowPreviewForm)
        ShowPreviewForm(form);
    else
        form.exec();
}

// Draws the page only when the buffer is marked and otherwise just replays it, so scrolling and
// uncovering the window do not call the page handler.
void TOlvarinPrintingSystem::PaintPreviewPage(QWidget *Panel)
{
    if (!OnDrawPage)
        return;
    const TOlvarinPrinterInfo &p = *FPrinterInfo;
    // Both sizes are divisors in the scale below.
    if (p.PageWidthPixels <= 0 || p.PageHeightPixels <= 0)
        return;
    if (RedrawNeeded) {
        // A fresh picture drops the old recording; otherwise the previous page could not be told
        // from the new one.
        BufMetafile = QPicture();
        QPainter canvas(&BufMetafile);
        canvas.setFont(headerFooterFont());
        // The panel erases no background of its own, so the white of the paper has to be part of
        // the recording.
        canvas.fillRect(QRect(0, 0, p.PageWidthPixels, p.PageHeightPixels), Qt::white);
        canvas.setBrush(Qt::white);
        // Cleared before drawing, so that a page that fails is drawn anew on
        // the next paint instead of showing half of it forever.
        RedrawNeeded = false;
        try {
            OnDrawPage(*this, canvas, CurrPage, true);
        } catch (...) {
            RedrawNeeded = true;
            throw;
        }
        canvas.setFont(headerFooterFont());
        canvas.setPen(Qt::black);
        if (PrintHeader)
            DrawHeader(canvas);
        if (PrintFooter)
            DrawFooter(canvas);
    }
    QPainter painter(Panel);
    const QRect client = Panel->contentsRect();
    painter.translate(client.topLeft());
    painter.setClipRect(QRect(0, 0, client.width(), client.height()));
    // Page pixels to panel pixels, and playing a picture on a device of
    // another resolution scales it by the ratio of the two: undo that.
    painter.scale(double(client.width()) / p.PageWidthPixels * BufMetafile.logicalDpiX() / Panel->logicalDpiX(),
                  double(client.height()) / p.PageHeightPixels * BufMetafile.logicalDpiY() / Panel->logicalDpiY());
    painter.drawPicture(0, 0, BufMetafile);
}
