/*
 * Builds the message texts of the file exceptions: each constructor passes its own opening words
 * to one helper, so they share one format.
 */
#include "core/io/FileErrors.h"

namespace {

QString fileMessage(const char *what, const QString &fileName, const QString &reason)
{
    // Both values go in with one arg() call, so a file name that itself holds "%1" stays as it is.
    QString text = QStringLiteral("%1 \"%2\".").arg(QLatin1StringView(what), fileName);
    if (!reason.isEmpty())
        text += u' ' + reason;
    return text;
}

} // namespace

EFOpenError::EFOpenError(const QString &fileName, const QString &reason)
    : Exception(fileMessage("Cannot open file", fileName, reason))
{
}

EFCreateError::EFCreateError(const QString &fileName, const QString &reason)
    : Exception(fileMessage("Cannot create file", fileName, reason))
{
}

EReadError::EReadError(const QString &fileName, const QString &reason)
    : Exception(fileMessage("Cannot read file", fileName, reason))
{
}

EWriteError::EWriteError(const QString &fileName, const QString &reason)
    : Exception(fileMessage("Cannot write file", fileName, reason))
{
}
