#pragma once

#include "platform/Exception.h"

#include <QString>

// Settings key paths. An absolute path (a key) starts with "\", does not end
// with "\" (the root "\" alone excepted) and never holds "\\". A relative path
// (a section such as "Options") neither starts nor ends with "\" and holds no
// "\\". The checks raise EOLKeyPathError with a fixed message before any store
// is touched. Pure functions.

class EOLKeyPathError : public Exception
{
public:
    using Exception::Exception;
};

void CheckAbsoluteKeyPath(const QString &path);
void CheckRelativeKeyPath(const QString &path);

// Checks both paths and returns them joined by "\".
QString JoinKeyPath(const QString &absolutePath, const QString &relativePath);
