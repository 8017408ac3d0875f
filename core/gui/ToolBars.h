#pragma once

#include <QList>
#include <Qt>

class QMainWindow;
class QToolBar;

// Re-packs the toolbars of one dock area of a main window. UI thread only.

// One toolbar of a dock area: its row (0 nearest the window edge), its
// position along the row and its length along the row.
struct TToolbarSlot
{
    bool IsMenuBar = false;
    int Row = 0;
    int Position = 0;
    int Width = 0;
};

// The arrangement rule on the row/position model, toolbars in dock order: the
// first menu bar standing on a row above 0 moves to row 0, position 0; then
// the toolbars of every row from 1 on stand side by side from position 0 in
// their present order; row 0 keeps its positions.
void ArrangeToolbarSlots(QList<TToolbarSlot> &places);

class TOzToolBars
{
public:
    // A toolbar that carries the menu (marked with the dynamic property
    // "menuBar" set to true).
    static bool IsMenuBar(const QToolBar *toolBar);

    // Applies ArrangeToolbarSlots to the toolbars of `area` of `window`, rows
    // and positions taken from their geometry.
    static void ArrangeToolbars(QMainWindow *window, Qt::ToolBarArea area = Qt::TopToolBarArea);
};
