#include "core/gui/QtDialogService.h"

#include "core/gui/DialogPlacement.h"
#include "core/gui/InputFrm.h"
#include "core/gui/MessageForm.h"
#include "core/gui/PickListFrm.h"

#include <QWidget>

TQtDialogService::TQtDialogService() = default;

void TQtDialogService::SetFolderMemory(IFolderMemory *memory)
{
    FMemory = memory;
}

IFolderMemory &TQtDialogService::folderMemory()
{
    return FMemory ? *FMemory : FProcessMemory;
}

TModalResult TQtDialogService::MessageDialog(const TMessageDialogRequest &request)
{
    return ExecuteMessageDialog(request);
}

bool TQtDialogService::InputQuery(const TInputQueryRequest &request, QString &value)
{
    QString text = request.Value;
    if (!TInputForm::OzInputQuery(request.Caption, request.Prompt, text,
                                  qobject_cast<QWidget *>(request.Owner), request.Masked,
                                  request.MaxLength))
        return false;
    value = text;
    return true;
}

int TQtDialogService::PickList(const TPickListRequest &request)
{
    return TPickListForm::Pick(request.Caption, request.Items, request.ItemIndex,
                               DialogPlacementForm(request.Owner));
}

bool TQtDialogService::SelectFolder(const TSelectFolderRequest &request, QString &folder)
{
    return ExecuteSelectFolder(request, folder, folderMemory());
}

bool TQtDialogService::FileDialog(const TFileDialogRequest &request, TFileDialogResult &result,
                                  std::unique_ptr<TFileDialogState> &state)
{
    return ExecuteFileDialog(request, result, state, folderMemory());
}
