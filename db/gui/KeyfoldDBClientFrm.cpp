/*
 * Asks for the client library file of a database driver. The path can be typed or picked with the
 * button; a picked file is checked for its bitness before it enters the field. The form stores
 * nothing itself: the caller fills the message and the path, runs the form and reads the path back
 * after OK.
 */
#include "db/gui/KeyfoldDBClientFrm.h"

#include "core/dialogs/Dialogs.h"
#include "core/dialogs/FileDialogManager.h"
#include "db/ConnManagerUI.h"
#include "db/DLLBitnessUtils.h"
#include "db/gui/EditWithButton.h"
#include "db/gui/LoginHelp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The second pattern is needed for versioned names: "libx.so.5" does not match "*.so".
QString DriverLibraryFileTypes()
{
    return QStringLiteral("Shared libraries (*.so, *.so.*)|*.so;*.so.*|All Files|*");
}

TKeyfoldDBClientForm::TKeyfoldDBClientForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("KeyfoldDBClientForm"));
    setWindowTitle(DriverFileDialogCaption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TextLabel = new QLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    TextLabel->setWordWrap(true);
    // Lets the user mark and copy the message with the mouse.
    TextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DriverFile32Edit = new TEditWithButton(this);
    DriverFile32Edit->setObjectName(QStringLiteral("DriverFile32Edit"));
    auto *fileLabel = new QLabel(QStringLiteral("DB Driver library:"), this);
    fileLabel->setBuddy(DriverFile32Edit);
    NoteLabel = new QLabel(QStringLiteral("Choose the database client driver file (a shared library, .so), "
                                          "press OK and then log in again."),
                           this);
    NoteLabel->setWordWrap(true);

    const TLoginDialogButtons dialogButtons = MakeLoginDialogButtons(this, QStringLiteral("LoginWindowOptions"));
    OkButton = dialogButtons.Ok;
    CancelButton = dialogButtons.Cancel;
    HelpButton = dialogButtons.Help;
    connect(DriverFile32Edit, &TEditWithButton::buttonClicked, this, &TKeyfoldDBClientForm::ChooseDriverFile);

    QHBoxLayout *buttons = dialogButtons.Row;
    auto *main = new QVBoxLayout(this);
    main->addWidget(TextLabel);
    main->addSpacing(8);
    main->addWidget(fileLabel);
    main->addWidget(DriverFile32Edit);
    main->addWidget(NoteLabel);
    main->addStretch();
    main->addLayout(buttons);
    resize(520, 240);
}

void TKeyfoldDBClientForm::SetProtocol(const QString &AOurProtocolString, const QString &ASampleDrivers)
{
    Q_UNUSED(AOurProtocolString);
    Q_UNUSED(ASampleDrivers);
    // Call this after TextLabel has its message: the label and then the form are fitted to the
    // text present now.
    TextLabel->adjustSize();
    adjustSize();
}

void TKeyfoldDBClientForm::ChooseDriverFile()
{
    TOpenFileDialogManager dialog;
    dialog.UseEncoding = false;
    dialog.FileTypeList = DriverLibraryFileTypes();
    dialog.DefaultExtension = QStringLiteral("so");
    // The dialog starts from the path in the field, and cancelling leaves that path alone.
    dialog.FileName = DriverFile32Edit->text();
    if (!dialog.Execute(this))
        return;
    const QString chosen = dialog.FileName;
    // An empty name skips the bitness check, which needs a file to look at. A refused library
    // returns before setText, so the earlier path survives.
    if (!chosen.isEmpty() && IsDLL32Bit(chosen)) {
        // The field keeps the library it had; the form stays open.
        ShowMessageDialog(DriverFileRefusedMessage(), mtError, mbOK, mbOK, this);
        return;
    }
    DriverFile32Edit->setText(chosen);
}
