/*
 * Configures the login list's tree view and translates between plain row numbers and Qt model
 * indexes. SetupLoginTree applies the fixed settings and then calls the three smaller setters,
 * which can also be called alone later. Row numbers enter through FindNodeByIndex, which turns an
 * unusable tree or number into an invalid index, so the selecting and scrolling routines test that
 * one result. No state is kept here: the selection and the current row live in the tree's
 * selection model.
 */
#include "db/gui/LoginTreeManager.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QTreeView>

#include <algorithm>

void SetupLoginTree(QTreeView *Tree, bool MultiSelect, bool SortGlyphs)
{
    if (!Tree)
        return;
    // The model is flat, so there are no branches to draw or expand; these two settings make the
    // tree look and behave like a plain list.
    Tree->setRootIsDecorated(false);
    Tree->setItemsExpandable(false);
    // Lets the view measure one row and use that height for the rest, which holds as long as no
    // row is taller than the others.
    Tree->setUniformRowHeights(true);
    Tree->setAllColumnsShowFocus(true);
    Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the tree emits customContextMenuRequested instead of showing a menu, so the
    // owner has to connect that signal.
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Tree->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Tree->setMouseTracking(true);   // hot tracking
    QHeaderView *header = Tree->header();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The last column takes what is left of the width.
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(16);
    ApplyLoginTreeLook(Tree);
    SetMultiSelect(Tree, MultiSelect);
    SetSortGlyphs(Tree, SortGlyphs);
}

void ApplyLoginTreeLook(QTreeView *Tree)
{
    if (!Tree)
        return;
    // An unfocused selection keeps a visible colour instead of Qt's pale
    // inactive highlight.
    QPalette p = Tree->palette();
    // The source is the active colour, which is never written here, so repeated calls give the
    // same result instead of lightening the highlight further each time.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight).lighter(130));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    Tree->setPalette(p);
    Tree->setFrameShape(QFrame::StyledPanel);
}

void SetMultiSelect(QTreeView *Tree, bool On)
{
    if (!Tree)
        return;
    Tree->setSelectionMode(On ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    Tree->setAutoScroll(On);
    Tree->setAutoScrollMargin(16);
}

void SetSortGlyphs(QTreeView *Tree, bool On)
{
    if (Tree)
        Tree->header()->setSortIndicatorShown(On);
}

QModelIndex FindNodeByIndex(QTreeView *Tree, int Index)
{
    // With 3 rows, 0 to 2 pass and 3 gives the invalid index. A tree without a model ends here
    // too.
    if (!Tree || !Tree->model() || Index < 0 || Index >= Tree->model()->rowCount())
        return {};
    return Tree->model()->index(Index, 0);
}

int GetSelectedIndex(QTreeView *Tree)
{
    if (!Tree || !Tree->selectionModel())
        return -1;
    // The list is sorted, so with rows 5 and 2 selected the answer is 2, whichever was clicked
    // first.
    const QList<int> selected = GetSelectedIndexes(Tree);
    if (!selected.isEmpty())
        return selected.first();
    const QModelIndex current = Tree->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QList<int> GetSelectedIndexes(QTreeView *Tree)
{
    QList<int> rows;
    if (!Tree || !Tree->selectionModel())
        return rows;
    for (const QModelIndex &index : Tree->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model reports rows in no promised order, hence the sort.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SelectIndex(QTreeView *Tree, int Index, bool ClearFirst, bool Scroll)
{
    const QModelIndex index = FindNodeByIndex(Tree, Index);
    if (!index.isValid())
        return;
    // A valid index implies a tree with a model, so the selection model needs no null test of its
    // own.
    QItemSelectionModel *selection = Tree->selectionModel();
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Without Clear the row joins those already selected.
    if (ClearFirst)
        flags |= QItemSelectionModel::Clear;
    selection->setCurrentIndex(index, flags);
    if (Scroll)
        Tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void SelectIndexes(QTreeView *Tree, const QList<int> &Indexes)
{
    if (!Tree || !Tree->selectionModel())
        return;
    QItemSelectionModel *selection = Tree->selectionModel();
    // This leaves the current row alone, so after a call with an empty list GetSelectedIndex still
    // falls back to that row.
    selection->clearSelection();
    QItemSelection items;
    for (int row : Indexes) {
        const QModelIndex index = FindNodeByIndex(Tree, row);
        if (index.isValid())
            items.select(index, index);
    }
    // The collected items cover the first column; the Rows flag widens them to whole rows, which
    // selectedRows needs to report them.
    selection->select(items, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!Indexes.isEmpty()) {
        const QModelIndex first = FindNodeByIndex(Tree, Indexes.first());
        // NoUpdate moves the current row without disturbing the selection just made. The row is
        // the first one passed in, not the lowest.
        if (first.isValid())
            selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
}

void ScrollToIndex(QTreeView *Tree, int Index, bool Center)
{
    const QModelIndex index = FindNodeByIndex(Tree, Index);
    if (index.isValid())
        Tree->scrollTo(index, Center ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}
