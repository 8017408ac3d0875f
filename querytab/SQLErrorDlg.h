#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The "SQL Error" dialog a run shows when a statement fails: the error text,
// Stop (cancel) and Continue (OK, the default), "Ignore all errors (current
// run)" and a "Wrap" switch for the text. UI thread only.
class TSQLErrorDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSQLErrorDlg(QWidget *Parent = nullptr);

    // Not allowed: Continue and the ignore box are disabled and Stop takes
    // the focus (Enter then stops).
    void SetContinueAllowed(bool Allowed);
    bool ContinueAllowed() const;

    QPlainTextEdit *errorText;
    QPushButton *StopButton;
    QPushButton *ContinueButton;
    QCheckBox *IgnoreAllErrors;
    QCheckBox *WrapCheckBox;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void WrapCheckBoxClick();
};

// What the user chose: Continue is false for Stop, Escape or closing the
// window, and always when continuing was not allowed. IgnoreAllErrors is the
// state of the check box (false when it was disabled).
struct TSQLErrorResult
{
    bool Continue = false;
    bool IgnoreAllErrors = false;
};

// One showing of the dialog, as the hook below sees it.
struct TSQLErrorRequest
{
    QWidget *PopupParent = nullptr;
    QFont EditorFont;
    QString ErrorMessage;
    bool ContinueAllowed = false;
};

// Shows the dialog modally above PopupParent (its parent window; null: the
// main form), centred on the main form and kept on the screen, with
// ErrorMessage in a text box in the face of EditorFont (the size is the
// dialog's own). The dialog is freed before the call returns.
//
// Tests never see the window: while a hook is installed (see below) the call
// goes to the hook instead and returns its answer, with the result's rules
// above applied to it.
TSQLErrorResult ShowSQLErrorDialog(QWidget *PopupParent, const QFont &EditorFont, const QString &ErrorMessage,
                                   bool ContinueAllowed);

// The replaceable answer of ShowSQLErrorDialog. An empty hook (the start-up
// state) shows the real dialog. SetSQLErrorDialogHook installs one and returns
// the previous; TSQLErrorDialogHookScope installs one for a scope. UI thread
// only, like the dialog.
using TSQLErrorDialogHook = std::function<TSQLErrorResult(const TSQLErrorRequest &Request)>;
TSQLErrorDialogHook SetSQLErrorDialogHook(TSQLErrorDialogHook Hook);

class TSQLErrorDialogHookScope
{
public:
    explicit TSQLErrorDialogHookScope(TSQLErrorDialogHook Hook) : FPrevious(SetSQLErrorDialogHook(std::move(Hook))) {}
    ~TSQLErrorDialogHookScope() { SetSQLErrorDialogHook(std::move(FPrevious)); }
    TSQLErrorDialogHookScope(const TSQLErrorDialogHookScope &) = delete;
    TSQLErrorDialogHookScope &operator=(const TSQLErrorDialogHookScope &) = delete;

private:
    TSQLErrorDialogHook FPrevious;
};
