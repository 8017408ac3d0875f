#pragma once

#include <QString>

// The program's own folder for temporary files (documents opened from cells,
// files cleaned up at start-up): "<temp>/<application name>-<uid>", so that
// files of other users in the shared temp folder are none of its business.
// The name only; callers create it user-only (PrivatePaths::makePath) and
// check its owner before walking it. UI thread (reads the application
// manager).
QString ProgramTempFolder();
