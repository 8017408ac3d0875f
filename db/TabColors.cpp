/*
 * Turns tab colour names into indexes and colours through two constant lists kept in step, where a
 * colour sits one position before its name.
 */
#include "db/TabColors.h"

namespace {

// Red takes the lowest byte: rgb(255, 208, 0) gives 0x00D0FF.
constexpr TColor rgb(int red, int green, int blue)
{
    return TColor(red | (green << 8) | (blue << 16));
}

} // namespace

const QStringList &TabColorNames()
{
    static const QStringList names{
        QStringLiteral("None"),        QStringLiteral("Light Red"),    QStringLiteral("Light Yellow"),
        QStringLiteral("Light Blue"),  QStringLiteral("Light Green"),  QStringLiteral("Light Orange"),
        QStringLiteral("Light Purple"),
    };
    return names;
}

const std::array<TColor, 6> &TabColorValues()
{
    static constexpr std::array<TColor, 6> values{
        rgb(255, 192, 192), rgb(255, 255, 160), rgb(137, 207, 240),
        rgb(160, 255, 160), rgb(255, 208, 0),   rgb(255, 160, 255),
    };
    return values;
}

int ColorNameToIndex(const QString &Name)
{
    const QStringList &names = TabColorNames();
    // Starts at 1, so "None" gives 0 just as an unknown name does, and ColorNameToColor falls back
    // to its default.
    for (int i = 1; i < names.size(); ++i) {
        if (names[i] == Name)
            return i;
    }
    return 0;
}

TColor ColorNameToColor(const QString &Name, TColor Default)
{
    const int index = ColorNameToIndex(Name);
    return index > 0 ? TabColorValues()[size_t(index - 1)] : Default;
}
