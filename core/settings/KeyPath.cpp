/*
 * Validates settings key paths and joins an absolute one with a relative one. Each check goes from
 * empty text to the ends and then to doubled separators, throwing EOLKeyPathError at the first
 * broken rule.
 */
#include "core/settings/KeyPath.h"

namespace {

void checkNoDuplicateSeparator(const QString &path)
{
    if (path.contains(QStringLiteral("\\\\")))
        throw EOLKeyPathError(QStringLiteral("Key path contains duplicate \"\\\" characters."));
}

} // namespace

void CheckAbsoluteKeyPath(const QString &path)
{
    if (path.isEmpty())
        throw EOLKeyPathError(QStringLiteral("Absolute key path cannot be empty."));
    if (!path.startsWith(u'\\'))
        throw EOLKeyPathError(QStringLiteral("Absolute key path must start with \"\\\"."));
    // The length test lets the root through, a single backslash that both starts and ends the
    // path.
    if (path.size() > 1 && path.endsWith(u'\\'))
        throw EOLKeyPathError(QStringLiteral("Absolute key path must not end with \"\\\"."));
    checkNoDuplicateSeparator(path);
}

void CheckRelativeKeyPath(const QString &path)
{
    if (path.isEmpty())
        throw EOLKeyPathError(QStringLiteral("Relative key path cannot be empty."));
    if (path.startsWith(u'\\'))
        throw EOLKeyPathError(QStringLiteral("Relative key path must not start with \"\\\"."));
    if (path.endsWith(u'\\'))
        throw EOLKeyPathError(QStringLiteral("Relative key path must not end with \"\\\"."));
    checkNoDuplicateSeparator(path);
}

QString JoinKeyPath(const QString &absolutePath, const QString &relativePath)
{
    // Both parts are checked first, so the result needs no check of its own: "\Base" and
    // "Sub\Leaf" give "\Base\Sub\Leaf".
    CheckAbsoluteKeyPath(absolutePath);
    CheckRelativeKeyPath(relativePath);
    // Below the root the separator is already there; doubling it would make a
    // path the checks above refuse.
    if (absolutePath.size() == 1)
        return absolutePath + relativePath;
    return absolutePath + u'\\' + relativePath;
}
