/*
 * Settles the message before the base Exception is built, so whoever catches the error reads the
 * final text and takes the way to react from errorType().
 */
#include "querytab/script/ScriptError.h"

namespace {

QString scriptErrorMessage(const QString &message, TScriptErrorType errorType)
{
    if (errorType == seWarning)
        return QStringLiteral("Unsupported script statement:");
    if (message.isEmpty())
        return QStringLiteral("Unsupported script statement: ");
    return message;
}

} // namespace

EScriptError::EScriptError(const QString &message, TScriptErrorType errorType)
    : Exception(scriptErrorMessage(message, errorType)), FErrorType(errorType)
{
}
