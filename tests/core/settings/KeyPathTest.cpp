/*
 * Checks the rules for absolute and relative key paths and the joining of the two. Each row pairs
 * a path with the exact message expected, or with empty text if the path is valid, and a helper
 * turns the exception into that text. Comparing messages also fixes which rule is reported when a
 * path breaks several.
 */
#include "core/settings/KeyPath.h"

#include <gtest/gtest.h>

namespace {

const char *const kEmptyAbs = "Absolute key path cannot be empty.";
const char *const kNoStart = "Absolute key path must start with \"\\\".";
const char *const kAbsEnd = "Absolute key path must not end with \"\\\".";
const char *const kEmptyRel = "Relative key path cannot be empty.";
const char *const kRelStart = "Relative key path must not start with \"\\\".";
const char *const kRelEnd = "Relative key path must not end with \"\\\".";
const char *const kDouble = "Key path contains duplicate \"\\\" characters.";

// The message raised, or "" when the check passes.
template <typename F>
std::string raised(F check)
{
    // An exception of another type is not caught here, so it fails the test instead of passing for
    // a path error.
    try {
        check();
    } catch (const EOLKeyPathError &e) {
        return e.what();
    }
    return {};
}

TEST(KeyPath, AbsolutePaths)
{
    struct Case { const char *path; const char *message; };
    // A single backslash is the root and is allowed, although it also ends with one. Two
    // backslashes break the rules on the end and on duplicates, and the end is reported.
    const Case cases[] = {
        {"\\Software\\Olvarin\\Skarvel2", ""},
        {"\\", ""},
        {"\\A", ""},
        {"", kEmptyAbs},
        {"Software\\Olvarin", kNoStart},
        {"\\Software\\", kAbsEnd},
        {"\\\\", kAbsEnd},
        {"\\Software\\\\Olvarin", kDouble},
        {"\\\\Software", kDouble},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raised([&] { CheckAbsoluteKeyPath(QString::fromLatin1(c.path)); }), c.message) << c.path;
}

TEST(KeyPath, RelativePaths)
{
    struct Case { const char *path; const char *message; };
    // A single backslash is no valid relative path; it breaks the start and end rules, and the
    // start is reported.
    const Case cases[] = {
        {"Options", ""},
        {"Export Options\\Sub", ""},
        {"", kEmptyRel},
        {"\\Options", kRelStart},
        {"Options\\", kRelEnd},
        {"\\", kRelStart},
        {"A\\\\B", kDouble},
    };
    for (const Case &c : cases)
        EXPECT_EQ(raised([&] { CheckRelativeKeyPath(QString::fromLatin1(c.path)); }), c.message) << c.path;
}

TEST(KeyPath, JoinChecksBothSides)
{
    struct Case { const char *abs; const char *rel; const char *joined; const char *message; };
    // Joining to the root adds no second separator, so "\" and "Software" give "\Software" and not
    // a path with a duplicate.
    const Case cases[] = {
        {"\\Software\\Olvarin\\Skarvel2", "Options", "\\Software\\Olvarin\\Skarvel2\\Options", ""},
        {"\\Software", "A\\B", "\\Software\\A\\B", ""},
        {"\\", "Software", "\\Software", ""},
        {"\\Software\\", "Options", "", kAbsEnd},
        {"\\Software", "A\\\\B", "", kDouble},
        {"\\Software", "", "", kEmptyRel},
        {"", "Options", "", kEmptyAbs},
    };
    for (const Case &c : cases) {
        // Stays empty when the join raises, because the assignment is then never reached; the
        // failing rows expect just that.
        QString joined;
        EXPECT_EQ(raised([&] { joined = JoinKeyPath(QString::fromLatin1(c.abs), QString::fromLatin1(c.rel)); }),
                  c.message) << c.abs << " + " << c.rel;
        EXPECT_EQ(joined, QString::fromLatin1(c.joined));
    }
}

} // namespace
