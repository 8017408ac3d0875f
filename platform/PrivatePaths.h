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

// Whether `dir` is a real folder (no link) owned by this user that gives
// nobody else any rights. False (with `error` saying why) otherwise: a folder
// of fixed name in a shared place may have been made by somebody else.
bool isPrivateDir(const QString &dir, QString *error = nullptr);

// Creates `dir` user-only when it is missing (its parent must exist), then
// checks it with isPrivateDir. False (with `error` set) when it cannot be
// made or is not private; an existing folder is never changed.
bool makePrivateDir(const QString &dir, QString *error = nullptr);

// The user-private folder for lock files and local sockets:
// "$XDG_RUNTIME_DIR/Olvarin", else "<temp>/Olvarin-<uid>". Created when missing;
// raises Exception when it is not private (makePrivateDir): its name must stay
// the same for every process of the user, so there is no other folder to use.
QString runtimeDir();

// A user-only folder for temporary files of fixed name `dir` (a path in the
// shared temp folder): `dir` itself when makePrivateDir accepts it, else a
// fresh folder "<dir>-XXXXXX" made for this process, the same one for every
// call, removed when the process ends. Raises Exception when neither can be
// had.
QString tempDir(const QString &dir);

} // namespace PrivatePaths
