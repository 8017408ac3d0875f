#include "db/gui/KeyfoldDBPropsFrm.h"

#include "core/text/SplitUtils.h"
#include "db/gui/LoginHelp.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TKeyfoldDBPropsForm::TKeyfoldDBPropsForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("KeyfoldDBPropsForm"));
    setWindowTitle(QStringLiteral("Database Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *group = new QGroupBox(QStringLiteral("Database options (Key=Value)"), this);
    DBPropsMemo = new QPlainTextEdit(group);
    DBPropsMemo->setObjectName(QStringLiteral("DBPropsMemo"));
    DBPropsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBPropsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBPropsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(DBPropsMemo);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    OkButton->setDefault(true);
    CancelButton->setAutoDefault(false);
    HelpButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this,
            [this] { ShowLoginHelp(QStringLiteral("LoginWindowOptions"), this); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HelpButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *main = new QVBoxLayout(this);
    main->addWidget(group, 1);
    main->addLayout(buttons);
    resize(420, 300);
}

void TKeyfoldDBPropsForm::SetPropsText(const QString &AText)
{
    DBPropsMemo->setPlainText(SplitLines(AText).join(u'\n'));
}

QString TKeyfoldDBPropsForm::PropsText() const
{
    return DBPropsMemo->toPlainText().split(u'\n').join(QStringLiteral("\r\n"));
}
