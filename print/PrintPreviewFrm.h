#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class QComboBox;
class QScrollArea;
class QStatusBar;
class QToolButton;
class TOlvarinPrintingSystem;

// The page panel of the print preview: its paint step is OnPaintPanel. It
// erases no background of its own, so without a painter the scroll box's grey
// shows through.
class TViewPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TViewPanel(QWidget *Parent = nullptr);

    std::function<void(TViewPanel *Sender)> OnPaintPanel;
    // Paint events seen (for the figures of the benchmark and the tests).
    int PaintCount = 0;

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// The print preview "Olvarin Print Preview": tool buttons, the zoom list, a
// scroll box holding the page panel and a status bar for the hints.
//
// The page is drawn by the printing system into its page buffer once per
// page, zoom or options change and replayed on every paint. The zoom is read
// from and, on destruction, written to the value "PreviewScale" of the key
// RegistryBasePath + "\" + RegistrySection in the current user's registry
// (registry failures are ignored: "Page Width" then). The printing system is
// not owned and outlives the form. UI thread only.
class TOlvarinPViewForm : public QDialog
{
    Q_OBJECT

public:
    // Zoom entries' codes below 20: fit the page width, fit the whole page.
    enum { ZoomPageWidth = 1, ZoomFullPage = 2 };

    TOlvarinPViewForm(QWidget *Owner, TOlvarinPrintingSystem &APrintingSystem);
    ~TOlvarinPViewForm() override;

    TOlvarinPrintingSystem &BPS;
    TViewPanel *ViewPanel = nullptr;
    int CurrScale = 0;
    double PreviewScaleFactorX = 1;
    double PreviewScaleFactorY = 1;

    // Lays the document out again, keeps the current page within the page
    // count and applies the zoom.
    void RefreshPreview();
    // The percentage of the chosen zoom entry ("Page Width" when none is chosen).
    int ComputeScale();
    // Sizes and places the page panel for the zoom; a zoom other than the
    // last one marks the page buffer for drawing.
    void ApplyScale();
    // Shows page n: caption "Page %d of %d", the buffer drawn anew.
    void SetCurrentPage(int n);
    // Screen pixels per inch of the form over the printer's, per axis.
    void ComputeScaleFactors();

    QToolButton *PrintButton = nullptr;
    QToolButton *PageSetupButton = nullptr;
    QToolButton *FirstPageButton = nullptr;
    QToolButton *PrevPageButton = nullptr;
    QToolButton *PageButton = nullptr;
    QToolButton *NextPageButton = nullptr;
    QToolButton *LastPageButton = nullptr;
    QToolButton *CloseButton = nullptr;
    QComboBox *ScaleCombo = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QStatusBar *StatusBar = nullptr;

protected:
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QToolButton *addButton(const QString &hint, const QString &iconName);
    QString zoomKey() const;
    void readZoom();
    void writeZoom();

    bool FShownOnce = false;
};
