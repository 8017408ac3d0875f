#include "db/access/ZValueConverter.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"
#include "core/format/ConvertError.h"
#include "core/text/ConvertUtils.h"
#include "core/format/DateTimeFormat.h"
#include "core/format/DateTimeParse.h"
#include "core/format/NumberFormat.h"
#include "core/format/NumberParse.h"

namespace {

QString decimalText(const QString &canonical, QChar decimalSeparator)
{
    if (decimalSeparator == u'.')
        return canonical;
    QString s = canonical;
    s.replace(u'.', decimalSeparator);
    return s;
}

[[noreturn]] void cannotConvert(const QString &text, TFieldType type)
{
    throw EZConversionError(QStringLiteral("Could not convert \"%1\" to %2.").arg(text, fieldTypeName(type)));
}

QDateTime asDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC);
    default: return value.toDateTime();
    }
}

// What the date-time formatter reads for a held date, time or time stamp;
// as asDateTime() gives it for the cell's QVariant.
QDateTime cellDateTime(const TZCell &cell)
{
    switch (cell.kind()) {
    case TZCellKind::Date:
        return QDateTime(QDate::fromJulianDay(cell.julianDay()), QTime(0, 0), Qt::UTC);
    case TZCellKind::Time:
        return QDateTime(QDate(1899, 12, 30), timeOfMicroseconds(cell.microsecondsOfDay()), Qt::UTC);
    default:
        return cell.timestamp().toDateTime();
    }
}

QDateTime parseWith(const QString &text, const TZFormatSettings &settings, TFieldType type)
{
    QDateTime value;
    for (const QString &pattern : {settings.format, settings.datePartFormat}) {
        if (!pattern.isEmpty() && TryStrToDateTimeFmt(text, pattern, value, settings.locale))
            return value;
    }
    cannotConvert(text, type);
}

QString formatNumber(const QString &pattern, const QString &decimalText, const TFormatSettings &settings)
{
    try {
        return FormatDecimal(pattern, decimalText, settings);
    } catch (const EConvertError &) {
        return decimalText;   // not a number after all: shown as it is
    }
}

} // namespace

QString TZValueConverter::normalizeDecimal(const QString &text, QChar decimalSeparator)
{
    QString t = text.trimmed();
    if (decimalSeparator != u'.')
        t.replace(decimalSeparator, u'.');
    qsizetype i = 0;
    QString sign;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        if (t.at(i) == u'-')
            sign = QStringLiteral("-");
        ++i;
    }
    QString whole, fraction;
    bool dot = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128)
            (dot ? fraction : whole) += c;
        else if (c == u'.' && !dot)
            dot = true;
        else
            return QString();
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return QString();
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const bool zero = whole == u"0" && fraction.count(u'0') == fraction.size();
    return (zero ? QString() : sign) + whole + (fraction.isEmpty() ? QString() : u'.' + fraction);
}

QString TZValueConverter::toText(const QVariant &value, TFieldType type, const TZFormats &formats)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QChar separator = formats.displayTimestamp.locale.DecimalSeparator;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble(), formats.displayTimestamp.locale);
    case QMetaType::QByteArray:
        return BytesToHex(value.toByteArray());
    case QMetaType::QDate:
        return FormatDateTime(formats.displayDate.format, asDateTime(value),
                                              formats.displayDate.locale);
    case QMetaType::QTime:
        return FormatDateTime(formats.displayTime.format, asDateTime(value),
                                              formats.displayTime.locale);
    case QMetaType::QDateTime:
        if (type == ftDate)
            return FormatDateTime(formats.displayDate.format, value.toDateTime(),
                                                  formats.displayDate.locale);
        if (type == ftTime)
            return FormatDateTime(formats.displayTime.format, value.toDateTime(),
                                                  formats.displayTime.locale);
        return FormatDateTime(formats.displayTimestamp.format, value.toDateTime(),
                                              formats.displayTimestamp.locale);
    case QMetaType::QString:
        if (type == ftFMTBcd || type == ftBCD || type == ftCurrency)
            return decimalText(value.toString(), separator);
        return value.toString();
    default:
        return value.toString();
    }
}

QString TZValueConverter::toDisplayText(const QVariant &value, TFieldType type, const QString &displayFormat,
                                        const TZFormats &formats)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (displayFormat.isEmpty())
        return toText(value, type, formats);
    const TFormatSettings &locale = formats.displayTimestamp.locale;
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return FormatDateTime(displayFormat, asDateTime(value), locale);
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatFloat(displayFormat, value.toDouble(), locale);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return formatNumber(displayFormat, value.toString(), locale);
    case QMetaType::QString:
        if (isNumericField(type))
            return formatNumber(displayFormat, value.toString(), locale);
        return value.toString();
    default:
        return toText(value, type, formats);
    }
}

QString TZValueConverter::toText(const TZCell &cell, TFieldType type, const TZFormats &formats)
{
    switch (cell.kind()) {
    case TZCellKind::Null:
        return QString();
    case TZCellKind::Boolean:
        return cell.toBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case TZCellKind::Int64:
        return QString::number(cell.toInt64());
    case TZCellKind::UInt64:
        return QString::number(cell.toUInt64());
    case TZCellKind::Double:
        return FloatToStr(cell.toDouble(), formats.displayTimestamp.locale);
    case TZCellKind::Bytes:
        return BytesToHex(cell.byteView());
    case TZCellKind::Date:
        return FormatDateTime(formats.displayDate.format, cellDateTime(cell), formats.displayDate.locale);
    case TZCellKind::Time:
        return FormatDateTime(formats.displayTime.format, cellDateTime(cell), formats.displayTime.locale);
    case TZCellKind::Timestamp: {
        const TZFormatSettings &settings = type == ftDate ? formats.displayDate
            : type == ftTime                               ? formats.displayTime
                                                           : formats.displayTimestamp;
        return FormatDateTime(settings.format, cellDateTime(cell), settings.locale);
    }
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        if (type == ftFMTBcd || type == ftBCD || type == ftCurrency)
            return decimalText(cell.text(), formats.displayTimestamp.locale.DecimalSeparator);
        return cell.text();
    }
    return QString();
}

QString TZValueConverter::toDisplayText(const TZCell &cell, TFieldType type, const QString &displayFormat,
                                        const TZFormats &formats)
{
    if (displayFormat.isEmpty() || cell.isNull())
        return toText(cell, type, formats);
    const TFormatSettings &locale = formats.displayTimestamp.locale;
    switch (cell.kind()) {
    case TZCellKind::Date:
    case TZCellKind::Time:
    case TZCellKind::Timestamp:
        return FormatDateTime(displayFormat, cellDateTime(cell), locale);
    case TZCellKind::Double:
        return FormatFloat(displayFormat, cell.toDouble(), locale);
    case TZCellKind::Int64:
        return formatNumber(displayFormat, QString::number(cell.toInt64()), locale);
    case TZCellKind::UInt64:
        return formatNumber(displayFormat, QString::number(cell.toUInt64()), locale);
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        if (isNumericField(type))
            return formatNumber(displayFormat, cell.text(), locale);
        return cell.text();
    default:
        return toText(cell, type, formats);
    }
}

QVariant TZValueConverter::fromText(const QString &text, TFieldType type, const TZFormats &formats)
{
    const QChar separator = formats.editTimestamp.locale.DecimalSeparator;
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo:
    case ftWideMemo: case ftFmtMemo: case ftOraClob: case ftGuid: case ftUnknown: case ftVariant:
        return text;
    default:
        break;
    }
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: case ftShortint:
    case ftByte: case ftLongWord: {
        qint64 v = 0;
        if (!TryStrToInt64(t, v))
            cannotConvert(text, type);
        return qlonglong(v);
    }
    case ftFloat: case ftSingle: case ftExtended: {
        double v = 0;
        if (!TryStrToFloat(t, v, formats.editTimestamp.locale))
            cannotConvert(text, type);
        return v;
    }
    case ftBCD: case ftFMTBcd: case ftCurrency: {
        const QString n = normalizeDecimal(t, separator);
        if (n.isEmpty())
            cannotConvert(text, type);
        return n;
    }
    case ftBoolean:
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1")
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0")
            return false;
        cannotConvert(text, type);
    case ftDate:
        return parseWith(t, formats.editDate, type).date();
    case ftTime:
        return parseWith(t, formats.editTime, type).time();
    case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset:
        return parseWith(t, formats.editTimestamp, type);
    case ftBytes: case ftVarBytes: case ftBlob: case ftOraBlob: case ftGraphic: case ftTypedBinary:
        return text.toUtf8();
    default:
        return text;
    }
}
