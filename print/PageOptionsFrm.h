#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QTabWidget;

// The "Printed Page Options" dialog: margins in the locale's unit, header and
// footer texts with a menu of the printing system's tags, and the code and
// grid printing flags. The dialog only shows and collects; the page options
// object fills it and takes the fields back (TOlvarinPageOptions::
// ShowPageOptionsModal).
//
// Closing results: "OK" (default) mrOk, "Cancel" and Escape mrCancel, "Save
// as Defaults" mrYes. UI thread only.
class TPageOptionsForm : public QDialog
{
    Q_OBJECT
public:
    // `UseInches` chooses the margins' unit; in millimetres the four margin
    // fields start with the metric default (callers then fill them).
    explicit TPageOptionsForm(bool UseInches, QWidget *parent = nullptr);

    // The printer set-up dialog behind "Printer Settings..."; the standard
    // QPageSetupDialog unless replaced (tests replace it).
    static std::function<void(QPrinter &printer, QWidget *parent)> &PrinterSetup();

    bool UseInches() const { return FUseInches; }

    // The field the tag menu works on (set when the menu opens on a field).
    void SetTagMenuField(QLineEdit *field) { FTagMenuField = field; }

    void reject() override;

    QTabWidget *PageControl;
    QGroupBox *PrinterGroup;
    QPushButton *PrinterSetupButton;
    QGroupBox *MarginsGroup;
    QLineEdit *LeftEdit;
    QLineEdit *RightEdit;
    QLineEdit *TopEdit;
    QLineEdit *BottomEdit;
    QGroupBox *HeadersGroup;
    QLineEdit *HeaderLeftEdit;
    QLineEdit *HeaderCenterEdit;
    QLineEdit *HeaderRightEdit;
    QLineEdit *FooterLeftEdit;
    QLineEdit *FooterCenterEdit;
    QLineEdit *FooterRightEdit;
    QCheckBox *PlainTextCheckBox;
    QCheckBox *LineNumbersCheckBox;
    QLineEdit *TitleEdit;
    QCheckBox *ShowTitleCheckBox;
    QCheckBox *HeaderLineCheckBox;
    QCheckBox *RecordLinesCheckBox;
    QCheckBox *ColumnLinesCheckBox;
    QCheckBox *LastColumnLineCheckBox;
    QMenu *TagMenu;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    QPushButton *SaveDefaultsButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tagChosen(const QString &caption);

    bool FUseInches;
    QLineEdit *FTagMenuField = nullptr;
};
