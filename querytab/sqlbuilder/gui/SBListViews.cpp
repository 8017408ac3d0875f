/*
 * Presents the SQL builder's objects and details in two list widgets. The model keeps no copy of
 * the objects: each cell is read from the shared list when asked for, with the naming and the
 * schema setting fetched through callbacks at that moment. A status text replaces rows and columns
 * until Reset brings the list back. The object view passes typed text to a search callback, both
 * views report context menus by signal, and the sizing functions fit columns to their texts.
 */
#include "querytab/sqlbuilder/gui/SBListViews.h"

#include "querytab/sqlbuilder/SQLBuilderTexts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>

#include <algorithm>

namespace {

// Measuring a cell of the object list means building its text, so the sample keeps sizing quick
// for lists of many thousands of rows.
constexpr int kSizedRows = 100;

// Takes the base class shared by the table and the tree, so both views place their menus by the
// same rule.
QPoint menuPosition(QAbstractScrollArea &AView, QContextMenuEvent *AEvent)
{
    if (AEvent->reason() == QContextMenuEvent::Keyboard)
        return AView.mapToGlobal(QPoint(20, 20));
    return AEvent->globalPos();
}

} // namespace

TSBObjectModel::TSBObjectModel(const TSBObjectList &AList, TNamingSource ANaming, TUseSchemaSource AUseSchema,
                               QObject *AParent)
    : QAbstractTableModel(AParent), FList(AList), FNaming(std::move(ANaming)), FUseSchema(std::move(AUseSchema))
{
}

int TSBObjectModel::rowCount(const QModelIndex &AParent) const
{
    // A valid parent asks for the children of a cell, and a flat table has none.
    return AParent.isValid() || FStatusShown ? 0 : FList.Count();
}

int TSBObjectModel::columnCount(const QModelIndex &AParent) const
{
    if (AParent.isValid())
        return 0;
    return FStatusShown ? 1 : int(FList.Columns().size());
}

QVariant TSBObjectModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid() || FStatusShown)
        return {};
    if (ARole == Qt::DisplayRole) {
        // The whole row is composed to answer for one cell. A row outside the list yields an empty
        // list, and value() then returns an empty text instead of failing.
        return FList.RowTexts(AIndex.row(), FNaming(), FUseSchema()).value(AIndex.column());
    }
    if (ARole == Qt::ToolTipRole) {
        // An empty tip hides the application's hint.
        const TSchemaObject *object = FList.At(AIndex.row());
        const QString tip = object ? CommentTip(object->Comment) : QString();
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return {};
}

QVariant TSBObjectModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
        return {};
    if (FStatusShown)
        return ASection == 0 ? QVariant(FStatus) : QVariant();
    return FList.Columns().value(ASection);
}

void TSBObjectModel::Reset()
{
    // FStatusShown decides both the row and the column count, so it may change only between begin
    // and end; otherwise attached views would keep indexes for the old shape.
    beginResetModel();
    FStatusShown = false;
    FStatus.clear();
    endResetModel();
}

void TSBObjectModel::ShowStatus(const QString &AText)
{
    // The object list itself is left untouched, so its objects are merely hidden while the status
    // is shown.
    beginResetModel();
    FStatusShown = true;
    FStatus = AText;
    endResetModel();
}

void TSBObjectModel::Repaint()
{
    // Without rows there is no valid index to report. Unlike a reset, this signal keeps the
    // selection and the current row, so it suits changed texts but not a changed number of rows.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

TSBObjectView::TSBObjectView(QWidget *AParent) : QTableView(AParent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    // One fixed height for every row, matching the single text line left by switching word wrap
    // off, so no row has to be measured.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
}

void TSBObjectView::keyboardSearch(const QString &ASearch)
{
    if (!FSearch || ASearch.isEmpty())
        return;
    // Keys typed within the keyboard interval extend the text; a new text
    // starts after the current row, a longer one at it.
    const bool extends = FSinceKey.isValid() && FSinceKey.elapsed() <= QApplication::keyboardInputInterval();
    // Restarted at each key, so the interval runs from the previous key and not from the first
    // one.
    FSinceKey.start();
    FTyped = extends ? FTyped + ASearch : ASearch;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // With row 3 current, a fresh "t" searches from row 4, so repeating the letter after a pause
    // moves on to the next match. A quick "a" after it looks for "ta" from the current row, which
    // may stay selected if it still fits.
    const int start = extends && current >= 0 ? current : current + 1;
    const int row = FSearch(FTyped, start, true);
    // The selection stays where it was, but the typed text is kept, so further quick keys extend
    // the text that found nothing.
    if (row < 0)
        return;
    const QModelIndex target = model()->index(row, 0);
    setCurrentIndex(target);
    selectRow(row);
    scrollTo(target);
}

void TSBObjectView::contextMenuEvent(QContextMenuEvent *AEvent)
{
    emit ContextMenuAsked(menuPosition(*this, AEvent));
    // Accepting the event keeps it from being passed on to the parent widget.
    AEvent->accept();
}

TSBDetailListView::TSBDetailListView(QWidget *AParent) : QTreeWidget(AParent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the tree take the height of one row for all of them, which requires every item to be
    // equally high.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Items stay in the order they were inserted. The header remains clickable below, so clicks
    // are still signalled to code that does the sorting.
    setSortingEnabled(false);
    // Empty, the list shows no column title (not the widget's own "1").
    setHeaderLabels({QString()});
    header()->setSectionsClickable(true);
    // The last column keeps its measured width instead of being stretched to the edge of the view.
    header()->setStretchLastSection(false);
}

void TSBDetailListView::contextMenuEvent(QContextMenuEvent *AEvent)
{
    emit ContextMenuAsked(menuPosition(*this, AEvent));
    AEvent->accept();
}

void AutoSizeColumns(QTableView &AView)
{
    QAbstractItemModel *model = AView.model();
    if (!model)
        return;
    const QFontMetrics fm = AView.fontMetrics();
    const QFontMetrics hfm = AView.horizontalHeader()->fontMetrics();
    const int extra = fm.horizontalAdvance(QStringLiteral("MM"));
    // While a status text is shown there are no rows, so the title alone sets the width.
    const int rows = std::min(model->rowCount(), kSizedRows);
    for (int c = 0; c < model->columnCount(); ++c) {
        int width = hfm.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < rows; ++r)
            width = std::max(width, fm.horizontalAdvance(model->index(r, c).data().toString()));
        // With a title of 40 pixels, a widest cell of 62 and "MM" at 20, the column becomes 82
        // wide.
        AView.setColumnWidth(c, std::max(width + extra, extra));
    }
}

void AutoSizeColumns(QTreeWidget &AView)
{
    const QFontMetrics fm = AView.fontMetrics();
    const QFontMetrics hfm = AView.header()->fontMetrics();
    const int extra = fm.horizontalAdvance(QStringLiteral("MM"));
    // Only top-level items are counted and measured, since the detail list is used without
    // nesting.
    const int rows = std::min(AView.topLevelItemCount(), kSizedRows);
    QTreeWidgetItem *header = AView.headerItem();
    for (int c = 0; c < AView.columnCount(); ++c) {
        int width = hfm.horizontalAdvance(header->text(c));
        for (int r = 0; r < rows; ++r)
            width = std::max(width, fm.horizontalAdvance(AView.topLevelItem(r)->text(c)));
        AView.setColumnWidth(c, std::max(width + extra, extra));
    }
}
