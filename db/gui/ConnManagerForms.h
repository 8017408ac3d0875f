#pragma once

#include "db/ConnManagerUI.h"

#include <QPointer>

#include <memory>

class TBaseOptionHandler;
class TKeyfoldFormEx;
class TOlvarinAppManager;

// The connection manager's user interface with forms: the client-library
// form, the server-details form, the ODBC data-source form, the Ctrl key,
// the beep, the desktop's idle timer, and the dialog path of a login through the login dialog.
//
// The login dialog is made on the first dialog login and kept (one per
// object), owned by the program's main window when there is one, else by
// this object. Install with TZConnManager::SetUI; this object must outlive
// that installation. UI thread only.
class TConnManagerForms : public IConnManagerUI
{
public:
    // Null arguments: the program's application manager and options.
    explicit TConnManagerForms(TOlvarinAppManager *AOLApp = nullptr, TBaseOptionHandler *AOLOpt = nullptr);
    ~TConnManagerForms() override;

    bool AskDriverFile(const QString &AMessage, const QString &AOurProtocol, const QString &ASampleDrivers,
                       QString &ADriverFile) override;
    // Shows the login dialog modally until a login from it succeeds (true)
    // or it is left without Login (false; the session is as it was). Each
    // Login first logs the open session out (with the transaction question;
    // cancelling it ends here), then tries the dialog's login on the session
    // connection; a failure is shown and the dialog comes back. In the
    // import/export program every login is made with auto-commit on.
    bool DialogLogin(TZConnManager &AManager, const QString &ALoginKey, const QString &ALoginPw) override;
    bool EditServerDetails(QObject *AParent, QString &AHost, QString &APort, QString &ADatabase) override;
    bool PromptODBCConnectString(QObject *AParent, const QList<TOdbcSource> &ADataSources,
                                 const QList<TOdbcSource> &ADrivers, QString &AConnString) override;
    bool ControlKeyHeld() override;
    void Beep() override;
    // Resets the desktop's idle timer through its screen-saver service;
    // nothing where the desktop has none.
    void SystemInUse() override;

    // The login dialog once made; null before the first dialog login.
    TKeyfoldFormEx *KeyfoldForm() const { return FKeyfoldForm.data(); }

private:
    TKeyfoldFormEx &EnsureKeyfoldForm(TZConnManager &AManager);

    TOlvarinAppManager *FOLApp;
    TBaseOptionHandler *FOLOpt;
    QPointer<TKeyfoldFormEx> FKeyfoldForm;
    bool FOwnsForm = false;
};
