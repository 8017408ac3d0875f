#pragma once

#include "grid/GridTypes.h"
#include "grid/LookupListUtils.h"

#include <QFlags>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// Small types of the data grid (grid/DataGrid.h) and its column model.

enum TColIndexType { citData, citDisplay };   // position in data order or in display order
enum TGridMode { gmBrowse, gmEdit, gmEditInsert };
enum TSelectionType { stNone, stRange, stCols, stRows };
enum TDragState { dsNone, dsCols, dsRows };
enum TEditType { etInsert, etUpdate, etDelete };
enum TEditContext { ecUser, ecPaste };
enum TSortDir { sdNone, sdAsc, sdDesc };
enum TColumnButtonStyle { cbsNone, cbsEllipsis, cbsList, cbsListForce };
enum TAutoSizeType { astTitle, astData, astBoth, astRowbarOnly };
enum TAutoSizeUseRows { asrAll, asrVisible };

enum TCopyOption : unsigned { coData = 0x1, coTitles = 0x2, coCSVFormat = 0x4, coStrictExcelFormat = 0x8 };
Q_DECLARE_FLAGS(TCopyOptions, TCopyOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCopyOptions)

enum TPasteOption : unsigned { poCSVFormat = 0x1, poStrictExcelFormat = 0x2 };
Q_DECLARE_FLAGS(TPasteOptions, TPasteOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPasteOptions)

// Column or row numbers.
using TSelectionArray = std::vector<int>;

// One data column of a data grid: where its data stands, how it is shown,
// and the edit buffer of the record being edited. Owned by the grid's data
// list; the display list refers to the same objects.
class TColInfo
{
public:
    explicit TColInfo(int dataCol = 0) : FDataCol(dataCol) {}

    // The column's 1-based number in data order, the number the owner sees
    // in the grid's cell requests.
    int DataCol() const { return FDataCol; }
    bool IsReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // A binary large object (field types 15 and 30); text large objects are not.
    bool IsBlob() const;

    // Copies every field but Caption, MinWidth and OnEllipsisClick; the
    // lookup pairs and flags go into this column's own list.
    void Assign(const TColInfo &source);

    TAlignment CaptionAlignment = taLeftJustify;
    TAlignment Alignment = taLeftJustify;
    QString FieldName;
    QString Caption;
    TSortDir SortDir = sdNone;

    // Edit buffer of the record being edited.
    QVariant OldVariantValue;
    QString OldEditKey;
    QString OldEditValue;
    QString NewEditKey;
    QString NewEditValue;
    QString NewEditFilename;
    bool Modified = false;

    // The data layer's field type ordinal (TFieldType), -1 when not known.
    int DataType = -1;
    // Longest text the in-place editor takes; 0 for no limit.
    int FieldCharLength = 0;
    QString DisplayFormatString;
    QString NullString;
    // Free for the owner; Obj is not owned.
    std::int64_t Tag = 0;
    QObject *Obj = nullptr;

    TLookupList LookupList;
    TColumnButtonStyle ButtonStyle = cbsNone;
    int MinWidth = 0;   // lower bound for automatic sizing
    std::function<void(TColInfo *sender)> OnEllipsisClick;

private:
    int FDataCol;
    bool FReadOnly = false;
};

// An owning list of columns, as the record-edit event hands them over.
using TColInfoList = std::vector<std::unique_ptr<TColInfo>>;

// Integers kept ascending without duplicates (the selected column and row
// numbers of a data grid).
class TUniqueList
{
public:
    // -1 when the value is present already, else its index after insertion.
    int Add(int value);
    // Removes the value when present; whether it was.
    bool Remove(int value);
    // The line `value` is gone: it leaves the list and every larger number
    // moves down by one.
    void RemoveLine(int value);
    bool Contains(int value) const;
    int IndexOf(int value) const;
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    int operator[](int index) const { return FItems[size_t(index)]; }
    int First() const { return FItems.front(); }
    int Last() const { return FItems.back(); }
    const std::vector<int> &Items() const { return FItems; }
    // Replaces the contents (sorted, duplicates dropped).
    void Assign(const std::vector<int> &values);

private:
    std::vector<int> FItems;
};

// Tab, line feed, carriage return and the characters 28 to 31 made visible
// (U+2192, U+00B6, U+200B, U+25A1) in a text about to be measured or painted.
QString MakeControlCharsVisible(const QString &text);
