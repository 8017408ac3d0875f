/*
 * Appends encoded text to a file on demand, turning failures into a false result and a stored
 * message. AddLine leads to Add, which opens the file if needed, encodes the text and hands the
 * bytes to appendWhole. Opening settles the encoding, takes the writer lock and only then empties
 * a file that is to be replaced. The log variant stamps the line and renames an oversized file
 * before writing.
 */
#include "core/log/LogFile.h"

#include "core/io/EncodingMngr.h"
#include "platform/FileShareLock.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

// The encoding set here is provisional: open() may swap it for the one found in the file, so
// Encoding() can differ afterwards.
TIncrementalTextFile::TIncrementalTextFile(const QString &fileName, bool append, bool keepOpen,
                                           const TEncoding *encoding, bool matchEncodingOfExistingFile,
                                           int maxFileSize)
    : FFilename(fileName)
    , FAppend(append)
    , FKeepOpen(keepOpen)
    , FMaxFileSize(maxFileSize)
    , FEncoding(encoding ? encoding : TEncoding::ANSI())
    , FMatchEncodingOfExistingFile(matchEncodingOfExistingFile)
{
}

TIncrementalTextFile::~TIncrementalTextFile()
{
    close();
}

void TIncrementalTextFile::close()
{
    FFileStream.reset();
}

bool TIncrementalTextFile::open()
{
    if (FFilename.isEmpty())
        return false;
    try {
        const bool exists = QFileInfo::exists(FFilename);
        if (exists) {
            const TEncoding *found = DetectFileEncoding(FFilename);
            if (found && (FAppend || FMatchEncodingOfExistingFile))
                FEncoding = found;
        }
        // Replacing happens on the first open only: a later open of the same
        // object continues the file it started.
        const bool replace = !exists || (!FAppend && !FOpenedBefore);
        if (!exists) {
            const QString folder = QFileInfo(FFilename).absolutePath();
            if (!QDir().mkpath(folder)) {
                FErrorMessage = QStringLiteral("Cannot create folder \"%1\".").arg(folder);
                return false;
            }
        }
        // ReadWrite creates a missing file but does not truncate an existing one, so the old
        // content survives until the lock is held.
        auto file = std::make_unique<QFile>(FFilename);
        if (!file->open(QIODevice::ReadWrite)) {
            FErrorMessage = QStringLiteral("Cannot %1 file \"%2\". %3")
                                .arg(exists ? QStringLiteral("open") : QStringLiteral("create"), FFilename,
                                     file->errorString());
            return false;
        }
        // Others may read the file but not write it while it is open. Asked
        // before anything is replaced, so that the file of another writer (a
        // second spool, the other program) stays whole.
        if (!FileShareLock::tryLockForWriting(*file)) {
            FErrorMessage = QStringLiteral("Cannot open file \"%1\". Another writer has it open.")
                                .arg(FFilename);
            return false;
        }
        if (replace) {
            const QByteArray preamble = FEncoding->preamble();
            // The flush brings a failed preamble write to light here, while the open can still be
            // refused.
            if (!file->resize(0) || file->write(preamble) != preamble.size() || !file->flush()) {
                FErrorMessage = QStringLiteral("Cannot write file \"%1\". %2").arg(FFilename, file->errorString());
                return false;
            }
        }
        // Reached only on success: a failed attempt leaves FOpenedBefore unset, so the next try
        // still replaces the file when append is off.
        FFileStream = std::move(file);
        FOpenedBefore = true;
        return true;
    } catch (const Exception &e) {
        close();
        FErrorMessage = e.message();
        return false;
    }
}

// With append off, a first open made here already empties an existing file; an Add after it
// continues the new one.
bool TIncrementalTextFile::TestOpen()
{
    const bool opened = FFileStream || open();
    if (!FKeepOpen)
        close();
    return opened;
}

// Every write goes straight to the file (each Add is on disk when it
// returns). A write the disk takes only part of (a full disk, a size limit)
// is taken back, so that the file ends with whole texts.
bool TIncrementalTextFile::appendWhole(const QByteArray &bytes, QString &reason)
{
    if (!FFileStream->flush()) {
        reason = FFileStream->errorString();
        return false;
    }
    const int fd = FFileStream->handle();
    // The length before this text is the point to cut back to. The raw writes below bypass QFile's
    // buffer, hence the flush above.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        reason = qt_error_string(errno);
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Example: end is 1000 and 120 of 300 bytes were taken when the disk filled, so the file
        // is cut back to 1000. The descriptor's offset stays at 1120, but the next call seeks to
        // the end first.
        if (n <= 0) {
            reason = n < 0 ? qt_error_string(errno) : QStringLiteral("Nothing could be written.");
            if (done > 0 && ::ftruncate(fd, end) != 0)
                reason += QStringLiteral(" Part of the text stays in the file.");
            return false;
        }
        done += n;
    }
    return true;
}

bool TIncrementalTextFile::Add(const QString &message)
{
    if (FFilename.isEmpty())
        return false;
    if (!FFileStream && !open())
        return false;
    bool ok = false;
    try {
        // The whole text is encoded before the first byte is written, so a text the encoding
        // refuses adds nothing to the file.
        const QByteArray bytes = FEncoding->encode(message);
        QString reason;
        ok = appendWhole(bytes, reason);
        if (!ok)
            FErrorMessage = QStringLiteral("Cannot write file \"%1\". %2").arg(FFilename, reason);
    } catch (const Exception &e) {
        FErrorMessage = e.message();
    }
    if (!FKeepOpen)
        close();
    return ok;
}

bool TIncrementalTextFile::AddLine(const QString &message)
{
    return Add(message + QStringLiteral("\r\n"));
}

TLogFile::TLogFile(const QString &fileName, bool append, bool keepOpen, const TEncoding *encoding,
                   bool matchEncodingOfExistingFile, int maxFileSize, const TFormatSettings &settings)
    : TIncrementalTextFile(fileName, append, keepOpen, encoding, matchEncodingOfExistingFile, maxFileSize)
    , FStampFormat(QStringLiteral("ddddd tt"), settings)   // short date, long time
{
}

bool TLogFile::AddLine(const QString &message, bool showTime)
{
    if (LogFilename().isEmpty())
        return false;
    QString line;
    if (showTime)
        line = FStampFormat.format(FClock ? FClock() : QDateTime::currentDateTime()) + u' ';
    line += message;
    // Checked before the line is added, so the last line written may carry the file past the
    // limit.
    moveAsideWhenFull();
    return TIncrementalTextFile::AddLine(line);
}

void TLogFile::moveAsideWhenFull()
{
    if (MaxFileSize() <= 0)
        return;
    // With a limit of 1000, a file of 1000 bytes stays and one of 1001 is moved.
    const QFileInfo info(LogFilename());
    if (!info.exists() || info.size() <= MaxFileSize())
        return;
    // A descriptor kept open would go on writing into the renamed file; once closed, the next Add
    // opens the file by name.
    close();
    const QDateTime now = FClock ? FClock() : QDateTime::currentDateTime();
    static const TDateTimeFormat stamp(QStringLiteral("yyyy-mm-dd hh.nn.ss"), TFormatSettings::Invariant());
    // Dots replace the colons of the time: "run.txt" moved at 14:07:09 on 5 March 2024 becomes
    // "run - 2024-03-05 14.07.09.log".
    const QString aside = info.path() + u'/' + info.completeBaseName() + QStringLiteral(" - ")
                          + stamp.format(now) + QStringLiteral(".log");
    QFile::rename(LogFilename(), aside);
}
