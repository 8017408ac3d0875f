#include "db/access/ZValueConverter.h"

#include "db/access/ZExceptions.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZTemporal.h"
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
    QByteArray out;
    if (!normalizeDecimal(QStringView(text), decimalSeparator, out))
        return QString();
    return QString::fromLatin1(out);
}

bool TZValueConverter::normalizeDecimal(QStringView text, QChar decimalSeparator, QByteArray &out)
{
    out.clear();
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        negative = t.at(i) == u'-';
        ++i;
    }
    const qsizetype wholeFrom = i;
    qsizetype dotAt = -1;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            continue;
        if ((c == u'.' || c == decimalSeparator.unicode()) && dotAt < 0)
            dotAt = i;
        else
            return false;
    }
    QStringView whole = t.sliced(wholeFrom, (dotAt < 0 ? t.size() : dotAt) - wholeFrom);
    const QStringView fraction = dotAt < 0 ? QStringView() : t.sliced(dotAt + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    while (whole.size() > 1 && whole.front() == u'0')
        whole = whole.sliced(1);
    bool zero = whole.isEmpty() || whole == u"0";
    for (qsizetype k = 0; zero && k < fraction.size(); ++k)
        zero = fraction.at(k) == u'0';
    out.reserve(whole.size() + fraction.size() + 3);
    if (negative && !zero)
        out.append('-');
    if (whole.isEmpty())
        out.append('0');
    for (const QChar c : whole)
        out.append(char(c.unicode()));
    if (!fraction.isEmpty()) {
        out.append('.');
        for (const QChar c : fraction)
            out.append(char(c.unicode()));
    }
    return true;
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
    return TZCellTextFormatter(formats).toText(cell, type);
}

TZCellTextFormatter::TZCellTextFormatter(const TZFormats &formats)
    : FFormats(formats)
{
}

TZCellTextFormatter::~TZCellTextFormatter() = default;

const TDateTimeFormat &TZCellTextFormatter::compiled(std::unique_ptr<TDateTimeFormat> &slot,
                                                     const TZFormatSettings &settings) const
{
    if (!slot)
        slot = std::make_unique<TDateTimeFormat>(settings.format, settings.locale);
    return *slot;
}

QString TZCellTextFormatter::toText(const TZCell &cell, TFieldType type) const
{
    const TZFormats &formats = FFormats;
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
        return compiled(FDate, formats.displayDate).format(cellDateTime(cell));
    case TZCellKind::Time:
        return compiled(FTime, formats.displayTime).format(cellDateTime(cell));
    case TZCellKind::Timestamp: {
        const QDateTime value = cellDateTime(cell);
        if (type == ftDate)
            return compiled(FDate, formats.displayDate).format(value);
        if (type == ftTime)
            return compiled(FTime, formats.displayTime).format(value);
        return compiled(FTimestamp, formats.displayTimestamp).format(value);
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

// --- TZTextParser ------------------------------------------------------------

TZTextParser::TZTextParser(TFieldType type, const TZFormats &formats)
    : FType(type)
    , FLocale(formats.editTimestamp.locale)
    , FSeparator(formats.editTimestamp.locale.DecimalSeparator)
{
    const TZFormatSettings *settings = nullptr;
    switch (type) {
    case ftDate:
        settings = &formats.editDate;
        break;
    case ftTime:
        settings = &formats.editTime;
        break;
    case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset:
        settings = &formats.editTimestamp;
        break;
    default:
        break;
    }
    if (settings) {
        if (!settings->format.isEmpty())
            FFormat = std::make_unique<TDateTimeParser>(settings->format, settings->locale);
        if (!settings->datePartFormat.isEmpty())
            FDatePart = std::make_unique<TDateTimeParser>(settings->datePartFormat, settings->locale);
    }
}

TZTextParser::~TZTextParser() = default;
TZTextParser::TZTextParser(TZTextParser &&) noexcept = default;
TZTextParser &TZTextParser::operator=(TZTextParser &&) noexcept = default;

void TZTextParser::fail(const QString &text) const
{
    cannotConvert(text, FType);
}

void TZTextParser::write(const QString &text, IZRowWriter &writer, int column) const
{
    switch (FType) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftMemo:
    case ftWideMemo: case ftFmtMemo: case ftOraClob: case ftGuid: case ftUnknown: case ftVariant:
        writer.setUtf16(column, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        return;
    default:
        break;
    }
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty()) {
        writer.setNull(column);
        return;
    }
    switch (FType) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: case ftShortint:
    case ftByte: case ftLongWord: {
        qint64 v = 0;
        if (!TryStrToInt64(t.toString(), v))
            fail(text);
        writer.setInt64(column, v);
        return;
    }
    case ftFloat: case ftSingle: case ftExtended: {
        double v = 0;
        if (!TryStrToFloat(t.toString(), v, FLocale))
            fail(text);
        writer.setDouble(column, v);
        return;
    }
    case ftBCD: case ftFMTBcd: case ftCurrency:
        if (!TZValueConverter::normalizeDecimal(t, FSeparator, FScratch))
            fail(text);
        writer.setDecimalText(column, FScratch.constData(), FScratch.size());
        return;
    case ftBoolean:
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1")
            writer.setBoolean(column, true);
        else if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0")
            writer.setBoolean(column, false);
        else
            fail(text);
        return;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: case ftTimeStampOffset: {
        const QString trimmedText = t.toString();
        QDate date;
        QTime time;
        int usec = 0;
        if (!(FFormat && FFormat->tryParse(trimmedText, date, time, usec))
            && !(FDatePart && FDatePart->tryParse(trimmedText, date, time, usec)))
            fail(text);
        // As QDateTime(date, time) holds them (a missing time is midnight),
        // with the microseconds the fraction gave.
        const qint64 micros = time.isValid() ? qint64(time.msecsSinceStartOfDay()) * 1000 + usec : 0;
        if (FType == ftDate)
            writer.setDate(column, date.toJulianDay());
        else if (FType == ftTime)
            writer.setTime(column, micros);
        else
            writer.setTimestamp(column, date.toJulianDay(), micros);
        return;
    }
    case ftBytes: case ftVarBytes: case ftBlob: case ftOraBlob: case ftGraphic: case ftTypedBinary: {
        const QByteArray bytes = text.toUtf8();
        writer.setBytes(column, bytes.constData(), bytes.size());
        return;
    }
    default:
        writer.setUtf16(column, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
        return;
    }
}
