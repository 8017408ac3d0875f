#include "db/gui/KeyfoldDBEditFrm.h"

#include "db/ConnManagerUI.h"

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

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    OkButton->setDefault(true);
    CancelButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Host:"), HostEdit);
    fields->addRow(QStringLiteral("&Port:"), PortEdit);
    fields->addRow(QStringLiteral("&Database:"), DatabaseEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addStretch();
    main->addLayout(buttons);
}
