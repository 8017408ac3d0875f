#pragma once

#include <QFlags>

// What a run of a query tab covers.
enum TScriptRunType {
    rtScript,            // the whole editor text
    rtScriptFromCursor,  // from the statement at the caret to the end
    rtSingleStatement,   // the statement at the caret
    rtSelection,         // the selected text
};

// How a run goes.
enum TScriptOption {
    soEditMode = 0x1,     // run as an editable query and enter grid edit mode after it
    soNoCaretMove = 0x2,  // leave the caret where it is from statement to statement
};
Q_DECLARE_FLAGS(TScriptOptions, TScriptOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TScriptOptions)
