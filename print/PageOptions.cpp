#include "print/PageOptions.h"

#include "core/format/NumberParse.h"

double MarginTextToInches(const QString &Text, const TFormatSettings &Settings)
{
    qsizetype n = 0;
    while (n < Text.size() && ((Text[n] >= u'0' && Text[n] <= u'9') || Text[n] == u',' || Text[n] == u'.'))
        ++n;
    double value = 0;
    if (!TryStrToFloat(Text.left(n), value, Settings))
        return 1.0;
    if (Text.contains(u"mm"))
        return value / 25.4;
    // Centimetres as the page options dialog converts them: a margin typed as
    // "2cm" is never taken for 2 inches.
    if (Text.contains(u"cm"))
        return value / 2.54;
    return value;
}
