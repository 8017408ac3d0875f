#pragma once

#include <QString>

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The help buttons of the login forms open a topic of the program's help
// ("LoginWindow", "LoginItemEdit", "LoginWindowOptions"). The program installs
// how a topic is shown (its help viewer); tests install a recorder. Without a
// handler the user is told that no help is available. A handler that raises
// has its message shown. UI thread only.

using TLoginHelpHandler = std::function<void(const QString &ATopic)>;

// Installs the handler (empty: none) and returns the one before it.
TLoginHelpHandler SetLoginHelpHandler(TLoginHelpHandler AHandler);

void ShowLoginHelp(const QString &ATopic, QWidget *AOwner);

// The button row of the login forms: OK (the default button, accepts) and
// Cancel (rejects) on the right, and Help on the left showing `AHelpTopic`
// when one is given (else Help is null). The buttons are children of
// ADialog; the row is for the caller's layout.
struct TLoginDialogButtons
{
    QPushButton *Ok = nullptr;
    QPushButton *Cancel = nullptr;
    QPushButton *Help = nullptr;
    QHBoxLayout *Row = nullptr;
};

TLoginDialogButtons MakeLoginDialogButtons(QDialog *ADialog, const QString &AHelpTopic = QString());
