// The main window's reactions to events from outside its menus (a later start
// handing its command line over, files dropped on the window), the
// diagnostics report and the small dialogs.

#include "app/MainFrm.h"

#include "app/AboutFrm.h"
#include "app/ConnDiagFrm.h"
#include "app/DocMngr.h"
#include "app/MainTabBar.h"
#include "app/TabOrderFrm.h"
#include "app/WorkspaceFile.h"
#include "core/app/AppManager.h"
#include "core/app/CmdLineUtils.h"
#include "core/dialogs/Dialogs.h"
#include "core/format/FormatSettings.h"
#include "core/gui/DiagnosticUtils.h"
#include "core/gui/MenuUtils.h"
#include "core/gui/ScreenUtils.h"
#include "core/gui/StyleMenu.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "db/LoginItem.h"
#include "db/ZConnMngr.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

namespace {

// The report uses this one line end throughout, and addGuarded tests for exactly this pair.
const QString kLineEnd = QStringLiteral("\r\n");

// Gives an empty string when there is no option handler, which callers treat like an option that
// is not set.
QString stringOption(const char *name)
{
    const TAppOptionHandler *options = GetAppOptionHandler();
    return options ? options->GetOption(QLatin1String(name)) : QString();
}

// The local files among dropped URLs; anything else is not ours to open.
QStringList localFiles(const QMimeData *mime)
{
    // An empty list stands for "nothing to open", whether the data is null, has no URLs or has
    // only remote ones. The drag and the drop handler both rely on that.
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

// Adds a line or block (ended by a line end) unless building it fails: the
// report shows what it can.
void addGuarded(QString &text, const std::function<QString()> &line)
{
    try {
        // The part is complete before anything is appended, so a failure while building it leaves
        // the report as it was. The error goes to the debug log.
        const QString part = line();
        text += part;
        if (!part.endsWith(kLineEnd))
            text += kLineEnd;
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

// Sets up what the other methods here rely on, and so has to run before them: ExecDialog is called
// unchecked by the dialogs below, and without setAcceptDrops the window gets no drag events.
// ExecDialog is a replaceable function, so dialogs can be answered without being shown.
void TMainForm::InitFileHandling()
{
    FWorkspaceMRU = std::make_unique<TOLMRUMenuHandler>();
    ExecDialog = [](QDialog &dialog) { return dialog.exec(); };
    if (FHandOver) {
        // A "yes to all" or "no to all" answer holds for one batch of files. A hand-over from a
        // later start begins a new batch, just as DropFiles does.
        FHandOver->Starting = [this] { FTabScanYesToAll = FTabScanNoToAll = false; };
        FHandOver->ShiftDown = [this] { return KeyboardModifiers().testFlag(Qt::ShiftModifier); };
    }
    setAcceptDrops(true);

    BindAction(QStringLiteral("FileNewAction"), [this] { FileNew(); });
    BindAction(QStringLiteral("FileOpenAction"), [this] { FileOpen(); });
    BindAction(QStringLiteral("FileSaveAction"), [this] { FileSave(); });
    BindAction(QStringLiteral("FileSaveAsAction"), [this] { FileSaveAs(); });
    BindAction(QStringLiteral("FileOpenWorspaceAction"), [this] { FileOpenWorkspace(); });
    BindAction(QStringLiteral("FileSaveWorkspaceAction"), [this] { SaveWorkspaceFile(); });
    BindAction(QStringLiteral("FileWorkspaceSaveAsAction"), [this] { SaveWorkspaceAs(); });
    BindAction(QStringLiteral("FileCloseWorkspaceAction"), [this] { FileCloseWorkspace(); });
    BindAction(QStringLiteral("FileLogoutAction"), [this] { FileLogout(); });
    BindAction(QStringLiteral("ViewTabNamesAction"), [this] { ShowTabOrderDialog(); });
    BindAction(QStringLiteral("HelpDiagnosticsAction"), [this] { HelpDiagnostics(); });
    BindAction(QStringLiteral("HelpAboutAction"), [this] { ShowAboutBox(); });
}

// ---------------------------------------------------------------- second start

void TMainForm::OnTriggerProc()
{
    // Without a hand-over object the trigger is ignored.
    if (FHandOver)
        FHandOver->OnTriggerProc();
}

// ---------------------------------------------------------------- drops

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only after the drag was accepted. One local file among the URLs is
    // enough; the others are filtered out again at the drop.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // An exception must not leave a Qt event handler, so the opening runs through Guarded.
    Guarded([&] { DropFiles(files); });
}

void TMainForm::DropFiles(const QStringList &Files)
{
    FTabScanYesToAll = FTabScanNoToAll = false;
    RestoreAndRaise();
    // A workspace is loaded as such only when dropped alone. Dropped with two scripts, it goes to
    // CreateTab like them, which makes three calls.
    if (Files.size() == 1 && IsWorkspaceFileName(Files.constFirst(), WorkspaceExtension)) {
        LoadWorkspaceFile(Files.constFirst(), nullptr);
        return;
    }
    for (const QString &file : Files)
        CreateTab(file);
}

// ---------------------------------------------------------------- diagnostics

QString TMainForm::BuildDiagnosticsText()
{
    // Builds the report section by section. A missing manager or a failing section leaves a gap
    // instead of ending the report, and the wait cursor lasts until the text is returned.
    const auto wait = TempCursor();
    QString text;
    TOlvarinAppManager *app = GetAppManager();
    if (app)
        addGuarded(text, [&] { return GetProgramInfoText(*app, app->AppDisplayName()); });
    if (TZConnManager *conn = GetConnManager())
        addGuarded(text, [&] { return conn->GetDatabaseDiagnostics(); });
    addGuarded(text, [] { return GetOSInfoText(); });
    addGuarded(text, [] { return GetScreenInfoText(); });
    text += QStringLiteral("Miscellaneous Information:") + kLineEnd + kLineEnd;

    const TOLCLManager &cl = CLManager();
    // The log folder is listed only when the command line asked for that log.
    if (cl.CLParamExists(QStringLiteral("log")))
        addGuarded(text, [] { return QStringLiteral("  Log Path: ") + LogFilesFolder() + u'/'; });
    if (cl.CLParamExists(QStringLiteral("logdebug")))
        addGuarded(text, [] { return QStringLiteral("  Debug Log Path: ") + LogFilesFolder() + u'/'; });

    if (TabCount() > 0) {
        try {
            TTabForm *tab = GetCurrentTabForm(false);
            // The font lines are gathered in their own string and added at the end, so a failure
            // in one of them drops the whole group and never leaves half of it.
            QString fonts = QStringLiteral("  Default font: ") + GetFontInfoText(QApplication::font()) + kLineEnd;
            fonts += QStringLiteral("  Editor font: ") + GetFontInfoText(tab->ScriptText->EditorFont()) + kLineEnd;
            // The grid's header and the editor's cannot meet in one source file:
            // the grid is found as the widget it is.
            if (const QWidget *grid = tab->findChild<QWidget *>(QStringLiteral("ResultsGrid")))
                fonts += QStringLiteral("  DataGrid font: ") + GetFontInfoText(grid->font()) + kLineEnd;
            text += fonts;
        } catch (const std::exception &e) {
            LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        }
    }

    const TFormatSettings &formats = FormatSettings();
    const QString userDate = stringOption("DefaultDataDateFormat");
    // A date format set by the user replaces the regional one in the report, and the label says
    // which of the two is shown. The time format below follows the same rule.
    text += (userDate.isEmpty() ? QStringLiteral("  Default Regional Date Format: ") + formats.ShortDateFormat
                                : QStringLiteral("  User Date Format: ") + userDate)
            + kLineEnd;
    const QString userTime = stringOption("DefaultDataTimeFormat");
    text += (userTime.isEmpty() ? QStringLiteral("  Default Regional Time Format: ") + formats.LongTimeFormat
                                : QStringLiteral("  User Time Format: ") + userTime)
            + kLineEnd;
    text += QStringLiteral("  Default Decimal Separator: ") + formats.DecimalSeparator + kLineEnd;
    text += QStringLiteral("  Default Thousands Separator: ") + formats.ThousandSeparator + kLineEnd;
    text += QStringLiteral("  Theme: ") + TOLStyleSimpleMenu::ActiveStyleName() + kLineEnd;
    return text;
}

void TMainForm::HelpDiagnostics()
{
    // The report is finished before the form exists, so the wait cursor is gone when the dialog
    // opens.
    const QString report = BuildDiagnosticsText();
    TConnDiagnosticsForm form(this);
    form.SetReport(report);
    ExecDialog(form);
}

void TMainForm::ShowAboutBox()
{
    // The box lives on the stack, which is enough because ExecDialog returns after it has closed.
    TAboutBox box(this);
    ExecDialog(box);
}

void TMainForm::ShowTabOrderDialog()
{
    TTabOrderForm form(this);
    // Each caption travels with its page, so a tab can be found again after it was renamed or
    // moved in the dialog.
    for (int i = 0; i < MainPageControl->count(); ++i)
        form.AddTab(MainPageControl->tabText(i), MainPageControl->widget(i));
    form.SelectIndex(MainPageControl->currentIndex());
    if (ExecDialog(form) != QDialog::Accepted)
        return;
    const QList<QPair<QString, QWidget *>> items = form.Items();
    for (int i = 0; i < items.size(); ++i) {
        // Looked up afresh each time, since every move shifts the tabs behind it. From A, B, C to
        // C, A, B: C moves from 2 to 0, after which A is already at 1 and B at 2. A page that is
        // no longer there is skipped.
        const int from = MainPageControl->indexOf(items.at(i).second);
        if (from < 0)
            continue;
        if (from != i)
            MainTabBar->moveTab(from, i);
        // The caption is set after the move, when the page stands at index i.
        MainPageControl->setTabText(i, items.at(i).first);
    }
    // An accepted dialog marks an open workspace as changed, even if the order stayed the same.
    // Without a workspace file there is nothing to save.
    if (!GetWorkspaceFileName().isEmpty())
        WorkspaceDirty = true;
    UpdateMainCaption();
}
