#include "db/access/ZParam.h"

#include <QByteArray>

void TZParam::setDataType(TFieldType type) noexcept
{
    FDataType = type;
    FSqlType = sqlTypeOfFieldType(type);
}

void TZParam::setValue(const QVariant &value)
{
    FValue = value;
    FBound = true;
}

void TZParam::clear()
{
    FValue = QVariant();
    FBound = true;
}

void TZParam::unbind()
{
    FValue = QVariant();
    FBound = false;
}

QString TZParam::asString() const
{
    if (isNull())
        return QString();
    if (FValue.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(FValue.toByteArray().toHex()).toUpper();
    return FValue.toString();
}
