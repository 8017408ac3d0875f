#include "db/access/ZExceptions.h"

EZSQLException::EZSQLException(const QString &message, const QString &sqlState, int errorCode,
                               int position, const QString &statement)
    : EZDatabaseError(message)
    , FSqlState(sqlState)
    , FErrorCode(errorCode)
    , FPosition(position)
    , FStatement(statement)
{
}

EZLibraryLoadError::EZLibraryLoadError(const QStringList &triedNames, const QString &loaderMessage)
    : EZDatabaseError(QStringLiteral("None of the dynamic libraries can be found or is not loadable: ")
                      + triedNames.join(QStringLiteral(", ")) + QStringLiteral(".")
                      + (loaderMessage.isEmpty() ? QString() : QStringLiteral(" ") + loaderMessage))
{
}

EZNotAvailableError::EZNotAvailableError(const QString &protocol)
    : EZDatabaseError(QStringLiteral("The protocol \"%1\" is not available on this platform.").arg(protocol))
{
}

EZSQLException ZNulInTextError(int parameter, const QString &holder)
{
    return EZSQLException(
        QStringLiteral("Parameter %1 contains a NUL character, which %2 cannot hold.").arg(parameter).arg(holder),
        QStringLiteral("22021"));
}
