#include "db/ConnManagerUI.h"

#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "db/DLLBitnessUtils.h"

QString DriverFileDialogCaption()
{
    return QStringLiteral("Database Client Driver File");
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
