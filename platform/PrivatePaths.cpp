#include "platform/PrivatePaths.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivatePaths {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool makePath(const QString &dir, QString *error)
{
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    // Walk down from the first missing folder so that only folders we create
    // get our permissions.
    const QStringList parts = clean.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += u'/' + part;
        if (QFileInfo(path).isDir())
            continue;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = QStringLiteral("Cannot create folder \"%1\": %2").arg(path, errnoText());
            return false;
        }
    }
    if (!QFileInfo(clean).isDir()) {
        if (error)
            *error = QStringLiteral("Cannot create folder \"%1\": not a folder").arg(clean);
        return false;
    }
    return true;
}

bool ensureFile(const QString &file, QString *error)
{
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST)
        return true;
    if (error)
        *error = QStringLiteral("Cannot create file \"%1\": %2").arg(file, errnoText());
    return false;
}

bool isPrivateDir(const QString &dir, QString *error)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0) {
        if (error)
            *error = QStringLiteral("Cannot use folder \"%1\": %2").arg(dir, errnoText());
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error)
            *error = QStringLiteral("Cannot use folder \"%1\": it is not a folder of this user.").arg(dir);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (error)
            *error = QStringLiteral("Cannot use folder \"%1\": others have rights to it.").arg(dir);
        return false;
    }
    return true;
}

bool makePrivateDir(const QString &dir, QString *error)
{
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Cannot create folder \"%1\": %2").arg(dir, errnoText());
        return false;
    }
    return isPrivateDir(dir, error);
}

QString runtimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString dir = !xdg.isEmpty() && QFileInfo(xdg).isDir()
                            ? xdg + QStringLiteral("/Olvarin")
                            : QDir::tempPath() + QStringLiteral("/Olvarin-%1").arg(::getuid());
    QString error;
    if (!makePrivateDir(dir, &error))
        throw Exception(error);
    return dir;
}

QString tempDir(const QString &dir)
{
    if (makePrivateDir(dir))
        return dir;
    // Made user-only by QTemporaryDir and removed with it at the process's end.
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<QTemporaryDir>> fresh;
    const std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<QTemporaryDir> &own = fresh[dir];
    if (!own || !own->isValid())
        own = std::make_shared<QTemporaryDir>(dir + QStringLiteral("-XXXXXX"));
    if (!own->isValid())
        throw Exception(QStringLiteral("Cannot create a folder for temporary files beside \"%1\": %2")
                            .arg(dir, own->errorString()));
    return own->path();
}

} // namespace PrivatePaths
