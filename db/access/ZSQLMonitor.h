#pragma once

#include <QFile>
#include <QString>

#include <mutex>

// The process-wide SQL monitor: while active it appends one line per database
// event of every connection of the process to its file:
//   yyyy-mm-dd hh:nn:ss.zzz [category] protocol: text
// Connect lines name the database and the user, never the password.
// Statements are written as they were sent.
//
// Thread-safe: every member may be called from any thread; lines of several
// threads never interleave. With auto-save on, each line is flushed at once.
enum class TZMonitorCategory { Connect, Disconnect, Transaction, Execute, Error, Other };

class TZSQLMonitor
{
public:
    static TZSQLMonitor &instance();

    void setFileName(const QString &fileName);
    QString fileName() const;
    void setAutoSave(bool autoSave);
    // Activating opens the file for appending; a file that cannot be opened
    // leaves the monitor inactive and returns false.
    bool setActive(bool active);
    bool active() const;

    // Cheap when inactive.
    void log(TZMonitorCategory category, const QString &protocol, const QString &text);

private:
    TZSQLMonitor() = default;

    mutable std::mutex FMutex;
    QFile FFile;
    QString FFileName;
    bool FAutoSave = false;
    bool FActive = false;
};
