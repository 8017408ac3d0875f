#include "db/access/ZField.h"

#include "db/access/ZAbstractRODataset.h"
#include "db/access/ZExceptions.h"
#include "db/access/ZValueConverter.h"

#include <QFile>
#include <QSaveFile>

TZField::TZField(TZAbstractRODataset &dataSet, int index, const TZColumnDesc &desc)
    : FDataSet(dataSet)
    , FIndex(index)
    , FDesc(desc)
{
    if (FDesc.fieldType == ftUnknown)
        FDesc.fieldType = fieldTypeOfSqlType(FDesc.sqlType);
}

Qt::Alignment TZField::alignment() const noexcept
{
    return isNumericField(FDesc.fieldType) ? Qt::AlignRight : Qt::AlignLeft;
}

bool TZField::isBlob() const noexcept
{
    return isBlobField(FDesc.fieldType) || isMemoField(FDesc.fieldType);
}

bool TZField::isNull() const
{
    return FDataSet.currentCell(FIndex).isNull();
}

TZCell TZField::cell() const noexcept
{
    return FDataSet.currentCell(FIndex);
}

QVariant TZField::value() const
{
    return FDataSet.currentValue(FIndex);
}

QString TZField::asString() const
{
    return TZValueConverter::toText(FDataSet.currentCell(FIndex), FDesc.fieldType, FDataSet.formats());
}

QString TZField::displayText() const
{
    return TZValueConverter::toDisplayText(FDataSet.currentCell(FIndex), FDesc.fieldType, FDisplayFormat,
                                           FDataSet.formats());
}

QByteArray TZField::asBytes() const
{
    const TZCell c = FDataSet.currentCell(FIndex);
    switch (c.kind()) {
    case TZCellKind::Null:
        return QByteArray();
    case TZCellKind::Bytes:
        return c.bytes();
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        // ASCII is its own UTF-8.
        return c.isAscii() ? c.utf8().toByteArray() : c.text().toUtf8();
    default:
        return c.toVariant().toString().toUtf8();
    }
}

void TZField::setValue(const QVariant &value)
{
    FDataSet.setCurrentValue(FIndex, value);
}

void TZField::setAsString(const QString &text)
{
    FDataSet.setCurrentText(FIndex, text);
}

void TZField::setTimeOfDay(qint64 microsecondsOfDay)
{
    FDataSet.setCurrentTime(FIndex, microsecondsOfDay);
}

void TZField::clear()
{
    FDataSet.setCurrentValue(FIndex, QVariant());
}

void TZField::saveToFile(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EZDatabaseError(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = asBytes();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EZDatabaseError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
}

void TZField::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZDatabaseError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (isMemoField(FDesc.fieldType) || FDesc.fieldType == ftWideString || FDesc.fieldType == ftString)
        setValue(QString::fromUtf8(bytes));
    else
        setValue(bytes);
}
