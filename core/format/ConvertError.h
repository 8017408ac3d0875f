#pragma once

#include "platform/Exception.h"

// A text that does not convert to the number, date or time asked for, or a
// value that has no text form of the kind asked for. The message names the
// offending text, so it can be shown to the user as it is.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
