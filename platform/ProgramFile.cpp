#include "platform/ProgramFile.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ProgramFilePath()
{
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (path.isEmpty())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}
