#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the main window's post-start-up step makes of the command line's start
// script and file arguments. Pure functions; thread-safe.

// The folder relative start scripts and file arguments are resolved against:
// DefaultScriptDir when not empty, else FavoritesRoot when FavAsDefault is on
// (and the root is not empty), else CurrentDir.
QString StartBaseFolder(const QString &DefaultScriptDir, bool FavAsDefault, const QString &FavoritesRoot,
                        const QString &CurrentDir);

struct TStartScriptInput
{
    QString StartSwitch;    // the value of "-a"; empty when absent
    QStringList FileList;   // the command line's file arguments, in order
    QString BaseFolder;     // StartBaseFolder's answer
};

struct TStartScriptPlan
{
    // The start script, absolute; empty when none or when it does not exist.
    QString StartFile;
    // The start script as named when it does not exist (for the message).
    QString MissingStartFile;
    // The script's arguments, enclosing quotes removed.
    QStringList StartArgList;
    // The file arguments left to open, absolute. Empty whenever a start
    // script was named, also one that does not exist.
    QStringList FileList;
};

// "-a" names the start script; a first file argument beginning with "@" names
// it too (the "@" and one level of enclosing quotes removed; the later rule
// wins) and leaves the list. With a start script every other file argument
// becomes a script argument. `Exists` tells whether a file exists.
TStartScriptPlan ResolveStartScript(const TStartScriptInput &Input, const std::function<bool(const QString &)> &Exists);

// The script arguments as the variable manager's ArgsDefine wants them: each
// double-quoted with inner double quotes doubled, joined by single blanks,
// trimmed.
QString BuildArgsDefineText(const QStringList &Args);

// The message for a start script that does not exist.
QString MissingStartFileMessage(const QString &FileName);
