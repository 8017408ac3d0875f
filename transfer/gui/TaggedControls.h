#pragma once

#include <QString>

class QWidget;
class TOlvarinAppManager;

// The window's controls carry a tag (the dynamic property "tag", 0 when not
// set) that decides whether their value is stored and whether they are
// disabled while a transfer runs:
//
//   tag  stored  disabled while running
//   -1   yes     no
//    3   yes     yes
//    2   no      yes
//
// Stored values live in one section under the application manager's key, one
// value per control named by its object name: check boxes and radio buttons
// as Booleans, line edits as text, combo boxes as text (a combo box that
// cannot be edited restores the item of that text, and keeps its current item
// when it has none). Controls of other kinds are never stored, even when
// tagged. UI thread only.

void SetControlTag(QWidget *control, int tag);
int ControlTag(const QWidget *control);

// Every stored control below `root` reads its value, its current value being
// the default. A value the store cannot give keeps the current one.
void LoadTaggedControls(QWidget *root, TOlvarinAppManager &app, const QString &section);

// Every stored control below `root` writes its value. Errors of the store
// pass to the caller.
void SaveTaggedControls(QWidget *root, TOlvarinAppManager &app, const QString &section);

// Disables (running) or enables every control below `root` whose tag is above
// 1, giving it the hourglass cursor while disabled.
void SetTaggedControlsRunning(QWidget *root, bool running);
