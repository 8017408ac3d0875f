/*
 * Keeps the process-wide pointer to the service that answers the program's questions, and
 * translates buttons and message types into results, captions and titles. Every lookup reads the
 * pointer afresh, so a newly installed service takes effect at the next call. While the pointer is
 * null, lookups give a built-in service whose answer to any question is an exception. The pointer
 * has no lock and owns nothing.
 */
#include "core/dialogs/DialogService.h"

#include <QCoreApplication>

namespace {

// Stands in until the program or a test installs a service: guessing an
// answer (say "Cancel") would hide a missing installation behind odd behaviour.
class TRefusingDialogService final : public IDialogService
{
public:
    // The overrides need no return statement because refuse() is declared [[noreturn]]; output
    // arguments stay as the caller left them.
    TModalResult MessageDialog(const TMessageDialogRequest &request) override
    {
        refuse(QStringLiteral("message \"%1\"").arg(request.Message));
    }
    bool InputQuery(const TInputQueryRequest &request, QString &) override
    {
        refuse(QStringLiteral("input \"%1\"").arg(request.Prompt));
    }
    int PickList(const TPickListRequest &request) override
    {
        refuse(QStringLiteral("pick list \"%1\"").arg(request.Caption));
    }
    bool SelectFolder(const TSelectFolderRequest &request, QString &) override
    {
        refuse(QStringLiteral("folder \"%1\"").arg(request.Title));
    }
    bool FileDialog(const TFileDialogRequest &, TFileDialogResult &,
                    std::unique_ptr<TFileDialogState> &) override
    {
        refuse(QStringLiteral("file dialog"));
    }

private:
    [[noreturn]] static void refuse(const QString &what)
    {
        // `what` completes the sentence: for the prompt "Name" the text ends in: ask for the input
        // "Name".
        throw EDialogServiceError(
            QStringLiteral("No dialog service is installed to ask for the %1.").arg(what));
    }
};

TRefusingDialogService &refusingService()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static TRefusingDialogService service;
    return service;
}

IDialogService *&currentService()
{
    // Returned by reference, so that the getter and the setter work on the same variable.
    static IDialogService *service = nullptr;
    return service;
}

} // namespace

bool IDialogService::FontDialog(const TFontDialogRequest &request, QString &)
{
    throw EDialogServiceError(
        QStringLiteral("This dialog service cannot ask for the font \"%1\".").arg(request.Title));
}

TModalResult ModalResultOfButton(TMsgDlgBtn button)
{
    // The numbers cannot simply be cast: mbNo is 2, which as a modal result means mrCancel. A
    // value that is not a single known button gives mrNone.
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrHelp;
    case mbClose: return mrClose;
    }
    return mrNone;
}

QList<TMsgDlgBtn> ButtonsInOrder(TMsgDlgButtons buttons)
{
    QList<TMsgDlgBtn> result;
    // Walking the order table makes the result independent of how the set was written: mbCancel |
    // mbYes gives Yes, then Cancel. A button absent from that table would be left out.
    for (TMsgDlgBtn b : MsgDlgButtonOrder)
        if (buttons.testFlag(b))
            result.append(b);
    return result;
}

QString ButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QStringLiteral("&Yes");
    case mbNo: return QStringLiteral("&No");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Cancel");
    case mbAbort: return QStringLiteral("&Abort");
    case mbRetry: return QStringLiteral("&Retry");
    case mbIgnore: return QStringLiteral("&Ignore");
    case mbAll: return QStringLiteral("&All");
    // The accelerator is the "o", as "&No" already uses the "N".
    case mbNoToAll: return QStringLiteral("N&o to All");
    case mbYesToAll: return QStringLiteral("Yes to &All");
    case mbHelp: return QStringLiteral("&Help");
    case mbClose: return QStringLiteral("&Close");
    }
    return {};
}

QString MsgDlgTypeTitle(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return QCoreApplication::applicationName();
}

IDialogService &DialogService()
{
    // The caller gets a reference to an object it does not own, so an installed service must live
    // until it has been replaced.
    IDialogService *service = currentService();
    return service ? *service : refusingService();
}

IDialogService *SetDialogService(IDialogService *service)
{
    // Read before the overwrite, so the caller can put it back. Nested replacements must be undone
    // in reverse order.
    IDialogService *previous = currentService();
    currentService() = service;
    return previous;
}
