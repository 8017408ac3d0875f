#include "platform/SoftAssert.h"

#include <QtGlobal>

namespace Olvarin {

void softAssertFailed(const char *condition, const char *file, int line) noexcept
{
    qWarning("SOFT ASSERT: \"%s\" in %s:%d", condition, file, line);
}

} // namespace Olvarin
