#pragma once

#include "core/dialogs/DialogService.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>

class QAbstractButton;
class QPushButton;

// The message dialog of the Qt dialog service: a QMessageBox with the
// buttons of a TMessageDialogRequest in dialog order, placed by the program's
// rule when it is shown (centred on its form inside the work area, then fully
// visible). With custom captions every button is as wide as its caption plus
// 40 pixels, 10 pixels apart, and the dialog at least 50 pixels wider than
// the row of buttons.
class TOLMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    // `placeOn`: the form to centre on (null keeps Qt's placement); `parent`:
    // the dialog's parent window (may be null).
    TOLMessageBox(const TMessageDialogRequest &request, QWidget *placeOn, QWidget *parent);

    QPushButton *Button(TMsgDlgBtn button) const;
    // The result of the button that closed the dialog; the cancel button's
    // result when it was closed otherwise.
    TModalResult ModalResult() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void widenForButtons();

    QHash<QAbstractButton *, TMsgDlgBtn> FButtons;
    QPointer<QWidget> FPlaceOn;
    bool FCustomWidths = false;
    TMsgDlgBtn FCancelButton = mbCancel;
};

// Shows the request modally as the Qt service does and returns the result.
TModalResult ExecuteMessageDialog(const TMessageDialogRequest &request);

// The form a dialog of `owner` is placed on: the owner's window, else the
// active window, else the main form (null when there is none).
QWidget *DialogPlacementForm(QObject *owner);
