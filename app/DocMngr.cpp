/*
 * Tracks one file's name, encoding and last known attributes. Loading or updating ends in
 * RefreshFileAttributes, which takes a snapshot through stat; HasFileChanged later reads the
 * attributes again and compares the times. The snapshot remembers which name it was taken for, so
 * a name set without a new snapshot is not compared against another file's times.
 */
#include "app/DocMngr.h"

#include "core/io/FileErrors.h"
#include "core/io/FileUtils.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

TFileInfo::TFileInfo()
{
    Clear();
}

TFileInfo::~TFileInfo() = default;

void TFileInfo::Clear()
{
    FFilename.clear();
    FEncoding = nullptr;
    IsTemporaryFile = false;
    IsEncrypted = false;
    FWasPromptedForReload = false;
    FFileAttributeData = TFileAttributes();
    FCanWrite = true;
}

// The fields are set before the snapshot, so they keep the new values even when the snapshot
// raises.
void TFileInfo::UpdateFileInfo(const QString &AFilename, const TEncoding *AEncoding, bool ACanWrite)
{
    FFilename = AFilename;
    FEncoding = AEncoding;
    FCanWrite = ACanWrite;
    RefreshFileAttributes();
}

void TFileInfo::UpdateFileInfo(const TEncoding *AEncoding)
{
    FEncoding = AEncoding;
    RefreshFileAttributes();
}

void TFileInfo::UpdateFileInfo()
{
    RefreshFileAttributes();
}

bool TFileInfo::ReadAttributes(const QString &FileName, TFileAttributes &Attributes, int *Error)
{
    // QFileInfo gives times in milliseconds only; a save within the same
    // millisecond as the snapshot must still count as a change.
    struct stat st;
    // The empty name is tested first, and stat is then not called; errno would be stale, so ENOENT
    // is reported instead.
    if (FileName.isEmpty() || ::stat(QFile::encodeName(FileName).constData(), &st) != 0) {
        if (Error)
            *Error = FileName.isEmpty() ? ENOENT : errno;
        return false;
    }
    Attributes.Valid = true;
    Attributes.Mode = st.st_mode;
    Attributes.Size = st.st_size;
    Attributes.LastWriteSec = st.st_mtim.tv_sec;
    Attributes.LastWriteNsec = st.st_mtim.tv_nsec;
    return true;
}

void TFileInfo::RefreshFileAttributes()
{
    FFileAttributesFilename = FFilename;
    TFileAttributes attributes;
    int error = 0;
    if (!ReadAttributes(FFilename, attributes, &error)) {
        // A snapshot that failed must not keep the previous file's times, or
        // a later change test would compare against another file.
        FFileAttributeData = TFileAttributes();
        throw EFOpenError(FFilename, QString::fromLocal8Bit(std::strerror(error)));
    }
    FFileAttributeData = attributes;
    // Reached only after a successful snapshot: the new times are the reference now, so a later
    // change may prompt again.
    FWasPromptedForReload = false;
}

// A missing or unreadable file counts as unchanged. Size and mode are not compared, so a change of
// permissions alone gives false.
bool TFileInfo::HasFileChanged() const
{
    if (FFilename.isEmpty() || FFilename != FFileAttributesFilename)
        return false;
    TFileAttributes now;
    if (!ReadAttributes(FFilename, now, nullptr))
        return false;
    return now.LastWriteSec != FFileAttributeData.LastWriteSec
        || now.LastWriteNsec != FFileAttributeData.LastWriteNsec;
}

bool TFileInfo::FileReadOnly() const
{
    // Mode 0444 gives true and 0644 gives false.
    return FFileAttributeData.Valid && (FFileAttributeData.Mode & S_IWUSR) == 0;
}

QString TFileInfo::LoadFileToString(const QString &FileName, const TEncoding *DefaultEncoding)
{
    Clear();
    FCanWrite = false;
    FFilename = FileName;
    {
        // Read-write, not write-only: opening for writing alone would
        // truncate the file.
        QFile probe(FileName);
        // The probe closes at the end of its block, before the text is read. A failed open is no
        // error here; it just leaves FCanWrite false.
        FCanWrite = probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    }
    const TEncoding *encoding = DefaultEncoding;
    QString text = LoadStringFromFile(FileName, encoding, true);
    // Assigned only after the read succeeded; until then Clear has left the encoding null.
    FEncoding = encoding;
    RefreshFileAttributes();
    return text;
}
