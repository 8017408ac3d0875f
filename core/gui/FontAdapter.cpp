#include "core/gui/FontAdapter.h"

#include <QFontInfo>
#include <QStringList>

void ApplyFontDesc(const TFontDesc &desc, QFont &font)
{
    if (!desc.Name.isEmpty())
        font.setFamily(desc.Name);
    if (desc.Size > 0)
        font.setPointSize(desc.Size);
    font.setBold(desc.Style & fsBold);
    font.setItalic(desc.Style & fsItalic);
    font.setUnderline(desc.Style & fsUnderline);
    font.setStrikeOut(desc.Style & fsStrikeOut);
}

TFontDesc FontDescFromQFont(const QFont &font, TColor color)
{
    TFontDesc desc;
    desc.Name = font.family();
    desc.Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    desc.Style = (font.bold() ? fsBold : 0u) | (font.italic() ? fsItalic : 0u)
                 | (font.underline() ? fsUnderline : 0u) | (font.strikeOut() ? fsStrikeOut : 0u);
    desc.Color = color;
    return desc;
}

QString FixedPitchFamily()
{
    // The face the platform font resolves to ("DejaVu Sans Mono"), not its
    // alias ("monospace").
    const QString platform = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    if (QFontDatabase::isFixedPitch(platform))
        return platform;
    const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    for (const QString &family : families) {
        if (!QFontDatabase::isPrivateFamily(family) && QFontDatabase::isFixedPitch(family))
            return family;
    }
    return platform;
}

QString InstalledFamily(const QString &family, QFontDatabase::SystemFont fallback)
{
    if (!family.isEmpty() && QFontDatabase::hasFamily(family))
        return family;
    if (fallback == QFontDatabase::FixedFont)
        return FixedPitchFamily();
    // The face the platform font resolves to ("DejaVu Sans Mono"), not its
    // alias ("monospace").
    return QFontInfo(QFontDatabase::systemFont(fallback)).family();
}

QFont InstalledFont(const QFont &font, QFontDatabase::SystemFont fallback)
{
    const QString family = InstalledFamily(font.family(), fallback);
    if (family == font.family())
        return font;
    QFont installed = font;
    installed.setFamilies(QStringList{family});
    return installed;
}
