#pragma once

#include "core/app/AppManager.h"

class QFont;

// The main program's start-up: its identity and its application-wide objects,
// made before the main window exists and reached through their accessors
// (GetAppManager, GetAppOptionHandler, GetAliasManager, GetLangCopyManager).
//
// The program's entry, in this order: the application object; the command
// line (CLManager); the single-instance check (TInstanceManager::Start, which
// may end the process); the connection manager (SetConnManager); the dialog
// service; InitializeApplication; the application title "Skarvel"; the main
// window; the event loop; FinalizeApplication.
//
// UI thread only.

// The program's identity: batVuntal, "Skarvel2", "Skarvel2",
// "\Software\Olvarin\Skarvel2", "\Software\Olvarin\Keyfold",
// "Olvarin.Skarvel2", "OlvarinVuntal".
TAppRequiredParams SkarvelAppParams();

// Starts the logs the command line asks for ("-log", "-logdebug"), makes the
// application manager (which chooses the settings store), loads the driver
// settings of the connection manager (made here when the entry made none),
// makes the option handler, the table-alias manager and the language-copy
// manager, sets the application font, reads the theme and loads the options,
// then applies the theme's style unless "-notheme" is given.
//
// True when every step succeeded. When one fails, the later objects are not
// made, the error is written to the main log as "Application Startup Error: "
// + message, shown to the user through the dialog service, and false is
// returned: the entry must then end the program with a non-zero exit code
// (FinalizeApplication frees what was made). A settings file that cannot be
// opened is such a failure, so that no setting is silently lost.
bool InitializeApplication();

// Frees the application-wide objects in the order language-copy manager,
// table-alias manager, option handler, application manager, then closes the
// logs. Safe after a failed or a missing InitializeApplication.
void FinalizeApplication();

// Gives the application's default font the family of `systemFont` and its
// size, at most 10 points.
void ApplyApplicationFont(const QFont &systemFont);

// The main window's first step after start-up: false (after telling the user
// "Unmatched quote in commandline arguments.  Please fix and restart.") when
// the program's command line holds an unmatched double quote; the program
// then ends.
bool CheckCommandLineError();
