#include "core/gui/ShortcutEditFrm.h"

#include "core/gui/DialogPlacement.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void THotKeyEdit::keyPressEvent(QKeyEvent *event)
{
    QKeySequenceEdit::keyPressEvent(event);
    const QKeySequence seq = keySequence();
    if (seq.count() > 1)
        setKeySequence(QKeySequence(seq[seq.count() - 1]));
    emit HotKeyChanged();
}

TShortcutEditForm::TShortcutEditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShortcutEditForm"));
    setWindowTitle(QStringLiteral("Keyboard Shortcut Editor"));
    CommandCaptionLabel = new QLabel(this);
    CommandCaptionLabel->setObjectName(QStringLiteral("CommandCaptionLabel"));
    CommandHint = new QLabel(this);
    CommandHint->setObjectName(QStringLiteral("CommandHint"));
    CommandHint->setWordWrap(true);
    CommandHotKey = new THotKeyEdit(this);
    CommandHotKey->setObjectName(QStringLiteral("CommandHotKey"));
    CommandHotKey->setToolTip(QStringLiteral("Enter Hotkey"));
    CommandHotKey->setStatusTip(QStringLiteral("Press the hotkey you'd like to use."));
    AssignedLabel = new QLabel(QStringLiteral("Unassigned"), this);
    AssignedLabel->setObjectName(QStringLiteral("AssignedLabel"));
    SaveButton = new QPushButton(QStringLiteral("Ok"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    connect(CommandHotKey, &THotKeyEdit::HotKeyChanged, this,
            &TShortcutEditForm::UpdateAssignedLabel);
    connect(CommandHotKey, &QKeySequenceEdit::keySequenceChanged, this,
            &TShortcutEditForm::UpdateAssignedLabel);
    CommandHotKey->installEventFilter(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Command:"), CommandCaptionLabel);
    form->addRow(QStringLiteral("Hint:"), CommandHint);
    form->addRow(QStringLiteral("Shortcut:"), CommandHotKey);
    form->addRow(QString(), AssignedLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(524, 199);
}

void TShortcutEditForm::Setup()
{
    CommandCaptionLabel->setText(ActionDisplayText(ActionItem));
    CommandHint->setText(ActionHint(ActionItem));
    SetShortcut(ActionShortCut(ActionItem));
}

TShortCut TShortcutEditForm::Shortcut() const
{
    return KeySequenceToShortCut(CommandHotKey->keySequence());
}

void TShortcutEditForm::SetShortcut(TShortCut shortCut)
{
    CommandHotKey->setKeySequence(ShortCutToKeySequence(shortCut));
    UpdateAssignedLabel();
}

void TShortcutEditForm::UpdateAssignedLabel()
{
    QString text = QStringLiteral("Unassigned");
    bool problem = false;
    const TShortCut sc = Shortcut();
    if (sc != scNone) {
        if (!IsValidShortcut(sc)) {
            text = QStringLiteral(
                "Invalid Hotkey.  Hotkey must be a function key or include Ctrl or Alt.");
            problem = true;
        } else if (QAction *owner = FindActionByShortcut(ActionList, sc)) {
            text = QStringLiteral("Shortcut already used for ") + ActionDisplayText(owner);
            problem = true;
        }
    }
    AssignedLabel->setText(text);
    QPalette p = AssignedLabel->palette();
    p.setColor(QPalette::WindowText, problem ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    AssignedLabel->setPalette(p);
}

bool TShortcutEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CommandHotKey && event->type() == QEvent::FocusOut)
        UpdateAssignedLabel();
    return QDialog::eventFilter(watched, event);
}

void TShortcutEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterFormOnForm(this, MainForm(), true);
    MakeFullyVisible(this);
}
