/*
 * Joins the temp directory, the application name (or a fixed fallback) and the numeric user id
 * into a path, creating nothing.
 */
#include "core/app/ProgramTempFolder.h"

#include "core/app/AppManager.h"

#include <QDir>

#include <unistd.h>

QString ProgramTempFolder()
{
    const TOlvarinAppManager *app = GetAppManager();
    const QString name = app ? app->AppName() : QStringLiteral("Skarvel2");
    return QDir::tempPath() + u'/' + name + u'-' + QString::number(getuid());
}
