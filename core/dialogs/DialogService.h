#pragma once

#include <QFlags>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/Exception.h"

#include <memory>

class QObject;

// The one way the program asks the user anything: message boxes, questions,
// input boxes, pick lists, file and folder dialogs. Widget-free code and forms
// alike call the service (usually through the helpers of core/dialogs/Dialogs.h); the
// program installs the Qt implementation (core/gui/QtDialogService.h) at
// start-up and tests install TScriptedDialogService, so no test ever waits on
// a modal window.
//
// Thread rule: the service is used from the UI thread only.
// Owners: `Owner` fields name the form a dialog belongs to (a QWidget in the
// GUI; widget-free code passes null); the service never takes ownership.

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message dialog. A dialog shows its buttons in this order.
enum TMsgDlgBtn : unsigned {
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400,
    mbClose = 0x800,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// Every button in dialog order.
inline constexpr TMsgDlgBtn MsgDlgButtonOrder[] = {mbYes,   mbNo,    mbOK,       mbCancel,
                                                   mbAbort, mbRetry, mbIgnore,   mbAll,
                                                   mbNoToAll, mbYesToAll, mbHelp, mbClose};

// Results of a modal dialog, numbered as the class library numbers them
// (stored nowhere, but kept for callers that compare with literals).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// The modal result a button gives.
TModalResult ModalResultOfButton(TMsgDlgBtn button);

// The buttons of a set, in dialog order.
QList<TMsgDlgBtn> ButtonsInOrder(TMsgDlgButtons buttons);

// The standard caption of a button ("Yes", "OK", "Cancel", ...).
QString ButtonCaption(TMsgDlgBtn button);

// The standard title of a message dialog of that type ("Warning", "Error",
// "Information", "Confirm"; the application name for mtCustom).
QString MsgDlgTypeTitle(TMsgDlgType type);

struct TMessageDialogRequest
{
    QString Message;
    TMsgDlgType DlgType = mtInformation;
    TMsgDlgButtons Buttons = mbOK;
    TMsgDlgBtn DefaultButton = mbOK;
    // The n-th non-empty entry renames the n-th button shown (dialog order);
    // buttons past the end of the list keep their standard captions.
    QStringList ButtonCaptions;
    QString Caption;   // empty: MsgDlgTypeTitle(DlgType)
    // Form to centre on; null: the active form, else the main form.
    QObject *Owner = nullptr;
    int HelpContext = 0;
    // The owner also becomes the dialog's parent window (keeps it above it).
    bool OwnerIsPopupParent = true;
};

struct TInputQueryRequest
{
    QString Caption;
    QString Prompt;
    QString Value;   // proposed text
    QObject *Owner = nullptr;
    // The typed text is hidden (a password-style edit showing one mask
    // character per character); for secrets such as ACCEPT ... HIDE values.
    bool Masked = false;
    // Longest text the edit takes; 0 for no limit.
    int MaxLength = 0;
};

struct TPickListRequest
{
    QString Caption;
    QStringList Items;
    int ItemIndex = -1;   // entry selected when the list opens; -1 none
    QObject *Owner = nullptr;
};

struct TSelectFolderRequest
{
    QString Title;
    QString StartFolder;
    QString Folder;   // current choice
    // Non-empty: the dialog remembers its last folder under this id.
    QString ClientGuid;
    QObject *Owner = nullptr;
};

enum class TFileDialogKind { Open, Save };

struct TFileDialogRequest
{
    TFileDialogKind Kind = TFileDialogKind::Open;
    QString ClientGuid;   // fixed by the first use of a dialog
    // (display name, masks) pairs; masks separated by ';'.
    QList<QPair<QString, QString>> FileTypes;
    int FileTypeIndex = 1;   // 1-based
    QStringList EncodingList;   // empty: no encoding choice
    int EncodingIndex = 0;   // 0-based; negative: nothing preselected
    bool UseTabOptions = false;   // open only: the open-into-tab choice
    bool AllowMultiSelect = false;   // open only
    bool OverwriteWarning = true;   // save only
    QString DefaultExtension;   // without the dot
    QString Folder;   // starting folder
    QString FileName;   // proposed name, without folder
    QObject *Owner = nullptr;
};

struct TFileDialogResult
{
    QStringList Files;   // absolute names; one unless multi-selection
    int FileTypeIndex = 1;
    int EncodingIndex = 0;
    int TabTypeIndex = 0;   // 0 new tab, 1 current tab, 2 new private tab
};

// What a service keeps of one file dialog between uses (its folder, history,
// size): made by the service on the first use, owned by the caller (a file
// dialog manager) and handed back on every later use. A state made by another
// service is replaced.
class TFileDialogState
{
public:
    virtual ~TFileDialogState() = default;
};

class IDialogService
{
public:
    virtual ~IDialogService() = default;

    // Shows the message modally and returns the modal result of the chosen
    // button (the cancel button's result when the dialog is closed otherwise).
    virtual TModalResult MessageDialog(const TMessageDialogRequest &request) = 0;

    // True and `value` set to the text when the user confirms; false and
    // `value` untouched on cancel.
    virtual bool InputQuery(const TInputQueryRequest &request, QString &value) = 0;

    // The chosen entry's index, or -1 on cancel.
    virtual int PickList(const TPickListRequest &request) = 0;

    // True and `folder` set when the user picks a folder; false on cancel.
    virtual bool SelectFolder(const TSelectFolderRequest &request, QString &folder) = 0;

    // True and `result` filled when the user confirms; false (result
    // untouched) on cancel. `state` is created when empty or foreign.
    virtual bool FileDialog(const TFileDialogRequest &request, TFileDialogResult &result,
                            std::unique_ptr<TFileDialogState> &state) = 0;
};

// Raised when a question reaches no service, or a scripted service that was
// not told how to answer it.
class EDialogServiceError : public Exception
{
public:
    using Exception::Exception;
};

// The process's current service. Until one is installed, a service that
// refuses every question with an exception (a program or test that forgot to
// install one fails loudly instead of guessing an answer).
IDialogService &DialogService();

// Makes `service` current (not owned; null restores the refusing one) and
// returns the previous one (null for the refusing one).
IDialogService *SetDialogService(IDialogService *service);

// Installs a service for the lifetime of the scope, then restores the previous.
class TDialogServiceScope
{
public:
    explicit TDialogServiceScope(IDialogService *service) : FPrevious(SetDialogService(service)) {}
    ~TDialogServiceScope() { SetDialogService(FPrevious); }
    TDialogServiceScope(const TDialogServiceScope &) = delete;
    TDialogServiceScope &operator=(const TDialogServiceScope &) = delete;

private:
    IDialogService *FPrevious;
};
