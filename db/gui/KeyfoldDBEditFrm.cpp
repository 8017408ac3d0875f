/*
 * Builds a small modal form with three plain text fields above the OK and Cancel buttons. The code
 * neither checks nor stores the input, so values go in and out through the public edits.
 */
#include "db/gui/KeyfoldDBEditFrm.h"

#include "db/ConnManagerUI.h"
#include "db/gui/LoginHelp.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TKeyfoldDBEditForm::TKeyfoldDBEditForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("KeyfoldDBEditForm"));
    setWindowTitle(ServerDetailsCaption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(325, 220);

    HostEdit = new QLineEdit(this);
    HostEdit->setObjectName(QStringLiteral("HostEdit"));
    PortEdit = new QLineEdit(this);
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    DatabaseEdit = new QLineEdit(this);
    DatabaseEdit->setObjectName(QStringLiteral("DatabaseEdit"));

    // No help topic is passed here, and just Ok, Cancel and Row are taken from the result. Row is
    // laid out last, below the stretch that keeps the fields at the top.
    const TLoginDialogButtons dialogButtons = MakeLoginDialogButtons(this);
    OkButton = dialogButtons.Ok;
    CancelButton = dialogButtons.Cancel;

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Host:"), HostEdit);
    fields->addRow(QStringLiteral("&Port:"), PortEdit);
    fields->addRow(QStringLiteral("&Database:"), DatabaseEdit);
    QHBoxLayout *buttons = dialogButtons.Row;
    auto *main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addStretch();
    main->addLayout(buttons);
}
