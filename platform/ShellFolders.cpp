#include "platform/ShellFolders.h"

#include <QStandardPaths>

namespace ShellFolders {

QString roamingAppData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString localAppData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace ShellFolders
