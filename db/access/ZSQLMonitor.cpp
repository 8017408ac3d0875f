#include "db/access/ZSQLMonitor.h"

#include "core/log/Logger.h"
#include "platform/PrivatePaths.h"

#include <QDateTime>

namespace {

const char *categoryName(TZMonitorCategory category)
{
    switch (category) {
    case TZMonitorCategory::Connect: return "connect";
    case TZMonitorCategory::Disconnect: return "disconnect";
    case TZMonitorCategory::Transaction: return "transaction";
    case TZMonitorCategory::Execute: return "execute";
    case TZMonitorCategory::Error: return "error";
    case TZMonitorCategory::Other: break;
    }
    return "other";
}

} // namespace

TZSQLMonitor &TZSQLMonitor::instance()
{
    static TZSQLMonitor monitor;
    return monitor;
}

void TZSQLMonitor::setFileName(const QString &fileName)
{
    std::lock_guard guard(FMutex);
    FFileName = fileName;
}

QString TZSQLMonitor::fileName() const
{
    std::lock_guard guard(FMutex);
    return FFileName;
}

void TZSQLMonitor::setAutoSave(bool autoSave)
{
    std::lock_guard guard(FMutex);
    FAutoSave = autoSave;
}

bool TZSQLMonitor::setActive(bool active)
{
    std::lock_guard guard(FMutex);
    if (active == FActive)
        return true;
    if (!active) {
        FFile.close();
        FActive = false;
        return true;
    }
    // The statements it records may hold secrets of their own, so a new log
    // file is created user-only, like the program's other logs.
    PrivatePaths::ensureFile(FFileName);
    FFile.setFileName(FFileName);
    FActive = FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    return FActive;
}

bool TZSQLMonitor::active() const
{
    std::lock_guard guard(FMutex);
    return FActive;
}

void TZSQLMonitor::log(TZMonitorCategory category, const QString &protocol, const QString &text)
{
    std::lock_guard guard(FMutex);
    if (!FActive)
        return;
    const QString line = FormatLogLine(QDateTime::currentDateTime(),
                                       QStringLiteral("[") + QLatin1String(categoryName(category)) + QStringLiteral("] ")
                                           + protocol + QStringLiteral(": ") + text)
                         + u'\n';
    FFile.write(line.toUtf8());
    if (FAutoSave)
        FFile.flush();
}
