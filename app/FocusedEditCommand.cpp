/*
 * Passes an edit command to a widget, by direct call for the result grid and by slot name through
 * Qt's meta-object for other controls.
 */
#include "app/FocusedEditCommand.h"

#include "grid/DataGrid.h"

#include <QByteArray>
#include <QMetaObject>
#include <QWidget>

void SendEditCommand(QWidget *focus, TEditCommand command)
{
    if (!focus)
        return;
    if (auto *grid = qobject_cast<TDataGrid *>(focus)) {
        switch (command) {
        case TEditCommand::Undo: grid->ClipboardUndo(); break;
        case TEditCommand::Cut: grid->ClipboardCut(); break;
        case TEditCommand::Copy: grid->ClipboardCopy(); break;
        case TEditCommand::Paste: grid->ClipboardPaste(); break;
        case TEditCommand::SelectAll: grid->ClipboardSelectAll(); break;
        }
        return;
    }
    // The order must match TEditCommand, whose value is the index: Paste is 3, giving "paste".
    static const char *const slotNames[] = {"undo", "cut", "copy", "paste", "selectAll"};
    const char *slot = slotNames[int(command)];
    // The lookup needs the signature with parentheses, the call the bare name.
    if (focus->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(focus, slot);
}
