/*
 * Shows a picture from a stream it owns, decoding one page at a time and scaling it by resizing a
 * label inside a scroll area. Setup takes the stream, names the format, counts the pages and hands
 * over to ShowPage, which decodes into FPicture and ends in ApplyZoom. FPicture keeps the decoded
 * size, so zooming and copying work from full data and never from a scaled result. The stream has
 * to stay alive after Setup because each page change reads it again from the start.
 */
#include "querytab/PicViewerFrm.h"

#include "core/app/AppManager.h"
#include "core/gui/FormPlacement.h"
#include "querytab/script/FileTypeUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QIODevice>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cfenv>
#include <cmath>

namespace {

// Bytes read to name the picture's format.
constexpr qint64 kDetectBytes = 8096;

// n * percent / 100 rounded to the nearest integer, halves to even.
int zoomed(int n, int percent)
{
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and put back. Halves go to the even neighbour: 10 at 25% is 2.5 and gives 2, while 6 at 25%
    // is 1.5 and also gives 2.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const int result = int(std::nearbyint(double(n) * percent / 100.0));
    std::fesetround(saved);
    return result;
}

} // namespace

TPicViewForm::TPicViewForm(QWidget *Parent)
    : QWidget(Parent, Qt::Window)
{
    setObjectName(QStringLiteral("PicViewForm"));
    setWindowTitle(QStringLiteral("Image Viewer"));
    setFont(QApplication::font());
    resize(640, 480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ImageScrollBox = new QScrollArea(this);
    ImageScrollBox->setObjectName(QStringLiteral("ImageScrollBox"));
    ImageScrollBox->setFrameShape(QFrame::NoFrame);
    ImageScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image = new QLabel;
    Image->setObjectName(QStringLiteral("Image"));
    // The label stretches its pixmap to its own size, which is why ApplyZoom only has to resize
    // the label.
    Image->setScaledContents(true);
    ImageScrollBox->setWidget(Image);
    // Wheel events over the picture arrive at the viewport, not at this window, so they are caught
    // there by eventFilter.
    ImageScrollBox->viewport()->installEventFilter(this);
    layout->addWidget(ImageScrollBox, 1);

    auto *status = new QStatusBar(this);
    TextRzStatusPane = new QLabel(status);
    LengthStatusPane = new QLabel(QStringLiteral("Size: 0"), status);
    ZoomLevelComboBox = new QComboBox(status);
    ZoomLevelComboBox->setObjectName(QStringLiteral("ZoomLevelComboBox"));
    ZoomLevelComboBox->setToolTip(QStringLiteral("Image Zoom Level"));
    ZoomLevelComboBox->addItems({QStringLiteral("Fit to window"), QStringLiteral("25%"), QStringLiteral("50%"),
                                 QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("125%"),
                                 QStringLiteral("150%"), QStringLiteral("175%")});
    PageComboBox = new QComboBox(status);
    PageComboBox->setObjectName(QStringLiteral("PageComboBox"));
    PageComboBox->setToolTip(QStringLiteral("Page"));
    PageComboBox->addItem(QStringLiteral("1"));
    status->addWidget(TextRzStatusPane, 1);
    status->addPermanentWidget(PageComboBox);
    status->addPermanentWidget(ZoomLevelComboBox);
    status->addPermanentWidget(LengthStatusPane);
    layout->addWidget(status);

    PopupMenu1 = new QMenu(this);
    QAction *copy = PopupMenu1->addAction(QStringLiteral("&Copy"), this, &TPicViewForm::CopyToClipboard);
    copy->setObjectName(QStringLiteral("EditCopy1"));
    copy->setToolTip(QStringLiteral("Copy image to clipboard"));
    copy->setShortcut(QKeySequence::Copy);
    PopupMenu1->addSeparator();
    QAction *close = PopupMenu1->addAction(QStringLiteral("Close"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("Close1"));
    close->setShortcut(Qt::Key_Escape);
    // The actions are also added to the window itself so that their shortcuts work while the popup
    // menu is closed.
    addActions({copy, close});
    for (QAction *a : {copy, close})
        a->setShortcutContext(Qt::WindowShortcut);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(mapToGlobal(at)); });

    // Connected after the entries are added, so filling the box does not call ApplyZoom.
    connect(ZoomLevelComboBox, &QComboBox::currentIndexChanged, this, [this] { ApplyZoom(); });
    // `activated` fires for a choice by the user only. Setup can therefore clear and refill the
    // page box without rendering a page for each change.
    connect(PageComboBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            ShowPage(index);
    });

    if (TOlvarinAppManager *app = GetAppManager())
        LoadFormStateEx(*app, this, fsoPosition | fsoSize | fsoMaximized);
}

TPicViewForm::~TPicViewForm()
{
    if (TOlvarinAppManager *app = GetAppManager())
        SaveFormStateEx(*app, this);
}

// Replaces picture, stream and page list in one go. A null stream is accepted and ends like an
// undecodable one: empty view, one page, result false.
bool TPicViewForm::Setup(std::unique_ptr<QIODevice> Stream)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FPageCount = 1;
    // Detection uses Stream before it is moved into the member, as the local pointer is null
    // afterwards.
    FPicFormat = Stream ? DetectFileTypeFromStream(*Stream, kDetectBytes) : QString();
    FPicture = QImage();
    FSourceStream = std::move(Stream);
    FDecoded = false;

    // Detection may have moved the read position, so the reader needs the stream back at its
    // start. A stream that cannot seek there counts as not decodable.
    if (FSourceStream && FSourceStream->seek(0)) {
        QImageReader reader(FSourceStream.get());
        FDecoded = reader.canRead();
        // QImageReader reports 0 images for formats that do not support counting, and such a
        // picture still has one page.
        if (FDecoded)
            FPageCount = qMax(1, reader.imageCount());
    }
    PageComboBox->clear();
    for (int i = 1; i <= FPageCount; ++i)
        PageComboBox->addItem(QString::number(i));
    PageComboBox->setCurrentIndex(0);
    if (FDecoded)
        ShowPage(0);
    // canRead looks only at the start of the data, so the real test is whether ShowPage produced
    // an image. FPicture was emptied above, so it is null here if decoding failed.
    FDecoded = FDecoded && !FPicture.isNull();
    if (!FDecoded) {
        FPageCount = 1;
        Image->clear();
    }

    if (FPageCount < 2) {
        TextRzStatusPane->setText(QStringLiteral("Image Format: ") + FPicFormat);
        PageComboBox->hide();
    } else {
        TextRzStatusPane->setText(QStringLiteral("Image Format: %1(%2 Pages)").arg(FPicFormat).arg(FPageCount));
        PageComboBox->show();
    }
    QGuiApplication::restoreOverrideCursor();
    return FDecoded;
}

// Releases the stream along with the picture. From then on ShowPage returns early for want of a
// stream, and ApplyZoom and CopyToClipboard do nothing because FPicture is null.
void TPicViewForm::ClearPicture()
{
    FPicture = QImage();
    Image->clear();
    FSourceStream.reset();
    FPageCount = 1;
}

void TPicViewForm::ShowPage(int Index)
{
    if (!FSourceStream || Index < 0 || Index >= FPageCount || !FSourceStream->seek(0))
        return;
    // A new reader is made for every page, starting at position 0, so pages can be visited in any
    // order. If the jump or the decoding fails, the page shown before stays in place.
    QImageReader reader(FSourceStream.get());
    if (Index > 0 && !reader.jumpToImage(Index))
        return;
    QImage page = reader.read();
    if (page.isNull())
        return;
    FPicture = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Image->setPixmap(QPixmap::fromImage(FPicture));
    ApplyZoom();
}

void TPicViewForm::ApplyZoom()
{
    if (FPicture.isNull())
        return;
    const int entry = ZoomLevelComboBox->currentIndex();
    // Entry 0 is "Fit to window", and -1 (no entry) is treated the same. Small pictures are
    // enlarged too: 200 x 100 in a view of 640 x 480 becomes 640 x 320.
    if (entry <= 0) {
        ImageScrollBox->setWidgetResizable(false);
        const QSize room = ImageScrollBox->viewport()->size();
        Image->resize(FPicture.size().scaled(room, Qt::KeepAspectRatio));
        return;
    }
    // The percentage is taken from the entry's text without its last character: "125%" gives 125,
    // and a width of 300 becomes 375. New entries must keep this form.
    QString text = ZoomLevelComboBox->currentText();
    text.chop(1);
    const int percent = text.toInt();
    Image->resize(zoomed(FPicture.width(), percent), zoomed(FPicture.height(), percent));
}

QSize TPicViewForm::ShownSize() const
{
    return Image->size();
}

// Copies the page at its decoded size, whatever the zoom.
void TPicViewForm::CopyToClipboard()
{
    if (!FPicture.isNull())
        QGuiApplication::clipboard()->setImage(FPicture);
}

// Only the fitted size depends on the window; a fixed percentage stays as it is.
void TPicViewForm::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (ZoomLevelComboBox->currentIndex() <= 0)
        ApplyZoom();
}

bool TPicViewForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ImageScrollBox->viewport() && Event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(Event);
        QScrollBar *bar = ImageScrollBox->verticalScrollBar();
        // One usual wheel notch is 120 units and moves the view by 120 pixels; turning away from
        // the user gives a positive delta and scrolls up. The scroll bar limits the value to its
        // range. Returning true keeps the scroll area from scrolling a second time.
        bar->setValue(bar->value() - wheel->angleDelta().y());
        wheel->accept();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}
