// The main window's files in tabs: loading a file into a tab, the save prompt
// before a tab is reused, File New / Open / Save / Save As, the recent-files
// and favourites entries, and the offer to reload a file changed on disk.

#include "app/MainFrm.h"
#include "app/MainFrmOptionFlag.h"

#include "app/DocMngr.h"
#include "app/MainTabBar.h"
#include "app/SilentAbort.h"
#include "app/WorkspaceFile.h"
#include "core/app/AppManager.h"
#include "core/app/JumpListHelper.h"
#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "core/gui/MenuUtils.h"
#include "core/gui/ScreenUtils.h"
#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"
#include "sql/editor/SynEditHelper.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

namespace {

// Dynamic property with the number that goes into a tab's default caption: a value of 3 gives
// "Query3" when PromptSaveAndResetTab strips the tab of its file.
const char *const kTabNumber = "Tag";

// Gives the fallback when there is no option handler or the handler doesn't know the name. An
// option that exists but is empty comes back empty, so the fallback doesn't cover that case.
QString stringOption(const char *name, const QString &fallback)
{
    const TAppOptionHandler *options = GetAppOptionHandler();
    return options && options->Exists(QLatin1String(name)) ? options->GetOption(QLatin1String(name)) : fallback;
}

// The application's own Exception carries its text as a QString, which is taken as it is; for
// other exceptions the bytes of what() are read as UTF-8.
QString messageOf(const std::exception &e)
{
    const auto *own = dynamic_cast<const Exception *>(&e);
    return own ? own->message() : QString::fromUtf8(e.what());
}

// Keeps a widget from repainting until the scope ends (many files opened in
// one go would otherwise redraw the tab row once per file).
class TUpdatesLock
{
public:
    // Remembers the state it finds instead of assuming "enabled". With two nested locks on one
    // widget the inner one puts back "disabled", and painting resumes only when the outer one
    // ends.
    explicit TUpdatesLock(QWidget *widget)
        : FWidget(widget)
        , FWasEnabled(widget->updatesEnabled())
    {
        FWidget->setUpdatesEnabled(false);
    }
    ~TUpdatesLock() { FWidget->setUpdatesEnabled(FWasEnabled); }
    // A copy would run the destructor a second time and switch repainting back on while the first
    // lock is still in scope.
    TUpdatesLock(const TUpdatesLock &) = delete;
    TUpdatesLock &operator=(const TUpdatesLock &) = delete;

private:
    // Not owned: the widget has to outlive the lock, because the destructor still calls it.
    QWidget *FWidget;
    bool FWasEnabled;
};

} // namespace

// Reads the whole file before it touches the tab, so a read error leaves the tab's text and file
// data as they were. It never asks about unsaved text: callers that reuse a tab go through
// PromptSaveAndResetTab or a question of their own first. Errors leave as exceptions.
void TMainForm::LoadFileIntoTab(TTabForm *Tab, const QString &FileName, const TEncoding *Encoding)
{
    TFileInfo info;
    QString text;
    try {
        text = info.LoadFileToString(FileName, Encoding);
    } catch (const EEncodingError &e) {
        // Only encoding errors get this prefix; other failures pass through to the caller
        // unchanged.
        throw Exception(QStringLiteral("File Encoding Error: ") + e.message());
    }

    if (boolOption("UseSpaces", true) && boolOption("ScanOnOpen", false) && text.contains(u'\t')) {
        // The two "to all" answers are members so that they last across the files of one Open
        // command; FileOpen clears them before its dialog and again on the way out. Yes to All
        // goes first and skips the question.
        bool replace = FTabScanYesToAll;
        if (!replace && !FTabScanNoToAll) {
            // A plain No, or any answer not handled below, keeps the tabs in this file and sets no
            // flag, so the next file with tabs asks again.
            const TModalResult answer =
                ShowMessageDialog(QStringLiteral("The file contains tab characters.  Replace them with spaces?"),
                                  mtWarning, TMsgDlgButtons(mbYes) | mbNo | mbNoToAll | mbYesToAll, mbNo, this);
            if (answer == mrYes) {
                replace = true;
            } else if (answer == mrNoToAll) {
                FTabScanNoToAll = true;
            } else if (answer == mrYesToAll) {
                FTabScanYesToAll = true;
                replace = true;
            }
        }
        if (replace) {
            const TAppOptionHandler *options = GetAppOptionHandler();
            // Each tab becomes a fixed number of spaces and is not aligned to a tab stop: with
            // TabSize 4, "ab", tab, "c" turns into "ab", four spaces, "c". A negative size is
            // raised to 0, which removes the tabs.
            const int size = qMax(0, options ? options->GetIntegerOption(QStringLiteral("TabSize"), 2) : 2);
            text.replace(u'\t', QString(size, u' '));
        }
    }

    Tab->ScriptText->LoadFromText(text);
    Tab->FileInfo->Clear();
    Tab->FileInfo->UpdateFileInfo(FileName, info.Encoding(), info.CanWrite());
    // Comes after the text is set, so the freshly loaded script counts as unmodified. That
    // includes a text whose tabs were just replaced, although it then differs from the file on
    // disk.
    Tab->ScriptText->SetModified(false);

    // A form that is not among the pages gives -1; it still gets the file, just no caption or
    // tooltip.
    const int i = MainPageControl->indexOf(Tab);
    if (i >= 0) {
        MainPageControl->setTabText(i, QFileInfo(FileName).fileName());
        MainPageControl->setTabToolTip(i, FileName);
    }
    Tab->setProperty("Hint", FileName + u'|');

    // Placed after the load, so a file that could not be read doesn't enter the recent lists from
    // here.
    AddToRecentFiles(FileName);

    // Only the value "1" ties the editor to the file's state. It works both ways: loading a
    // writable file after a read-only one makes the editor editable again. With other values, the
    // default "2" included, the editor's read-only state is left alone.
    if (stringOption("ReadOnlyFileHandling", QStringLiteral("2")) == u"1") {
        const bool readOnly = Tab->FileInfo->FileReadOnly();
        Tab->ScriptText->SetReadOnly(readOnly);
        if (readOnly)
            Tab->ScriptText->SetModified(false);
    }
    Tab->UpdateScriptStatusPanel();
    Tab->UpdateTabIcon();
}

void TMainForm::AddToRecentFiles(const QString &FileName)
{
    if (TOlvarinAppManager *app = GetAppManager()) {
        try {
            app->JumpList().AddToRecentCategory(FileName);
        } catch (const std::exception &e) {
            // The desktop's recent list is a convenience; the file is kept.
            LogDebug(QStringLiteral("Error: ") + messageOf(e));
        }
    }
    AddToMRUMenu(FileName);
}

// Returns mrCancel if the tab must stay as it is; after any other result the tab has already been
// emptied and has lost its file. An unmodified tab, or a true NoToAll, gives mrYes without a
// question. With ShowAllButtons the user can answer No to All, and a caller can pass that on as
// NoToAll for the next tab.
int TMainForm::PromptSaveAndResetTab(TTabForm *Tab, bool ShowAllButtons, bool NoToAll)
{
    int result = mrYes;
    if (Tab->ScriptText->Modified() && !NoToAll) {
        const QString file = Tab->FileInfo ? Tab->FileInfo->Filename() : QString();
        const QString question = file.isEmpty() ? QStringLiteral("Save Tab \"%1\"?").arg(Tab->GetTabCaption())
                                                : QStringLiteral("Save File \"%1\"?").arg(file);
        TMsgDlgButtons buttons = TMsgDlgButtons(mbYes) | mbNo | mbCancel;
        if (ShowAllButtons)
            buttons |= mbNoToAll;
        const TModalResult answer = ShowMessageDialog(question, mtConfirmation, buttons, mbYes, this);
        // Yes followed by a cancelled save counts as Cancel. Otherwise the reset below would throw
        // away text that was never written.
        if (answer == mrYes)
            result = Tab->SaveFile(false) == mrCancel ? int(mrCancel) : int(mrYes);
        else if (answer == mrNo)
            result = mrNo;
        else if (answer == mrNoToAll)
            result = mrNoToAll;
        else
            result = mrCancel;
    }
    if (result != mrCancel) {
        // Runs after Yes, No and No to All alike. The file data goes too, so the emptied tab is no
        // longer tied to the old file.
        Tab->FileInfo->Clear();
        const int i = MainPageControl->indexOf(Tab);
        if (i >= 0) {
            MainPageControl->setTabText(i, QStringLiteral("Query") + QString::number(Tab->property(kTabNumber).toInt()));
            MainPageControl->setTabToolTip(i, QString());
        }
        Tab->setProperty("Hint", QStringLiteral("|"));
        ResetEditor(*Tab->ScriptText, true);
        Tab->UpdateScriptStatusPanel();
        Tab->UpdateTabIcon();
    }
    return result;
}

// The length test is needed besides Modified: LoadFileIntoTab marks a loaded script as unmodified,
// and such a tab must not be taken for an empty one.
bool TMainForm::IsUntouchedStartupTab(TTabForm *Tab) const
{
    return Tab && Tab->IsStartupTab && !Tab->isBusy() && !Tab->ScriptText->Modified()
           && GetEditorTextLength(*Tab->ScriptText) == 0;
}

// Opens a new tab, or with Shift empties the current one after the save prompt. NewTabFlag is a
// member that outlives the call, so it is set back to true on both the normal and the exception
// path; otherwise one Shift would also govern later commands.
void TMainForm::FileNew()
{
    const auto wait = TempCursor();
    if (KeyboardModifiers().testFlag(Qt::ShiftModifier))
        NewTabFlag = false;
    try {
        if (NewTabFlag)
            CreateTab();
        else
            PromptSaveAndResetTab(GetCurrentTabForm(true), false, false);
    } catch (...) {
        NewTabFlag = true;
        throw;
    }
    NewTabFlag = true;
}

// Opens the chosen files in new tabs, or with Shift one file in the current tab. Shift is read
// before the dialog appears, so releasing the key while choosing changes nothing.
void TMainForm::FileOpen()
{
    FTabScanYesToAll = FTabScanNoToAll = false;
    NewTabFlag = !KeyboardModifiers().testFlag(Qt::ShiftModifier);
    TOpenFileDialogManager &dlg = OpenFileDialogMgr();
    // Whatever way the command ends, the next one starts afresh.
    struct TReset
    {
        TMainForm *Form;
        TOpenFileDialogManager &Dialog;
        ~TReset()
        {
            Dialog.AllowMultiSelect = false;
            Form->NewTabFlag = true;
            Form->FTabScanYesToAll = Form->FTabScanNoToAll = false;
        }
    } reset{this, dlg};

    const TAppOptionHandler *options = GetAppOptionHandler();
    dlg.FileTypeList = options ? options->GetMultiLineOptionWithSep(QStringLiteral("FileFilterList"), QStringLiteral("|"))
                               : QStringLiteral("SQL Files (*.sql)|*.sql|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    // Filter positions count from 1, so a stored 0 or negative value falls back to the first
    // filter.
    dlg.FileTypeIndex = qMax(1, options ? options->GetIntegerOption(QStringLiteral("FilterDefaultSpinner"), 1) : 1);
    dlg.DefaultExtension = stringOption("FilterFileExtension", QStringLiteral("sql"));
    // Several files can be picked only when they get tabs of their own; the current tab can take
    // just one.
    dlg.AllowMultiSelect = NewTabFlag;
    // Current-tab mode: the dialog comes first, so that cancelling it leaves
    // the tab as it was; only then the save prompt and the reset.
    if (!dlg.Execute(this))
        return;
    const QString encodingName = dlg.EncodingName();
    // A null encoding stands for automatic detection and is handed on as such to the load.
    const TEncoding *encoding =
        (encodingName.isEmpty() || encodingName.compare(u"Auto-Detect", Qt::CaseInsensitive) == 0)
            ? nullptr
            : EncodingFromName(encodingName);
    // When the dialog fills only FileName, that name becomes a list of one. The list is therefore
    // never empty, which constFirst below relies on.
    const QStringList files = dlg.Files().isEmpty() ? QStringList{dlg.FileName} : dlg.Files();

    if (NewTabFlag) {
        const auto wait = TempCursor();
        const TUpdatesLock lock(MainPageControl);
        // Runs from the last file to the first. Only the first pass may fill an untouched startup
        // tab: for a, b, c it is c that can land there, while b and a get new tabs.
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            TTabForm *current = MainPageControl->currentIndex() >= 0 ? TabFormAt(MainPageControl->currentIndex()) : nullptr;
            if (i == files.size() - 1 && IsUntouchedStartupTab(current))
                Guarded([&] {
                    LoadFileIntoTab(current, files.at(i), encoding);
                    UpdateMainCaption();
                });
            else
                CreateTab(files.at(i), encoding);
        }
    } else {
        TTabForm *tab = GetCurrentTabForm(true);
        if (PromptSaveAndResetTab(tab, false, false) == mrCancel)
            return;
        LoadFileIntoTab(tab, files.constFirst(), encoding);
        UpdateMainCaption();
    }
}

void TMainForm::FileSave()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (tab->SaveFile(false) == mrCancel)
        return;
    const QString file = tab->FileInfo->Filename();
    const int i = MainPageControl->indexOf(tab);
    // The first save of an unnamed script can give it a file, so caption, tooltip and hint are set
    // again from FileInfo. An empty name leaves them alone.
    if (i >= 0 && !file.isEmpty()) {
        MainPageControl->setTabText(i, QFileInfo(file).fileName());
        MainPageControl->setTabToolTip(i, file);
        tab->setProperty("Hint", file + u'|');
    }
    MainTabBar->update();
}

void TMainForm::FileSaveAs()
{
    TTabForm *tab = GetCurrentTabForm(false);
    if (tab->SaveFileAs() != mrCancel) {
        const QString file = tab->FileInfo->Filename();
        const int i = MainPageControl->indexOf(tab);
        if (i >= 0) {
            MainPageControl->setTabText(i, QFileInfo(file).fileName());
            MainPageControl->setTabToolTip(i, file);
            tab->setProperty("Hint", file + u'|');
        }
        MainTabBar->update();
    }
    UpdateMainCaption();
}

// Loads a workspace file as a workspace. Any other file goes into the current tab if Shift is held
// or the tab is an empty, unmodified startup tab, and otherwise into a new one. A load that fails
// leads to the offer to drop the entry from the list.
void TMainForm::OpenRecentFile(const QString &FileName)
{
    const bool shift = KeyboardModifiers().testFlag(Qt::ShiftModifier);
    if (IsWorkspaceFileName(FileName, WorkspaceExtension)) {
        LoadWorkspaceFile(FileName, nullptr);
        return;
    }
    // A busy current tab is no reason to forget a good file: it is refused
    // before anything is read.
    TTabForm *current = nullptr;
    if (TabCount() > 0)
        current = TabFormAt(MainPageControl->currentIndex());
    const bool intoCurrent =
        current && (shift || (current->IsStartupTab && !current->ScriptText->Modified()
                              && GetEditorTextLength(*current->ScriptText) == 0));
    // Called only for its refusal of a busy tab; the result isn't needed. It stands outside the
    // try block so that this refusal can't end in the offer to remove the file.
    if (intoCurrent)
        GetCurrentTabForm(true);
    try {
        if (intoCurrent) {
            if (PromptSaveAndResetTab(current, false, false) != mrCancel)
                LoadFileIntoTab(current, FileName, nullptr);
        } else {
            // Tested here because CreateTab reports a read error itself and keeps the empty tab. A
            // missing file would not reach the handler below that offers to remove the entry.
            if (!QFileInfo(FileName).isFile())
                throw EFOpenError(FileName, QStringLiteral("The file does not exist."));
            CreateTab(FileName);
        }
    } catch (const EAbort &) {
        // An abort says nothing about the file, so it is passed on. The first matching handler
        // wins, which is why this one stands before the general one.
        throw;
    } catch (const std::exception &) {
        if (ShowMessageDialog(
                QStringLiteral("This file couldn't be loaded.  Would you like to remove it from the recent files list?"),
                mtConfirmation, TMsgDlgButtons(mbYes) | mbNo, mbYes, this)
            == mrYes)
            RemoveFromMRUMenu(FileName);
    }
    UpdateMainCaption();
}

void TMainForm::RunFavorite(const QString &FileName)
{
    // Made absolute first, because the check after CreateTab compares this string exactly with the
    // name the tab holds.
    const QString file = QFileInfo(FileName).absoluteFilePath();
    if (IsWorkspaceFileName(file, WorkspaceExtension)) {
        LoadWorkspaceFile(file, nullptr);
        return;
    }
    TTabForm *current = TabCount() > 0 ? TabFormAt(MainPageControl->currentIndex()) : nullptr;
    const bool intoCurrent = current
                             && (KeyboardModifiers().testFlag(Qt::ShiftModifier)
                                 || (FavOpenIntoCurrentAction && FavOpenIntoCurrentAction->isChecked())
                                 || (current->IsStartupTab && !current->ScriptText->Modified()
                                     && GetEditorTextLength(*current->ScriptText) == 0));
    TTabForm *loaded = nullptr;
    if (intoCurrent) {
        TTabForm *tab = GetCurrentTabForm(true);
        if (PromptSaveAndResetTab(tab, false, false) != mrCancel) {
            LoadFileIntoTab(tab, file, nullptr);
            loaded = tab;
        }
    } else {
        TTabForm *tab = CreateTab(file);
        // CreateTab reports a file it could not read and keeps the empty tab.
        if (tab && tab->FileInfo->Filename() == file)
            loaded = tab;
    }
    // Only a file that was loaded runs: after a cancelled prompt the tab
    // still holds its old, unrelated script.
    if (loaded && FavAutoRunAction && FavAutoRunAction->isChecked()) {
        // Set before the run starts, so that RunQuery can already see it.
        loaded->RunningFromFavoritesFlag = true;
        loaded->RunQuery();
    }
    UpdateMainCaption();
}

// Asks once per refusal: declining sets a mark in FileInfo, and the first test then returns early.
// Cancel is the default button, so a stray Enter doesn't discard the editor's text.
void TMainForm::CheckReloadFile(TTabForm *Tab)
{
    if (!Tab || !Tab->FileInfo || Tab->FileInfo->WasPromptedForReload() || !Tab->FileInfo->HasFileChanged())
        return;
    const QString file = Tab->FileInfo->Filename();
    const QString question = Tab->ScriptText->Modified() ? QStringLiteral("Load the updated version losing current changes?")
                                                         : QStringLiteral("Load the updated version?");
    const TModalResult answer =
        ShowMessageDialog(QStringLiteral("Another process has changed file:\r\n\r\n  ") + file + QStringLiteral("\r\n\r\n")
                              + question,
                          mtWarning, TMsgDlgButtons(mbOK) | mbCancel, mbCancel, this);
    // The name is passed from a local copy, since LoadFileIntoTab clears FileInfo before it uses
    // the name again. The encoding already known for the file is used instead of detecting it
    // anew.
    if (answer == mrOk)
        LoadFileIntoTab(Tab, file, Tab->FileInfo->Encoding());
    else
        Tab->FileInfo->SetWasPromptedForReload(true);
}
