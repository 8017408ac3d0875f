#pragma once

#include "core/format/ConvertError.h"

#include <gtest/gtest.h>

#include <functional>

// Checks that Call raises EConvertError with exactly Message, in the message
// and in what().
inline void expectConvertError(const std::function<void()> &call, const char *message)
{
    try {
        call();
        ADD_FAILURE() << "no error for: " << message;
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(message));
        EXPECT_STREQ(e.what(), message);
    }
}
