#pragma once

#include "platform/Exception.h"

#include <QString>

#include <functional>

// The message of the Exception that f raises, or empty when it raises none.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}
