#include "core/gui/InputFrm.h"

#include "core/gui/DialogPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TInputForm::TInputForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InputForm"));
    setWindowTitle(QStringLiteral("Input"));
    InputLabel = new QLabel(this);
    InputLabel->setObjectName(QStringLiteral("InputLabel"));
    InputLabel->setWordWrap(true);
    InputEdit = new QLineEdit(this);
    InputEdit->setObjectName(QStringLiteral("InputEdit"));
    InputLabel->setBuddy(InputEdit);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(InputLabel);
    layout->addWidget(InputEdit);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(339, 105);
}

void TInputForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A prompt longer than the form widens it, but never past half the work
    // area: beyond that the prompt wraps.
    const QMargins m = layout()->contentsMargins();
    const int labelWidth =
        InputLabel->fontMetrics().horizontalAdvance(InputLabel->text()) + m.left() + m.right();
    if (labelWidth > width()) {
        const QScreen *s = screen();
        const int limit = s ? s->availableGeometry().width() / 2 : labelWidth;
        const int w = qMin(labelWidth, limit);
        resize(w, qMax(height(), layout()->totalHeightForWidth(w)));
    }
    CenterFormOnForm(this, FCenterOn, true);
    MakeFullyVisible(this);
}

bool TInputForm::OzInputQuery(const QString &caption, const QString &prompt, QString &value,
                              QWidget *centerOn, bool masked, int maxLength)
{
    QPointer<TInputForm> form = new TInputForm(centerOn ? centerOn->window() : MainForm());
    form->FCenterOn = centerOn;
    form->setWindowTitle(caption);
    form->InputLabel->setText(prompt);
    if (masked)
        form->InputEdit->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        form->InputEdit->setMaxLength(maxLength);
    form->InputEdit->setText(value);
    form->InputEdit->selectAll();
    const bool ok = form->exec() == QDialog::Accepted && form;
    if (ok)
        value = form->InputEdit->text();
    delete form;
    return ok;
}
