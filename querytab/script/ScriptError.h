#pragma once

#include "platform/Exception.h"

#include <QString>

// How a script command fails: seWarning is only logged and the statement goes
// on; seError is shown with the statement and ends the run; seAbort ends the
// run silently (a prompt the user cancelled).
enum TScriptErrorType { seWarning, seError, seAbort };

// The failure of a script command. An empty message becomes "Unsupported
// script statement: "; a warning always carries "Unsupported script
// statement:", whatever message it was given.
class EScriptError : public Exception
{
public:
    EScriptError(const QString &message, TScriptErrorType errorType);

    TScriptErrorType errorType() const noexcept { return FErrorType; }

private:
    TScriptErrorType FErrorType;
};
