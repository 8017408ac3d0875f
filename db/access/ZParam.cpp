#include "db/access/ZParam.h"

#include "db/access/ZFormats.h"
#include "db/access/ZValueConverter.h"
#include "core/text/ConvertUtils.h"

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
        return BytesToHex(FValue.toByteArray());
    return FValue.toString();
}

void TZParam::setAsString(const QString &text)
{
    const TZFormats formats = FFormats ? *FFormats : TZFormats::fromGlobalSettings();
    setValue(TZValueConverter::fromText(text, FDataType, formats));
}
