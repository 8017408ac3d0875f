#pragma once

#include "db/OdbcPrompt.h"

#include <QList>
#include <QString>

class QObject;
class TZConnManager;

// What the connection manager needs from the user interface beyond message
// boxes (which it shows through the dialog service itself): the question for
// a client library, the login dialog, the beep and the system's idle timer.
// The manager is widget-free; each program installs its own implementation
// (the login forms, QApplication::beep). This base class is what a program
// without forms gets: the client-library question through the dialog service,
// no login dialog, no beep.
//
// Every member is called on the UI thread and must not raise, except where
// said.
class IConnManagerUI
{
public:
    virtual ~IConnManagerUI() = default;

    // The client-library question: shows AMessage with a note to choose the
    // driver file, press OK and log in again, and lets the user choose a
    // library file, starting from ADriverFile. A file that is not a usable
    // 64-bit library is refused with DriverFileRefusedMessage() and the
    // question stays open. True, and ADriverFile set to the chosen file, when
    // the user confirms.
    virtual bool AskDriverFile(const QString &AMessage, const QString &AOurProtocol,
                               const QString &ASampleDrivers, QString &ADriverFile);

    // The dialog path of a login (profile list and login form). Called when
    // no profile key was given or the keyed attempt failed; returns true when
    // it connected the session. May raise what a login raises.
    virtual bool DialogLogin(TZConnManager &AManager, const QString &ALoginKey, const QString &ALoginPw);

    // The server-details question ("Database server details": host, port,
    // database), filled with the current parts (a port of "0" comes empty).
    // True, and the three texts set to what the user confirmed, on OK. The
    // base asks through the dialog service, one input box per field; a
    // cancelled box cancels the whole question.
    virtual bool EditServerDetails(QObject *AParent, QString &AHost, QString &APort, QString &ADatabase);

    // The ODBC connect prompt: lets the user choose one of the driver
    // manager's data sources or drivers and write its attributes (user,
    // password, ...), starting from AConnString. True, and AConnString set
    // to the connection string to connect with, when the user confirms. The
    // base asks through the dialog service: a pick list of the data sources
    // and drivers, then the connection string proposed for the choice.
    virtual bool PromptODBCConnectString(QObject *AParent, const QList<TOdbcSource> &ADataSources,
                                         const QList<TOdbcSource> &ADrivers, QString &AConnString);

    // The Ctrl key is held down at the moment of the call. The base, which
    // has no window system to ask, says no.
    virtual bool ControlKeyHeld() { return false; }

    // The default system beep.
    virtual void Beep() {}

    // Tells the system that the user is active, so that it does not go to
    // sleep during a long session. Nothing on this platform's core.
    virtual void SystemInUse() {}
};

// "Database Client Driver File".
QString DriverFileDialogCaption();
// "Database server details".
QString ServerDetailsCaption();
