// Printing from the main window: the current tab's SQL text or its result
// grid through the program's printing system, its preview and its page
// options.

#include "app/MainFrm.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "print/OlvarinPageOptions.h"
#include "print/PrintingSystem.h"
#include "sql/editor/EditorControl.h"
#include "printout/SynEditPrinter.h"
#include "querytab/TabFrm.h"

#include <QFileInfo>
#include <QTabWidget>

namespace {

// Frees the page printer of one run, also when the run fails.
template <typename T>
struct TRunPrinter
{
    // A reference to the window's own slot, so the drawing callbacks can reach the printer while
    // the run lasts and find null afterwards.
    std::unique_ptr<T, TMainForm::TPrintPartDeleter> &Slot;
    explicit TRunPrinter(std::unique_ptr<T, TMainForm::TPrintPartDeleter> &slot) : Slot(slot) { Slot.reset(new T); }
    ~TRunPrinter() { Slot.reset(); }
};

} // namespace

// Both deleters are defined here, where the full printer types are included, so code that merely
// holds the pointers can do with forward declarations.
void TMainForm::TPrintPartDeleter::operator()(TOlvarinPrintingSystem *p) const
{
    delete p;
}

void TMainForm::TPrintPartDeleter::operator()(TOzSynEditPrinter *p) const
{
    delete p;
}

TOlvarinPrintingSystem &TMainForm::PrintingSystem()
{
    // Built on first use and then kept, so the callbacks are connected once and later calls return
    // the same object. They capture this, so the printing system must not outlive the window.
    if (!OlvarinPrintingSystem1) {
        OlvarinPrintingSystem1.reset(new TOlvarinPrintingSystem);
        TOlvarinPrintingSystem &ps = *OlvarinPrintingSystem1;
        ps.RegistryBasePath = QStringLiteral("\\Software\\Olvarin\\Skarvel");
        ps.RegistrySection = QStringLiteral("PagePrintSettings");
        ps.OnBeforeDrawing = [this](TOlvarinPrintingSystem &sender, QPainter &canvas, bool isPreview) {
            OlvarinPrintingSystem1BeforeDrawing(sender, canvas, isPreview);
        };
        ps.OnDrawPage = [this](TOlvarinPrintingSystem &sender, QPainter &canvas, int page, bool) {
            OlvarinPrintingSystem1DrawPage(sender, canvas, page);
        };
        ps.OnPageOptions = [this](QObject *) { OlvarinPrintingSystem1PageOptions(); };
    }
    return *OlvarinPrintingSystem1;
}

// Run before both printing and the page settings, since the printing system is kept between runs
// and would otherwise still carry the previous tab's names.
void TMainForm::preparePrinting()
{
    TOlvarinPrintingSystem &ps = PrintingSystem();
    TOlvarinAppManager *app = GetAppManager();
    if (app)
        ApplyPageOptions(app->Storage(), app->RegKey(), QString(), ps);
    const QString workspace = GetWorkspaceFileName();
    ps.FWorkspaceName = workspace.isEmpty() ? QString() : QFileInfo(workspace).fileName();
    const QString caption = TabCount() > 0 ? MainPageControl->tabText(MainPageControl->currentIndex()) : QString();
    // A tab called "Query1" gives the job name "Skarvel2 - Query1" when there is no manager to
    // supply a display name.
    ps.PrintJobName = (app ? app->AppDisplayName() : QStringLiteral("Skarvel2")) + QStringLiteral(" - ") + caption;
    ps.PrintTitle = caption;
}

void TMainForm::PrintSQL(bool Preview)
{
    preparePrinting();
    TOlvarinPrintingSystem &ps = PrintingSystem();
    if (Preview)
        ps.PrintUsername = QStringLiteral("Olvarin");
    TTabForm *tab = GetCurrentTabForm(true);
    FPrintEditor = tab->ScriptText;
    // The drawing callbacks choose between editor and grid by which pointer is set, so the grid is
    // cleared when the editor is printed.
    FPrintGrid = nullptr;
    ObjectToPrint = tab->ScriptText;
    // Has to be declared before the modal preview and live until it closes, because the pages are
    // drawn by callbacks while the preview is open.
    TRunPrinter<TOzSynEditPrinter> printer(OzSynEditPrinter);
    // Both ways go through the preview; the user prints from there.
    ps.ShowPreviewModal(this);
}

void TMainForm::PageSettings()
{
    TTabForm *tab = GetCurrentTabForm(false);
    preparePrinting();
    // The page options are shared, so the tab's title is lent to them for the dialog and whatever
    // stands there afterwards goes back to the tab.
    GetPageOptions().FTitleText = tab->PrintTitle;
    PrintingSystem().ShowPageOptionsModal(this);
    tab->PrintTitle = GetPageOptions().FTitleText;
}

void TMainForm::OlvarinPrintingSystem1BeforeDrawing(TOlvarinPrintingSystem &Sender, QPainter &Canvas, bool isPreview)
{
    Q_UNUSED(isPreview);
    if (!ObjectToPrint)
        return;
    const TOlvarinPageOptions &options = GetPageOptions();
    if (FPrintEditor) {
        // Printing the selection is offered just when the editor has one; for a grid it is
        // switched off.
        Sender.PrtDlgAllowSelection = FPrintEditor->hasSelectedText();
        if (OzSynEditPrinter) {
            // These options are texts, and "1" alone means on; an empty or other text counts as
            // off. Both are set before Setup so that they are in place when it prepares the pages.
            OzSynEditPrinter->PrintPlainText = options.FPlainPrinting == u"1";
            OzSynEditPrinter->PrintLineNumbers = options.FLineNumbers == u"1";
            OzSynEditPrinter->Setup(FPrintEditor, Canvas, Sender);
        }
    } else if (FPrintGrid) {
        Sender.PrtDlgAllowSelection = false;
        setupGridPrinter(Sender, Canvas);
    }
}

void TMainForm::OlvarinPrintingSystem1DrawPage(TOlvarinPrintingSystem &Sender, QPainter &Canvas, int CurrentPage)
{
    Q_UNUSED(Sender);
    if (!ObjectToPrint)
        return;
    // If an editor is set but its printer is already freed, the grid is tried next, and with no
    // grid either the page stays empty.
    if (FPrintEditor && OzSynEditPrinter)
        OzSynEditPrinter->DrawPage(Canvas, CurrentPage);
    else if (FPrintGrid)
        drawGridPage(Canvas, CurrentPage);
}

void TMainForm::OlvarinPrintingSystem1PageOptions()
{
    TOlvarinAppManager *app = GetAppManager();
    TOlvarinPageOptions &options = GetPageOptions();
    // The settings are copied to the printing system just when the dialog returns true, so
    // otherwise the current ones stay in use.
    if (options.ShowPageOptionsModal(this, app ? app->RegKey() : QString()))
        options.CopyPrintOptionsToPrintSystem(PrintingSystem());
}
