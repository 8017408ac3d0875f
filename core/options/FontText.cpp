/*
 * Converts a font description to and from one line of comma text, with the style set nested inside
 * it as a bracketed list. Position alone gives a field its meaning, so the reader's switch and the
 * writer's list must keep the same order.
 */
#include "core/options/FontText.h"

#include "core/text/DelimitedText.h"
#include "core/options/ValConvert.h"

namespace {

struct StyleName
{
    TFontStyle Style;
    const char *Name;
};

constexpr StyleName StyleNames[] = {
    {fsBold, "fsBold"},
    {fsItalic, "fsItalic"},
    {fsUnderline, "fsUnderline"},
    {fsStrikeOut, "fsStrikeOut"},
};

} // namespace

// "[fsBold,fsItalic]" gives 1 | 2 = 3; a repeated name changes nothing, since the bits are only
// or-ed in.
TFontStyles FontStylesFromText(const QString &text)
{
    if (text.size() < 2)
        return 0;
    QString inner = text;
    if (inner.startsWith(u'['))
        inner.remove(0, 1);
    if (inner.endsWith(u']'))
        inner.chop(1);
    TFontStyles styles = 0;
    for (const QString &item : CommaTextToStrings(inner)) {
        for (const StyleName &s : StyleNames)
            if (item.compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0)
                styles |= s.Style;
    }
    return styles;
}

// Names come out in table order, bits without a row are dropped, and 0 gives "[]".
QString FontStylesToText(TFontStyles styles)
{
    QStringList names;
    for (const StyleName &s : StyleNames)
        if (styles & s.Style)
            names.append(QLatin1String(s.Name));
    return u'[' + names.join(u',') + u']';
}

// Numbers and colours are converted into locals first, so a failing field leaves its member
// untouched: "Arial,x,[]" sets the name and returns 1.
int ApplyFontText(const QString &text, TFontDesc &font)
{
    const QStringList fields = CommaTextToStrings(text);
    int applied = 0;
    int number = 0;
    TColor color = 0;
    for (qsizetype i = 0; i < fields.size() && i < 5; ++i) {
        const QString &field = fields[i];
        switch (i) {
        case 0:
            font.Name = field;
            break;
        case 1:
            if (!ValStrToInt(field, number))
                return applied;
            font.Size = number;
            break;
        case 2:
            // This step cannot stop the loop: text without a known style gives the empty set and
            // still counts as applied.
            font.Style = FontStylesFromText(field);
            break;
        case 3:
            if (!TryStringToColor(field, color))
                return applied;
            font.Color = color;
            break;
        case 4:
            if (!ValStrToInt(field, number))
                return applied;
            font.Charset = number;
            break;
        }
        ++applied;
    }
    return applied;
}

QString FontDescToText(const TFontDesc &font)
{
    return StringsToCommaText({font.Name, QString::number(font.Size), FontStylesToText(font.Style),
                               ColorToString(font.Color), QString::number(font.Charset)});
}
