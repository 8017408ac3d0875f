#pragma once

#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

// What the font tests may expect of the machine's fonts, whichever font
// packages it has. UI thread only.
namespace OLTest {

// Whether an installed family with Latin letters is fixed-pitch: a machine
// without one cannot show a fixed-pitch face, whatever the program asks for.
inline bool FixedPitchFamilyInstalled()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    for (const QString &family : families) {
        if (QFontDatabase::isFixedPitch(family))
            return true;
    }
    return false;
}

// Whether `family` is fixed-pitch as the font database knows it, or no
// installed family is.
inline bool FixedPitchWhereInstalled(const QString &family)
{
    return QFontDatabase::isFixedPitch(family) || !FixedPitchFamilyInstalled();
}

// The family a font really shows in.
inline QString ShownFamily(const QFont &font)
{
    return QFontInfo(font).family();
}

} // namespace OLTest
