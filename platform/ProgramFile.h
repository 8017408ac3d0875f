#pragma once

#include <QString>

// The path of the running program's file: the application's own answer, or,
// before the application object exists (or when it cannot tell), the target
// of /proc/self/exe. Empty when neither knows. Thread-safe.
QString ProgramFilePath();
