#pragma once

#include "core/gui/ActionListHelper.h"

#include <QDialog>
#include <QKeySequenceEdit>

class QLabel;
class QPushButton;

// A key editor that holds one key combination, as a stored shortcut does: a
// new combination replaces the one before, and every change is signalled at
// once (QKeySequenceEdit alone collects up to four and reports them late).
class THotKeyEdit : public QKeySequenceEdit
{
    Q_OBJECT
public:
    using QKeySequenceEdit::QKeySequenceEdit;

signals:
    void HotKeyChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The "Keyboard Shortcut Editor" (524 x 199) for one action: its command and
// hint, a key editor, and a label that says whether the keys are free, taken
// (by which action) or not allowed. The caller sets ActionList and
// ActionItem, calls Setup and reads Shortcut() after OK.
class TShortcutEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TShortcutEditForm(QWidget *parent = nullptr);

    TActionList ActionList;
    QAction *ActionItem = nullptr;

    QLabel *CommandCaptionLabel;
    QLabel *CommandHint;
    THotKeyEdit *CommandHotKey;
    QLabel *AssignedLabel;
    QPushButton *SaveButton;
    QPushButton *CancelButton;

    void Setup();
    // The key combination in the editor (only its first one counts).
    TShortCut Shortcut() const;
    void SetShortcut(TShortCut shortCut);
    void UpdateAssignedLabel();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
