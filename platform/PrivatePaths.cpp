#include "platform/PrivatePaths.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QString runtimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString dir = !xdg.isEmpty() && QFileInfo(xdg).isDir()
                            ? xdg + QStringLiteral("/Olvarin")
                            : QDir::tempPath() + QStringLiteral("/Olvarin-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Exception(QStringLiteral("Cannot create folder \"%1\": %2").arg(dir, errnoText()));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        throw Exception(QStringLiteral("Cannot use folder \"%1\": %2").arg(dir, errnoText()));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Exception(QStringLiteral("Cannot use folder \"%1\": it is not a folder of this user.").arg(dir));
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw Exception(QStringLiteral("Cannot make folder \"%1\" private: %2").arg(dir, errnoText()));
    return dir;
}

} // namespace PrivatePaths
