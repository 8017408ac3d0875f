// The main window's commands on the current tab's result grid, and printing
// that grid (the grid side; the grid's and the editor's headers cannot meet
// in one file).

#include "app/MainFrm.h"

#include "core/dialogs/Dialogs.h"
#include "grid/manager/GridManager.h"
#include "print/OlvarinPageOptions.h"
#include "print/PrintingSystem.h"
#include "printout/GridPrinter.h"
#include "core/gui/ScreenUtils.h"
#include "querytab/TabFrm.h"

void TMainForm::TPrintPartDeleter::operator()(TOlvarinGridPrinter *p) const
{
    delete p;
}

void TMainForm::PrintResults(bool Preview)
{
    preparePrinting();
    TOlvarinPrintingSystem &ps = PrintingSystem();
    TTabForm *tab = GetCurrentTabForm(true);
    GetPageOptions().FTitleText = tab->PrintTitle.isEmpty() ? tab->GetTabCaption() : tab->PrintTitle;
    // The grid is printed whichever results page shows: the text and log
    // pages only repeat what the run wrote.
    if (!tab->GridManager || !tab->GridManager->HasData()) {
        ShowMessageDialog(QStringLiteral("No data to print"), mtWarning, mbOK, mbOK, this);
        return;
    }
    FPrintEditor = nullptr;
    FPrintGrid = tab->GridManager.get();
    ObjectToPrint = tab;
    OLGPrinter.reset(new TOlvarinGridPrinter);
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
    OLGPrinter->ShowTitle = options.FShowTitle == u"1";
    OLGPrinter->FHeadingLine = options.FHeaderLine == u"1";
    OLGPrinter->FRowLines = options.FRecordLines == u"1";
    OLGPrinter->FColLines = options.FColumnLines == u"1";
    OLGPrinter->FLastColLine = options.FLastColumnLine == u"1";
    OLGPrinter->Setup(FPrintGrid, Canvas, Sender);
}

void TMainForm::drawGridPage(QPainter &Canvas, int CurrentPage)
{
    if (OLGPrinter)
        OLGPrinter->DrawPage(Canvas, CurrentPage);
}

void TMainForm::focusResultsGrid(TTabForm &Tab)
{
    if (Tab.ResultsGrid)
        Tab.ResultsGrid->setFocus();
}

void TMainForm::bindGridActions()
{
    auto bind = [this](const char *name, std::function<void()> handler) {
        BindAction(QLatin1String(name), std::move(handler));
    };
    // Grid copies: one handler, the action's tag picks what is copied.
    static const struct
    {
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
        bind(c.Name, [this, c] {
            const auto wait = TempCursor();
            TTabForm *tab = GetCurrentTabForm(true);
            if (tab->GridManager)
                tab->GridManager->CopyToClipboard(c.All, c.Options);
        });
    }

}
