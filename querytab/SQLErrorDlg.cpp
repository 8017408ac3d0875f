/*
 * Asks the user whether a script run goes on after an error, and returns the answer as two flags.
 * ShowSQLErrorDialog is the way in: it passes the request to an installed hook, or else builds the
 * dialog, runs it modally and reads the button and check box. Either answer passes through settle,
 * so a caller that forbids continuing gets Stop from both paths.
 */
#include "querytab/SQLErrorDlg.h"

#include "core/gui/DialogPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A static inside the function is built at first use, so a hook can be installed even while other
// globals are being initialised. Returning a reference lets SetSQLErrorDialogHook replace the
// stored value.
TSQLErrorDialogHook &hook()
{
    static TSQLErrorDialogHook current;
    return current;
}

// Resets both flags, not just Continue, so a hook that answers "ignore all" cannot override a
// forbidden continue.
TSQLErrorResult settle(TSQLErrorResult Result, bool ContinueAllowed)
{
    if (!ContinueAllowed)
        Result = TSQLErrorResult();
    return Result;
}

} // namespace

TSQLErrorDlg::TSQLErrorDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("SQLErrorDlg"));
    setWindowTitle(QStringLiteral("SQL Error"));
    setFont(QApplication::font());

    errorText = new QPlainTextEdit(this);
    errorText->setObjectName(QStringLiteral("errorText"));
    errorText->setReadOnly(true);
    // Tab would otherwise be kept by the text box; this way it moves on to the next control.
    errorText->setTabChangesFocus(true);
    errorText->installEventFilter(this);

    WrapCheckBox = new QCheckBox(QStringLiteral("Wrap"), this);
    WrapCheckBox->setObjectName(QStringLiteral("WrapCheckBox"));
    WrapCheckBox->setToolTip(QStringLiteral("Word wrap error messages"));
    WrapCheckBox->setChecked(true);
    IgnoreAllErrors = new QCheckBox(QStringLiteral("Ignore all errors (current run)"), this);
    IgnoreAllErrors->setObjectName(QStringLiteral("IgnoreAllErrors"));
    StopButton = new QPushButton(QStringLiteral("&Stop"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setToolTip(QStringLiteral("Stop running the script"));
    ContinueButton = new QPushButton(QStringLiteral("&Continue"), this);
    ContinueButton->setObjectName(QStringLiteral("ContinueButton"));
    ContinueButton->setToolTip(QStringLiteral("Continue running the script"));
    // Stop shares the reject path with Escape and the window's close button, so all three give the
    // same result.
    connect(StopButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ContinueButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(WrapCheckBox, &QCheckBox::toggled, this, &TSQLErrorDlg::WrapCheckBoxClick);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(WrapCheckBox);
    bottom->addWidget(IgnoreAllErrors);
    bottom->addStretch(1);
    bottom->addWidget(StopButton);
    bottom->addWidget(ContinueButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(errorText, 1);
    layout->addLayout(bottom);
    resize(560, 260);

    // The initial state is applied by calling the two methods directly. The Wrap box was checked
    // before its signal was connected, so its handler has not run yet.
    SetContinueAllowed(true);
    WrapCheckBoxClick();
}

// Can be called again at any time to switch modes. Unchecking the ignore box matters because its
// state is read after the dialog closes, even when it is disabled.
void TSQLErrorDlg::SetContinueAllowed(bool Allowed)
{
    ContinueButton->setEnabled(Allowed);
    IgnoreAllErrors->setEnabled(Allowed);
    if (!Allowed)
        IgnoreAllErrors->setChecked(false);
    ContinueButton->setDefault(Allowed);
    StopButton->setDefault(!Allowed);
    (Allowed ? ContinueButton : StopButton)->setFocus();
}

bool TSQLErrorDlg::ContinueAllowed() const { return ContinueButton->isEnabled(); }

void TSQLErrorDlg::WrapCheckBoxClick()
{
    const bool wrap = WrapCheckBox->isChecked();
    errorText->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // The vertical bar is permanent, so the width for wrapping does not change with the length of
    // the message. The horizontal bar is needed only when lines are not wrapped.
    errorText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    errorText->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void TSQLErrorDlg::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Centring comes first and may put part of the dialog off the screen; the second call corrects
    // the position reached by the first.
    CenterFormOnForm(this, MainForm(), true);
    MakeFullyVisible(this);
    (ContinueAllowed() ? ContinueButton : StopButton)->setFocus();
}

bool TSQLErrorDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // The text box takes no Enter: it answers the dialog as its default
    // button would.
    if (Watched == errorText && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (ContinueAllowed())
                accept();
            else
                reject();
            // The key is consumed here, so the dialog does not handle the same press a second
            // time.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

TSQLErrorDialogHook SetSQLErrorDialogHook(TSQLErrorDialogHook Hook)
{
    // Moving leaves the stored function in an unspecified state, so it is assigned right after,
    // even when the new hook is empty.
    TSQLErrorDialogHook previous = std::move(hook());
    hook() = std::move(Hook);
    return previous;
}

TSQLErrorResult ShowSQLErrorDialog(QWidget *PopupParent, const QFont &EditorFont, const QString &ErrorMessage,
                                   bool ContinueAllowed)
{
    if (const TSQLErrorDialogHook &h = hook())
        return settle(h({PopupParent, EditorFont, ErrorMessage, ContinueAllowed}), ContinueAllowed);

    // exec runs an event loop in which the parent can be destroyed, taking the dialog with it.
    // QPointer turns null in that case, which is why it is tested before each later use; deleting
    // a null pointer does nothing.
    QPointer<TSQLErrorDlg> dialog = new TSQLErrorDlg(PopupParent ? PopupParent : MainForm());
    QFont textFont = dialog->errorText->font();
    // Only the family is taken over: an editor font of 14 points changes the face here but not the
    // size.
    textFont.setFamily(EditorFont.family());
    dialog->errorText->setFont(textFont);
    dialog->errorText->setPlainText(ErrorMessage);
    dialog->SetContinueAllowed(ContinueAllowed);
    // Starts as Stop with nothing ignored, which is also the result if the dialog vanishes during
    // exec.
    TSQLErrorResult result;
    if (dialog->exec() == QDialog::Accepted && dialog)
        result.Continue = true;
    if (dialog)
        result.IgnoreAllErrors = dialog->IgnoreAllErrors->isChecked();
    delete dialog;
    return settle(result, ContinueAllowed);
}
