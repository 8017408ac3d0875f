/*
 * Lays a line edit and a small button out as one widget and passes the button's click on as its
 * own signal.
 */
#include "db/gui/EditWithButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TEditWithButton::TEditWithButton(QWidget *parent) : QWidget(parent)
{
    FEdit = new QLineEdit(this);
    FButton = new QToolButton(this);
    FButton->setText(QStringLiteral("..."));
    // A mouse click on the button leaves the focus where it was.
    FButton->setFocusPolicy(Qt::TabFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FButton);
    // Focusing the whole widget lands in the edit.
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, &TEditWithButton::buttonClicked);
}

QString TEditWithButton::text() const
{
    return FEdit->text();
}

void TEditWithButton::setText(const QString &text)
{
    FEdit->setText(text);
}
