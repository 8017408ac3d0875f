#pragma once

#include "platform/Exception.h"

#include <QChar>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The description of one field of a TOLSimpleDataSet. A new one has an empty
// name, zero numbers, alignment "L" and FieldHasData set. A plain value:
// copying it copies all seven fields.
struct TDSFieldProps
{
    QString FieldName;
    int FieldDBType = 0;
    int FieldType = 0;
    int FieldPrecision = 0;
    int FieldScale = 0;
    QChar FieldAlign = QLatin1Char('L');
    bool FieldHasData = true;
};

// One record: a value per field, sized when the record is made. A plain
// value: copying it copies every value.
class TDSRecord
{
public:
    explicit TDSRecord(int fieldCount = 0) : FieldList(size_t(qMax(fieldCount, 0))) {}

    int Count() const { return int(FieldList.size()); }
    void Clear() { FieldList.clear(); }
    // Value i; an empty string outside the record.
    QVariant GetFieldValue(int i) const;
    QVariant GetField(int i) const { return GetFieldValue(i); }
    // Ignored outside the record.
    void SetFieldValue(int i, const QVariant &value);

    std::vector<QVariant> FieldList;
};

// A refused change of a TOLSimpleDataSet ("Record to add has incorrect number
// of fields").
class EOLSimpleDataSetError : public Exception
{
public:
    using Exception::Exception;
};

// A detached table of values with no link to any database: field
// descriptions and records, numbered from 0. Filled from a data grid's
// visible data (TDataGrid::GetSimpleDS) so that a copy of a result can
// outlive the query that made it; shown again through GetGridData, whose row
// 0 holds the field names.
//
// FieldCount is kept by the owner, apart from the description list: AddField
// does not change it, and every record operation checks against FieldCount.
// While it is 0 the set reports no records.
//
// A NULL is a null QVariant; reads outside the table give an empty string,
// writes outside it are ignored.
//
// Clearing a protected set (IsProtected) shows "Trying to clear a protected
// dataset." through the dialog service and changes nothing; destroying it
// still frees it and logs that message (a destructor shows no dialog).
//
// A plain object of one thread at a time; copies are made with Assign.
class TOLSimpleDataSet
{
public:
    static constexpr int RecordCapacity = 1000;

    TOLSimpleDataSet();
    ~TOLSimpleDataSet();
    TOLSimpleDataSet(const TOLSimpleDataSet &) = delete;
    TOLSimpleDataSet &operator=(const TOLSimpleDataSet &) = delete;

    // Empties both lists and sets FieldCount to 0; false (after the message)
    // when the set is protected.
    bool Clear();

    // ---- fields
    // Precision and scale both 0 become 38 and 38; the alignment letter is
    // stored upper-cased, a null one as "L".
    void AddField(const QString &aName, int aType, int aDBType, int aPrecision, int aScale, QChar aAlign);
    // Empty outside 0..FieldCount-1.
    QString GetFieldName(int index) const;
    // The first field whose name equals fieldName ignoring case; -1 when none.
    int GetFieldIndex(const QString &fieldName) const;
    // The description's values; the index must name a description.
    int GetFieldType(int index) const { return Field(index).FieldType; }
    int GetFieldDBType(int index) const { return Field(index).FieldDBType; }
    int GetFieldPrecision(int index) const { return Field(index).FieldPrecision; }
    int GetFieldScale(int index) const { return Field(index).FieldScale; }
    QChar GetFieldAlign(int index) const { return Field(index).FieldAlign; }
    bool GetFieldHasDataFlag(int index) const { return Field(index).FieldHasData; }
    int FieldPropsCount() const { return int(FFieldPropertiesList.size()); }

    // ---- records
    // Takes ownership; null is ignored. Raises EOLSimpleDataSetError when the
    // record's length differs from FieldCount (the record is then freed).
    void AddRecord(std::unique_ptr<TDSRecord> rec);
    // A record of copies of the values, through AddRecord.
    void AddRecordFromValues(const std::vector<QVariant> &fldVals);
    // Removes the record when it exists; always true.
    bool DeleteRecord(int rowNum);
    int RecordCount() const { return FieldCount == 0 ? 0 : int(FRecordList.size()); }

    // ---- values (0-based column and record)
    QVariant GetData(int colNum, int rowNum) const;
    QVariant GetDataObject(int colNum, int rowNum) const { return GetData(colNum, rowNum); }
    void SetData(int colNum, int rowNum, const QVariant &value);
    // The same as SetData with the arguments in the other order.
    void UpdateFieldValue(const QString &v, int rowNum, int colNum) { SetData(colNum, rowNum, v); }
    // Grid numbering: row 0 gives the name of field colNum, row r record r-1.
    QVariant GetGridData(int colNum, int rowNum) const;
    // The same with 1-based columns.
    QVariant GetNormalizedData(int colNum, int rowNum) const { return GetGridData(colNum - 1, rowNum); }

    // Deep copy of another set's FieldCount, descriptions and records.
    void Assign(const TOLSimpleDataSet &source);

    // MaxFieldWidths := per field, the longest value text over all records.
    void CalcMaxFieldWidths();
    // FieldHasData := whether any record holds a value that is not blank.
    void FillFieldHasDataFlags();

    int FieldCount = 0;
    std::vector<int> MaxFieldWidths;
    bool IsProtected = false;

private:
    const TDSFieldProps &Field(int index) const { return FFieldPropertiesList.at(size_t(index)); }
    const TDSRecord *Record(int colNum, int rowNum) const;
    void EmptyLists();

    std::vector<std::unique_ptr<TDSRecord>> FRecordList;
    std::vector<TDSFieldProps> FFieldPropertiesList;
};
