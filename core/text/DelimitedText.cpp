#include "core/text/DelimitedText.h"

#include "core/text/TextUtils.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

} // namespace

QString StringsToDelimitedText(const QStringList &items, QChar delimiter, QChar quote, bool strictDelimiter)
{
    if (items.size() == 1 && items.first().isEmpty())
        return QString(2, quote);
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items[i];
        const bool needsQuotes = std::any_of(item.begin(), item.end(), [&](QChar c) {
            return c == delimiter || c == quote || c.isNull() || (!strictDelimiter && isBlank(c));
        });
        if (i > 0)
            out += delimiter;
        out += needsQuotes ? QuotedStr(item, quote) : item;
    }
    return out;
}

QStringList DelimitedTextToStrings(QStringView text, QChar delimiter, QChar quote, bool strictDelimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    const auto skipBlanks = [&] {
        if (!strictDelimiter)
            while (p < n && isBlank(text[p]))
                ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == quote) {
            item = ExtractQuotedStr(text, p, quote);
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != delimiter && (strictDelimiter || !isBlank(text[p])))
                ++p;
            item = text.mid(start, p - start).toString();
        }
        items.append(item);
        skipBlanks();
        if (p < n && text[p] == delimiter) {
            ++p;
            if (p == n)
                items.append(QString());
            skipBlanks();
        }
    }
    return items;
}

QString StringsToCommaText(const QStringList &items)
{
    return StringsToDelimitedText(items, u',', u'"', false);
}

QStringList CommaTextToStrings(QStringView text)
{
    return DelimitedTextToStrings(text, u',', u'"', false);
}

QString StringsToSemicolonText(const QStringList &items)
{
    return StringsToDelimitedText(items, u';', u'"', true);
}

QStringList SemicolonTextToStrings(QStringView text)
{
    return DelimitedTextToStrings(text, u';', u'"', true);
}
