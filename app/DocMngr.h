#pragma once

#include <QString>

#include <QtGlobal>

class TEncoding;

// The file behind a document (a query tab's SQL text, or the main window's
// workspace): its name, the encoding it was read or written in, whether it
// opened for writing, and a snapshot of its attributes taken at the last load
// or save. From the snapshot it answers whether the file is marked read-only
// and whether something else has changed it since.
//
// Read-only means the owner's write bit is clear in the snapshot's mode (the
// mode bits, not the access test: a process of the superuser may write any
// file). Changes are told by the last-write time, to the nanosecond.
//
// One thread at a time. Encodings are the shared instances of EncodingMngr.h,
// never owned.
class TFileInfo
{
public:
    TFileInfo();
    virtual ~TFileInfo();

    // No name, no encoding, flags false, snapshot zeroed, CanWrite true. The
    // name the last snapshot belongs to is kept.
    void Clear();

    // Set the fields named, then take a new snapshot of Filename. A file that
    // cannot be examined (missing, no access) raises EFOpenError naming the
    // system's reason; the snapshot is then zeroed.
    void UpdateFileInfo(const QString &AFilename, const TEncoding *AEncoding, bool ACanWrite);
    void UpdateFileInfo(const TEncoding *AEncoding);
    void UpdateFileInfo();

    // True only when Filename is not empty, equals the snapshot's name
    // exactly, the file can be examined now and its last-write time differs
    // from the snapshot's. Never raises.
    bool HasFileChanged() const;

    // Reads a whole text file and makes it this document's file: Clear, then
    // Filename := FileName; CanWrite tells whether the file opened for
    // writing (it is opened read-write, never truncated); the text is read by
    // LoadStringFromFile (a byte-order mark, else DefaultEncoding, else UTF-8
    // without a mark for ASCII or valid UTF-8 and "ANSI" for the rest, with the
    // mark left out of the text); Encoding := the encoding used; a snapshot is
    // taken. Read errors raise as LoadStringFromFile's do, and bytes the
    // encoding cannot read raise EEncodingError (the fields then hold the
    // name, CanWrite and no encoding).
    QString LoadFileToString(const QString &FileName, const TEncoding *DefaultEncoding);

    const QString &Filename() const { return FFilename; }
    void SetFilename(const QString &Value) { FFilename = Value; }
    const TEncoding *Encoding() const { return FEncoding; }
    void SetEncoding(const TEncoding *Value) { FEncoding = Value; }
    bool WasPromptedForReload() const { return FWasPromptedForReload; }
    void SetWasPromptedForReload(bool Value) { FWasPromptedForReload = Value; }
    bool CanWrite() const { return FCanWrite; }
    // The owner's write bit is clear in the snapshot; false without one.
    bool FileReadOnly() const;

    // Flags for the owner; nothing here sets them.
    bool IsTemporaryFile = false;
    bool IsEncrypted = false;

private:
    // What the snapshot keeps of the file's status.
    struct TFileAttributes
    {
        bool Valid = false;
        quint32 Mode = 0;
        qint64 Size = 0;
        qint64 LastWriteSec = 0;
        qint64 LastWriteNsec = 0;
    };

    static bool ReadAttributes(const QString &FileName, TFileAttributes &Attributes, int *Error);
    void RefreshFileAttributes();

    QString FFilename;
    const TEncoding *FEncoding = nullptr;
    bool FCanWrite = true;
    bool FWasPromptedForReload = false;
    TFileAttributes FFileAttributeData;
    QString FFileAttributesFilename;
};
