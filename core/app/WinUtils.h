#pragma once

#include <QString>

// Path and URL helpers for starting files, folders and links through the
// desktop. Pure functions, thread-safe.

// True when `text` begins with a URL scheme of at least two characters and a
// colon ("http://x", "mailto:a@b"); a path such as "/tmp/x" or "C:\x" is none.
bool IsURLPath(const QString &text);

// True when `path` is not absolute ("x.sql", "../x"); "/x" is absolute.
bool IsRelativePath(const QString &path);

// A relative `path` joined to `baseFolder` (a "/" added when missing); an
// absolute path as it is. Either way "." and ".." are resolved and doubled
// separators removed; ".." never climbs above the root. No length limit.
QString MakeAbsolutePath(const QString &path, const QString &baseFolder);

// Whether text that came from outside the program (a cell value, a link in a
// file) may be handed to the desktop's opener: only http, https, ftp and
// mailto URLs, and existing regular files (plain paths or file: URLs) that
// neither carry an execute permission nor are of a kind the desktop runs
// (".desktop" launchers, Windows programs, Java archives). On refusal
// `reason` says why, in words for the user.
bool IsSafeToOpenFromOutside(const QString &text, QString *reason = nullptr);
