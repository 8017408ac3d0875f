#pragma once

#include <QString>

// The auto-save file: the workspace text of the modified tabs
// (BuildModifiedTabsText), written on idle ticks and removed at a normal exit.
// After a crash it is where the user finds the text again. It holds the
// user's SQL in clear, so it lies in a folder of the user's choice or in a
// user-private folder among the user's data that outlives the session (not
// the runtime folder, removed at logout, nor the shared temp folder), and is
// readable by its owner only.

// AutoSaveDir (the option; trailing "/" or not), or when it is empty
// "<local application data>/Olvarin/Skarvel2/AutoSave" (made user-only when
// missing; a chosen folder is never made), + "SkarvelAutosave_" + the 32 hex
// digits of a new GUID + "." + the workspace extension without its dot
// (".KWF" gives "KWF"), as MakeUniqueFileName makes it. Raises Exception when
// the default folder cannot be made. Thread-safe.
QString MakeAutoSaveFileName(const QString &AutoSaveDir, const QString &WorkspaceExtension);

// Writes Text as UTF-8 with its byte-order mark, replacing the file whole
// once every byte is written (a failed write leaves the old one); the file is
// mode 0600 from its creation on. Raises EFCreateError / EWriteError.
void WriteAutoSaveFile(const QString &FileName, const QString &Text);
