/*
 * Answers the connection manager's questions with modal forms. The small prompts each build a
 * form, fill it from the caller's strings and write these back only when the form is accepted.
 * DialogLogin instead keeps one login form and loops over it: show, log out, copy the fields into
 * the manager's login item, try the login, and show the form again after a failure.
 */
#include "db/gui/ConnManagerForms.h"

#include "core/app/AppManager.h"
#include "core/dialogs/Dialogs.h"
#include "core/gui/DialogPlacement.h"
#include "core/gui/KeyState.h"
#include "core/gui/ScreenUtils.h"
#include "core/options/AppOptionHandler.h"
#include "db/LoginItem.h"
#include "db/QueryWorker.h"
#include "db/ZConnMngr.h"
#include "db/gui/EditWithButton.h"
#include "db/gui/KeyfoldDBClientFrm.h"
#include "db/gui/KeyfoldDBEditFrm.h"
#include "db/gui/KeyfoldFrmEx.h"
#include "db/gui/OdbcPromptFrm.h"
#include "platform/DesktopBus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Picks the window a prompt sits on: the window of the given parent if that is a widget, else the
// active window, else the main form. A null parent simply falls through to the second choice.
QWidget *ownerWidget(QObject *AParent)
{
    if (auto *w = qobject_cast<QWidget *>(AParent))
        return w->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return MainForm();
}

} // namespace

// Null pointers are stored as they are and resolved on use, so this object can be made before the
// application manager exists.
TConnManagerForms::TConnManagerForms(TOlvarinAppManager *AOLApp, TBaseOptionHandler *AOLOpt)
    : FOLApp(AOLApp)
    , FOLOpt(AOLOpt)
{
}

// A form made under a main window is deleted by that window. Only one made without a parent is
// deleted here, and the QPointer is null if it has gone already.
TConnManagerForms::~TConnManagerForms()
{
    if (FOwnsForm)
        delete FKeyfoldForm.data();
}

bool TConnManagerForms::AskDriverFile(const QString &AMessage, const QString &AOurProtocol,
                                      const QString &ASampleDrivers, QString &ADriverFile)
{
    // The QPointer notices when the form is destroyed together with its owner while exec runs. For
    // that reason the form is tested again after exec, before its fields are read; deleting a null
    // pointer does nothing.
    QPointer<TKeyfoldDBClientForm> form = new TKeyfoldDBClientForm(ownerWidget(nullptr));
    form->TextLabel->setText(AMessage);
    form->SetProtocol(AOurProtocol, ASampleDrivers);
    form->DriverFile32Edit->setText(ADriverFile);
    const bool ok = form->exec() == QDialog::Accepted && form;
    if (ok)
        ADriverFile = form->DriverFile32Edit->text();
    delete form.data();
    return ok;
}

bool TConnManagerForms::EditServerDetails(QObject *AParent, QString &AHost, QString &APort, QString &ADatabase)
{
    QPointer<TKeyfoldDBEditForm> form = new TKeyfoldDBEditForm(ownerWidget(AParent));
    form->HostEdit->setText(AHost);
    form->PortEdit->setText(APort);
    form->DatabaseEdit->setText(ADatabase);
    const bool ok = form->exec() == QDialog::Accepted && form;
    // The three values are written together, so a cancelled form leaves the caller's strings
    // untouched.
    if (ok) {
        AHost = form->HostEdit->text();
        APort = form->PortEdit->text();
        ADatabase = form->DatabaseEdit->text();
    }
    delete form.data();
    return ok;
}

bool TConnManagerForms::PromptODBCConnectString(QObject *AParent, const QList<TOdbcSource> &ADataSources,
                                                const QList<TOdbcSource> &ADrivers, QString &AConnString)
{
    // The connection string goes in through the constructor and comes back from the edit field, on
    // acceptance only.
    QPointer<TOdbcPromptForm> form = new TOdbcPromptForm(ADataSources, ADrivers, AConnString, ownerWidget(AParent));
    const bool ok = form->exec() == QDialog::Accepted && form;
    if (ok)
        AConnString = form->ConnStringEdit->text();
    delete form.data();
    return ok;
}

bool TConnManagerForms::ControlKeyHeld()
{
    return IsCtrlDown();
}

void TConnManagerForms::Beep()
{
    QApplication::beep();
}

void TConnManagerForms::SystemInUse()
{
    DesktopBus::SimulateUserActivity();
}

TKeyfoldFormEx &TConnManagerForms::EnsureKeyfoldForm(TZConnManager &AManager)
{
    // AManager counts only when the form is made; later calls return the kept form. If its parent
    // window has destroyed it, the pointer is null and a new one is built.
    if (FKeyfoldForm)
        return *FKeyfoldForm;
    TOlvarinAppManager *app = FOLApp ? FOLApp : GetAppManager();
    if (!app)
        throw EConnManagerError(QStringLiteral("The login dialog needs the application manager."));
    TBaseOptionHandler *options = FOLOpt ? FOLOpt : GetAppOptionHandler();
    QWidget *mainForm = MainForm();
    FKeyfoldForm = new TKeyfoldFormEx(mainForm, *app, options, AManager.LoginListManager(), AManager);
    FOwnsForm = mainForm == nullptr;
    FKeyfoldForm->setWindowTitle(FKeyfoldForm->windowTitle() + QStringLiteral(" - ") + app->AppDisplayName());
    FKeyfoldForm->ProtocolComboBox->addItems(AManager.ProtocolMap().Keys());
    return *FKeyfoldForm;
}

bool TConnManagerForms::DialogLogin(TZConnManager &AManager, const QString &ALoginKey, const QString &ALoginPw)
{
    Q_UNUSED(ALoginKey);
    Q_UNUSED(ALoginPw);
    TKeyfoldFormEx &form = EnsureKeyfoldForm(AManager);
    TOlvarinAppManager *app = FOLApp ? FOLApp : GetAppManager();
    const bool forceAutoCommit =
        app && app->AppDisplayName().startsWith(QLatin1String("Tranvex"), Qt::CaseInsensitive);
    for (;;) {
        // A main window may have appeared since the form was made. The window flags are passed
        // along because setParent without them would turn the dialog into an embedded child
        // widget.
        if (QWidget *mainForm = MainForm(); mainForm && form.parentWidget() != mainForm)
            form.setParent(mainForm, form.windowFlags());
        if (form.exec() != QDialog::Accepted)
            return false;
        const auto cursor = TempCursor();
        // The open session is ended before the login item is overwritten below. A refused logout
        // leaves the whole login, with the item unchanged.
        if (!AManager.Logout(true))
            return false;
        TLoginItem &item = AManager.LoginItem();
        try {
            item.Clear();
            // The chosen entry is copied first and the dialog's fields are laid over it. What was
            // typed wins, while settings set only by the entry are kept. Each round starts from
            // Clear, so nothing of a failed try remains.
            if (form.CurrentLoginItem)
                item.SetAsString(form.CurrentLoginItem->AsString());
            item.Protocol = form.ProtocolComboBox->currentText();
            item.Username = form.UserName->text();
            item.SetLoginPassword(form.Password->text());
            item.Database = form.Database->text();
            item.ReadOnly = form.ReadOnlyCheckbox->isChecked();
            item.AutoCommit = forceAutoCommit || form.AutoCommitCheckBox->isChecked();
        } catch (const std::exception &) {
            // A field the profile cannot hold: said, and the dialog comes back.
            ShowMessageDialog(CurrentExceptionMessage(), mtError, mbOK, mbOK, &form);
            continue;
        }
        AManager.SetConnectionProperties(AManager.ZConn());
        // After a failure the loop shows the same form again, with the fields as they were typed.
        if (AManager.AttemptLogin(&AManager.ZConn(), item, false)) {
            form.NotifyGoodLogin();
            return true;
        }
    }
}
