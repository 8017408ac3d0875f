#include "core/gui/VTreeManager.h"

#include "core/gui/StyleMenu.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace {
constexpr int MinColumnWidth = 100;
constexpr QRgb UnfocusedSelectionDark = 0x696969;
} // namespace

void TVTreeModel::SetColumns(const QStringList &captions)
{
    beginResetModel();
    FColumns = captions;
    endResetModel();
}

void TVTreeModel::SetRowCount(int count)
{
    beginResetModel();
    FRowCount = count;
    endResetModel();
}

void TVTreeModel::RefreshTexts()
{
    if (FRowCount > 0 && !FColumns.isEmpty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, int(FColumns.size()) - 1),
                         {Qt::DisplayRole});
}

int TVTreeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRowCount;
}

int TVTreeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TVTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !OnGetText)
        return {};
    return OnGetText(index.row(), index.column());
}

QVariant TVTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return {};
    if (role == Qt::DisplayRole)
        return FColumns[section];
    // A click on a column not sorted by yet sorts it ascending.
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    return {};
}

TVTreeManagerBase::TVTreeManagerBase(QWidget *ownerForm, QTreeView *tree, bool multiSelect,
                                     bool autoSort)
    : FOwnerForm(ownerForm), FTree(tree), FModel(new TVTreeModel),
      FMultiSelect(multiSelect), FAutoSort(autoSort)
{
    tree->setModel(FModel);
    tree->header()->setSortIndicator(-1, Qt::AscendingOrder);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, FModel, [this](int column) {
        if (OnHeaderClick)
            OnHeaderClick(column);
    });
    SetTreeOptions();
    SetMultiSelect(multiSelect);
    SetAutoSort(autoSort);
}

TVTreeManagerBase::~TVTreeManagerBase()
{
    // The manager owns the model; the tree may outlive it.
    if (FTree)
        FTree->setModel(nullptr);
    delete FModel;
}

QTreeView *TVTreeManagerBase::Tree() const
{
    return FTree.data();
}

int TVTreeManagerBase::SortColumn() const
{
    return FTree ? FTree->header()->sortIndicatorSection() : -1;
}

bool TVTreeManagerBase::SortAscending() const
{
    return !FTree || FTree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
}

void TVTreeManagerBase::SetSort(int column, bool ascending)
{
    if (FTree)
        FTree->header()->setSortIndicator(column,
                                          ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TVTreeManagerBase::SetMultiSelect(bool on)
{
    FMultiSelect = on;
    if (FTree)
        FTree->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
}

void TVTreeManagerBase::SetAutoSort(bool on)
{
    FAutoSort = on;
    if (FTree)
        FTree->header()->setSortIndicatorShown(on);
}

void TVTreeManagerBase::SetTreeOptions()
{
    if (!FTree)
        return;
    QTreeView *t = FTree;
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSortingEnabled(false);   // the manager sorts its display list
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QHeaderView *h = t->header();
    h->setSectionsClickable(true);
    h->setSectionsMovable(false);
    h->setHighlightSections(false);
    h->setStretchLastSection(true);
    h->setMinimumSectionSize(MinColumnWidth);
    SetTreePaintOptions();
}

void TVTreeManagerBase::SetTreePaintOptions()
{
    if (!FTree)
        return;
    QPalette p = FTree->parentWidget() ? FTree->parentWidget()->palette() : QPalette();
    // Under a custom theme an unfocused selection takes the button colours
    // (a dark grey under the dark theme), so it stays readable.
    if (!TOLStyleSimpleMenu::ThemeIsNone()) {
        const QColor fill = TOLStyleSimpleMenu::ThemeIsDark() ? QColor(UnfocusedSelectionDark)
                                                              : p.color(QPalette::Button);
        p.setColor(QPalette::Inactive, QPalette::Highlight, fill);
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::ButtonText));
    }
    FTree->setPalette(p);
}

void TVTreeManagerBase::OnFormShow()
{
    SetTreePaintOptions();
}

void TVTreeManagerBase::ResizeTreeColumns()
{
    if (!FTree)
        return;
    for (int c = 0; c < FModel->columnCount(); ++c)
        FTree->resizeColumnToContents(c);
}

int TVTreeManagerBase::GetSelectedIndex() const
{
    const QList<int> rows = GetSelectedIndexArray();
    if (!rows.isEmpty())
        return rows.first();
    if (FTree && FTree->currentIndex().isValid())
        return FTree->currentIndex().row();
    return -1;
}

QList<int> TVTreeManagerBase::GetSelectedIndexArray() const
{
    QList<int> rows;
    if (!FTree || !FTree->selectionModel())
        return rows;
    for (const QModelIndex &i : FTree->selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TVTreeManagerBase::SelectIndex(int row)
{
    if (!FTree || row < 0 || row >= FModel->rowCount())
        return;
    const QModelIndex index = FModel->index(row, 0);
    FTree->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TVTreeManagerBase::ScrollToTop()
{
    if (FTree)
        FTree->scrollToTop();
}
