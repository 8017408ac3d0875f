#include "export/TargetTempFile.h"

#include "core/io/FileErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a path names, past its symbolic links (a loop stops at the
// kernel's limit of links, where opening the path would fail as well).
QString PastLinks(const QString &path)
{
    QString file = path;
    for (int links = 0; links < 40 && QFileInfo(file).isSymLink(); ++links)
        file = QFileInfo(file).symLinkTarget();
    return file;
}

} // namespace

void TTargetTempFile::RefuseReadOnlyTarget(const QString &target)
{
    // The words a text export's writer gives for the same target.
    const QFileInfo written(PastLinks(target));
    if (written.exists() && !written.isWritable())
        throw EFCreateError(target, QStringLiteral("Existing file %1 is not writable").arg(target));
}

TTargetTempFile::TTargetTempFile(const QString &target) : FTarget(target), FWritten(PastLinks(target))
{
    RefuseReadOnlyTarget(target);
    const QFileInfo info(FWritten);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3")
                                 .arg(info.absolutePath(), info.fileName(),
                                      QString::number(QRandomGenerator::global()->generate64(), 36));
        // 0666: the umask decides, as for any new file.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            FName = name;
            return;
        }
        error = errno;
    }
    throw EFCreateError(target, ErrnoText(error));
}

TTargetTempFile::~TTargetTempFile()
{
    if (!FName.isEmpty())
        QFile::remove(FName);
}

void TTargetTempFile::renameToTarget()
{
    const QByteArray name = QFile::encodeName(FName);
    const QByteArray target = QFile::encodeName(FWritten);
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)
        && ::chmod(name.constData(), existing.st_mode & 07777) != 0)
        throw EWriteError(FTarget, ErrnoText(errno));
    // rename() replaces an existing target in one step.
    if (std::rename(name.constData(), target.constData()) != 0)
        throw EWriteError(FTarget, ErrnoText(errno));
    FName.clear();
}
