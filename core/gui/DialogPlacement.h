#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where dialogs go: centred on a form or monitor and kept inside the work
// area (the screen less task bars and panels). UI thread only.

// The program's main form, registered by the main window when it is created
// (null before that and after it is destroyed).
QWidget *MainForm();
void SetMainForm(QWidget *form);

// The placement rule without widgets: a box of `box` size centred on
// `target` (a form's frame or a monitor's bounds), then corrected into
// `workArea`. Both tests of an axis look at the centred value: passing the far
// edge puts the box against it, lying before the near edge puts it at the
// near edge, and the near edge wins when both apply.
QPoint CenterRectInWorkArea(QSize box, const QRect &target, const QRect &workArea);

// The top-left point at which a box of that size is centred on `form` (null:
// the main form) within its monitor's work area, or, without any form, on the
// primary monitor.
QPoint CenterPositionInWorkArea(int width, int height, QWidget *form);

// The point that centres `form` on `onForm` (null: the main form); with
// `move` the form is moved there.
QPoint CenterFormOnForm(QWidget *form, QWidget *onForm, bool move);

// Moves a window so that its frame lies inside its monitor's work area (its
// top-left corner stays visible when it is larger than the work area).
void MakeFullyVisible(QWidget *window);

// The rule of MakeFullyVisible without widgets.
QRect FitRectIntoArea(const QRect &rect, const QRect &area);
