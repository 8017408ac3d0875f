#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ITabInfoInterface;
class QMenu;
class TDataGrid;
class TOLSimpleDataSet;
class TTextViewForm;

// The scratch window ("Scratch Results"): a detached copy of the current
// tab's result grid, shown in a grid of its own with the source's captions,
// alignments, widths and position, so a result stays in view while the tab
// runs other statements.
//
// One window for the program, made by the main window on first use and hidden
// rather than freed. TabInfo is borrowed (the main window outlives it);
// TextViewer gives the main window's shared text viewer for the cell detail
// (made on first use by the main window).
//
// A copy stops after 10 s unless Shift is held (ShiftHeld, replaceable in
// tests); a cut copy says so in the caption ("n of m rows"). Errors of the
// tab information interface (a busy tab) propagate to the caller, the old
// copy kept. UI thread only.
class TScratchForm : public QWidget
{
    Q_OBJECT

public:
    TScratchForm(ITabInfoInterface *TabInfo, std::function<TTextViewForm *()> TextViewer,
                 QWidget *Parent = nullptr);
    ~TScratchForm() override;

    // Copies the current tab's grid (the refresh of the menu and of the main
    // window's action).
    void SetScratchDataSet();
    // The text viewer with the text of grid cell (ACol, ARow); nothing for
    // the row-number column or the title row.
    void ShowCellDetail(int ACol, int ARow);
    // 0 selection, 1 all, 2 selection with titles, 3 all with titles.
    void CopyCells(int Tag);
    // Moves the window so its client area starts 2 pixels above / left of
    // the current tab's grid.
    void LineUpWithTop();
    void LineUpWithLeft();

    TDataGrid *DataGrid = nullptr;
    QMenu *PopupMenu1 = nullptr;
    const TOLSimpleDataSet *DataSet() const { return DS.get(); }

    // Milliseconds a copy may take (0: no limit while Shift is held).
    static constexpr int CopyTimeLimitMs = 10000;
    std::function<bool()> ShiftHeld;

private:
    ITabInfoInterface *TabInfoInterface = nullptr;
    std::function<TTextViewForm *()> FTextViewer;
    std::unique_ptr<TOLSimpleDataSet> DS;
};
