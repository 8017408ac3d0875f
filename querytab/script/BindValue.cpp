/*
 * Checks typed bind values by trying to parse them and discarding the result, so only the verdict
 * and an error text come out. The entry point that takes a type name maps it to a field type and
 * hands over to the typed one, which picks the parser and, for dates and times, the edit format.
 */
#include "querytab/script/BindValue.h"

#include "core/format/DateTimeParse.h"
#include "core/format/NumberParse.h"
#include "db/access/ZFormats.h"
#include "sql/vars/VarMgr.h"

namespace {

bool fitsFormat(const QString &value, const TZFormatSettings &format, TFieldType type, QString &errorText)
{
    bool ok = false;
    if (type == ftDate) {
        QDate d;
        ok = TryStrToDateFmt(value, format.format, d, format.locale);
    } else if (type == ftTime) {
        QTime t;
        ok = TryStrToTimeFmt(value, format.format, t, format.locale);
    } else {
        QDateTime dt;
        ok = TryStrToDateTimeFmt(value, format.format, dt, format.locale);
    }
    if (!ok)
        errorText = QStringLiteral("Format expected: ") + format.format;
    return ok;
}

} // namespace

bool ValidateBindValue(TFieldType DataType, const QString &Value, const TZFormats &EditFormats, QString &ErrorText)
{
    // Cleared first, so a refused integer or float returns false with an empty ErrorText. Callers
    // must go by the return value, not by the text.
    ErrorText.clear();
    if (Value.isEmpty() || Value.compare(u"[null]", Qt::CaseInsensitive) == 0)
        return true;
    switch (DataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: case ftLongWord:
    case ftShortint: case ftByte: {
        // The narrow integer types share this 64-bit parse; their own smaller ranges are not
        // checked here.
        qint64 v = 0;
        return TryStrToInt64(Value, v);
    }
    case ftFloat: case ftSingle: case ftExtended: {
        double v = 0;
        return TryStrToFloat(Value, v);
    }
    case ftDate:
        return fitsFormat(Value, EditFormats.editDate, ftDate, ErrorText);
    case ftTime:
        return fitsFormat(Value, EditFormats.editTime, ftTime, ErrorText);
    case ftDateTime: case ftTimeStamp: case ftOraTimeStamp:
        return fitsFormat(Value, EditFormats.editTimestamp, ftDateTime, ErrorText);
    default:
        return true;
    }
}

bool ValidateBindValueText(const QString &DataTypeText, const QString &Value, const TZFormats &EditFormats,
                           QString &ErrorText)
{
    return ValidateBindValue(TBindObj::GetDataTypeFromString(DataTypeText), Value, EditFormats, ErrorText);
}
