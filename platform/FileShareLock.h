#pragma once

class QFileDevice;

// Stand-in for Windows' "others may read, not write" sharing of an open file:
// an exclusive flock() on the file's descriptor, taken without waiting. Other
// processes, and other descriptors of this process, fail to take it while the
// file stays open, so a second writer knows to use another file. It binds only
// writers that ask for it; readers are never kept out. Thread-safe.
namespace FileShareLock {

// True when `file` (open) is now locked for this descriptor; false when some
// other descriptor holds the file. Closing the file releases the lock.
bool tryLockForWriting(QFileDevice &file);

} // namespace FileShareLock
