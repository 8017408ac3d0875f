#include "transfer/ExportText.h"

#include "core/format/DateTimeFormat.h"
#include "db/access/ZDigits.h"
#include "db/access/ZFormats.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZTemporal.h"

#include <vector>

namespace Tranvex {

namespace {

// As the formatters write their numbers: a minus sign, then at least
// `minDigits` digits.
void appendNumber(QByteArray &out, qint64 value, int minDigits)
{
    if (value < 0)
        out.append('-');
    appendPaddedDigits(out, value < 0 ? 0 - quint64(value) : quint64(value), minDigits);
}

void appendHex(QByteArray &out, QByteArrayView bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype at = out.size();
    out.resize(at + bytes.size() * 2);
    char *p = out.data() + at;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = digits[b >> 4];
        *p++ = digits[b & 0xF];
    }
}

QByteArrayList utf8List(const QStringList &texts)
{
    QByteArrayList list;
    for (const QString &t : texts)
        list << t.toUtf8();
    return list;
}

const QByteArray &nameAt(const QByteArrayList &names, int index)
{
    static const QByteArray empty;
    return index >= 0 && index < names.size() ? names[index] : empty;
}

} // namespace

// A compiled display format that writes UTF-8: the formatter's own tokens,
// with their texts and the names encoded once.
class TExportUtf8Text::TDateFormat
{
public:
    explicit TDateFormat(const TZFormatSettings &settings)
    {
        const TDateTimeFormat format(settings.format, settings.locale);
        for (const TDateTimeFormat::TToken &t : format.tokens())
            FTokens.push_back({t.Kind, t.Digits, t.Hour12, t.Skip, t.Text.toUtf8(), t.Text2.toUtf8()});
        FShortMonths = utf8List(format.shortMonthNames());
        FLongMonths = utf8List(format.longMonthNames());
        FShortDays = utf8List(format.shortDayNames());
        FLongDays = utf8List(format.longDayNames());
    }

    // What TDateTimeFormat::format(date, time) gives, for a valid date and
    // time of day.
    void append(QDate date, int msecsOfDay, QByteArray &out) const
    {
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        const int hour = msecsOfDay / 3600000;
        const int minute = msecsOfDay / 60000 % 60;
        const int second = msecsOfDay / 1000 % 60;
        const int msec = msecsOfDay % 1000;
        using T = TDateTimeFormat::TToken;
        const size_t count = FTokens.size();
        for (size_t i = 0; i < count; ++i) {
            const Token &t = FTokens[i];
            switch (t.Kind) {
            case T::tkLiteral: out.append(t.Text); break;
            case T::tkDay: appendNumber(out, day, t.Digits); break;
            case T::tkDayShortName: out.append(nameAt(FShortDays, date.dayOfWeek() % 7)); break;
            case T::tkDayLongName: out.append(nameAt(FLongDays, date.dayOfWeek() % 7)); break;
            case T::tkMonth: appendNumber(out, month, t.Digits); break;
            case T::tkMonthShortName: out.append(nameAt(FShortMonths, month - 1)); break;
            case T::tkMonthLongName: out.append(nameAt(FLongMonths, month - 1)); break;
            case T::tkYear2: appendNumber(out, std::abs(year) % 100, 2); break;
            case T::tkYear4: appendNumber(out, year, 4); break;
            case T::tkHour: {
                int h = hour;
                if (t.Hour12)
                    h = h == 0 ? 12 : h > 12 ? h - 12 : h;
                appendNumber(out, h, t.Digits);
                break;
            }
            case T::tkMinute: appendNumber(out, minute, t.Digits); break;
            case T::tkSecond: appendNumber(out, second, t.Digits); break;
            case T::tkMsec: appendNumber(out, msec, t.Digits); break;
            case T::tkAmPm: out.append(hour < 12 ? t.Text : t.Text2); break;
            case T::tkTimeIfSet:
                if (msecsOfDay == 0)
                    i += size_t(t.Skip);
                break;
            }
        }
    }

private:
    struct Token
    {
        TDateTimeFormat::TToken::TKind Kind;
        int Digits;
        bool Hour12;
        int Skip;
        QByteArray Text;
        QByteArray Text2;
    };
    std::vector<Token> FTokens;
    QByteArrayList FShortMonths;
    QByteArrayList FLongMonths;
    QByteArrayList FShortDays;
    QByteArrayList FLongDays;
};

TExportUtf8Text::TExportUtf8Text(const TZFormats &formats)
    : FTexts(formats)
    , FDate(std::make_unique<TDateFormat>(formats.displayDate))
    , FTime(std::make_unique<TDateFormat>(formats.displayTime))
    , FTimestamp(std::make_unique<TDateFormat>(formats.displayTimestamp))
{
    const QChar separator = formats.displayTimestamp.locale.DecimalSeparator;
    if (separator != u'.')
        FDecimalSeparator = QString(separator).toUtf8();
}

TExportUtf8Text::~TExportUtf8Text() = default;

void TExportUtf8Text::append(const TZCell &cell, TFieldType type, bool binary, QByteArray &out) const
{
    const TZCellKind kind = cell.kind();
    if (kind == TZCellKind::Null)
        return;
    if (binary || kind == TZCellKind::Bytes) {
        appendHex(out, cell.byteView());
        return;
    }
    switch (kind) {
    case TZCellKind::Boolean:
        out.append(cell.toBoolean() ? "True" : "False");
        return;
    case TZCellKind::Int64:
        appendNumber(out, cell.toInt64(), 1);
        return;
    case TZCellKind::UInt64:
        appendPaddedDigits(out, cell.toUInt64(), 1);
        return;
    case TZCellKind::Date:
    case TZCellKind::Time:
    case TZCellKind::Timestamp:
        if (appendTemporal(cell, type, out))
            return;
        break;
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        if (type == ftFMTBcd || type == ftBCD || type == ftCurrency)
            appendDecimal(cell, out);
        else
            appendText(cell, out);
        return;
    default:
        break;
    }
    out.append(FTexts.toText(cell, type).toUtf8());
}

// The formats see a date at midnight, a time on the zero date, both to the
// millisecond; false for a value outside the calendar or the day, which the
// formatter writes its own way.
bool TExportUtf8Text::appendTemporal(const TZCell &cell, TFieldType type, QByteArray &out) const
{
    const TZCellKind kind = cell.kind();
    const QDate date = kind == TZCellKind::Time ? ZeroDate() : QDate::fromJulianDay(cell.julianDay());
    const qint64 us = kind == TZCellKind::Date ? 0 : cell.microsecondsOfDay();
    if (!date.isValid() || us < 0 || us >= microsecondsPerDay)
        return false;
    const TDateFormat *format = FTimestamp.get();
    if (kind == TZCellKind::Date || (kind == TZCellKind::Timestamp && type == ftDate))
        format = FDate.get();
    else if (kind == TZCellKind::Time || (kind == TZCellKind::Timestamp && type == ftTime))
        format = FTime.get();
    format->append(date, int(us / 1000), out);
    return true;
}

// The canonical text with the locale's decimal separator.
void TExportUtf8Text::appendDecimal(const TZCell &cell, QByteArray &out) const
{
    if (FDecimalSeparator.isEmpty()) {
        appendText(cell, out);
        return;
    }
    if (cell.isUtf16() || !(cell.isAscii() || cell.utf8().isValidUtf8())) {
        out.append(FTexts.toText(cell, ftFMTBcd).toUtf8());
        return;
    }
    const QByteArrayView text = cell.utf8();
    qsizetype from = 0;
    for (qsizetype dot = text.indexOf('.'); dot >= 0; dot = text.indexOf('.', from)) {
        out.append(text.sliced(from, dot - from));
        out.append(FDecimalSeparator);
        from = dot + 1;
    }
    out.append(text.sliced(from));
}

// Well-formed UTF-8 as it is held; anything else as its text reads.
void TExportUtf8Text::appendText(const TZCell &cell, QByteArray &out) const
{
    if (cell.isUtf16()) {
        out.append(cell.utf16().toUtf8());
        return;
    }
    const QByteArrayView bytes = cell.utf8();
    if (cell.isAscii() || bytes.isValidUtf8())
        out.append(bytes);
    else
        out.append(cell.text().toUtf8());
}

} // namespace Tranvex
