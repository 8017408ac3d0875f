#pragma once

#include <QString>

#include <functional>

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
