#include "grid/DataGridInterface.h"

#include "db/access/ZTypes.h"

#include <QLocale>

TOLInterfaceDataType InterfaceDataTypeOf(int fieldType)
{
    switch (fieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftExtended:
    case ftSingle:
        return idtNumber;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return idtDate;
    default:
        return idtString;
    }
}

bool InsertValueNeedsQuoting(int fieldType)
{
    switch (fieldType) {
    case ftSmallint:
    case ftInteger:
    case ftFloat:
    case ftLargeint:
    case ftADT:
    case ftArray:
    case ftObject:
        return false;
    default:
        return true;
    }
}

QVariant InvariantNumberText(const QVariant &raw)
{
    if (!raw.isValid() || raw.isNull())
        return QVariant();
    switch (raw.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(raw.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(raw.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(raw.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return raw.toString();
    }
}
