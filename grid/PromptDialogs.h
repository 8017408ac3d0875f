#pragma once

#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"

#include <QPoint>
#include <QWidget>

// The prompt dialog of the grid's paste and edit errors: a modal message box
// placed over its owner form and kept inside the monitor's work area. Both
// are the program's standard message dialog and placement rule under the
// grid's names. UI thread only.

// The owner is `owner`, else the active form, else the main form; the box
// becomes the owner's child window and is centred over it inside the work
// area. With none of them the box is centred on the primary monitor's work
// area. The dialog goes through the dialog service, so tests script it.
// Returns the modal result of the button pressed.
inline TModalResult ShowPromptDialog(const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                     TMsgDlgBtn defaultButton, QWidget *owner = nullptr,
                                     int helpContext = 0)
{
    return ShowMessageDialog(msg, dlgType, buttons, defaultButton, owner,
                             helpContext);
}

// The top-left point at which a box of that size is centred over `form`
// (null: the main form) and kept inside its monitor's work area; without any
// form, centred on the primary monitor's full rectangle, then kept inside its
// work area.
inline QPoint CenteredFormPosition(int width, int height, QWidget *form)
{
    return CenterPositionInWorkArea(width, height, form);
}
