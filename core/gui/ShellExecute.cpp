#include "core/gui/ShellExecute.h"

#include "core/app/WinUtils.h"
#include "platform/DesktopBus.h"
#include "platform/Exception.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

TDesktopOpener &desktopOpener()
{
    static TDesktopOpener opener;
    return opener;
}

bool openWithDesktop(const QUrl &url, QString &reason)
{
    const TDesktopOpener &opener = desktopOpener();
    if (opener ? opener(url) : QDesktopServices::openUrl(url))
        return true;
    reason = QStringLiteral("No application could open it");
    return false;
}

bool startProgram(const QString &program, const QStringList &parameters, const QString &directory,
                  QString &reason)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(parameters);
    process.setWorkingDirectory(directory);
    if (process.startDetached())
        return true;
    reason = process.errorString();
    return false;
}

[[noreturn]] void raiseStartError(const QString &target, const QString &reason)
{
    throw Exception(QStringLiteral("Error starting: %1\r\n%2.").arg(target, reason));
}

} // namespace

bool ShellExecuteChecked(const QString &fileName, const QStringList &parameters, const QString &directory,
                         bool raiseOnError)
{
    QString reason;
    bool started = false;
    if (IsURLPath(fileName)) {
        started = openWithDesktop(QUrl(fileName), reason);
    } else {
        const QString path = directory.isEmpty() ? fileName : MakeAbsolutePath(fileName, directory);
        const QFileInfo info(path);
        const QString onPath = fileName.contains(u'/') ? QString() : QStandardPaths::findExecutable(fileName);
        if (info.isFile() && info.isExecutable())
            started = startProgram(info.absoluteFilePath(), parameters, directory, reason);
        else if (info.exists())
            started = openWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()), reason);
        else if (!onPath.isEmpty())
            started = startProgram(onPath, parameters, directory, reason);
        else
            reason = QStringLiteral("The file does not exist");
    }
    if (!started && raiseOnError)
        raiseStartError(directory + fileName, reason);
    return started;
}

void ShellOpenFromOutside(const QString &text)
{
    QString reason;
    if (!IsSafeToOpenFromOutside(text, &reason))
        throw Exception(reason);
    ShellExecuteChecked(text, {}, QString(), true);
}

void ShellShowFileInFolder(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (DesktopBus::ShowItemInFileManager(info.absoluteFilePath()))
        return;
    QString reason;
    const QString folder = info.absolutePath();
    if (!openWithDesktop(QUrl::fromLocalFile(folder), reason))
        raiseStartError(folder, reason);
}

void SetDesktopOpener(TDesktopOpener opener)
{
    desktopOpener() = std::move(opener);
}
