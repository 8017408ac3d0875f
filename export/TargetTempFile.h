#pragma once

#include <QString>

// A new, empty file beside a target, in which the whole target is written
// before it takes the target's name: a failure leaves an existing target as
// it was. It is made as any new file is (the process's umask applies) and,
// renamed over an existing target, takes that target's permissions. A target
// that is a symbolic link stays one: the file it names (which may not exist
// yet) is the one written. Removed when this ends unless it was renamed.
//
// A target that exists and that the user may not write is refused, as the
// text exports refuse it, although renaming over it needs only the right to
// change its folder.
class TTargetTempFile
{
public:
    // Raises EFCreateError (naming the target) when no file can be made or
    // the target is refused (see RefuseReadOnlyTarget).
    explicit TTargetTempFile(const QString &target);
    // Raises EFCreateError naming `target` when it exists (past its links)
    // and the user may not write it.
    static void RefuseReadOnlyTarget(const QString &target);
    ~TTargetTempFile();
    TTargetTempFile(const TTargetTempFile &) = delete;
    TTargetTempFile &operator=(const TTargetTempFile &) = delete;

    const QString &name() const { return FName; }
    // Replaces the target in one step; raises EWriteError on failure.
    void renameToTarget();

private:
    QString FTarget;    // as given, for messages
    QString FWritten;   // the file the target names, past its links
    QString FName;
};
