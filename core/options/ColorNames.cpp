/*
 * Translates between numeric colours and their names through one constant table, which is searched
 * from the top in both directions. Reading text tries the names first and then an integer; writing
 * gives the name, or hexadecimal digits where the table has none. The display form starts from the
 * same lookup and splits the name into words. It is for showing only: "Maroon" is not accepted
 * back as a colour.
 */
#include "core/options/ColorNames.h"

#include "core/options/ValConvert.h"

#include <QHash>
#include <QStringList>

#include <iterator>

namespace {

struct ColorName
{
    TColor Color;
    const char *Name;
};

// The high byte keeps system colours apart from RGB values: sys(15) is 0xFF00000F, a negative
// TColor, and sys(0) is 0xFF000000, not the 0 of clBlack.
constexpr TColor sys(int index)
{
    return clSystemColor | index;
}

// The class library's table, in its order.
constexpr ColorName ColorNames[] = {
    {0x000000, "clBlack"},      {0x000080, "clMaroon"},      {0x008000, "clGreen"},
    {0x008080, "clOlive"},      {0x800000, "clNavy"},        {0x800080, "clPurple"},
    {0x808000, "clTeal"},       {0x808080, "clGray"},        {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},        {0x00FF00, "clLime"},        {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},       {0xFF00FF, "clFuchsia"},     {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},      {0xC0DCC0, "clMoneyGreen"},  {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},      {0xA4A0A0, "clMedGray"},
    {sys(10), "clActiveBorder"},          {sys(2), "clActiveCaption"},
    {sys(12), "clAppWorkSpace"},          {sys(1), "clBackground"},
    {sys(15), "clBtnFace"},               {sys(20), "clBtnHighlight"},
    {sys(16), "clBtnShadow"},             {sys(18), "clBtnText"},
    {sys(9), "clCaptionText"},            {clDefault, "clDefault"},
    {sys(27), "clGradientActiveCaption"}, {sys(28), "clGradientInactiveCaption"},
    {sys(17), "clGrayText"},              {sys(13), "clHighlight"},
    {sys(14), "clHighlightText"},         {sys(26), "clHotLight"},
    {sys(11), "clInactiveBorder"},        {sys(3), "clInactiveCaption"},
    {sys(19), "clInactiveCaptionText"},   {sys(24), "clInfoBk"},
    {sys(23), "clInfoText"},              {sys(4), "clMenu"},
    {sys(30), "clMenuBar"},               {sys(29), "clMenuHighlight"},
    {sys(7), "clMenuText"},               {clNone, "clNone"},
    {sys(0), "clScrollBar"},              {sys(21), "cl3DDkShadow"},
    {sys(22), "cl3DLight"},               {sys(5), "clWindow"},
    {sys(6), "clWindowFrame"},            {sys(8), "clWindowText"},
};

static_assert(std::size(ColorNames) == 52);

} // namespace

bool IdentToColor(const QString &ident, TColor &color)
{
    for (const ColorName &entry : ColorNames) {
        if (ident.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            color = entry.Color;
            return true;
        }
    }
    return false;
}

// Values are compared whole, so an RGB colour that merely looks the same on screen as a system
// colour does not get its name.
bool ColorToIdent(TColor color, QString &ident)
{
    for (const ColorName &entry : ColorNames) {
        if (entry.Color == color) {
            ident = QLatin1String(entry.Name);
            return true;
        }
    }
    return false;
}

// `color` is written only on success, so a caller's preset value survives text that is neither
// form.
bool TryStringToColor(const QString &text, TColor &color)
{
    if (IdentToColor(text, color))
        return true;
    int value = 0;
    if (!ValStrToInt(text, value))
        return false;
    color = value;
    return true;
}

QString ColorToString(TColor color)
{
    QString ident;
    if (ColorToIdent(color, ident))
        return ident;
    // The cast makes a negative colour print as its bit pattern: system number 25, which has no
    // row in the table, gives "$FF000019".
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QChar(u'0')).toUpper();
}

QString ColorDisplayName(TColor color)
{
    QString ident;
    if (!ColorToIdent(color, ident))
        return ColorToString(color);
    // "clGradientActiveCaption" -> "Gradient active caption": the words of
    // the name after "cl", the short forms spelt out.
    static const QHash<QString, QString> spelt = {
        {QStringLiteral("Btn"), QStringLiteral("button")},
        {QStringLiteral("Dk"), QStringLiteral("dark")},
        {QStringLiteral("Bk"), QStringLiteral("background")},
        {QStringLiteral("Med"), QStringLiteral("medium")},
    };
    const QString name = ident.mid(2);
    QStringList words;
    qsizetype start = 0;
    // A word ends before a capital that follows a small letter, or before the last capital of a
    // run when a small letter comes next: "3DDkShadow" splits into "3D", "Dk" and "Shadow". The
    // round with i equal to the size closes the last word; testing for it first keeps name[i] in
    // range.
    for (qsizetype i = 1; i <= name.size(); ++i) {
        const bool boundary = i == name.size()
                              || (name[i].isUpper()
                                  && (name[i - 1].isLower()
                                      || (name[i - 1].isUpper() && i + 1 < name.size() && name[i + 1].isLower())));
        if (!boundary)
            continue;
        const QString word = name.mid(start, i - start);
        // A word whose second character is not a small letter keeps its case, so "3D" stays while
        // "Shadow" becomes "shadow".
        words.append(spelt.value(word, word.size() > 1 && word[1].isLower() ? word.toLower() : word));
        start = i;
    }
    QString text = words.join(u' ');
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
