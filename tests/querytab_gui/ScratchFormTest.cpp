/*
 * Checks that a scratch form takes an independent copy of the current result grid, and what can
 * then be done with that copy. The form reaches its source through FInfo, which hands out
 * FManager, whose DataGrid points at FSource. A test therefore calls fill first, then makeForm,
 * then SetScratchDataSet, and inspects the form's own DataGrid. The tick source is static and so
 * shared between tests; the fixture's destructor resets it.
 */
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "querytab/ScratchFrm.h"
#include "querytab/TabInfoInterface.h"
#include "querytab/TextViewerFrm.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QIcon>

#include <gtest/gtest.h>

TEditorControl *MakeScratchTestEditor(const QFont &Font);
// The editor is deleted where its type is complete; deleting it through a mere forward declaration
// would not run its destructor properly.
void FreeScratchTestEditor(TEditorControl *Editor);

namespace {

// The main window with one tab whose grid is Source.
class ScratchTabInfo : public ITabInfoInterface
{
public:
    bool GetStopEnabled() override { return false; }
    void SetStopEnabled(bool) override {}
    bool IsAnyTabBusy() override { return false; }
    bool IsAnyTabEditing() override { return false; }
    TEditorControl *GetCurrentEditor(bool) override { return Editor; }
    TGridMgr *GetCurrentGridManager() override { return Manager; }
    QString GetWorkspaceFileName() override { return {}; }
    QList<QIcon> GetImageList(int) override { return {}; }
    void ShowOptionsPage(bool) override {}
    void RequestSQLBuilderRefresh() override {}
    void LoginWith(const QString &, const QString &) override {}
    void DisconnectDatabase() override {}
    void MarkWorkspaceModified(TEditorControl *) override {}
    QString FormatSQLText(const QString &Text) override { return Text; }

    // Both pointers are borrowed: the fixture sets them and remains responsible for the objects.
    TGridMgr *Manager = nullptr;
    TEditorControl *Editor = nullptr;
};

class ScratchWindow : public ::testing::Test
{
protected:
    ScratchWindow()
    {
        FManager.DataGrid = &FSource;
        FInfo.Manager = &FManager;
        FInfo.Editor = FEditor;
        FSource.resize(400, 300);
        // Cell values are computed on request from row and column. Column 2 is null in each fifth
        // row: row 4 gives "r4c2", row 5 gives a null.
        FSource.OnGetCellData = [](TDataGrid *, int col, int row, bool, QVariant &value) {
            value = col == 2 && row % 5 == 0 ? QVariant() : QVariant(QStringLiteral("r%1c%2").arg(row).arg(col));
        };
    }
    ~ScratchWindow() override
    {
        // Runs before the members are destroyed. FManager goes before FSource, and must no longer
        // point at a grid it does not own.
        FManager.DataGrid = nullptr;
        // The tests' tick sources refer to a local variable that is gone by now, so a later
        // reading would use a dangling reference.
        TDataGrid::TickSource = nullptr;
        FreeScratchTestEditor(FEditor);
    }

    void fill(int cols, int rows)
    {
        FSource.SetupGrid(cols, rows, gmBrowse, true, false);
        for (int c = 1; c <= cols; ++c)
            FSource.SetColCaption(c, citData, QStringLiteral("Col %1").arg(c));
    }

    // The form must not outlive the fixture, since its viewer callback captures this. The viewer
    // is created on the first request and stays owned by FViewer, so later requests get the same
    // window, while FViewerAsked counts them all.
    std::unique_ptr<TScratchForm> makeForm(bool shift = false)
    {
        auto form = std::make_unique<TScratchForm>(&FInfo, [this] {
            ++FViewerAsked;
            if (!FViewer)
                FViewer = std::make_unique<TTextViewForm>();
            return FViewer.get();
        });
        // Replaces the keyboard state with a fixed answer, so the tests do not depend on a real
        // key.
        form->ShiftHeld = [shift] { return shift; };
        form->resize(300, 200);
        return form;
    }

    TDataGrid FSource;
    TGridMgr FManager;
    TEditorControl *FEditor = MakeScratchTestEditor(QFont(QStringLiteral("Monospace"), 13));
    ScratchTabInfo FInfo;
    std::unique_ptr<TTextViewForm> FViewer;
    int FViewerAsked = 0;
};

TEST_F(ScratchWindow, CopiesValuesCaptionsAlignmentsAndTheFirstThousandWidths)
{
    fill(2000, 3);
    FSource.SetNullText(QStringLiteral("<nil>"));
    FSource.SetColAlignments(3, citData, taRightJustify);
    FSource.SetColCaptionAlignments(3, citData, taCenter);
    // Widths run from 40 to 89 and go past column 1000 on purpose: column 1001 is set to 41 in the
    // source, but the copy is expected to show the default width.
    for (int c = 1; c <= 1200; ++c)
        FSource.SetColWidths(c, 40 + c % 50);
    auto form = makeForm();
    form->SetScratchDataSet();

    TDataGrid *grid = form->DataGrid;
    ASSERT_EQ(grid->GetColCount(citData), 2000);
    ASSERT_EQ(grid->DataRowCount(), 3);
    EXPECT_EQ(grid->GetCellText(2000, 3, false), QStringLiteral("r3c2000"));
    EXPECT_EQ(grid->GetColCaption(1500, citData), QStringLiteral("Col 1500"));
    EXPECT_EQ(grid->GetColAlignments(3, citData), taRightJustify);
    EXPECT_EQ(grid->GetColCaptionAlignments(3, citData), taCenter);
    EXPECT_EQ(grid->NullText(), QStringLiteral("<nil>"));
    EXPECT_EQ(grid->GetColWidths(1000), FSource.GetColWidths(1000));
    EXPECT_EQ(grid->GetColWidths(1001), grid->DefaultColWidth());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Scratch Results"));

    // The copy stays when the source moves on.
    fill(1, 1);
    // The source now has a single cell, so column 3, row 2 can only come from the copy.
    EXPECT_EQ(grid->GetCellText(3, 2, false), QStringLiteral("r2c3"));
}

TEST_F(ScratchWindow, ASlowCopyStopsAtTheLimitUnlessShiftIsHeld)
{
    fill(2, 50);
    qint64 now = 0;
    // Each reading moves the clock on by 1500, so the limit is reached by the number of readings
    // and not by the machine's speed.
    TDataGrid::TickSource = [&now] { return now += 1500; };
    auto limited = makeForm(false);
    limited->SetScratchDataSet();
    const int kept = limited->DataGrid->DataRowCount();
    // How many rows fit depends on how often the copy reads the clock, so only the range is fixed
    // here, and the title is checked against the actual count.
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 50);
    EXPECT_EQ(limited->windowTitle(), QStringLiteral("Scratch Results (%1 of 50 rows)").arg(kept));

    // The same clock is still running, so getting all 50 rows shows that Shift lifts the limit.
    auto unlimited = makeForm(true);
    unlimited->SetScratchDataSet();
    EXPECT_EQ(unlimited->DataGrid->DataRowCount(), 50);
    EXPECT_EQ(unlimited->windowTitle(), QStringLiteral("Scratch Results"));
}

TEST_F(ScratchWindow, KeepsTheSourcesRowOrItsOwnLast)
{
    fill(3, 1000);
    FSource.SetRow(500);
    // Shift is held so that a slow machine cannot cut the 1000 rows short of row 500.
    auto form = makeForm(true);
    form->SetScratchDataSet();
    EXPECT_EQ(form->DataGrid->Row(), 500);

    qint64 now = 0;
    TDataGrid::TickSource = [&now] { return now += 2000; };
    auto cut = makeForm(false);
    cut->SetScratchDataSet();
    // The cut has to fall before row 500; otherwise the source's row would exist in the copy and
    // the fallback to the last row would not be tested.
    ASSERT_LT(cut->DataGrid->DataRowCount(), 500);
    EXPECT_EQ(cut->DataGrid->Row(), cut->DataGrid->GetRowCount(citDisplay));
}

TEST_F(ScratchWindow, CopyAllWithTitlesIgnoresTheSelection)
{
    fill(2, 2);
    auto form = makeForm();
    form->SetScratchDataSet();
    form->DataGrid->SetCol(1);
    form->DataGrid->SetRow(1);
    // With 0 only the current cell is copied; with 3 the whole grid and its captions are, although
    // the current cell has not changed.
    form->CopyCells(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("r1c1"));
    form->CopyCells(3);
    const QString all = QGuiApplication::clipboard()->text();
    for (const char *part : {"Col 1", "Col 2", "r1c1", "r2c2"})
        EXPECT_TRUE(all.contains(QLatin1String(part))) << all.toStdString();
}

TEST_F(ScratchWindow, CellDetailOnlyForDataCells)
{
    fill(2, 6);
    auto form = makeForm();
    form->SetScratchDataSet();
    // Column 0 and row 0 hold no data, so the viewer must not even be requested.
    form->ShowCellDetail(0, 2);
    form->ShowCellDetail(2, 0);
    EXPECT_EQ(FViewerAsked, 0);

    // The first data column has details too.
    form->ShowCellDetail(1, 3);
    ASSERT_TRUE(FViewer);
    // The text is UTF-16 with the low byte first: "r3c1" has four characters and so eight bytes.
    // The length is given because the zeros would otherwise end the string, and the literal is
    // split because "\0" followed by a digit would be read as one octal escape.
    EXPECT_EQ(FViewer->Data, QByteArray("r\0" "3\0" "c\0" "1\0", 8));
    form->ShowCellDetail(2, 4);
    ASSERT_TRUE(FViewer);
    EXPECT_EQ(FViewer->Data, QByteArray("r\0" "4\0" "c\0" "2\0", 8));
    EXPECT_FALSE(FViewer->SourceIsBlob);
    EXPECT_EQ(FViewer->LastViewIndex, 0);
    EXPECT_TRUE(FViewer->isVisible());
}

} // namespace
