#include "grid/OLSimpleDS.h"

#include "core/dialogs/Dialogs.h"

#include <algorithm>

namespace {

const QVariant EmptyValue = QVariant(QString());

} // namespace

QVariant TDSRecord::GetField(int i) const
{
    return i >= 0 && i < Size() ? FieldList[size_t(i)] : EmptyValue;
}

void TDSRecord::SetFieldValue(int i, const QVariant &value)
{
    if (i >= 0 && i < Size())
        FieldList[size_t(i)] = value;
}

TOLSimpleDataSet::TOLSimpleDataSet()
{
    RecordList.reserve(RecordCapacity);
}

TOLSimpleDataSet::~TOLSimpleDataSet()
{
    try {
        Clear();
    } catch (...) {
        // A message that cannot be shown must not stop the set being freed.
    }
}

void TOLSimpleDataSet::Clear()
{
    if (IsProtected) {
        ShowMessageDialog(QStringLiteral("Trying to clear a protected dataset."), mtCustom, mbOK, mbOK);
        return;
    }
    RecordList.clear();
    RecordList.reserve(RecordCapacity);
    FieldPropertiesList.clear();
    FieldCount = 0;
}

void TOLSimpleDataSet::AddField(const QString &name, int fieldType, int dbType, int precision, int scale,
                                QChar align)
{
    TDSFieldProps props;
    props.FieldName = name;
    props.FieldType = fieldType;
    props.FieldDBType = dbType;
    if (precision == 0 && scale == 0) {
        precision = 38;
        scale = 38;
    }
    props.FieldPrecision = precision;
    props.FieldScale = scale;
    props.FieldAlign = align.isNull() ? QChar(u'L') : align.toUpper();
    FieldPropertiesList.push_back(props);
}

const TDSFieldProps *TOLSimpleDataSet::Props(int index) const
{
    return index >= 0 && index < int(FieldPropertiesList.size()) ? &FieldPropertiesList[size_t(index)] : nullptr;
}

QString TOLSimpleDataSet::GetFieldName(int index) const
{
    if (index < 0 || index >= FieldCount)
        return {};
    const TDSFieldProps *p = Props(index);
    return p ? p->FieldName : QString();
}

int TOLSimpleDataSet::GetFieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < int(FieldPropertiesList.size()); ++i) {
        if (FieldPropertiesList[size_t(i)].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TOLSimpleDataSet::GetFieldType(int index) const
{
    const TDSFieldProps *p = Props(index);
    return p ? p->FieldType : 0;
}

int TOLSimpleDataSet::GetFieldDBType(int index) const
{
    const TDSFieldProps *p = Props(index);
    return p ? p->FieldDBType : 0;
}

int TOLSimpleDataSet::GetFieldPrecision(int index) const
{
    const TDSFieldProps *p = Props(index);
    return p ? p->FieldPrecision : 0;
}

int TOLSimpleDataSet::GetFieldScale(int index) const
{
    const TDSFieldProps *p = Props(index);
    return p ? p->FieldScale : 0;
}

QChar TOLSimpleDataSet::GetFieldAlign(int index) const
{
    const TDSFieldProps *p = Props(index);
    return p ? p->FieldAlign : QChar(u'L');
}

bool TOLSimpleDataSet::GetFieldHasDataFlag(int index) const
{
    const TDSFieldProps *p = Props(index);
    return p ? p->FieldHasData : true;
}

void TOLSimpleDataSet::AddRecord(std::unique_ptr<TDSRecord> record)
{
    if (!record)
        return;
    if (record->Size() != FieldCount)
        throw EOLSimpleDataSetError(QStringLiteral("Record to add has incorrect number of fields"));
    RecordList.push_back(std::move(record));
}

void TOLSimpleDataSet::AddRecordFromValues(const QVariantList &values)
{
    auto record = std::make_unique<TDSRecord>(int(values.size()));
    for (int i = 0; i < int(values.size()); ++i)
        record->FieldList[size_t(i)] = values[i];
    AddRecord(std::move(record));
}

bool TOLSimpleDataSet::ValidCell(int colNum, int rowNum) const
{
    return colNum >= 0 && colNum < FieldCount && rowNum >= 0 && rowNum < int(RecordList.size());
}

QVariant TOLSimpleDataSet::GetData(int colNum, int rowNum) const
{
    return ValidCell(colNum, rowNum) ? RecordList[size_t(rowNum)]->GetField(colNum) : EmptyValue;
}

void TOLSimpleDataSet::SetData(int colNum, int rowNum, const QVariant &value)
{
    if (ValidCell(colNum, rowNum))
        RecordList[size_t(rowNum)]->SetFieldValue(colNum, value);
}

QVariant TOLSimpleDataSet::GetGridData(int colNum, int rowNum) const
{
    if (rowNum == 0) {
        const TDSFieldProps *p = Props(colNum);
        return p ? QVariant(p->FieldName) : EmptyValue;
    }
    return GetData(colNum, rowNum - 1);
}

QVariant TOLSimpleDataSet::GetNormalizedData(int colNum, int rowNum) const
{
    return GetGridData(colNum - 1, rowNum);
}

bool TOLSimpleDataSet::DeleteRecord(int rowNum)
{
    if (rowNum >= 0 && rowNum < int(RecordList.size()))
        RecordList.erase(RecordList.begin() + rowNum);
    return true;
}

int TOLSimpleDataSet::RecordCount() const
{
    return FieldCount == 0 ? 0 : int(RecordList.size());
}

void TOLSimpleDataSet::Assign(const TOLSimpleDataSet &source)
{
    if (&source == this)
        return;
    FieldCount = source.FieldCount;
    FieldPropertiesList = source.FieldPropertiesList;
    RecordList.clear();
    RecordList.reserve(source.RecordList.size());
    for (const auto &record : source.RecordList) {
        auto copy = std::make_unique<TDSRecord>();
        copy->Assign(*record);
        RecordList.push_back(std::move(copy));
    }
}

void TOLSimpleDataSet::CalcMaxFieldWidths()
{
    MaxFieldWidths.assign(size_t(std::max(FieldCount, 0)), 0);
    for (const auto &record : RecordList) {
        for (int i = 0; i < FieldCount; ++i)
            MaxFieldWidths[size_t(i)] = std::max(MaxFieldWidths[size_t(i)], int(record->GetField(i).toString().size()));
    }
}

void TOLSimpleDataSet::FillFieldHasDataFlags()
{
    for (TDSFieldProps &p : FieldPropertiesList)
        p.FieldHasData = false;
    for (const auto &record : RecordList) {
        for (int i = 0; i < FieldCount && i < int(FieldPropertiesList.size()); ++i) {
            const QVariant value = record->GetField(i);
            if (value.isValid() && !value.isNull() && !value.toString().trimmed().isEmpty())
                FieldPropertiesList[size_t(i)].FieldHasData = true;
        }
    }
}
