/*
 * Asks the connection questions with plain dialog-service boxes, for a program that has no forms
 * of its own. Each question works on local copies or on the dialog's own file name and writes to
 * the caller's arguments only once the user has confirmed, so a false result leaves them as they
 * were. The login dialog has no such substitute and reports that nothing was connected.
 */
#include "db/ConnManagerUI.h"

#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "db/DLLBitnessUtils.h"

QString DriverFileDialogCaption()
{
    return QStringLiteral("Database Client Driver File");
}

QString ServerDetailsCaption()
{
    return QStringLiteral("Database server details");
}

bool IConnManagerUI::EditServerDetails(QObject *AParent, QString &AHost, QString &APort, QString &ADatabase)
{
    QString host = AHost;
    QString port = APort;
    QString database = ADatabase;
    // The boxes appear in this order, and || stops at the first one cancelled, so the later ones
    // are not shown. Values already typed are then dropped with the local copies.
    if (!ShowInputQuery(ServerDetailsCaption(), QStringLiteral("Host:"), host, AParent)
        || !ShowInputQuery(ServerDetailsCaption(), QStringLiteral("Port:"), port, AParent)
        || !ShowInputQuery(ServerDetailsCaption(), QStringLiteral("Database:"), database, AParent))
        return false;
    AHost = host;
    APort = port;
    ADatabase = database;
    return true;
}

// The pick list holds the data sources first and the drivers after them, so the chosen index tells
// the kind: with 2 sources, index 3 is ADrivers.at(1). With both lists empty the pick is skipped
// and AConnString itself is offered for editing; after a pick, the template for the choice
// replaces it.
bool IConnManagerUI::PromptODBCConnectString(QObject *AParent, const QList<TOdbcSource> &ADataSources,
                                             const QList<TOdbcSource> &ADrivers, QString &AConnString)
{
    const QString caption = QStringLiteral("ODBC Data Source");
    QString proposal = AConnString;
    if (!ADataSources.isEmpty() || !ADrivers.isEmpty()) {
        QStringList items;
        // The two-argument arg fills both places in one pass, so a "%2" inside a source name is
        // not taken for a placeholder.
        for (const TOdbcSource &source : ADataSources)
            items.append(QStringLiteral("Data source: %1 (%2)").arg(source.Name, source.Description));
        for (const TOdbcSource &driver : ADrivers)
            items.append(QStringLiteral("Driver: %1").arg(driver.Name));
        const int chosen = ShowPickList(caption, items, 0, AParent);
        if (chosen < 0)
            return false;
        // Braces keep a driver name with blanks or ";" whole.
        proposal = chosen < ADataSources.size()
                       ? QStringLiteral("DSN=%1;UID=;PWD=").arg(ADataSources.at(chosen).Name)
                       : QStringLiteral("DRIVER={%1};SERVER=;PORT=;DATABASE=;UID=;PWD=")
                             .arg(ADrivers.at(chosen - ADataSources.size()).Name);
    }
    if (!ShowInputQuery(caption, QStringLiteral("Connection string:"), proposal, AParent))
        return false;
    AConnString = proposal;
    return true;
}

bool IConnManagerUI::AskDriverFile(const QString &AMessage, const QString &AOurProtocol,
                                   const QString &ASampleDrivers, QString &ADriverFile)
{
    Q_UNUSED(AOurProtocol);
    Q_UNUSED(ASampleDrivers);
    const QString text = AMessage + QStringLiteral("\r\n\r\nChoose the database client driver file (")
                         + QStringLiteral("a shared library, .so), press OK and then log in again.");
    if (ShowMessageDialogEx(text, mtInformation, mbOK | mbCancel, {}, mbOK, DriverFileDialogCaption())
        != mrOk)
        return false;

    TOpenFileDialogManager dialog;
    dialog.UseEncoding = false;
    dialog.FileTypeList = QStringLiteral("Shared libraries (*.so, *.so.*)|*.so;*.so.*|All Files|*");
    dialog.DefaultExtension = QStringLiteral("so");
    dialog.FileName = ADriverFile;
    // Ends in two ways: the file dialog is cancelled, or a file is chosen that IsDLL32Bit does not
    // report.
    for (;;) {
        if (!dialog.Execute())
            return false;
        const QString chosen = dialog.FileName;
        if (chosen.isEmpty() || !IsDLL32Bit(chosen)) {
            ADriverFile = chosen;
            return true;
        }
        // Refused: the previous path stays, the question stays open.
        ShowMessageDialog(DriverFileRefusedMessage(), mtError, mbOK, mbOK);
        // The dialog still holds the refused path; this makes the next round start from the
        // caller's file again.
        dialog.FileName = ADriverFile;
    }
}

bool IConnManagerUI::DialogLogin(TZConnManager &AManager, const QString &ALoginKey, const QString &ALoginPw)
{
    Q_UNUSED(AManager);
    Q_UNUSED(ALoginKey);
    Q_UNUSED(ALoginPw);
    return false;
}
