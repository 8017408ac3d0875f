/*
 * Turns database cells into the text an export writes, either as a QString for floating-point
 * values or appended as UTF-8 to the caller's array. TExportUtf8Text::append picks a helper by
 * cell kind and column type, and leaves what the helpers do not take to the general formatter in
 * FTexts, whose result it converts. Date and time formats are compiled once, in the constructor,
 * into tokens already encoded as UTF-8. The append methods add at the end of the array and do not
 * clear it, so the caller empties it between values.
 */
#include "transfer/ExportText.h"

#include "core/format/DateTimeFormat.h"
#include "db/access/ZDigits.h"
#include "db/access/ZFormats.h"
#include "db/access/ZRowCache.h"
#include "db/access/ZTemporal.h"

#include "core/format/DecimalDigits.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace Tranvex {

namespace {

// Room for a number of at least `minDigits` digits, with its sign.
constexpr qsizetype numberRoom(int minDigits)
{
    // A qint64 takes at most 19 digits and a sign, and padding adds no more than minDigits, so the
    // sum is an upper bound, not the exact length.
    return 21 + minDigits;
}

// As the formatters write their numbers, at `p`: a minus sign, then at
// least `minDigits` digits. Returns the end.
char *putNumber(char *p, qint64 value, int minDigits)
{
    char digits[20];
    int n = 0;
    // Negating in unsigned arithmetic also works for the lowest qint64, whose magnitude
    // 9223372036854775808 does not fit the signed type.
    quint64 v = value < 0 ? 0 - quint64(value) : quint64(value);
    // The loop runs at least once, so that zero gives the digit 0. Digits are collected lowest
    // first and written out backwards below.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        *p++ = '-';
    // Padding counts digits only, not the sign: 7 with three digits gives 007, and -5 with two
    // gives -05.
    for (int k = n; k < minDigits; ++k)
        *p++ = '0';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// Copies without a bounds check: the caller must already have made room for the whole text at p.
char *put(char *p, const QByteArray &text)
{
    std::memcpy(p, text.constData(), size_t(text.size()));
    return p + text.size();
}

void appendNumber(QByteArray &out, qint64 value)
{
    // The array grows by the largest possible length, the number is written in place, and the
    // second resize cuts it back to the end reached. This spares a temporary array for each
    // number.
    const qsizetype at = out.size();
    out.resize(at + numberRoom(1));
    out.resize(putNumber(out.data() + at, value, 1) - out.constData());
}

void appendHex(QByteArray &out, QByteArrayView bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype at = out.size();
    // Two digits for each byte is the exact size, so nothing has to be cut back afterwards.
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

qsizetype longest(const QByteArrayList &texts)
{
    qsizetype most = 0;
    for (const QByteArray &t : texts)
        most = qMax(most, t.size());
    return most;
}

const QByteArray &nameAt(const QByteArrayList &names, int index)
{
    // Static, because the function returns a reference that must outlive the call. An index
    // outside the list gives this empty name.
    static const QByteArray empty;
    return index >= 0 && index < names.size() ? names[index] : empty;
}

} // namespace

TExportFloatText::TExportFloatText(const TZFormats &formats)
    : FLayout(QString(), formats.displayTimestamp.locale)
{
}

QString TExportFloatText::text(double value, TFieldType type) const
{
    // For infinities and NaN, to_chars writes words instead of digits, so the formatter takes them
    // directly.
    if (!std::isfinite(value))
        return FLayout.format(value);
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308.
    char digits[64];
    const float single = float(value);
    // The digits of a single are used only when the value survives the trip through float
    // unchanged. A single 0.1 held in a double then gives 0.1, where the double's own shortest
    // digits would be 0.10000000149011612. A value with more precision keeps all its digits, even
    // in a single column.
    const std::to_chars_result written = type == ftSingle && double(single) == value
        ? std::to_chars(digits, digits + sizeof digits, single)
        : std::to_chars(digits, digits + sizeof digits, value);
    TDecimalDigits shortest;
    // If the digits cannot be written or read back, the formatter gets the double itself.
    if (written.ec != std::errc()
        || !TDecimalDigits::fromText(QString::fromLatin1(digits, written.ptr - digits), shortest))
        return FLayout.format(value);
    return FLayout.format(shortest);
}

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
        // The most a value can take: each token at its longest.
        using T = TDateTimeFormat::TToken;
        // FRoom adds up the longest output of each token, so append can grow the array once and
        // write without checking. A new token kind that writes text needs its own case both here
        // and in append.
        for (const Token &t : FTokens) {
            switch (t.Kind) {
            case T::tkLiteral: FRoom += t.Text.size(); break;
            case T::tkAmPm: FRoom += qMax(t.Text.size(), t.Text2.size()); break;
            case T::tkDayShortName: FRoom += longest(FShortDays); break;
            case T::tkDayLongName: FRoom += longest(FLongDays); break;
            case T::tkMonthShortName: FRoom += longest(FShortMonths); break;
            case T::tkMonthLongName: FRoom += longest(FLongMonths); break;
            case T::tkTimeIfSet: break;
            // The numeric tokens. For years append uses fixed widths of 2 and 4, which the 21
            // characters in numberRoom cover whatever Digits says.
            default: FRoom += numberRoom(t.Digits); break;
            }
        }
    }

    // What TDateTimeFormat::format(date, time) gives, for a valid date and
    // time of day.
    void append(QDate date, int msecsOfDay, QByteArray &out) const
    {
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        // As an example, 47109250 milliseconds give hour 13, minute 785 % 60 = 5, second 47109 %
        // 60 = 9 and 250 milliseconds.
        const int hour = msecsOfDay / 3600000;
        const int minute = msecsOfDay / 60000 % 60;
        const int second = msecsOfDay / 1000 % 60;
        const int msec = msecsOfDay % 1000;
        const qsizetype at = out.size();
        // Grown to the upper bound first, then cut back to p after the last token. The pointer
        // stays valid in between because the array is not resized inside the loop.
        out.resize(at + FRoom);
        char *p = out.data() + at;
        using T = TDateTimeFormat::TToken;
        const size_t count = FTokens.size();
        for (size_t i = 0; i < count; ++i) {
            const Token &t = FTokens[i];
            switch (t.Kind) {
            case T::tkLiteral: p = put(p, t.Text); break;
            case T::tkDay: p = putNumber(p, day, t.Digits); break;
            // QDate counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0, the
            // first place in the name lists.
            case T::tkDayShortName: p = put(p, nameAt(FShortDays, date.dayOfWeek() % 7)); break;
            case T::tkDayLongName: p = put(p, nameAt(FLongDays, date.dayOfWeek() % 7)); break;
            case T::tkMonth: p = putNumber(p, month, t.Digits); break;
            case T::tkMonthShortName: p = put(p, nameAt(FShortMonths, month - 1)); break;
            case T::tkMonthLongName: p = put(p, nameAt(FLongMonths, month - 1)); break;
            // The sign is dropped and two digits are kept: 2005 gives 05.
            case T::tkYear2: p = putNumber(p, std::abs(year) % 100, 2); break;
            case T::tkYear4: p = putNumber(p, year, 4); break;
            case T::tkHour: {
                int h = hour;
                // Midnight and noon both read 12, and 13 reads 1.
                if (t.Hour12)
                    h = h == 0 ? 12 : h > 12 ? h - 12 : h;
                p = putNumber(p, h, t.Digits);
                break;
            }
            case T::tkMinute: p = putNumber(p, minute, t.Digits); break;
            case T::tkSecond: p = putNumber(p, second, t.Digits); break;
            case T::tkMsec: p = putNumber(p, msec, t.Digits); break;
            case T::tkAmPm: p = put(p, hour < 12 ? t.Text : t.Text2); break;
            case T::tkTimeIfSet:
                // At midnight the next Skip tokens are passed over: with Skip 3 at index 4, i
                // becomes 7 and the loop goes on at 8. A time below one millisecond has already
                // been cut to zero and counts as midnight too.
                if (msecsOfDay == 0)
                    i += size_t(t.Skip);
                break;
            }
        }
        out.resize(p - out.constData());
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
    qsizetype FRoom = 0;
};

TExportUtf8Text::TExportUtf8Text(const TZFormats &formats)
    : FTexts(formats)
    , FFloats(formats)
    , FDate(std::make_unique<TDateFormat>(formats.displayDate))
    , FTime(std::make_unique<TDateFormat>(formats.displayTime))
    , FTimestamp(std::make_unique<TDateFormat>(formats.displayTimestamp))
{
    const QChar separator = formats.displayTimestamp.locale.DecimalSeparator;
    // FDecimalSeparator stays empty for a point, which tells appendDecimal that there is nothing
    // to replace.
    if (separator != u'.')
        FDecimalSeparator = QString(separator).toUtf8();
}

// Defined here because TDateFormat is complete only in this file, and the unique_ptr members need
// the complete type to delete it.
TExportUtf8Text::~TExportUtf8Text() = default;

void TExportUtf8Text::append(const TZCell &cell, TFieldType type, bool binary, QByteArray &out) const
{
    const TZCellKind kind = cell.kind();
    if (kind == TZCellKind::Null)
        return;
    // Tested before the kind, so a cell of a binary column is written as hex even when it is held
    // as text.
    if (binary || kind == TZCellKind::Bytes) {
        appendHex(out, cell.byteView());
        return;
    }
    switch (kind) {
    case TZCellKind::Boolean:
        out.append(cell.toBoolean() ? "True" : "False");
        return;
    case TZCellKind::Int64:
        appendNumber(out, cell.toInt64());
        return;
    case TZCellKind::UInt64:
        // Kept apart from Int64: a value above 9223372036854775807 would turn negative in
        // appendNumber.
        appendPaddedDigits(out, cell.toUInt64(), 1);
        return;
    case TZCellKind::Double:
        out.append(FFloats.text(cell.toDouble(), type).toLatin1());
        return;
    case TZCellKind::Date:
    case TZCellKind::Time:
    case TZCellKind::Timestamp:
        // A refused value has added nothing to out, so it can leave the switch and be written by
        // the formatter at the end.
        if (appendTemporal(cell, type, out))
            return;
        break;
    case TZCellKind::Decimal:
    case TZCellKind::Text:
        // The column type decides, not the cell kind: a text cell in a decimal column gets the
        // locale's separator, while a decimal cell in a column of another type keeps its point.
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
    // A time cell has no day of its own and a date cell no time, so the part that is lacking is
    // filled in and not read from the cell.
    const QDate date = kind == TZCellKind::Time ? ZeroDate() : QDate::fromJulianDay(cell.julianDay());
    const qint64 us = kind == TZCellKind::Date ? 0 : cell.microsecondsOfDay();
    // Checked before anything is written, because TDateFormat::append relies on a valid date and a
    // time within the day.
    if (!date.isValid() || us < 0 || us >= microsecondsPerDay)
        return false;
    // A timestamp cell in a column of type ftDate or ftTime is written with that shorter format;
    // other timestamps keep the full one.
    const TDateFormat *format = FTimestamp.get();
    if (kind == TZCellKind::Date || (kind == TZCellKind::Timestamp && type == ftDate))
        format = FDate.get();
    else if (kind == TZCellKind::Time || (kind == TZCellKind::Timestamp && type == ftTime))
        format = FTime.get();
    // The division cuts and does not round: 1999 microseconds give 1 millisecond, so a time just
    // before midnight cannot spill into the next day.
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
    // The search by byte below needs ASCII or well-formed UTF-8. Other text goes through the
    // formatter, as a decimal.
    if (cell.isUtf16() || !(cell.isAscii() || cell.utf8().isValidUtf8())) {
        out.append(FTexts.toText(cell, ftFMTBcd).toUtf8());
        return;
    }
    const QByteArrayView text = cell.utf8();
    qsizetype from = 0;
    // With a comma as separator, 1234.50 has its point at 4: 1234 and the comma are appended, from
    // becomes 5, and 50 follows after the loop. Text without a point is appended whole.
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
    // The ASCII flag is asked first because it spares the scan of the bytes. Ill-formed bytes are
    // decoded to text and encoded again, so they are not copied into the UTF-8 output as they
    // stand.
    if (cell.isAscii() || bytes.isValidUtf8())
        out.append(bytes);
    else
        out.append(cell.text().toUtf8());
}

} // namespace Tranvex
