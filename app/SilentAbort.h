#pragma once

#include "platform/Exception.h"

// The silent abort: an action stops here and the user has been told already
// (or needs no message). The main window's exception handler swallows it.
class EAbort : public Exception
{
public:
    EAbort()
        : Exception(QStringLiteral("Operation aborted"))
    {
    }
};
