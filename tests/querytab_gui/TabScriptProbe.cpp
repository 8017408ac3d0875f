// The editor side of the grid tests; apart from them because the grid's and
// the editor's headers cannot meet in one source file.

#include "tests/querytab_gui/TabScriptProbe.h"

#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"

void SetTabScript(TTabForm &Tab, const QString &Script) { Tab.ScriptText->SetText(Script); }
