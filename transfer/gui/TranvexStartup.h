#pragma once

#include <memory>

class TTranvexLiteOptionHandler;

// The import/export program's start-up: the shared mutex "OL_SKARVEL2"
// (created, never waited on), the application manager of "Skarvel2" /
// "TranvexVuntal2", the main log with "-log", the option handler with its
// policies, the connection manager with the login dialog, the default font
// (the system font, at most 9 points) and the theme ("LocalSettings" /
// "ThemeName", skipped with "-notheme").
//
// A settings store that cannot be opened is logged as a start-up error and
// shown as a warning; the program goes on without keeping its settings.
// Every error is caught and written to the main log as "Application Startup
// Error: " + message; the program goes on with what was made. UI thread, once,
// after the QApplication exists.
void InitializeTranvexApplication();

// The program's option handler; null before the start-up made it.
TTranvexLiteOptionHandler *GetTranvexOptionHandler();

// Replaces the program's option handler (tests) and returns the previous one.
std::unique_ptr<TTranvexLiteOptionHandler> SetTranvexOptionHandler(std::unique_ptr<TTranvexLiteOptionHandler> handler);
