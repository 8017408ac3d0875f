/*
 * Keeps a copy of the current tab's grid in a separate tool window, so old results can be compared
 * with new ones. SetScratchDataSet takes the copy into DS and then gives the window's own grid the
 * same shape, captions, widths and position as the source. The grid stores no cell values itself:
 * it asks for each through OnGetCellData, which reads DS, so DS and the grid's dimensions have to
 * change together. The current tab is looked up anew on every command, as it may have changed
 * since the last one.
 */
#include "querytab/ScratchFrm.h"

#include "core/app/AppManager.h"
#include "core/gui/FormPlacement.h"
#include "grid/DataGrid.h"
#include "grid/OLSimpleDS.h"
#include "grid/manager/GridManager.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/TextViewerFrm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The hourglass and the grid's repainting suspended for a scope.
class TBusyGrid
{
public:
    // The grid must outlive this object, which keeps a plain pointer to it. Override cursors are
    // stacked by Qt, so each one set here needs the matching restore in the destructor.
    explicit TBusyGrid(TDataGrid *grid) : FGrid(grid)
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        FGrid->setUpdatesEnabled(false);
    }
    // Runs on every way out of the scope, including exceptions, so the grid cannot stay frozen.
    ~TBusyGrid()
    {
        FGrid->setUpdatesEnabled(true);
        QGuiApplication::restoreOverrideCursor();
    }
    TBusyGrid(const TBusyGrid &) = delete;
    TBusyGrid &operator=(const TBusyGrid &) = delete;

private:
    TDataGrid *FGrid;
};

// Upper limit for the columns whose widths are copied one by one; columns beyond it keep the width
// the grid gives them.
constexpr int kMaxCopiedWidths = 1000;

} // namespace

TScratchForm::TScratchForm(ITabInfoInterface *TabInfo, std::function<TTextViewForm *()> TextViewer, QWidget *Parent)
    : QWidget(Parent, Qt::Tool)
    , TabInfoInterface(TabInfo)
    , FTextViewer(std::move(TextViewer))
    , DS(std::make_unique<TOLSimpleDataSet>())
{
    setObjectName(QStringLiteral("ScratchForm"));
    setWindowTitle(QStringLiteral("Scratch Results"));
    setFont(QApplication::font());
    resize(600, 400);
    // Asks for the keyboard's state at this moment, not the state at the last event handled. As it
    // is a replaceable function, the key can be simulated.
    ShiftHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DataGrid = new TDataGrid(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->SetDefaultRowHeight(17);
    DataGrid->SetDrawingStyle(gdsClassic);
    DataGrid->SetShowSortButtons(false);
    DataGrid->SetProportionalScrolling(true);
    DataGrid->SetupGrid(0, 0, gmBrowse, true, false);
    // Grid data columns count from 1 and data set fields from 0, so column 1 reads field 0.
    DataGrid->OnGetCellData = [this](TDataGrid *, int dataCol, int dataRow, bool, QVariant &value) {
        if (DS)
            value = DS->GetGridData(dataCol - 1, dataRow);
    };
    DataGrid->OnDblClick = [this](TCustomGridEx *) { ShowCellDetail(DataGrid->Col(), DataGrid->Row()); };
    layout->addWidget(DataGrid);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Refresh from current tab's datagrid"), this,
                          &TScratchForm::SetScratchDataSet);
    PopupMenu1->addAction(QStringLiteral("Line up with top of tab's datagrid"), this, &TScratchForm::LineUpWithTop);
    PopupMenu1->addAction(QStringLiteral("Line up with left side of tab's datagrid"), this,
                          &TScratchForm::LineUpWithLeft);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Show cell detail (double-click)"), this,
                          [this] { ShowCellDetail(DataGrid->Col(), DataGrid->Row()); });
    PopupMenu1->addSeparator();
    QAction *selectAll = PopupMenu1->addAction(QStringLiteral("Select All"), this, [this] { DataGrid->SelectAllCells(); });
    selectAll->setShortcut(QKeySequence::SelectAll);
    // The number tells CopyCells what to copy: 0 is the selection, 1 everything, and 2 and 3 are
    // the same two with titles.
    QAction *copySelection = PopupMenu1->addAction(QStringLiteral("Copy Selection"), this, [this] { CopyCells(0); });
    copySelection->setShortcut(QKeySequence::Copy);
    PopupMenu1->addAction(QStringLiteral("Copy All"), this, [this] { CopyCells(1); });
    PopupMenu1->addAction(QStringLiteral("Copy Selection with titles"), this, [this] { CopyCells(2); });
    PopupMenu1->addAction(QStringLiteral("Copy All with titles"), this, [this] { CopyCells(3); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Close"), this, &QWidget::close);
    // A second close key, in no visible menu entry.
    auto *close2 = new QAction(QStringLiteral("Close2"), this);
    close2->setShortcut(Qt::Key_F11);
    connect(close2, &QAction::triggered, this, &QWidget::close);
    // Shortcuts of a popup menu need their actions on the window to work while the menu is closed.
    for (QAction *a : {selectAll, copySelection, close2}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // The grid covers the window and gets the right clicks, so it needs the menu as well. `w` is
    // captured because the position is relative to the widget that was clicked.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(DataGrid)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { PopupMenu1->popup(w->mapToGlobal(at)); });
    }

    if (TOlvarinAppManager *app = GetAppManager())
        LoadFormStateEx(*app, this, fsoPosition | fsoSize | fsoMaximized | fsoCenterOnMainForm);
}

TScratchForm::~TScratchForm()
{
    if (TOlvarinAppManager *app = GetAppManager())
        SaveFormStateEx(*app, this);
}

// Does nothing without a current grid, so the earlier copy stays visible. Otherwise the order is:
// copy the data, set up the grid, copy its looks, then restore the position, which depends on the
// new row and column counts.
void TScratchForm::SetScratchDataSet()
{
    if (!TabInfoInterface)
        return;
    TGridMgr *manager = TabInfoInterface->GetCurrentGridManager();
    if (!manager || !manager->DataGrid)
        return;
    TDataGrid *source = manager->DataGrid;

    TBusyGrid busy(DataGrid);
    DataGrid->setFont(source->font());
    // Holding Shift passes 0 in place of the time limit CopyTimeLimitMs.
    const bool unlimited = ShiftHeld && ShiftHeld();
    // The copy is complete before DS is touched; if making it throws, the old data set is still
    // there for the grid to read.
    std::unique_ptr<TOLSimpleDataSet> copy = source->GetSimpleDS(unlimited ? 0 : CopyTimeLimitMs);
    DS = std::move(copy);

    // Carries the source's scroll position and current cell over, within the bounds of the copy,
    // which may have fewer rows. A left column of 12 in a grid of 8 columns with 1 fixed becomes
    // 7. A top row or current column out of range is skipped, while the current row is lowered to
    // the last one.
    const auto restorePosition = [&] {
        DataGrid->SetLeftCol(qMin(source->LeftCol(), qMax(DataGrid->FixedCols(), DataGrid->ColCount() - 1)));
        const int displayRows = DataGrid->GetRowCount(citDisplay);
        if (source->TopRow() < displayRows)
            DataGrid->SetTopRow(source->TopRow());
        if (source->Col() < DataGrid->ColCount())
            DataGrid->SetCol(source->Col());
        DataGrid->SetRow(qMin(source->Row(), displayRows));
    };
    try {
        const int fields = DS->FieldCount;
        DataGrid->SetupGrid(fields, DS->RecordCount(), gmBrowse, true, false);
        DataGrid->SetNullText(source->NullText());
        // Both limits are needed, since the field count of the copy and the column count of the
        // source are obtained separately.
        for (int i = 1; i <= fields && i <= source->GetDataColCount(); ++i) {
            DataGrid->SetColCaption(i, citData, source->GetColCaption(i, citData));
            DataGrid->SetColCaptionAlignments(i, citData, source->GetColCaptionAlignments(i, citData));
            DataGrid->SetColAlignments(i, citData, source->GetColAlignments(i, citData));
        }
        DataGrid->SetTransposed(source->Transposed());
        DataGrid->SetDefaultRowHeight(source->DefaultRowHeight());
        // Widths belong to display columns, whose number depends on the orientation, so this is
        // read after SetTransposed.
        const int widths = qMin(DataGrid->GetColCount(citDisplay), kMaxCopiedWidths);
        for (int c = 1; c <= widths && c < source->ColCount(); ++c)
            DataGrid->SetColWidths(c, source->GetColWidths(c));

        // A negative RealDataRowCount means that no such count can be used, and DataRowCount takes
        // its place. With 500 rows copied from 2000 the title reads "Scratch Results (500 of 2000
        // rows)".
        const int sourceRows = source->RealDataRowCount() >= 0 ? source->RealDataRowCount() : source->DataRowCount();
        setWindowTitle(DS->RecordCount() < sourceRows
                           ? QStringLiteral("Scratch Results (%1 of %2 rows)").arg(DS->RecordCount()).arg(sourceRows)
                           : QStringLiteral("Scratch Results"));
    } catch (...) {
        // The position is restored for a partly set up grid as well, and then the error goes on to
        // the caller.
        restorePosition();
        throw;
    }
    restorePosition();
}

void TScratchForm::ShowCellDetail(int ACol, int ARow)
{
    // Column 0 holds the row numbers, row 0 the titles.
    if (ACol < DataGrid->FixedCols() || ARow <= 0 || !FTextViewer || !TabInfoInterface)
        return;
    const QString text = DataGrid->GetCellText(ACol, ARow, false);
    // The editor is needed only for its font, but without one no detail is shown. The viewer is
    // requested last, so FTextViewer is not called when there is nothing to show.
    TEditorControl *editor = TabInfoInterface->GetCurrentEditor(false);
    if (!editor)
        return;
    TTextViewForm *viewer = FTextViewer();
    if (!viewer)
        return;
    viewer->ShowText(text, TTextViewForm::FontOfEditor(editor));
}

void TScratchForm::CopyCells(int Tag)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Copying everything works by selecting everything first, so the user's earlier selection is
    // replaced and all cells stay selected afterwards.
    if (Tag == 1 || Tag == 3)
        DataGrid->SelectAllCells();
    DataGrid->CopyToClipboard(Tag >= 2 ? TCopyOptions(coData | coTitles) : TCopyOptions(coData));
    QGuiApplication::restoreOverrideCursor();
}

void TScratchForm::LineUpWithTop()
{
    TGridMgr *manager = TabInfoInterface ? TabInfoInterface->GetCurrentGridManager() : nullptr;
    if (!manager || !manager->DataGrid)
        return;
    const QPoint origin = manager->DataGrid->mapToGlobal(QPoint(0, 0));
    // move() places the outer frame, so the height of the title bar is subtracted to line up the
    // content. With the tab's grid at y = 300 and a title bar of 30, the frame goes to 268 and the
    // content starts at 298, 2 pixels above the grid. The horizontal position is kept.
    const int frameTop = geometry().top() - frameGeometry().top();
    move(frameGeometry().left(), origin.y() - frameTop - 2);
}

void TScratchForm::LineUpWithLeft()
{
    TGridMgr *manager = TabInfoInterface ? TabInfoInterface->GetCurrentGridManager() : nullptr;
    if (!manager || !manager->DataGrid)
        return;
    const QPoint origin = manager->DataGrid->mapToGlobal(QPoint(0, 0));
    // The same calculation sideways: a grid at x = 200 and a frame border of 8 put the frame at
    // 190 and the content at 198. The vertical position is kept, so both commands can be used one
    // after the other.
    const int frameLeft = geometry().left() - frameGeometry().left();
    move(origin.x() - frameLeft - 2, frameGeometry().top());
}
