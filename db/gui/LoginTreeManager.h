#pragma once

#include <QList>
#include <QModelIndex>

class QTreeView;

// Set-up and selection routines for the login list's tree view. A row's
// index is its position in the login list manager's view; the view's model
// is flat (one row per profile, one column per field). UI thread only.

// Full-row, report-style list with a clickable, movable-width header whose
// last section fills the rest; no editing; scrolls while dragging. Then
// ApplyLoginTreeLook, SetMultiSelect and SetSortGlyphs.
void SetupLoginTree(QTreeView *Tree, bool MultiSelect, bool SortGlyphs);
// Selection colours that stay readable when the list has no focus, taken
// from the current palette (so a theme change is followed on the next call).
void ApplyLoginTreeLook(QTreeView *Tree);
// Extended (Ctrl/Shift) selection and auto-scroll on, or single selection.
void SetMultiSelect(QTreeView *Tree, bool On);
// The header's sort indicator shown or not.
void SetSortGlyphs(QTreeView *Tree, bool On);

// The model index of row Index (first column); invalid outside the rows.
QModelIndex FindNodeByIndex(QTreeView *Tree, int Index);
// The first selected row, else the current row, else -1.
int GetSelectedIndex(QTreeView *Tree);
// All selected rows in ascending order.
QList<int> GetSelectedIndexes(QTreeView *Tree);
// Optionally clears the selection, selects row Index (and makes it current)
// and optionally scrolls it into view centred. Nothing for a row outside.
void SelectIndex(QTreeView *Tree, int Index, bool ClearFirst, bool Scroll);
// Clears the selection and selects each row without scrolling.
void SelectIndexes(QTreeView *Tree, const QList<int> &Indexes);
// Scrolls row Index into view (centred with Center).
void ScrollToIndex(QTreeView *Tree, int Index, bool Center);
