/*
 * Drives the preview window: button, zoom and resize input becomes changes to the printing
 * system's CurrPage and RedrawNeeded and to the panel's geometry. Painting runs the other way,
 * from the panel's paint event through OnPaintPanel to the printing system, which replays its
 * buffered page. Whatever changes the picture must set RedrawNeeded before the panel is updated,
 * or the old buffer is replayed. A full refresh goes in a fixed order: lay out, clamp the page,
 * then apply the zoom. That first happens when the window is shown, not in the constructor,
 * because fitted zooms need the real viewport size.
 */
#include "print/PrintPreviewFrm.h"

#include "platform/Registry.h"
#include "print/PrinterInfo.h"
#include "print/PrintingSystem.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

TViewPanel::TViewPanel(QWidget *Parent) : QWidget(Parent)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);
}

// Counts before looking for a callback, so a paint without a painter is counted too.
void TViewPanel::paintEvent(QPaintEvent *)
{
    ++PaintCount;
    if (OnPaintPanel)
        OnPaintPanel(this);
}

namespace {

struct ZoomEntry
{
    const char *text;
    int code;
};

// A code of 20 or more is the percentage itself, while a smaller one names a fit that ComputeScale
// works out. The texts are also what the registry stores and readZoom searches for, so rewording
// one orphans the choices saved under the old text.
const ZoomEntry kZoomEntries[] = {
    {"200%", 200}, {"150%", 150}, {"100%", 100}, {"75%", 75}, {"50%", 50},
    {"Page Width", TOlvarinPViewForm::ZoomPageWidth}, {"Full Page", TOlvarinPViewForm::ZoomFullPage},
};

const QString kPreviewScale = QStringLiteral("PreviewScale");

} // namespace

TOlvarinPViewForm::TOlvarinPViewForm(QWidget *Owner, TOlvarinPrintingSystem &APrintingSystem)
    : QDialog(Owner), BPS(APrintingSystem)
{
    setWindowTitle(QStringLiteral("Olvarin Print Preview"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    auto *top = new QWidget(this);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    topLayout->setSpacing(2);
    // SP_CustomBase stands for "no icon" here; those buttons get a text afterwards. The layout
    // moves each button from the form, its first parent, to the tool bar widget.
    const auto add = [&](const QString &hint, QStyle::StandardPixmap icon) {
        QToolButton *b = addButton(hint, QString());
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(icon));
        topLayout->addWidget(b);
        return b;
    };
    PrintButton = add(QStringLiteral("Print|Print the document"), QStyle::SP_CustomBase);
    PrintButton->setText(QStringLiteral("Print"));
    PageSetupButton = add(QStringLiteral("Page Setup|Page Setup Options"), QStyle::SP_CustomBase);
    PageSetupButton->setText(QStringLiteral("Page Setup"));
    FirstPageButton = add(QStringLiteral("First Page|First Page"), QStyle::SP_MediaSkipBackward);
    PrevPageButton = add(QStringLiteral("Previous Page|Previous Page"), QStyle::SP_MediaSeekBackward);
    PageButton = add(QString(), QStyle::SP_CustomBase);
    PageButton->setText(QStringLiteral("Page 1 of 1"));
    NextPageButton = add(QStringLiteral("Next Page|Next Page"), QStyle::SP_MediaSeekForward);
    LastPageButton = add(QStringLiteral("Last Page|Last Page"), QStyle::SP_MediaSkipForward);
    CloseButton = add(QStringLiteral("Close|Close print preview"), QStyle::SP_CustomBase);
    CloseButton->setText(QStringLiteral("Close"));
    ScaleCombo = new QComboBox(top);
    ScaleCombo->setToolTip(QStringLiteral("Preview Scale"));
    ScaleCombo->setStatusTip(QStringLiteral("Preview Scale"));
    for (const ZoomEntry &e : kZoomEntries)
        ScaleCombo->addItem(QString::fromLatin1(e.text), e.code);
    topLayout->addWidget(ScaleCombo);
    topLayout->addStretch(1);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    QPalette grey = ScrollBox->palette();
    grey.setColor(QPalette::Dark, Qt::gray);
    ScrollBox->setPalette(grey);
    ScrollBox->viewport()->installEventFilter(this);
    // The panel sits inside a container that the scroll area scrolls, so
    // that it can be placed with a border of grey around it.
    auto *sheet = new QWidget;
    sheet->setAutoFillBackground(false);
    // The panel belongs to the sheet and the sheet to the scroll area, so the callback's captured
    // form outlives both.
    ViewPanel = new TViewPanel(sheet);
    ViewPanel->OnPaintPanel = [this](TViewPanel *panel) { BPS.PaintPreviewPage(panel); };
    ScrollBox->setWidget(sheet);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(StatusBar);

    connect(FirstPageButton, &QToolButton::clicked, this, [this] { SetCurrentPage(1); });
    // SetCurrentPage does no range check, so the bounds are tested here and in the "Next Page"
    // handler.
    connect(PrevPageButton, &QToolButton::clicked, this, [this] {
        if (BPS.CurrPage > 1)
            SetCurrentPage(BPS.CurrPage - 1);
    });
    connect(NextPageButton, &QToolButton::clicked, this, [this] {
        if (BPS.CurrPage < BPS.NumPages)
            SetCurrentPage(BPS.CurrPage + 1);
    });
    // With no pages laid out this still asks for page 1, never page 0.
    connect(LastPageButton, &QToolButton::clicked, this, [this] { SetCurrentPage(std::max(1, BPS.NumPages)); });
    // Goes back to the page's top left corner and draws the current page anew.
    connect(PageButton, &QToolButton::clicked, this, [this] {
        ScrollBox->horizontalScrollBar()->setValue(0);
        ScrollBox->verticalScrollBar()->setValue(0);
        SetCurrentPage(BPS.CurrPage);
    });
    connect(PrintButton, &QToolButton::clicked, this, [this] {
        BPS.Print();
        // The print run laid the document out for the printer: lay it out
        // for the preview again before the next paint.
        RefreshPreview();
    });
    // The refresh runs whatever the dialog's outcome, since ShowPageOptionsModal does not tell a
    // cancel from an OK.
    connect(PageSetupButton, &QToolButton::clicked, this, [this] {
        BPS.ShowPageOptionsModal(this);
        RefreshPreview();
    });
    connect(CloseButton, &QToolButton::clicked, this, &QDialog::close);

    if (Owner)
        setGeometry(Owner->geometry());
    else
        resize(800, 600);
    // The factors must exist before the panel gets its first size, which is the page at 100%.
    ComputeScaleFactors();
    ViewPanel->resize(std::max(1, int(std::lround(BPS.PrnInfo().PageWidthPixels * PreviewScaleFactorX))),
                      std::max(1, int(std::lround(BPS.PrnInfo().PageHeightPixels * PreviewScaleFactorY))));
    ViewPanel->move(10, 10);
    // The saved entry is chosen before the signal is connected, so ApplyScale does not run while
    // the form is being built.
    readZoom();
    connect(ScaleCombo, &QComboBox::currentIndexChanged, this, [this] { ApplyScale(); });
}

// The combo box still exists here: child widgets are deleted later, by the base class destructors.
TOlvarinPViewForm::~TOlvarinPViewForm()
{
    writeZoom();
}

// Splits the hint at the first bar: "Print|Print the document" gives the tool tip "Print" and the
// status text "Print the document". A hint without a bar serves as both, and an empty one sets
// neither. The buttons take no focus, so a click leaves the keyboard focus where it was.
QToolButton *TOlvarinPViewForm::addButton(const QString &hint, const QString &)
{
    auto *b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    if (!hint.isEmpty()) {
        const qsizetype bar = hint.indexOf(QLatin1Char('|'));
        b->setToolTip(bar < 0 ? hint : hint.left(bar));
        b->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    }
    return b;
}

QString TOlvarinPViewForm::zoomKey() const
{
    return BPS.RegistryBasePath + QLatin1Char('\\') + BPS.RegistrySection;
}

// Without a registry path the entry is "Page Width"; with a path but no readable string value it
// is "100%".
void TOlvarinPViewForm::readZoom()
{
    const QSignalBlocker block(ScaleCombo);
    if (BPS.RegistryBasePath.isEmpty()) {
        ScaleCombo->setCurrentIndex(ScaleCombo->findData(ZoomPageWidth));
        return;
    }
    Registry registry(Registry::Hive::CurrentUser);
    const auto value = registry.readValue(zoomKey(), kPreviewScale);
    const QString text = value && value->isString() ? value->Text : QStringLiteral("100%");
    // A text that is not in the list leaves no entry chosen: page width.
    ScaleCombo->setCurrentIndex(ScaleCombo->findText(text));
}

// Writes the entry's text, not its code. With no entry chosen the stored value stays as it is, but
// once ComputeScale has run it has picked "Page Width", and that is what gets saved.
void TOlvarinPViewForm::writeZoom()
{
    if (BPS.RegistryBasePath.isEmpty() || ScaleCombo->currentIndex() < 0)
        return;
    Registry registry(Registry::Hive::CurrentUser);
    // A failure only loses the zoom.
    registry.writeString(zoomKey(), kPreviewScale, ScaleCombo->currentText());
}

// Converts printer pixels to screen pixels at 100%. With a 96 dpi screen and a 600 dpi printer the
// factor is 0.16, so a page 5100 pixels wide takes 816 on screen. A printer without a resolution
// gives 1, which avoids a division by zero.
void TOlvarinPViewForm::ComputeScaleFactors()
{
    const TOlvarinPrinterInfo &info = BPS.PrnInfo();
    PreviewScaleFactorX = info.PPIX > 0 ? double(logicalDpiX()) / info.PPIX : 1;
    PreviewScaleFactorY = info.PPIY > 0 ? double(logicalDpiY()) / info.PPIY : 1;
}

// For a fit, compares the viewport with the page's size at 100%. A page of 816 x 1056 in a
// viewport of 640 x 550 leaves 620 x 530: the width alone allows 75%, the height 50%, so "Page
// Width" gives 75 and "Full Page" 50.
int TOlvarinPViewForm::ComputeScale()
{
    if (ScaleCombo->currentIndex() < 0) {
        const QSignalBlocker block(ScaleCombo);
        ScaleCombo->setCurrentIndex(ScaleCombo->findData(ZoomPageWidth));
    }
    const int code = ScaleCombo->currentData().toInt();
    if (code >= 20)
        return code;
    const TOlvarinPrinterInfo &info = BPS.PrnInfo();
    const double pageW = info.PageWidthPixels * PreviewScaleFactorX;
    const double pageH = info.PageHeightPixels * PreviewScaleFactorY;
    if (pageW <= 0 || pageH <= 0)
        return 100;
    // Leaves the 10 pixel border that ApplyScale puts on either side of the page.
    const int W = ScrollBox->viewport()->width() - 20;
    const int H = ScrollBox->viewport()->height() - 20;
    // Truncated, not rounded, so that the page does not grow past the space it was fitted to.
    int scale = int(std::trunc(W / pageW * 100));
    if (code == ZoomFullPage)
        scale = std::min(scale, int(std::trunc(H / pageH * 100)));
    // A viewport smaller than the borders makes the quotient zero or negative; the panel needs a
    // positive zoom.
    return std::max(1, scale);
}

void TOlvarinPViewForm::ApplyScale()
{
    const int scale = ComputeScale();
    // The buffer is vector and replays at any size: only a new zoom draws it
    // again, a resize at the same zoom does not.
    if (scale != CurrScale)
        BPS.RedrawNeeded = true;
    CurrScale = scale;
    const TOlvarinPrinterInfo &info = BPS.PrnInfo();
    const int w = std::max(1, int(std::lround(info.PageWidthPixels * PreviewScaleFactorX * CurrScale / 100.0)));
    const int h = std::max(1, int(std::lround(info.PageHeightPixels * PreviewScaleFactorY * CurrScale / 100.0)));
    const int clientW = ScrollBox->viewport()->width();
    // Centres the page only when more than 40 pixels are spare. A page of 612 in a viewport of
    // 1000 starts at 194; in one of 640 it starts at the plain border of 10.
    const int left = w + 40 < clientW ? (clientW - w) / 2 : 10;
    ViewPanel->setGeometry(left, 10, w, h);
    // The sheet ends 10 pixels past the page. In the centred case above it is 816 wide, less than
    // the viewport, so no horizontal scroll bar is called for.
    ScrollBox->widget()->resize(std::max(left + w + 10, w + 20), h + 20);
    ViewPanel->update();
    StatusBar->showMessage(QStringLiteral("%1%").arg(CurrScale));
}

// The caller must pass a page within the count. The buffer is marked even when the page stays the
// same, which is how RefreshPreview and the page button force a new drawing.
void TOlvarinPViewForm::SetCurrentPage(int n)
{
    BPS.CurrPage = n;
    PageButton->setText(QStringLiteral("Page %1 of %2").arg(n).arg(BPS.NumPages));
    BPS.RedrawNeeded = true;
    ViewPanel->update();
}

// The layout comes first because it re-reads the printer's metrics and its handler can change
// NumPages. The page is then clamped: page 9 of a document that now has 5 becomes 5, and with no
// pages it becomes 1. ApplyScale comes last, to size the panel from the new metrics.
void TOlvarinPViewForm::RefreshPreview()
{
    BPS.RunBeforeDrawing(true);
    SetCurrentPage(std::max(1, std::min(BPS.CurrPage, BPS.NumPages)));
    ApplyScale();
}

// Only the first show does the set-up; showing the window again keeps the layout and zoom. The
// native window that reports screen changes is looked up here because it need not exist earlier,
// and a new screen can have another resolution, which changes both scale factors.
void TOlvarinPViewForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FShownOnce)
        return;
    FShownOnce = true;
    if (QWindow *window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, [this] {
            ComputeScaleFactors();
            ApplyScale();
        });
    }
    RefreshPreview();
}

bool TOlvarinPViewForm::event(QEvent *Event)
{
    // The hints of the buttons go to the status bar.
    if (Event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(Event)->tip();
        // An empty tip means the pointer has left the button, so the zoom comes back in its place.
        if (tip.isEmpty())
            StatusBar->showMessage(QStringLiteral("%1%").arg(CurrScale));
        else
            StatusBar->showMessage(tip);
        return true;
    }
    return QDialog::event(Event);
}

// Watches the viewport, where the wheel and resize events of the scroll area arrive.
bool TOlvarinPViewForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ScrollBox->viewport()) {
        if (Event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(Event);
            QScrollBar *bar = ScrollBox->verticalScrollBar();
            // One notch of a common wheel reports 120, so it scrolls 120 pixels. Returning true
            // keeps the scroll area from scrolling a second time.
            bar->setValue(bar->value() - wheel->angleDelta().y());
            return true;
        }
        // Resizes before the first show are skipped, as the layout has not run yet. With no entry
        // chosen the code reads as 0 and counts as a fit, as it does in ComputeScale.
        if (Event->type() == QEvent::Resize && FShownOnce && ScaleCombo->currentData().toInt() < 20) {
            // A fitted zoom follows the window's size.
            ApplyScale();
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
