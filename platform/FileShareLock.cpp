#include "platform/FileShareLock.h"

#include <QFileDevice>

#include <cerrno>
#include <sys/file.h>

namespace FileShareLock {

bool tryLockForWriting(QFileDevice &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return false;
    // flock, not fcntl: fcntl locks belong to the process, so a second
    // descriptor in the same process would not see the first one's lock.
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace FileShareLock
