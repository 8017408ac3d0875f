#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// A program log: lines of text that any thread may write.
class ILog
{
public:
    virtual ~ILog() = default;
    // Writes CR LF (when `leadingLineBreak`), `text`, CR LF (when
    // `trailingLineBreak`) and a final CR LF. Never raises.
    virtual void Write(const QString &text, bool leadingLineBreak, bool trailingLineBreak) = 0;
    // Hands the buffered lines to the file. Never raises.
    virtual void Flush() = 0;
};

// A daily UTF-8 log file "<folder>/<base>_<yyyymmdd><ext>". When that file is
// held by another writer (another process, or another logger of this one),
// the day's first free numbered name "<base>_<yyyymmdd>_<n><ext>" (n = 1 to
// 99) that does not exist yet is created instead. A new or empty file starts
// with the UTF-8 byte-order mark; files are created user-only, and so are the
// folders made for them.
//
// Lines are buffered (4096 bytes) and reach the disk when the buffer fills, on
// Flush, at a change of day and on destruction: a crash loses at most the
// buffered lines. The first write of a new day closes the old file and opens
// the new day's.
//
// Thread-safe: Write and Flush hold the logger's lock for the whole write. A
// failure while writing (full disk, a file that cannot be opened at a change
// of day) never reaches the caller: it is reported once on standard error
// and the logger goes on trying with later lines.
class TFileLogger final : public ILog
{
public:
    using TClock = std::function<QDateTime()>;

    // Creates the folder (with its missing parents) and opens the day's file.
    // Raises EFCreateError / EFOpenError when either cannot be done. `clock`
    // gives the local time (the system clock when empty).
    TFileLogger(const QString &filePath, const QString &fileBase, const QString &fileExt, TClock clock = {});
    ~TFileLogger() override;

    void Write(const QString &text, bool leadingLineBreak, bool trailingLineBreak) override;
    void Flush() override;

    // The file written now (empty while none is open).
    QString currentFileName() const;

private:
    QString dayNow() const;
    void openWriter();          // raises
    void closeWriter();
    bool useFile(std::unique_ptr<QFile> file);
    void writeOut();
    void report(const QString &problem);

    mutable std::mutex FLock;
    QString FDateString;
    QString FFilePath;
    QString FFileExt;
    QString FFileBase;
    TClock FClock;
    std::unique_ptr<QFile> FWriter;
    QByteArray FBuffer;
    bool FReported = false;
};
