#pragma once

#include "core/app/AppManager.h"

#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

// Form placements: a window's normal bounds and maximized state as one text
// of six comma-separated fields, "left,top,width,height,True|False,dpi"
// (the window's geometry without its frame, and its logical dots per inch,
// which nothing reads back).
//
// Loading and applying do nothing while Shift or Ctrl is held, so that a user
// can open a window at its designed place. Placements are cached for the
// whole run by value name alone: a form saved under one key is found by
// another form of the same name loaded under another key.
//
// Nothing here raises: a text that cannot be applied leaves the form as it
// was. Window managers of some desktops (Wayland) place windows themselves;
// there the position is a wish. UI thread only.

// The placement text of a top-level form; empty for none.
QString GetFormStateEx(QWidget *Form);

// Applies a placement text: fsoPosition the stored top-left, fsoSize the
// stored size (only for a form whose size is not fixed), fsoCenterOnMainForm
// centres the form on the main window; a top-left on no screen becomes
// (100, 100), and the bounds are then moved inside the work area of the screen
// they start on (the top-left corner in view when they are larger);
// fsoMaximized with a stored maximized state maximizes. The fifth field reads
// as OneZeroToBool. Fewer than five fields change nothing.
void SetFormStateEx(QWidget *Form, const QString &AFormStateString, TFormStateOptions Options);

// The form's placement from the cache, else from AppManager's store under
// AltKey (or RegKey + "\Placements") and the value AltVal (or the form's
// object name), applied as SetFormStateEx does except that the fifth field
// must be a number (true unless 0) or "True"/"False" in any case.
void LoadFormStateEx(TOlvarinAppManager &AppManager, QWidget *Form, TFormStateOptions Options,
                     const QString &AltKey = QString(), const QString &AltVal = QString());

// Stores the form's placement text in the cache and the store (key and name
// as LoadFormStateEx).
void SaveFormStateEx(TOlvarinAppManager &AppManager, QWidget *Form, const QString &AltKey = QString(),
                     const QString &AltVal = QString());

// The top-left point of a Width x Height box centred on Form (null: the main
// window; no window at all: the primary screen), kept on Form's screen (else
// the primary one): not left of or above it, then moved left or up so that it
// does not pass its right or bottom edge.
QPoint CenterPositionOnMonitor(int Width, int Height, QWidget *Form = nullptr);

// Whether placements are skipped now (Shift or Ctrl held). Tests replace it;
// an empty function puts back the keyboard query.
void SetPlacementSkipQuery(std::function<bool()> Query);
