/*
 * Shows driver properties as editable lines and converts line ends both ways: SetPropsText takes
 * mixed line ends in, and PropsText gives CR LF back. The Key=Value form is not checked here.
 */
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
    // Without wrapping, a long value stays on one visible line, so it can't be mistaken for two
    // properties.
    DBPropsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBPropsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBPropsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(DBPropsMemo);

    const TLoginDialogButtons dialogButtons = MakeLoginDialogButtons(this, QStringLiteral("LoginWindowOptions"));
    OkButton = dialogButtons.Ok;
    CancelButton = dialogButtons.Cancel;
    HelpButton = dialogButtons.Help;

    QHBoxLayout *buttons = dialogButtons.Row;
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
    // The editor hands its text back with LF line ends, so splitting on LF is enough: "A=1", LF,
    // "B=2" becomes "A=1", CR LF, "B=2". Empty text stays empty.
    return DBPropsMemo->toPlainText().split(u'\n').join(QStringLiteral("\r\n"));
}
