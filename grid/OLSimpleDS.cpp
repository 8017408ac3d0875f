#include "grid/OLSimpleDS.h"

#include "core/Dialogs.h"
#include "core/Logger.h"

namespace {

QString ProtectedMessage()
{
    return QStringLiteral("Trying to clear a protected dataset.");
}

} // namespace

QVariant TDSRecord::GetFieldValue(int i) const
{
    if (i < 0 || i >= Count())
        return QString();
    return FieldList[size_t(i)];
}

void TDSRecord::SetFieldValue(int i, const QVariant &value)
{
    if (i >= 0 && i < Count())
        FieldList[size_t(i)] = value;
}

TOLSimpleDataSet::TOLSimpleDataSet()
{
    FRecordList.reserve(RecordCapacity);
}

TOLSimpleDataSet::~TOLSimpleDataSet()
{
    if (IsProtected)
        Log(ProtectedMessage());
}

bool TOLSimpleDataSet::Clear()
{
    if (IsProtected) {
        ShowMessageDialog(ProtectedMessage(), mtCustom, mbOK, mbOK);
        return false;
    }
    EmptyLists();
    return true;
}

void TOLSimpleDataSet::EmptyLists()
{
    FRecordList.clear();
    FRecordList.shrink_to_fit();
    FRecordList.reserve(RecordCapacity);
    FFieldPropertiesList.clear();
    FieldCount = 0;
}

void TOLSimpleDataSet::AddField(const QString &aName, int aType, int aDBType, int aPrecision, int aScale,
                                QChar aAlign)
{
    TDSFieldProps props;
    props.FieldName = aName;
    props.FieldType = aType;
    props.FieldDBType = aDBType;
    if (aPrecision == 0 && aScale == 0) {
        props.FieldPrecision = 38;
        props.FieldScale = 38;
    } else {
        props.FieldPrecision = aPrecision;
        props.FieldScale = aScale;
    }
    props.FieldAlign = aAlign.isNull() ? QLatin1Char('L') : aAlign.toUpper();
    FFieldPropertiesList.push_back(props);
}

QString TOLSimpleDataSet::GetFieldName(int index) const
{
    // FieldCount is the owner's; the description list may be shorter.
    if (index < 0 || index >= FieldCount || index >= FieldPropsCount())
        return QString();
    return Field(index).FieldName;
}

int TOLSimpleDataSet::GetFieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < FieldPropsCount(); ++i) {
        if (Field(i).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TOLSimpleDataSet::AddRecord(std::unique_ptr<TDSRecord> rec)
{
    if (!rec)
        return;
    if (rec->Count() != FieldCount)
        throw EOLSimpleDataSetError(QStringLiteral("Record to add has incorrect number of fields"));
    FRecordList.push_back(std::move(rec));
}

void TOLSimpleDataSet::AddRecordFromValues(const std::vector<QVariant> &fldVals)
{
    auto rec = std::make_unique<TDSRecord>();
    rec->FieldList = fldVals;
    AddRecord(std::move(rec));
}

bool TOLSimpleDataSet::DeleteRecord(int rowNum)
{
    if (rowNum >= 0 && rowNum < int(FRecordList.size()))
        FRecordList.erase(FRecordList.begin() + rowNum);
    return true;
}

const TDSRecord *TOLSimpleDataSet::Record(int colNum, int rowNum) const
{
    if (colNum < 0 || colNum >= FieldCount || rowNum < 0 || rowNum >= int(FRecordList.size()))
        return nullptr;
    return FRecordList[size_t(rowNum)].get();
}

QVariant TOLSimpleDataSet::GetData(int colNum, int rowNum) const
{
    const TDSRecord *rec = Record(colNum, rowNum);
    return rec ? rec->GetFieldValue(colNum) : QVariant(QString());
}

void TOLSimpleDataSet::SetData(int colNum, int rowNum, const QVariant &value)
{
    if (Record(colNum, rowNum))
        FRecordList[size_t(rowNum)]->SetFieldValue(colNum, value);
}

QVariant TOLSimpleDataSet::GetGridData(int colNum, int rowNum) const
{
    if (rowNum != 0)
        return GetData(colNum, rowNum - 1);
    if (colNum >= 0 && colNum < FieldPropsCount())
        return Field(colNum).FieldName;
    return QString();
}

void TOLSimpleDataSet::Assign(const TOLSimpleDataSet &source)
{
    if (&source == this)
        return;
    FieldCount = source.FieldCount;
    FFieldPropertiesList = source.FFieldPropertiesList;
    FRecordList.clear();
    FRecordList.reserve(source.FRecordList.size());
    for (const auto &rec : source.FRecordList)
        FRecordList.push_back(std::make_unique<TDSRecord>(*rec));
}

void TOLSimpleDataSet::CalcMaxFieldWidths()
{
    MaxFieldWidths.assign(size_t(qMax(FieldCount, 0)), 0);
    for (const auto &rec : FRecordList) {
        for (int i = 0; i < FieldCount; ++i) {
            const int length = int(rec->GetFieldValue(i).toString().size());
            MaxFieldWidths[size_t(i)] = qMax(MaxFieldWidths[size_t(i)], length);
        }
    }
}

void TOLSimpleDataSet::FillFieldHasDataFlags()
{
    for (TDSFieldProps &props : FFieldPropertiesList)
        props.FieldHasData = false;
    // Every record counts, the first one too: it is data like the others.
    const int fields = qMin(FieldCount, FieldPropsCount());
    for (const auto &rec : FRecordList) {
        for (int i = 0; i < fields; ++i) {
            TDSFieldProps &props = FFieldPropertiesList[size_t(i)];
            if (!props.FieldHasData && !rec->GetFieldValue(i).toString().trimmed().isEmpty())
                props.FieldHasData = true;
        }
    }
}
