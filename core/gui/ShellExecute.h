#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Starting programs, documents, folders and URLs through the desktop. UI
// thread only.

// Starts `fileName`: a URL goes to the desktop's opener; an executable file
// (also a program name found on PATH) starts directly with `parameters` as
// its argument list (no shell) in `directory`; any other existing file or
// folder goes to the desktop's opener. A relative name is taken against
// `directory` when one is given. Returns whether the start succeeded; when it
// did not and `raiseOnError` is set, raises Exception
// "Error starting: <directory><file>\r\n<reason>.".
// Only for names the program or its user chose; text from outside (cells,
// links in files) goes through ShellOpenFromOutside.
bool ShellExecuteChecked(const QString &fileName, const QStringList &parameters, const QString &directory,
                         bool raiseOnError);

// Opens text that came from outside the program (a cell value, a link) when
// IsSafeToOpenFromOutside allows it; otherwise raises Exception with the
// reason, and nothing is started. Raises the ShellExecuteChecked error when
// the desktop cannot open an allowed target.
void ShellOpenFromOutside(const QString &text);

// Shows the file `fileName` selected in the desktop's file manager, where
// one answers on the session bus; otherwise opens the folder that holds it
// with the desktop's opener. Raises the ShellExecuteChecked error when
// neither works.
void ShellShowFileInFolder(const QString &fileName);

// The desktop's opener (QDesktopServices::openUrl). Tests replace it so that
// nothing really opens; an empty function restores the real one.
using TDesktopOpener = std::function<bool(const QUrl &url)>;
void SetDesktopOpener(TDesktopOpener opener);
