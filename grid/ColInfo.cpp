#include "grid/ColInfo.h"

#include "db/access/ZTypes.h"

#include <algorithm>

bool TColInfo::IsBlob() const
{
    return DataType == ftBlob || DataType == ftOraBlob;
}

void TColInfo::Assign(const TColInfo &source)
{
    FDataCol = source.FDataCol;
    FReadOnly = source.FReadOnly;
    CaptionAlignment = source.CaptionAlignment;
    Alignment = source.Alignment;
    FieldName = source.FieldName;
    SortDir = source.SortDir;
    OldVariantValue = source.OldVariantValue;
    OldEditKey = source.OldEditKey;
    OldEditValue = source.OldEditValue;
    NewEditKey = source.NewEditKey;
    NewEditValue = source.NewEditValue;
    NewEditFilename = source.NewEditFilename;
    Modified = source.Modified;
    DataType = source.DataType;
    FieldCharLength = source.FieldCharLength;
    DisplayFormatString = source.DisplayFormatString;
    NullString = source.NullString;
    Tag = source.Tag;
    Obj = source.Obj;
    LookupList = source.LookupList;
    ButtonStyle = source.ButtonStyle;
}

int TUniqueList::Add(int value)
{
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), value);
    if (it != FItems.end() && *it == value)
        return -1;
    const auto inserted = FItems.insert(it, value);
    return int(inserted - FItems.begin());
}

bool TUniqueList::Remove(int value)
{
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), value);
    if (it == FItems.end() || *it != value)
        return false;
    FItems.erase(it);
    return true;
}

void TUniqueList::RemoveLine(int value)
{
    Remove(value);
    for (int &item : FItems) {
        if (item > value)
            --item;
    }
}

int TUniqueList::IndexOf(int value) const
{
    const auto it = std::lower_bound(FItems.begin(), FItems.end(), value);
    return it != FItems.end() && *it == value ? int(it - FItems.begin()) : -1;
}

bool TUniqueList::Contains(int value) const
{
    return IndexOf(value) >= 0;
}

void TUniqueList::Assign(const std::vector<int> &values)
{
    FItems = values;
    std::sort(FItems.begin(), FItems.end());
    FItems.erase(std::unique(FItems.begin(), FItems.end()), FItems.end());
}

QString MakeControlCharsVisible(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        switch (c.unicode()) {
        case u'\t': c = QChar(0x2192); break;
        case u'\n': c = QChar(0x00B6); break;
        case u'\r': c = QChar(0x200B); break;
        case 28:
        case 29:
        case 30:
        case 31: c = QChar(0x25A1); break;
        default: break;
        }
    }
    return result;
}
