#pragma once

#include "platform/Exception.h"

#include <QString>

// Failures of file input and output. Each message names the file and the
// system's reason, so that the user can act on it.

// "Cannot open file "<name>". <reason>"
class EFOpenError : public Exception
{
public:
    EFOpenError(const QString &fileName, const QString &reason);
};

// "Cannot create file "<name>". <reason>"
class EFCreateError : public Exception
{
public:
    EFCreateError(const QString &fileName, const QString &reason);
};

// "Cannot read file "<name>". <reason>"
class EReadError : public Exception
{
public:
    EReadError(const QString &fileName, const QString &reason);
};

// "Cannot write file "<name>". <reason>"
class EWriteError : public Exception
{
public:
    EWriteError(const QString &fileName, const QString &reason);
};
