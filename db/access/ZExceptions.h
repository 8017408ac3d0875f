#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

// Errors of the database-access layer. Callers catch them by type:
//   EZDatabaseError        any failure of the layer; usage errors (unknown field,
//                          closed data set) are plain EZDatabaseError
//   EZSQLException         the server or client library refused something; carries
//                          the SQL state, the vendor code and the statement position
//   EZSQLConnectionLost    the connection died; the connection is closed afterwards
//   EZLibraryLoadError     the client library could not be loaded; its text begins
//                          "None of the dynamic libraries"
//   EZNotAvailableError    a protocol this platform has no driver for
//   EZConversionError      a value did not convert to the wanted type

class EZDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

class EZSQLException : public EZDatabaseError
{
public:
    // `position` is the 0-based UTF-16 index of the error in the caller's
    // statement text, -1 when unknown. The message already carries it in the
    // vendor's notation ("Position: N" line); the number is for callers in code.
    explicit EZSQLException(const QString &message, const QString &sqlState = QString(),
                            int errorCode = 0, int position = -1,
                            const QString &statement = QString());

    const QString &sqlState() const noexcept { return FSqlState; }
    int errorCode() const noexcept { return FErrorCode; }
    int position() const noexcept { return FPosition; }
    const QString &statement() const noexcept { return FStatement; }
    void setStatement(const QString &statement) { FStatement = statement; }

private:
    QString FSqlState;
    int FErrorCode;
    int FPosition;
    QString FStatement;
};

class EZSQLConnectionLost : public EZSQLException
{
public:
    using EZSQLException::EZSQLException;
};

// Both names that callers catch for a lost connection denote one type.
using EZDatabaseConnectionLostError = EZSQLConnectionLost;

class EZLibraryLoadError : public EZDatabaseError
{
public:
    // "None of the dynamic libraries can be found or is not loadable: a, b.
    //  <loader message>"
    EZLibraryLoadError(const QStringList &triedNames, const QString &loaderMessage);
};

class EZNotAvailableError : public EZDatabaseError
{
public:
    // "The protocol "oracle" is not available on this platform."
    explicit EZNotAvailableError(const QString &protocol);
};

class EZConversionError : public EZDatabaseError
{
public:
    using EZDatabaseError::EZDatabaseError;
};

// The error of a text value that holds a NUL character where `holder` would
// keep only the part before it: "Parameter 2 contains a NUL character,
// which PostgreSQL text cannot hold." (`parameter` 1-based; SQL state 22021,
// the standard's "character not in repertoire"). Raised before the value is
// sent, so nothing of the statement ran.
EZSQLException ZNulInTextError(int parameter, const QString &holder);
