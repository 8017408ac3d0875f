/*
 * Keeps two process-wide file loggers and forwards stamped lines to them. Each is a null pointer
 * until started, and the shared helpers for starting and writing treat null as off. The pointers
 * themselves have no lock, so starting and finalising must not overlap with logging.
 */
#include "core/log/Logger.h"

#include "core/format/DateTimeFormat.h"
#include "core/log/LoggerSub.h"
#include "platform/ShellFolders.h"

#include <memory>

namespace {

// Set at start-up and cleared at exit, while no other thread logs.
std::unique_ptr<ILog> &mainLog()
{
    static std::unique_ptr<ILog> log;
    return log;
}

std::unique_ptr<ILog> &debugLog()
{
    static std::unique_ptr<ILog> log;
    return log;
}

void start(std::unique_ptr<ILog> &log, const QString &folder, const QString &base, const QString &ext)
{
    try {
        // The new logger is built before the old one is released, so a second start with the same
        // names finds the day's file still held and takes a numbered one.
        log = std::make_unique<TFileLogger>(folder, base, ext);
    } catch (...) {
        // A log that cannot start stays off; the program runs without it.
        log.reset();
    }
}

void write(ILog *log, const QString &text, bool leadingLineBreak, bool trailingLineBreak)
{
    // The null test comes first, so a log that is off costs no time stamp.
    if (log)
        log->Write(FormatLogLine(QDateTime::currentDateTime(), text), leadingLineBreak, trailingLineBreak);
}

} // namespace

QString LogFilesFolder()
{
    return ShellFolders::localAppData() + QStringLiteral("/Olvarin Software/LogFiles");
}

QString FormatLogLine(const QDateTime &time, const QString &text)
{
    // Compiled once; a compiled format may be used by any thread.
    static const TDateTimeFormat stamp(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), TFormatSettings::Invariant());
    return stamp.format(time) + u' ' + text;
}

void StartLogging(const QString &folder, const QString &base, const QString &ext)
{
    start(mainLog(), folder, base, ext);
}

void StartDebugLogging(const QString &folder, const QString &base, const QString &ext)
{
    start(debugLog(), folder, base, ext);
}

bool IsLogging()
{
    return mainLog() != nullptr;
}

void Log(const QString &text, bool leadingLineBreak, bool trailingLineBreak)
{
    write(mainLog().get(), text, leadingLineBreak, trailingLineBreak);
}

void LogDebug(const QString &text, bool leadingLineBreak, bool trailingLineBreak)
{
    write(debugLog().get(), text, leadingLineBreak, trailingLineBreak);
}

// The pointer stays owned here and dangles once the log is finalised or started again.
ILog *MainLog()
{
    return mainLog().get();
}

ILog *DebugLog()
{
    return debugLog().get();
}

void FinalizeLogging()
{
    mainLog().reset();
    debugLog().reset();
}
