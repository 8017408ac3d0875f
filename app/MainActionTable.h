#pragma once

#include <QList>
#include <QString>

// The main window's command list as data: every action the window offers,
// in list order, with what the window builds its QAction from. Widget-free;
// the window's builder (app/MainFrmActions.cpp) turns each entry into one
// QAction whose objectName is Name.
//
// Names are stable: stored shortcuts are keyed by them, so they are spelled
// as they always were (FileOpenWorspaceAction included).

struct TMainActionEntry
{
    const char *Name;       // the action's object name
    const char *Category;   // "File", "Edit", "Script", "DataGrid", "Results", "View", "Tools",
                            // "Favorites", "Help" or "Focus"
    const char *Caption;    // menu text with "&" markers
    const char *Hint;       // status-bar hint; empty: none (the tool tip is the caption)
    const char *Shortcut;   // default shortcut in QKeySequence::PortableText; empty: none
    const char *Icon;       // icon name (core/gui/ProgramIcons.h); empty: none
    int Tag = 0;            // tells apart actions that share one handler
    bool Checkable = false;
    bool Checked = false;   // checked at start (checkable ones only)
    int GroupIndex = 0;     // radio group; 0: none
};

// The whole list, in the order of the command list (by category).
const QList<TMainActionEntry> &MainActionTable();

// The entry of `name` (exact), or null.
const TMainActionEntry *FindMainActionEntry(const QString &name);

// The ten categories in list order.
QList<QString> MainActionCategories();
