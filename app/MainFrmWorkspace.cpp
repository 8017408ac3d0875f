// The main window's workspace commands: open, save, save as and close, the
// save prompt, and the saving of modified tabs in links mode. The file format
// itself is app/WorkspaceFile.h.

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
#include "core/io/FileUtils.h"
#include "core/log/Logger.h"
#include "core/options/AppOptionHandler.h"
#include "core/text/SplitUtils.h"
#include "querytab/TabFrm.h"
#include "sql/editor/EditorControl.h"

#include <QFileInfo>
#include <QTabWidget>

namespace {

// "*.KWF" of ".KWF": the mask of the workspace file type.
QString workspaceFileTypes(const QString &extension)
{
    const QString mask = u'*' + extension;
    return QStringLiteral("Workspace Files (%1)|%1|All Files (*.*)|*.*").arg(mask);
}

// The default extension: the workspace extension without dots and blanks.
QString workspaceDefaultExtension(const QString &extension)
{
    QString out = extension;
    out.remove(u'.');
    out.remove(u' ');
    return out;
}

// The workspace file dialogs start in the current workspace's folder with
// its name, showing workspace files.
void prepareWorkspaceDialog(TFileDialogManager &dlg, const QString &current, const QString &extension)
{
    const QFileInfo info(current);
    dlg.DefaultFolder = current.isEmpty() ? QStringLiteral(".") : info.absolutePath();
    dlg.FileName = current.isEmpty() ? QString() : info.fileName();
    dlg.FileTypeList = workspaceFileTypes(extension);
    dlg.FileTypeIndex = 1;
    dlg.DefaultExtension = workspaceDefaultExtension(extension);
}

void addToRecentDocuments(const QString &fileName)
{
    if (TOlvarinAppManager *app = GetAppManager()) {
        try {
            app->JumpList().AddToRecentCategory(fileName);
        } catch (const std::exception &e) {
            LogDebug(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace

void TMainForm::OpenRecentWorkspace(const QString &FileName)
{
    LoadWorkspaceFile(FileName, nullptr);
}

void TMainForm::LoadWorkspaceFile(const QString &FileName, const TEncoding *Encoding)
{
    if (FileName.isEmpty() || !CloseAllTabs())
        return;
    const auto wait = TempCursor();
    MainPageControl->setUpdatesEnabled(false);
    struct TRepaint
    {
        QWidget *Pages;
        ~TRepaint() { Pages->setUpdatesEnabled(true); }
    } repaint{MainPageControl};

    const TEncoding *used = Encoding;
    const QString text = LoadWorkspaceText(FileName, used);
    WorkspaceFileInfo->Clear();
    WorkspaceFileInfo->SetFilename(FileName);
    WorkspaceFileInfo->SetEncoding(used);
    UpdateMainCaption();
    addToRecentDocuments(FileName);
    if (FWorkspaceMRU)
        FWorkspaceMRU->AddMRUFilename(FileName);
    FTabScanYesToAll = FTabScanNoToAll = false;

    const TWorkspaceContent content = ParseWorkspaceText(text);
    for (const TWorkspaceTab &saved : content.Tabs) {
        // A linked file is read with its own detection, not the workspace's
        // encoding.
        TTabForm *tab = CreateTab(saved.FileName);
        if (!tab)
            continue;
        if (!saved.Lines.isEmpty()) {
            tab->ScriptText->LoadFromText(saved.Lines.join(tab->ScriptText->LineBreak()));
            tab->ScriptText->ClearUndo();
            tab->ScriptText->SetModified(false);
        }
        if (!saved.Caption.isEmpty()) {
            const int i = MainPageControl->indexOf(tab);
            if (i >= 0)
                MainPageControl->setTabText(i, saved.Caption);
        }
    }
    if (!content.Valid)
        ShowMessageDialog(InvalidWorkspaceMessage(GetWorkspaceFileName()), mtInformation, mbOK, mbOK, this);
    WorkspaceDirty = false;
    if (MainPageControl->count() > 0)
        MainPageControl->setCurrentIndex(0);
    UpdateMainCaption();
}

bool TMainForm::AnyTabModified()
{
    for (int i = 0; i < TabCount(); ++i) {
        TTabForm *tab = TabFormAt(i);
        if (!tab)
            continue;
        if (tab->isBusy()) {
            ShowMessageDialog(QStringLiteral("At least one tab is busy."), mtInformation, mbOK, mbOK, this);
            return false;
        }
        if (tab->ScriptText->Modified())
            return true;
    }
    return false;
}

void TMainForm::SaveModifiedTabs()
{
    for (int i = TabCount() - 1; i >= 0; --i) {
        TTabForm *tab = TabFormAt(i);
        if (!tab)
            continue;
        MainPageControl->setCurrentIndex(i);
        if (tab->isBusy()) {
            ShowMessageDialog(QStringLiteral("At least one tab is busy."), mtInformation, mbOK, mbOK, this);
            throw EAbort();
        }
        if (tab->ScriptText->Modified() && tab->SaveFile(false) == mrCancel)
            throw EAbort();
    }
}

bool TMainForm::SaveWorkspaceFile()
{
    if (GetWorkspaceFileName().isEmpty())
        return SaveWorkspaceAs();
    const bool saveLinks = boolOption("SaveWorkspaceLinks", false);
    if (saveLinks && AnyTabModified())
        SaveModifiedTabs();

    QList<TWorkspaceTab> tabs;
    QList<TTabForm *> written;
    for (int i = 0; i < TabCount(); ++i) {
        TTabForm *tab = TabFormAt(i);
        if (!tab) {
            ShowMessageDialog(QStringLiteral("An error has been detected while saving your workspace.  Not all tabs "
                                             "appear to be saved."),
                              mtInformation, mbOK, mbOK, this);
            continue;
        }
        if (tab->isBusy()) {
            ShowMessageDialog(QStringLiteral("Please wait until all tabs are finished processing."), mtInformation,
                              mbOK, mbOK, this);
            return false;
        }
        TWorkspaceTab t;
        t.Caption = MainPageControl->tabText(i);
        t.FileName = tab->FileInfo ? tab->FileInfo->Filename() : QString();
        t.Lines = SplitLines(tab->ScriptText->Text());
        t.Modified = tab->ScriptText->Modified();
        if (WorkspaceTabWritesLines(t, saveLinks))
            written.append(tab);
        tabs.append(t);
    }

    const QString text = BuildWorkspaceText(tabs, saveLinks);
    const TWorkspaceEncoding encoding = ChooseWorkspaceEncoding(text, WorkspaceFileInfo->Encoding());
    if (encoding.LeavesAnsi
        && ShowMessageDialog(UnicodeWorkspaceWarning(), mtWarning, TMsgDlgButtons(mbOK) | mbCancel, mbOK, this) != mrOk)
        return false;
    const QString fileName = GetWorkspaceFileName();
    SaveStringToFile(text, fileName, encoding.Encoding);
    WorkspaceFileInfo->SetEncoding(encoding.Encoding);

    // Marked saved only once the file holds their text: a failed write keeps
    // the editors modified.
    if (boolOption("WorkspaceSaveFinal", true)) {
        for (TTabForm *tab : std::as_const(written)) {
            tab->ScriptText->SetModified(false);
            tab->ScriptText->MarkChangesSaved();
        }
    }
    WorkspaceDirty = false;
    addToRecentDocuments(fileName);
    if (FWorkspaceMRU)
        FWorkspaceMRU->AddMRUFilename(fileName);
    UpdateMainCaption();
    MainTabBar->update();
    return true;
}

bool TMainForm::SaveWorkspaceAs()
{
    TSaveFileDialogManager &dlg = SaveFileDialogMgr();
    prepareWorkspaceDialog(dlg, GetWorkspaceFileName(), WorkspaceExtension);
    dlg.SetEncodingIndexFromName(QStringLiteral("UTF-8"));
    // The manager is shared with the tabs' Save As, which shows the encoding.
    const bool useEncoding = dlg.UseEncoding;
    dlg.UseEncoding = false;
    bool chosen = false;
    try {
        chosen = dlg.Execute(this);
    } catch (...) {
        dlg.UseEncoding = useEncoding;
        throw;
    }
    dlg.UseEncoding = useEncoding;
    if (!chosen)
        return false;
    WorkspaceFileInfo->SetFilename(dlg.FileName);
    return SaveWorkspaceFile();
}

void TMainForm::FileOpenWorkspace()
{
    TOpenFileDialogManager &dlg = OpenFileDialogMgr();
    prepareWorkspaceDialog(dlg, GetWorkspaceFileName(), WorkspaceExtension);
    dlg.EncodingIndex = 0;   // "Auto-Detect"
    dlg.AllowMultiSelect = false;
    if (!dlg.Execute(this))
        return;
    const QString name = dlg.EncodingName();
    const TEncoding *encoding =
        (name.isEmpty() || name.compare(u"Auto-Detect", Qt::CaseInsensitive) == 0) ? nullptr : EncodingFromName(name);
    LoadWorkspaceFile(dlg.FileName, encoding);
}

bool TMainForm::PromptSaveWorkspace()
{
    if (WorkspaceDirty) {
        const TModalResult answer =
            ShowMessageDialog(QStringLiteral("Save Workspace \"%1\"?").arg(GetWorkspaceFileName()), mtConfirmation,
                              TMsgDlgButtons(mbYes) | mbNo | mbCancel, mbYes, this);
        if (answer == mrCancel || answer == mrNone)
            return false;
        // A save that did not happen is no save: what asked for it stops.
        if (answer == mrYes && !SaveWorkspaceFile())
            return false;
    }
    WorkspaceFileInfo->Clear();
    WorkspaceDirty = false;
    UpdateMainCaption();
    return true;
}

void TMainForm::FileCloseWorkspace()
{
    if (GetWorkspaceFileName().isEmpty()) {
        ShowMessageDialog(QStringLiteral("No current workspace."), mtInformation, mbOK, mbOK, this);
        return;
    }
    if (!PromptSaveWorkspace())
        return;
    if (ShowMessageDialog(QStringLiteral("Close all tabs?"), mtConfirmation, TMsgDlgButtons(mbYes) | mbNo, mbYes, this)
        == mrYes)
        CloseAllTabs();
}
