#include "sql/editor/EditorControl.h"

// The grid's and the editor's headers cannot meet in one source file: the
// scratch window's tests get their editor from here.
TEditorControl *MakeScratchTestEditor(const QFont &Font)
{
    auto *editor = new TEditorControl;
    editor->SetEditorFont(Font);
    return editor;
}

void FreeScratchTestEditor(TEditorControl *Editor)
{
    delete Editor;
}
