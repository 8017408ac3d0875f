#pragma once

#include <QString>

// The program's own folder for temporary files (documents opened from cells,
// files cleaned up at start-up): "<temp>/<application name>-<uid>", so that
// files of other users in the shared temp folder are none of its business.
// The name only: writers take PrivatePaths::tempDir of it, which refuses it
// when somebody else made it or may use it, and walkers check it with
// PrivatePaths::isPrivateDir. UI thread (reads the application manager).
QString ProgramTempFolder();
