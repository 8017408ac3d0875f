#pragma once

#include "core/options/AppOptionHandler.h"

// The main window's boolean option `name`; `fallback` while the program has
// no option handler (early start-up, tests without one). UI thread.
inline bool boolOption(const char *name, bool fallback)
{
    const TAppOptionHandler *options = GetAppOptionHandler();
    return options ? options->GetBooleanOption(QLatin1String(name)) : fallback;
}
