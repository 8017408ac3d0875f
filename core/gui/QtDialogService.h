#pragma once

#include "core/dialogs/DialogService.h"
#include "core/gui/FileDialogs.h"

#include <memory>

// The dialog service of the running program: real modal Qt dialogs. The
// program makes one at start-up, after QApplication, and installs it with
// SetDialogService (or a TDialogServiceScope) for its whole run.
// UI thread only.
class TQtDialogService : public IDialogService
{
public:
    TQtDialogService();

    // Where dialogs with a client GUID remember their last folder; the
    // default remembers it for the life of the process. Not owned; null
    // restores the default.
    void SetFolderMemory(IFolderMemory *memory);

    TModalResult MessageDialog(const TMessageDialogRequest &request) override;
    bool InputQuery(const TInputQueryRequest &request, QString &value) override;
    int PickList(const TPickListRequest &request) override;
    bool SelectFolder(const TSelectFolderRequest &request, QString &folder) override;
    bool FileDialog(const TFileDialogRequest &request, TFileDialogResult &result,
                    std::unique_ptr<TFileDialogState> &state) override;
    // Qt's font dialog; the colour and the character set, which it does not
    // offer, are kept from the request.
    bool FontDialog(const TFontDialogRequest &request, QString &fontText) override;

private:
    IFolderMemory &folderMemory();

    TProcessFolderMemory FProcessMemory;
    IFolderMemory *FMemory = nullptr;
};
