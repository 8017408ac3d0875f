#pragma once

#include <QString>

#include <vector>

// One key/value pair of a pick list.
struct TLookupPair
{
    QString Key;
    QString Value;
};

// Ordered key/value pairs that feed a cell's pick list. Pairs keep their order
// of insertion and duplicate keys are allowed. A plain value: copying a list
// copies its pairs and both flags.
//
// UseKeyAsData: the data stored in the cell is the key, not the value (the
// pick list then shows "Value [Key]"). AlwaysShowValue is kept for the owner,
// which decides what it displays; the editor does not read it.
class TLookupList
{
public:
    bool UseKeyAsData = false;
    bool AlwaysShowValue = false;

    void AddPair(const QString &key, const QString &value);
    void ClearList();
    int Count() const { return int(FPairs.size()); }
    // The pair at index (0 .. Count()-1).
    const TLookupPair &GetItem(int index) const { return FPairs.at(size_t(index)); }

    // Some key equals `key` exactly (case-sensitive).
    bool ContainsKey(const QString &key) const;
    // Index of the first key equal to `key` ignoring case; -1 when none.
    int GetKeyIndex(const QString &key) const;
    // Index of the last pair whose value equals `value` exactly; -1 when none.
    int GetValIndex(const QString &value) const;
    // Value of the last pair whose key equals `key` exactly; empty when none.
    QString GetValFromKey(const QString &key) const;
    // Key of the last pair whose value equals `value` exactly; empty when none.
    QString GetKeyFromVal(const QString &value) const;

private:
    std::vector<TLookupPair> FPairs;
};
