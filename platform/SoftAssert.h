#pragma once

#include <QtGlobal>

// Soft assertions for programmer errors: a broken invariant is logged with its
// file and line and the code recovers with the given action, instead of the
// program dying in front of a user with unsaved text.
//
//   OL_ASSERT(index >= 0, return false);

namespace Olvarin {
void softAssertFailed(const char *condition, const char *file, int line) noexcept;
} // namespace Olvarin

#define OL_ASSERT(cond, action)                                                 \
    if (Q_LIKELY(cond)) {                                                       \
    } else {                                                                    \
        ::Olvarin::softAssertFailed(#cond, __FILE__, __LINE__);                 \
        action;                                                                 \
    }                                                                           \
    do {                                                                        \
    } while (false)
