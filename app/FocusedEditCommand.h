#pragma once

class QWidget;

// The clipboard commands of the Edit menu sent to the control that has the
// focus, as that control itself offers them: the result grid's own commands
// (its in-place editor's while one is open), else the control's slot of that
// name (line edits, text edits, the SQL editor). A control without such a
// command ignores it, as does a null control. UI thread only.
enum class TEditCommand { Undo, Cut, Copy, Paste, SelectAll };

void SendEditCommand(QWidget *focus, TEditCommand command);
