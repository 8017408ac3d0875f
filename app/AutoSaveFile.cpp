#include "app/AutoSaveFile.h"

#include "core/io/EncodingMngr.h"
#include "core/io/FileErrors.h"
#include "core/io/FileUtils.h"
#include "platform/PrivatePaths.h"
#include "platform/ShellFolders.h"

#include <QFile>

namespace {

// The runtime folder goes at logout and the temp folder may be emptied at
// start-up: a file kept for the case that the program or the session dies
// belongs with the user's data.
QString defaultAutoSaveDir()
{
    const QString dir = ShellFolders::localAppData() + QStringLiteral("/Olvarin/Skarvel2/AutoSave");
    QString error;
    if (!PrivatePaths::makePath(dir, &error))
        throw Exception(QStringLiteral("The auto-save folder \"%1\" cannot be made: %2").arg(dir, error));
    return dir;
}

} // namespace

QString MakeAutoSaveFileName(const QString &AutoSaveDir, const QString &WorkspaceExtension)
{
    const QString folder = AutoSaveDir.isEmpty() ? defaultAutoSaveDir() : AutoSaveDir;
    return MakeUniqueFileName(folder, QStringLiteral("SkarvelAutosave_"), WorkspaceExtension);
}

void WriteAutoSaveFile(const QString &FileName, const QString &Text)
{
    // The replacing save copies the permissions of the file it replaces, so
    // the file is made user-only before the first byte of text is written.
    QString error;
    if (!PrivatePaths::ensureFile(FileName, &error))
        throw EFCreateError(FileName, error);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFile::setPermissions(FileName, ownerOnly))
        throw EFCreateError(FileName, QStringLiteral("Its permissions cannot be set to the owner alone."));
    SaveStringToFile(Text, FileName, TEncoding::UTF8());
}
