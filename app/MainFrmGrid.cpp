// The main window's commands on the current tab's result grid, and printing
// that grid (the grid side; the grid's and the editor's headers cannot meet
// in one file).

#include "app/MainFrm.h"

#include "core/dialogs/Dialogs.h"
#include "export/ExportOptions.h"
#include "grid/DataGrid.h"
#include "grid/manager/GridManager.h"
#include "print/OlvarinPageOptions.h"
#include "print/PrintingSystem.h"
#include "printout/GridPrinter.h"
#include "core/gui/ScreenUtils.h"
#include "querytab/ScratchFrm.h"
#include "querytab/TabFrm.h"
#include "querytab/TextViewerFrm.h"

#include <QApplication>

// Defined here, where GridPrinter.h makes the printer a complete type. Deleting it where it is
// only forward-declared would not be sure to run its destructor.
void TMainForm::TPrintPartDeleter::operator()(TOlvarinGridPrinter *p) const
{
    delete p;
}

// Prepares the grid as the object to print and then starts the preview or the printout. The
// members set here are what setupGridPrinter and drawGridPage work from, so they have to be in
// place before the printing system is called.
void TMainForm::PrintResults(bool Preview)
{
    preparePrinting();
    TOlvarinPrintingSystem &ps = PrintingSystem();
    TTabForm *tab = GetCurrentTabForm(true);
    // The tab's own print title is preferred; without one its caption, such as "Query3", is
    // printed.
    GetPageOptions().FTitleText = tab->PrintTitle.isEmpty() ? tab->GetTabCaption() : tab->PrintTitle;
    // The grid is printed whichever results page shows: the text and log
    // pages only repeat what the run wrote.
    if (!tab->GridManager || !tab->GridManager->HasData()) {
        ShowMessageDialog(QStringLiteral("No data to print"), mtWarning, mbOK, mbOK, this);
        return;
    }
    // A partly fetched grid shows room for rows still to come; the printout
    // holds the rows of the result, so the rest is fetched first (with the
    // fetch's progress and Escape), and a stopped fetch prints nothing.
    if (!tab->FetchNext(-1))
        return;
    // Marks this job as a grid job: the editor pointer is cleared and only the grid pointer is
    // set. The tab's manager stays owned by the tab.
    FPrintEditor = nullptr;
    FPrintGrid = tab->GridManager.get();
    ObjectToPrint = tab;
    OLGPrinter.reset(new TOlvarinGridPrinter);
    // Frees the grid printer on leaving the method, also when printing throws. FPrintGrid keeps
    // its old value, but without a printer both setupGridPrinter and drawGridPage return at once.
    struct TFree
    {
        TMainForm *Form;
        ~TFree() { Form->OLGPrinter.reset(); }
    } freeAfter{this};
    if (Preview)
        ps.ShowPreviewModal(this);
    else
        ps.Print();
}

void TMainForm::setupGridPrinter(TOlvarinPrintingSystem &Sender, QPainter &Canvas)
{
    if (!OLGPrinter || !FPrintGrid)
        return;
    const TOlvarinPageOptions &options = GetPageOptions();
    OLGPrinter->Title = options.FTitleText;
    // These page options are strings, and only "1" means on. An empty or other value switches the
    // line or title off.
    OLGPrinter->ShowTitle = options.FShowTitle == u"1";
    OLGPrinter->FHeadingLine = options.FHeaderLine == u"1";
    OLGPrinter->FRowLines = options.FRecordLines == u"1";
    OLGPrinter->FColLines = options.FColumnLines == u"1";
    OLGPrinter->FLastColLine = options.FLastColumnLine == u"1";
    // Called last, so that the title and line settings are already in place when the printer is
    // set up for this grid and canvas.
    OLGPrinter->Setup(FPrintGrid, Canvas, Sender);
}

void TMainForm::drawGridPage(QPainter &Canvas, int CurrentPage)
{
    if (OLGPrinter)
        OLGPrinter->DrawPage(Canvas, CurrentPage);
}

// Does nothing on a tab that has no grid yet, so callers needn't test for one.
void TMainForm::focusResultsGrid(TTabForm &Tab)
{
    if (Tab.ResultsGrid)
        Tab.ResultsGrid->setFocus();
}

// Works as a switch: a visible scratch window is hidden, a hidden one is shown and its data set
// up. The form is created on first use and kept when hidden, so later calls find the same one.
void TMainForm::ViewScratchData()
{
    if (!ScratchForm)
        ScratchForm = new TScratchForm(this, [this] { return SharedTextViewForm(this); }, this);
    if (ScratchForm->isVisible()) {
        ScratchForm->hide();
        return;
    }
    ScratchForm->show();
    ScratchForm->raise();
    ScratchForm->activateWindow();
    // KeyboardModifiers can be unset here, in which case Qt is asked directly. The keys are read
    // now and not in the queued call, by which time Ctrl may have been released. Ctrl shows the
    // window without setting up its data.
    const Qt::KeyboardModifiers mods = KeyboardModifiers ? KeyboardModifiers() : QApplication::keyboardModifiers();
    if (mods.testFlag(Qt::ControlModifier))
        return;
    // The form could be destroyed before the queued call runs; the QPointer then turns null and
    // the call does nothing.
    QPointer<TScratchForm> form = ScratchForm;
    // Queued so that control returns to the event loop first and the window can appear before the
    // data is set up.
    QMetaObject::invokeMethod(
        this,
        [this, form] {
            if (form)
                Guarded([form] { form->SetScratchDataSet(); });
        },
        Qt::QueuedConnection);
}

// Connects the grid and results actions by name. Handlers look up the current tab when they are
// triggered, not here, so one binding serves whichever tab is in front. They ask with true, which
// refuses a busy tab.
void TMainForm::bindGridActions()
{
    auto bind = [this](const char *name, std::function<void()> handler) {
        BindAction(QLatin1String(name), std::move(handler));
    };
    // Grid copies: one handler, the action's tag picks what is copied.
    static const struct
    {
        // What is copied comes from the row captured by the handler. EditGridCopyAllWTAction, for
        // example, passes All as true with data and titles, while EditGridCopyTitlesAction passes
        // titles alone.
        const char *Name;
        bool All;
        TCopyOptions Options;
    } copies[] = {
        {"EditGridCopyAction", false, coData},
        {"EditGridCopyAllAction", true, coData},
        {"EditGridCopySelAction", false, TCopyOptions(coData) | coTitles},
        {"EditGridCopyAllWTAction", true, TCopyOptions(coData) | coTitles},
        {"EditGridCopyTitlesAction", false, coTitles},
        {"EditGridCopyTitlesCommaAction", false, TCopyOptions(coTitles) | coCSVFormat},
    };
    for (const auto &c : copies) {
        // The row is captured by value, so each handler keeps its own name and options after the
        // loop has moved on.
        bind(c.Name, [this, c] {
            const auto wait = TempCursor();
            TTabForm *tab = GetCurrentTabForm(true);
            // A tab may have no grid manager; the command then does nothing.
            if (tab->GridManager)
                tab->GridManager->CopyToClipboard(c.All, c.Options);
        });
    }

    // Alignment and autosize: the action's tag picks the kind.
    static const struct
    {
        const char *Name;
        const char *Letter;
    } alignments[] = {{"GridAlignLeftAction", "L"}, {"GridAlignCenterAction", "C"}, {"GridAlignRightAction", "R"}};
    for (const auto &a : alignments) {
        bind(a.Name, [this, a] {
            const auto wait = TempCursor();
            TTabForm *tab = GetCurrentTabForm(true);
            if (tab->GridManager)
                tab->GridManager->SetSelectedColAlignment(QLatin1String(a.Letter));
        });
    }
    static const struct
    {
        const char *Name;
        TAutoSizeType Kind;
    } autosizes[] = {{"GridAutosizeAllAction", astBoth},
                     {"GridAutosizeDataAction", astData},
                     {"GridAutosizeCaptionsAction", astTitle}};
    for (const auto &a : autosizes) {
        bind(a.Name, [this, a] {
            const auto wait = TempCursor();
            if (TDataGrid *grid = GetCurrentTabForm(true)->ResultsGrid)
                grid->AutoSize(a.Kind, asrVisible, -1);
        });
    }
    // Sorting on the current column; with Ctrl held the column joins the
    // existing sort order.
    auto sort = [this](TSortDir dir) {
        // The grid is fetched on each trigger, and without one the handler returns before the
        // modifier keys are read.
        TDataGrid *grid = GetCurrentTabForm(true)->ResultsGrid;
        if (!grid)
            return;
        const Qt::KeyboardModifiers mods = KeyboardModifiers ? KeyboardModifiers() : QApplication::keyboardModifiers();
        const auto wait = TempCursor();
        grid->SortColumn(grid->Col(), dir, false, mods.testFlag(Qt::ControlModifier));
    };
    bind("GridSortAscendingAction", [sort] { sort(sdAsc); });
    bind("GridSortDescendingAction", [sort] { sort(sdDesc); });

    // Shared by the short handlers below. They use the result without a null test, so they depend
    // on GetCurrentTabForm(true) giving a tab or throwing.
    auto current = [this] { return GetCurrentTabForm(true); };
    // FilterGrid serves both commands: 1 filters on the current cell, 0 clears the filter.
    // FormatColumn below is shared the same way, with true to clear.
    bind("GridFilterLikeCurrentAction", [current] { current()->FilterGrid(1); });
    bind("GridClearFilterAction", [current] { current()->FilterGrid(0); });
    bind("GridFormatColumnAction", [current] { current()->FormatColumn(false); });
    bind("GridClearFormatAction", [current] { current()->FormatColumn(true); });
    bind("GridTransposeAction", [current] { current()->TransposeColumnsRecords(); });
    bind("GridShowCellDetailsAction", [current] { current()->ShowCellDetail(); });
    bind("ViewCellDetailsAction", [current] { current()->ShowCellDetail(); });
    bind("ViewScratchDataAction", [this] { ViewScratchData(); });
    // The cell text editor, for a grid in an edit mode only.
    bind("FocusEditorAction", [current] {
        TTabForm *tab = current();
        if (tab->isGridInEditMode())
            tab->ShowTextEditor();
    });

    // Results: quick exports by format, the advanced export, BLOBs, go to.
    static const struct
    {
        // A new quick export format needs only another row here, provided ExportQuick handles that
        // format.
        const char *Name;
        TExportOptions::TExportFormat Format;
    } exports[] = {{"ResultsExportExcelAction", TExportOptions::efExcel},
                   {"ResultsExportExcelFileAction", TExportOptions::efDirectExcel},
                   {"ResultsExportOCalcAction", TExportOptions::efCalc},
                   {"ResultsExportXMLAction", TExportOptions::efXML},
                   {"ResultsExportCSVAction", TExportOptions::efCSV}};
    for (const auto &e : exports)
        bind(e.Name, [current, e] { current()->ExportQuick(e.Format); });
    bind("ResultsAdvancedExportAction", [current] { current()->ExportAdvancedButtonClick(); });
    bind("ResultsExportBLOBAction", [current] { current()->ExportBlobToFile(QString()); });
    bind("ResultsGotoRecordAction", [current] { current()->GotoRecordNumber(); });
    bind("FocusEditModeLoadBlobAction", [current] { current()->EditModeLoadBlobToField(QString()); });
}
