#include "core/gui/FontAdapter.h"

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
