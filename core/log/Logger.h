#pragma once

#include <QDateTime>
#include <QString>

class ILog;

// The program's two logs: the main log ("-log") and the debug log
// ("-logdebug"). Both are off until started; a log that is off, or failed to
// start, ignores every line. Lines are stamped with the local time as
// "yyyy-mm-dd hh:nn:ss.zzz" (24-hour clock), a blank and the text.
//
// Threads: start the logs at start-up before any worker runs and finalise them
// after the last one ended; Log and LogDebug may then be called from any
// thread. Nothing here raises. Never log secrets (passwords, keys, cipher
// texts).

// The folder of both logs: "Olvarin Software/LogFiles" under the local
// application-data folder (~/.local/share).
QString LogFilesFolder();

// Start the main or the debug log (a TFileLogger) in `folder`, named
// `base` + "_" + day + `ext`. Any error leaves that log off.
void StartLogging(const QString &folder, const QString &base, const QString &ext);
void StartDebugLogging(const QString &folder, const QString &base, const QString &ext);

// True while the main log is on.
bool IsLogging();

// One stamped line; with `leadingLineBreak` an empty line before it, with
// `trailingLineBreak` one after it. Nothing while that log is off.
void Log(const QString &text, bool leadingLineBreak = false, bool trailingLineBreak = false);
void LogDebug(const QString &text, bool leadingLineBreak = false, bool trailingLineBreak = false);

// The running logs (null while off), e.g. to Flush them.
ILog *MainLog();
ILog *DebugLog();

// Flushes and closes both logs; they are off afterwards. Called at exit.
void FinalizeLogging();

// The stamped form of one line, without line breaks.
QString FormatLogLine(const QDateTime &time, const QString &text);
