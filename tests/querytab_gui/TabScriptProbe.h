#pragma once

#include <QString>

class TTabForm;

// The tab's editor for tests that see the grid's headers (which cannot meet
// the editor's in one source file).
void SetTabScript(TTabForm &Tab, const QString &Script);
