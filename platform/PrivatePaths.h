#pragma once

#include <QString>

// Folders and files that hold settings, secrets, locks and sockets are the
// user's alone: folders 0700, files 0600. All functions are thread-safe.
namespace PrivatePaths {

// Creates `dir` and its missing parents, each new folder user-only. An existing
// folder keeps its permissions. False (with `error` set) when it cannot.
bool makePath(const QString &dir, QString *error = nullptr);

// Creates `file` empty and user-only when it does not exist, so that a library
// that creates the file itself (SQLite) cannot leave it readable by others.
// An existing file is left as it is. False (with `error` set) when it cannot.
bool ensureFile(const QString &file, QString *error = nullptr);

// The user-private folder for lock files and local sockets:
// "$XDG_RUNTIME_DIR/Olvarin", else "<temp>/Olvarin-<uid>". Created when missing;
// raises Exception when the folder is not a real folder owned by the user
// (somebody else may have planted it) or cannot be made user-only.
QString runtimeDir();

} // namespace PrivatePaths
