#include "grid/ColumnFormatNumeric.h"

QString QuoteNumberFormatLiteral(const QString &text)
{
    if (!text.contains(u'"'))
        return u'"' + text + u'"';
    if (!text.contains(u'\''))
        return u'\'' + text + u'\'';
    QString out;
    for (const QChar c : text)
        out += c == u'"' ? QStringLiteral("'\"'") : u'"' + QString(c) + u'"';
    return out;
}

QString TColumnFormatNumeric::GetFormatString(const TFormatSettings &settings) const
{
    QString mask = ThousandSeparator ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (DecimalPlaces > 0)
        mask += u'.' + QString(DecimalPlaces, u'0');
    if (!CurrencySymbol || settings.CurrencyString.isEmpty())
        return mask;
    const QString symbol = QuoteNumberFormatLiteral(settings.CurrencyString);
    switch (settings.CurrencyFormat) {
    case 1: return mask + symbol;
    case 2: return symbol + u' ' + mask;
    case 3: return mask + u' ' + symbol;
    default: return symbol + mask;
    }
}
