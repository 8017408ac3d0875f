#pragma once

#include "platform/Exception.h"

#include <QChar>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <algorithm>
#include <memory>
#include <vector>

// A detached table of values: field descriptions and records, with no link to
// any database. The data grid fills one from its data (TDataGrid::GetSimpleDS)
// so that a copy of a result lives on after its query has gone.
//
// Records and fields count from 0 in the data operations; GetGridData and
// GetNormalizedData use grid numbering (row 0 = the field names). FieldCount
// is kept by the owner: AddField does not change it, and every record
// operation checks against it, not against the description list.
//
// Widget-free; one thread at a time.

class EOLSimpleDataSetError : public Exception
{
public:
    using Exception::Exception;
};

// One field's description.
struct TDSFieldProps
{
    QString FieldName;
    int FieldDBType = 0;
    int FieldType = 0;
    int FieldPrecision = 0;
    int FieldScale = 0;
    QChar FieldAlign = u'L';
    bool FieldHasData = true;
};

// One record: a value per field, sized when it is made.
class TDSRecord
{
public:
    explicit TDSRecord(int fieldCount = 0) : FieldList(size_t(std::max(fieldCount, 0))) {}

    // A copy of value i; an empty string outside the record.
    QVariant GetField(int i) const;
    QVariant GetFieldValue(int i) const { return GetField(i); }
    // Ignored outside the record.
    void SetFieldValue(int i, const QVariant &value);
    void Clear() { FieldList.clear(); }
    void Assign(const TDSRecord &source) { FieldList = source.FieldList; }
    int Size() const { return int(FieldList.size()); }

    std::vector<QVariant> FieldList;
};

class TOLSimpleDataSet
{
public:
    static constexpr int RecordCapacity = 1000;

    TOLSimpleDataSet();
    // Clears first, as Clear does (a protected set says so, and is freed anyway).
    ~TOLSimpleDataSet();
    TOLSimpleDataSet(const TOLSimpleDataSet &) = delete;
    TOLSimpleDataSet &operator=(const TOLSimpleDataSet &) = delete;

    // Empties the set and sets FieldCount to 0; a protected set instead shows
    // "Trying to clear a protected dataset." through the dialog service and
    // stays as it is.
    void Clear();

    // Appends a description; precision and scale 0 and 0 become 38 and 38;
    // the alignment letter is stored upper-cased (a null one as "L").
    void AddField(const QString &name, int fieldType, int dbType, int precision, int scale, QChar align);
    int FieldDescriptionCount() const { return int(FieldPropertiesList.size()); }

    // The name of a field, empty outside 0..FieldCount-1 (or without a description).
    QString GetFieldName(int index) const;
    // The first field of that name, compared without regard to case; -1 when none.
    int GetFieldIndex(const QString &fieldName) const;
    // Description values; a bad index gives 0 (and "L", true).
    int GetFieldType(int index) const;
    int GetFieldDBType(int index) const;
    int GetFieldPrecision(int index) const;
    int GetFieldScale(int index) const;
    QChar GetFieldAlign(int index) const;
    bool GetFieldHasDataFlag(int index) const;

    // Takes ownership; null is ignored. Raises "Record to add has incorrect
    // number of fields" when the record's size differs from FieldCount (the
    // record is then not kept).
    void AddRecord(std::unique_ptr<TDSRecord> record);
    void AddRecordFromValues(const QVariantList &values);

    // The value, or an empty string outside the fields or records.
    QVariant GetData(int colNum, int rowNum) const;
    QVariant GetDataObject(int colNum, int rowNum) const { return GetData(colNum, rowNum); }
    // Ignored outside the fields or records. Note the order of the arguments.
    void SetData(int colNum, int rowNum, const QVariant &value);
    void UpdateFieldValue(const QString &value, int rowNum, int colNum) { SetData(colNum, rowNum, value); }

    // Row 0: the name of field colNum; row r: GetData(colNum, r - 1).
    QVariant GetGridData(int colNum, int rowNum) const;
    // The same with 1-based columns.
    QVariant GetNormalizedData(int colNum, int rowNum) const;

    // Removes the record when it exists; always true.
    bool DeleteRecord(int rowNum);
    // 0 while FieldCount is 0.
    int RecordCount() const;

    // FieldCount and deep copies of every description and record.
    void Assign(const TOLSimpleDataSet &source);
    // MaxFieldWidths: per field, the longest value text in characters.
    void CalcMaxFieldWidths();
    // A field has data when any record holds a value that is not empty after trimming.
    void FillFieldHasDataFlags();

    int FieldCount = 0;
    std::vector<int> MaxFieldWidths;
    bool IsProtected = false;

private:
    const TDSFieldProps *Props(int index) const;
    bool ValidCell(int colNum, int rowNum) const;

    std::vector<std::unique_ptr<TDSRecord>> RecordList;
    std::vector<TDSFieldProps> FieldPropertiesList;
};
