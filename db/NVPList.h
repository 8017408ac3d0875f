#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// A name=value list kept as one comma-separated text: the stored form of
// connection profiles and of each protocol's driver settings.
//
// Items keep their insertion order. Each item is the name, the separator and
// the value; an item without the separator has an empty name. Names compare
// without regard to the case of ASCII letters.
//
// The comma text: items separated by commas, nothing else (blanks are ordinary
// characters). An item that begins with a double quote runs to its closing
// quote, a doubled quote standing for one; a comma at the very end adds one
// empty item. On writing, an item (name and value together) is put in double
// quotes, inner quotes doubled, when it holds a comma, a double quote, CR or
// LF; the first item also when it begins with "ID" in any case.
//
// A plain value; not synchronised. Nothing here raises.
class TOlvarinNVPList
{
public:
    TOlvarinNVPList() = default;

    // The value of the first item named Name, or Default when there is none
    // (an item with that name and an empty value gives empty text).
    QString GetValue(const QString &Name, const QString &Default = QString()) const;
    // Ignored when Name is empty after trimming blanks and control characters.
    // Otherwise replaces the item of that name in place, or appends one.
    void SetValue(const QString &Name, const QString &Value);
    bool NameExists(const QString &Name) const;

    // With ClearList, the list becomes the parsed items of CommaString, items
    // without a name included. Without it, each parsed item with a name is
    // merged through SetValue (names already there keep their place, new ones
    // are appended) and nameless items are dropped.
    void LoadFromCommaList(const QString &CommaString, bool ClearList);
    QString GetCommaList() const;
    void Clear() { FNVPList.clear(); }

    int Count() const { return int(FNVPList.size()); }
    const QStringList &Items() const { return FNVPList; }

    QChar NameValueSeparater() const { return FNameValueSeparater; }
    void SetNameValueSeparater(QChar Separater) { FNameValueSeparater = Separater; }

private:
    int IndexOfName(const QString &Name) const;

    QStringList FNVPList;
    QChar FNameValueSeparater = u'=';
};

// Items joined as comma text by the writing rule above. An empty list gives
// empty text, and so does a list of one empty item (which reads back as none).
QString BuildNVPCommaText(const QStringList &Items);
