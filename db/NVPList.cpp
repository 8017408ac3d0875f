#include "db/NVPList.h"

#include "core/text/DelimitedText.h"
#include "core/text/TextUtils.h"

#include <algorithm>

namespace {

bool needsQuotes(const QString &item, bool first)
{
    for (QChar c : item) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    // A text beginning with "ID" is taken for another file format by some
    // spreadsheet programs; the quotes keep it plain data.
    return first && SubStrAtPosIgnoreCase(item, u"ID", 1);
}

QStringList parseCommaText(const QString &text)
{
    return DelimitedTextToStrings(text, u',', u'"', true);
}

} // namespace

QString BuildNVPCommaText(const QStringList &Items)
{
    QString out;
    for (qsizetype i = 0; i < Items.size(); ++i) {
        if (i > 0)
            out += u',';
        const QString &item = Items[i];
        out += needsQuotes(item, i == 0) ? QuotedStr(item, u'"') : item;
    }
    return out;
}

int TOlvarinNVPList::IndexOfName(const QString &Name) const
{
    const qsizetype n = Name.size();
    if (n == 0 || Name.contains(FNameValueSeparater)) {
        // Only nameless items (no separator, or one at the very start) can match.
        for (int i = 0; i < FNVPList.size(); ++i) {
            const qsizetype sep = FNVPList[i].indexOf(FNameValueSeparater);
            if (n == 0 && sep <= 0)
                return i;
        }
        return -1;
    }
    // A name without the separator matches an item whose text begins with it
    // and continues with the separator.
    for (int i = 0; i < FNVPList.size(); ++i) {
        const QString &item = FNVPList[i];
        if (item.size() > n && item[n] == FNameValueSeparater && SubStrAtPosIgnoreCase(item, Name, 1))
            return i;
    }
    return -1;
}

QString TOlvarinNVPList::GetValue(const QString &Name, const QString &Default) const
{
    const int i = IndexOfName(Name);
    if (i < 0)
        return Default;
    const QString &item = FNVPList[i];
    const qsizetype sep = item.indexOf(FNameValueSeparater);
    return sep < 0 ? QString() : item.mid(sep + 1);
}

void TOlvarinNVPList::SetValue(const QString &Name, const QString &Value)
{
    if (std::all_of(Name.begin(), Name.end(), [](QChar c) { return c.unicode() <= u' '; }))
        return;
    const QString item = Name + FNameValueSeparater + Value;
    const int i = IndexOfName(Name);
    if (i < 0)
        FNVPList.append(item);
    else
        FNVPList[i] = item;
}

bool TOlvarinNVPList::NameExists(const QString &Name) const
{
    return IndexOfName(Name) >= 0;
}

void TOlvarinNVPList::LoadFromCommaList(const QString &CommaString, bool ClearList)
{
    const QStringList items = parseCommaText(CommaString);
    if (ClearList) {
        FNVPList = items;
        return;
    }
    for (const QString &item : items) {
        const qsizetype sep = item.indexOf(FNameValueSeparater);
        if (sep <= 0)
            continue;
        SetValue(item.left(sep), item.mid(sep + 1));
    }
}

QString TOlvarinNVPList::GetCommaList() const
{
    return BuildNVPCommaText(FNVPList);
}
