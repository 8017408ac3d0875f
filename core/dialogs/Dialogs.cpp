/*
 * Packs plain arguments into request structures and hands them to whichever dialog service is
 * current at the moment of the call. Nothing is stored here, and an exception from the service
 * passes straight through to the caller.
 */
#include "core/dialogs/Dialogs.h"

TModalResult ShowMessageDialog(const QString &message, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                               TMsgDlgBtn defaultButton, QObject *parent, int helpContext)
{
    // Caption and ButtonCaptions keep their empty defaults, which means the standard title and the
    // standard button texts.
    TMessageDialogRequest r;
    r.Message = message;
    r.DlgType = dlgType;
    r.Buttons = buttons;
    r.DefaultButton = defaultButton;
    r.Owner = parent;
    r.HelpContext = helpContext;
    r.OwnerIsPopupParent = true;
    return DialogService().MessageDialog(r);
}

TModalResult ShowMessageDialogEx(const QString &message, TMsgDlgType dlgType,
                                 TMsgDlgButtons buttons, const QStringList &buttonCaptions,
                                 TMsgDlgBtn defaultButton, const QString &caption, QObject *parent,
                                 int helpContext)
{
    TMessageDialogRequest r;
    r.Message = message;
    r.DlgType = dlgType;
    r.Buttons = buttons;
    r.DefaultButton = defaultButton;
    r.ButtonCaptions = buttonCaptions;
    r.Caption = caption;
    r.Owner = parent;
    r.HelpContext = helpContext;
    // Unlike in ShowMessageDialog, the parent is passed as owner without becoming the dialog's
    // parent window.
    r.OwnerIsPopupParent = false;
    return DialogService().MessageDialog(r);
}

QString StripAccelerators(const QString &caption)
{
    QString result;
    result.reserve(caption.size());
    // A marker is dropped and the character after it is copied unchecked, so a doubled one yields
    // a literal "&": "Save && &Exit" becomes "Save & Exit". A single "&" at the very end
    // disappears.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 >= caption.size())
                break;
            ++i;
        }
        result.append(caption[i]);
    }
    return result;
}

bool ShowQuestion(const QString &message, TMsgDlgBtn defaultButton, QObject *parent)
{
    // Only an explicit Yes counts; No, or closing the dialog, gives false.
    return ShowMessageDialog(message, mtConfirmation, mbYes | mbNo, defaultButton, parent) == mrYes;
}

bool ShowInputQuery(const QString &caption, const QString &prompt, QString &value, QObject *owner)
{
    TInputQueryRequest r;
    r.Caption = caption;
    r.Prompt = prompt;
    // `value` is both the proposal and the output, so the request carries its own copy and the
    // service can write to `value` freely.
    r.Value = value;
    r.Owner = owner;
    return DialogService().InputQuery(r, value);
}

bool ShowHiddenInputQuery(const QString &caption, const QString &prompt, QString &value, QObject *owner,
                          int maxLength)
{
    TInputQueryRequest r;
    r.Caption = caption;
    r.Prompt = prompt;
    r.Value = value;
    r.Owner = owner;
    // Masking concerns the display only: the proposal goes in, and the answer comes back, as plain
    // text.
    r.Masked = true;
    r.MaxLength = maxLength;
    return DialogService().InputQuery(r, value);
}

int ShowPickList(const QString &caption, const QStringList &items, int itemIndex, QObject *owner)
{
    TPickListRequest r;
    r.Caption = caption;
    r.Items = items;
    r.ItemIndex = itemIndex;
    r.Owner = owner;
    // The result is a position in `items`, so check for -1 before indexing with it.
    return DialogService().PickList(r);
}

bool SelectFolder(const QString &title, const QString &startFolder, QString &folder,
                  const QString &clientGuid, QObject *parent)
{
    TSelectFolderRequest r;
    r.Title = title;
    r.StartFolder = startFolder;
    // The current choice goes in through the request; `folder` itself is passed again below to
    // receive the new one.
    r.Folder = folder;
    r.ClientGuid = clientGuid;
    r.Owner = parent;
    return DialogService().SelectFolder(r, folder);
}
