/*
 * Collects log lines in memory and writes them in batches to a file named after the day. Write
 * compares the clock's day with the stored one, switches files on a change and empties the buffer
 * once it is full enough. Opening tries the day's plain name, then numbered ones, and accepts a
 * file only with its writer lock. Writer, buffer and day string are shared state under one lock,
 * which the private helpers expect to be held already.
 */
#include "core/log/LoggerSub.h"

#include "core/format/DateTimeFormat.h"
#include "core/io/FileErrors.h"
#include "platform/FileShareLock.h"
#include "platform/PrivatePaths.h"

#include <QDir>
#include <QtDebug>

namespace {

constexpr qsizetype BufferSize = 4096;
constexpr int MaxNumberedNames = 99;
const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray LineBreak("\r\n");

constexpr auto FilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Unbuffered leaves FBuffer as the only buffer in the process, so writeOut passes the bytes
// straight to the system.
constexpr auto OpenMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

} // namespace

TFileLogger::TFileLogger(const QString &filePath, const QString &fileBase, const QString &fileExt, TClock clock)
    : FFilePath(filePath)
    , FFileExt(fileExt)
    , FFileBase(fileBase)
    , FClock(clock ? std::move(clock) : TClock([] { return QDateTime::currentDateTime(); }))
{
    FBuffer.reserve(BufferSize + 256);
    // Must precede openWriter, which builds the file name from this day.
    FDateString = dayNow();
    QString error;
    if (!PrivatePaths::makePath(filePath, &error))
        throw EFCreateError(filePath, error);
    openWriter();
}

TFileLogger::~TFileLogger()
{
    std::lock_guard guard(FLock);
    closeWriter();
}

// Write calls this with the lock held, so a clock that called back into the logger would deadlock.
QString TFileLogger::dayNow() const
{
    static const TDateTimeFormat day(QStringLiteral("yyyymmdd"), TFormatSettings::Invariant());
    return day.format(FClock());
}

QString TFileLogger::currentFileName() const
{
    std::lock_guard guard(FLock);
    return FWriter ? FWriter->fileName() : QString();
}

bool TFileLogger::useFile(std::unique_ptr<QFile> file)
{
    if (!FileShareLock::tryLockForWriting(*file))
        return false;
    const bool empty = file->size() == 0;
    file->seek(file->size());
    FWriter = std::move(file);
    // The mark goes out with the first batch, ahead of every line; a file that gets no lines still
    // receives it on closing.
    if (empty)
        FBuffer.prepend(Utf8Bom);
    return true;
}

void TFileLogger::openWriter()
{
    const QDir folder(FFilePath);
    const QString stem = FFileBase + u'_' + FDateString;
    const QString plain = folder.filePath(stem + FFileExt);

    // The day's file is reused unless another writer holds it.
    auto existing = std::make_unique<QFile>(plain);
    if (existing->open(OpenMode | QIODevice::ExistingOnly)) {
        if (useFile(std::move(existing)))
            return;
    } else if (QFile::exists(plain)) {
        throw EFOpenError(plain, existing->errorString());
    }

    // A new file that must not exist yet: a stale numbered file of an earlier
    // run is passed over rather than shared.
    for (int n = 0; n <= MaxNumberedNames; ++n) {
        // Example: if the plain file is held and "_1" is left from an earlier run, both fail as
        // existing names and "_2" is created.
        const QString name = n == 0 ? plain : folder.filePath(stem + u'_' + QString::number(n) + FFileExt);
        auto file = std::make_unique<QFile>(name);
        if (file->open(OpenMode | QIODevice::NewOnly, FilePermissions)) {
            if (useFile(std::move(file)))
                return;
            continue;   // another writer took it between creation and lock
        }
        // A failure on a name that does not exist is no clash, and further numbers would not help.
        if (!QFile::exists(name))
            throw EFCreateError(name, file->errorString());
    }
    throw EFCreateError(folder.filePath(stem + QStringLiteral("_*") + FFileExt),
                        QStringLiteral("Every numbered name of the day is in use."));
}

void TFileLogger::writeOut()
{
    if (FBuffer.isEmpty() || !FWriter)
        return;
    if (FWriter->write(FBuffer) != FBuffer.size())
        report(QStringLiteral("Cannot write \"%1\": %2").arg(FWriter->fileName(), FWriter->errorString()));
    // Lines that could not be written are dropped rather than piled up.
    FBuffer.clear();
}

void TFileLogger::closeWriter()
{
    writeOut();
    FWriter.reset();
}

void TFileLogger::report(const QString &problem)
{
    if (FReported)
        return;
    FReported = true;
    qWarning().noquote() << "Log file:" << problem;
}

void TFileLogger::Write(const QString &text, bool leadingLineBreak, bool trailingLineBreak)
{
    // Built before the lock is taken, to keep other threads waiting less.
    QByteArray line;
    if (leadingLineBreak)
        line += LineBreak;
    line += text.toUtf8();
    if (trailingLineBreak)
        line += LineBreak;
    line += LineBreak;

    std::lock_guard guard(FLock);
    const QString today = dayNow();
    if (today.compare(FDateString, Qt::CaseInsensitive) != 0) {
        FDateString = today;
        // Writes the held lines to the old day's file before the new one is opened.
        closeWriter();
    }
    // Also true after an earlier failed open, so each later line tries again; the line that meets
    // the failure is dropped.
    if (!FWriter) {
        try {
            openWriter();
        } catch (const Exception &e) {
            report(e.message());
            return;
        }
    }
    FBuffer += line;
    // With 4000 bytes held, a line of 120 makes 4120, and all of it is written at once, so lines
    // are not split between batches.
    if (FBuffer.size() >= BufferSize)
        writeOut();
}

void TFileLogger::Flush()
{
    std::lock_guard guard(FLock);
    writeOut();
}
