#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class QComboBox;
class QIODevice;
class QLabel;
class QMenu;
class QScrollArea;

// The picture viewer: shows an image held in a stream (usually a BLOB cell),
// with page selection for multi-page images (TIFF), zoom and copy to the
// clipboard. Decoding goes through QImageReader; each page is rendered as a
// 32-bit premultiplied image so transparency is kept.
//
// One shared viewer is kept by the main window; each Setup replaces the image
// and the stream it owns. A picture that cannot be decoded leaves the view
// empty with one page and the format text; Setup then returns false and the
// caller reports "Blob is not a displayable image.".
//
// Placement is restored at creation and stored at destruction through the
// application manager (nothing when there is none). UI thread only.
class TPicViewForm : public QWidget
{
    Q_OBJECT

public:
    explicit TPicViewForm(QWidget *Parent = nullptr);
    ~TPicViewForm() override;

    // Takes ownership of Stream and shows its first page; false when the
    // stream holds no picture that can be decoded.
    bool Setup(std::unique_ptr<QIODevice> Stream);
    // Renders page Index (0-based) at the current zoom; nothing without a
    // picture or with an index out of range.
    void ShowPage(int Index);
    // "Fit to window" scales the picture into the view keeping its aspect;
    // "n%" gives width and height times n / 100, halves rounded to even.
    void ApplyZoom();
    // Empties the view (before the next cell's picture is read).
    void ClearPicture();
    // Puts the shown page on the clipboard.
    void CopyToClipboard();

    int PageCount() const { return FPageCount; }
    QString PicFormat() const { return FPicFormat; }
    // The rendered page and the size it is shown at.
    const QImage &Picture() const { return FPicture; }
    QSize ShownSize() const;
    const QIODevice *SourceStream() const { return FSourceStream.get(); }

    QScrollArea *ImageScrollBox = nullptr;
    QLabel *Image = nullptr;
    QLabel *LengthStatusPane = nullptr;
    QLabel *TextRzStatusPane = nullptr;
    QComboBox *ZoomLevelComboBox = nullptr;
    QComboBox *PageComboBox = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    std::unique_ptr<QIODevice> FSourceStream;
    QImage FPicture;
    QString FPicFormat;
    int FPageCount = 1;
    bool FDecoded = false;
};
