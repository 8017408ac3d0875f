/*
 * Turns numbers into text, either through a mask or in general, exponent and fixed notation.
 * Doubles, integers and exact texts are brought into TDecimalDigits first, so rounding is done on
 * decimal digits. A TNumberFormat compiles its mask into sections in the constructor; format()
 * then picks a section by sign, rounds to that section's places, picks again if the result is
 * zero, and hands the digits to layout(). The functions at the end wrap these steps for a single
 * value.
 */
#include "core/format/NumberFormat.h"

#include "core/format/ConvertError.h"
#include "core/text/TextBuilder.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Significant digits of a double in the class library's text forms.
constexpr int DoublePrecision = 15;

// NaN is tested before the sign, so it comes out without one. Masks have no effect on these texts.
QString specialText(const TDecimalDigits &value)
{
    if (value.Kind == TDecimalDigits::dkNaN)
        return QStringLiteral("NAN");
    return value.Negative ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// "d.ddd" from the first Count digits (zeros past the end); no point for one digit.
void appendMantissa(TTextBuilder &out, const TDecimalDigits &value, int count, QChar decimalSeparator)
{
    // Zero has an empty digit string; digitAt() then supplies '0' at each position, giving "0.00"
    // for a count of 3.
    out.appendAscii(value.digitAt(0));
    if (count > 1)
        out.append(decimalSeparator);
    for (int i = 1; i < count; ++i)
        out.appendAscii(value.digitAt(i));
}

// The integer part with optional grouping (at least "0"), then Decimals places.
void appendFixed(TTextBuilder &out, const TDecimalDigits &value, int decimals, QChar decimalSeparator,
                 QChar thousandSeparator)
{
    const int intDigits = std::max(value.Exponent, 0);
    if (intDigits == 0)
        out.appendAscii('0');
    for (int i = 0; i < intDigits; ++i) {
        out.appendAscii(value.digitAt(i));
        // Places count from the units at 0, so in 1234567 a separator follows places 6 and 3:
        // 1,234,567.
        const int place = intDigits - 1 - i;
        if (!thousandSeparator.isNull() && place > 0 && place % 3 == 0)
            out.append(thousandSeparator);
    }
    if (decimals > 0) {
        out.append(decimalSeparator);
        // For 0.05 the exponent is -1, so two decimals read positions -1 and 0: digitAt() gives
        // '0' before the start of the string, then '5'.
        for (int j = 0; j < decimals; ++j)
            out.appendAscii(value.digitAt(value.Exponent + j));
    }
}

QString formatGeneral(TDecimalDigits value, int precision, int expDigits, QChar decimalSeparator)
{
    if (value.Kind != TDecimalDigits::dkFinite)
        return specialText(value);
    value.roundToSignificant(precision);
    if (value.isZero())
        return QStringLiteral("0");
    TTextBuilder out;
    if (value.Negative)
        out.appendAscii('-');
    const int count = int(value.Digits.size());
    // 0.0001234 has exponent -3 and stays in plain notation; 0.00001234 has -4 and is written as
    // 1.234 with exponent -5, one less because a digit now stands before the point.
    if (value.Exponent > precision || value.Exponent < -3) {
        appendMantissa(out, value, count, decimalSeparator);
        out.appendAscii('E');
        const int exp = value.Exponent - 1;
        if (exp < 0)
            out.appendAscii('-');
        out.appendNumber(std::abs(exp), std::clamp(expDigits, 1, 4));
        return out.toString();
    }
    if (value.Exponent <= 0) {
        out.appendAscii('0');
    } else {
        for (int i = 0; i < value.Exponent; ++i)
            out.appendAscii(value.digitAt(i));
    }
    if (count > value.Exponent) {
        out.append(decimalSeparator);
        // Positions before the first digit (a negative exponent) are zeros.
        for (int i = value.Exponent; i < count; ++i)
            out.appendAscii(value.digitAt(i));
    }
    return out.toString();
}

// Unlike formatGeneral(), this writes exactly precision digits, padded with zeros, and a sign
// before the exponent in either direction: 1234.5 at four digits gives 1.235 and exponent +3.
QString formatExponent(TDecimalDigits value, int precision, int expDigits, QChar decimalSeparator)
{
    if (value.Kind != TDecimalDigits::dkFinite)
        return specialText(value);
    precision = std::clamp(precision, 1, 100);
    value.roundToSignificant(precision);
    TTextBuilder out;
    if (value.Negative)
        out.appendAscii('-');
    appendMantissa(out, value, precision, decimalSeparator);
    // Zero is stored with Exponent 0 and would otherwise show an exponent of -1.
    const int exp = value.isZero() ? 0 : value.Exponent - 1;
    out.appendAscii('E');
    out.appendAscii(exp < 0 ? '-' : '+');
    out.appendNumber(std::abs(exp), std::clamp(expDigits, 1, 4));
    return out.toString();
}

QString formatFixed(TDecimalDigits value, int precision, int decimals, QChar decimalSeparator,
                    QChar thousandSeparator)
{
    if (value.Kind != TDecimalDigits::dkFinite)
        return specialText(value);
    precision = std::clamp(precision, 1, 100);
    decimals = std::clamp(decimals, 0, 100);
    // The rounded copy only tells whether the integer part outgrows the precision, as 999.9 does
    // at precision 3 by becoming 1000. The value itself stays unrounded to avoid rounding twice:
    // 0.1449 taken to 0.145 first would end as 0.15 at two decimals instead of 0.14.
    TDecimalDigits probe = value;
    probe.roundToSignificant(precision);
    if (probe.Exponent > precision)
        return formatGeneral(value, precision, 0, decimalSeparator);
    // The tighter limit wins: 1234.5678 with two decimals keeps six digits at precision 15
    // (1234.57) but five at precision 5, shown as 1234.60.
    value.roundToDigits(std::min(precision, value.Exponent + decimals));
    TTextBuilder out;
    if (value.Negative)
        out.appendAscii('-');
    appendFixed(out, value, decimals, decimalSeparator, thousandSeparator);
    return out.toString();
}

} // namespace

TNumberFormat::TNumberFormat(const QString &mask, const TFormatSettings &settings)
    : FMask(mask), FDecimalSeparator(settings.DecimalSeparator), FThousandSeparator(settings.ThousandSeparator)
{
    // Split at ";" outside quotes; a quote left open runs to the end.
    qsizetype start = 0;
    QChar quote;
    // Runs one step past the last character to close the final section, so an empty mask yields
    // one empty section. The order is positive, negative, zero; whatever follows a third ";" is
    // ignored.
    for (qsizetype i = 0; i <= mask.size() && FSectionCount < 3; ++i) {
        if (i == mask.size() || (quote.isNull() && mask[i] == u';')) {
            compileSection(QStringView(mask).mid(start, i - start), FSections[FSectionCount++]);
            start = i + 1;
        } else if (mask[i] == u'"' || mask[i] == u'\'') {
            if (quote.isNull())
                quote = mask[i];
            else if (quote == mask[i])
                quote = QChar();
        }
    }
}

// Records the mask as items in their written order, plus the counts that rounding and layout()
// need. "#,##0.0#" gives IntPlaces 4, MinInt 1, FracPlaces 2, MinFrac 1 and Thousands set.
void TNumberFormat::compileSection(QStringView text, TSection &s)
{
    s.Empty = text.isEmpty();
    bool seenPoint = false;
    int firstIntZero = -1;
    auto addLiteral = [&s](QStringView lit) {
        if (lit.isEmpty())
            return;
        if (!s.Items.empty() && s.Items.back().Kind == TItem::ikLiteral)
            s.Items.back().Text += lit;
        else
            s.Items.push_back({TItem::ikLiteral, false, u'E', 1, lit.toString()});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            qsizetype end = text.indexOf(c, i + 1);
            if (end < 0)
                end = text.size();
            addLiteral(text.mid(i + 1, end - i - 1));
            i = end;
        } else if ((c == u'0' || c == u'#') && !s.Scientific) {
            if (seenPoint) {
                ++s.FracPlaces;
                // The last '0' fixes the minimum, so a '#' before it counts as required too:
                // "0.#0" shows two decimals.
                if (c == u'0')
                    s.MinFrac = s.FracPlaces;
                s.Items.push_back({TItem::ikFracDigit, false, u'E', 1, {}});
            } else {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = s.IntPlaces;
                ++s.IntPlaces;
                s.Items.push_back({TItem::ikIntDigit, false, u'E', 1, {}});
            }
        } else if (c == u'.' && !s.Scientific) {
            // A second point has no meaning of its own and is dropped.
            if (!seenPoint)
                s.Items.push_back({TItem::ikPoint, false, u'E', 1, {}});
            seenPoint = true;
        } else if (c == u',' && !s.Scientific) {
            // The comma leaves no item and its position does not matter; it switches on grouping
            // by threes for the whole integer part.
            s.Thousands = true;
        } else if ((c == u'E' || c == u'e') && !s.Scientific && i + 1 < text.size()
                   && (text[i + 1] == u'+' || text[i + 1] == u'-')) {
            TItem item{TItem::ikExponent, text[i + 1] == u'+', c.unicode(), 0, {}};
            // Steps over the letter and its sign; the zeros that follow give the exponent's
            // digits, two for "E+00". With no zeros the clamp below makes it one.
            i += 2;
            while (i < text.size() && text[i] == u'0') {
                ++item.ExpDigits;
                ++i;
            }
            // The for loop adds one again, so i must rest on the last character used.
            --i;
            item.ExpDigits = std::clamp(item.ExpDigits, 1, 4);
            s.Items.push_back(item);
            // From here on '0', '#', '.' and ',' are taken as literal text.
            s.Scientific = true;
        } else {
            addLiteral(text.mid(i, 1));
        }
    }
    // Places from the first '0' up to the point are required, so "0##" needs three. This can only
    // be counted once IntPlaces is final.
    s.MinInt = firstIntZero < 0 ? 0 : s.IntPlaces - firstIntZero;
}

QString TNumberFormat::format(double value) const
{
    return format(TDecimalDigits::fromDouble(value));
}

QString TNumberFormat::format(qint64 value) const
{
    return format(TDecimalDigits::fromInt64(value));
}

// The digits are taken from the text without passing through a double, so those beyond the 15th
// survive until the mask rounds them. A text that fromText() refuses raises EConvertError.
QString TNumberFormat::formatDecimalText(QStringView text) const
{
    TDecimalDigits value;
    if (!TDecimalDigits::fromText(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid decimal number").arg(text));
    return format(value);
}

QString TNumberFormat::format(const TDecimalDigits &value) const
{
    if (value.Kind != TDecimalDigits::dkFinite)
        return specialText(value);
    // Precision grows with the digit count, so an exact value of 20 digits is not cut to the 15 of
    // a double.
    if (FSectionCount == 0 || FSections[0].Empty)
        return formatGeneral(value, std::max(DoublePrecision, int(value.Digits.size())), 0, FDecimalSeparator);

    auto pick = [this](int index) -> const TSection & {
        return index < FSectionCount && !FSections[index].Empty ? FSections[index] : FSections[0];
    };
    auto round = [](const TSection &s, TDecimalDigits &v) {
        if (s.Scientific)
            v.roundToSignificant(std::max(s.IntPlaces + s.FracPlaces, 1));
        else
            v.roundToDecimals(s.FracPlaces);
    };

    // The section is chosen from the unrounded value, since the section itself decides how many
    // places to round to.
    const int index = value.isZero() ? 2 : value.Negative ? 1 : 0;
    const TSection *section = &pick(index);
    TDecimalDigits rounded = value;
    round(*section, rounded);
    // Under "0.00;(0.00);-" the value -0.004 starts in the second section, rounds to zero there
    // and is shown by the third as "-".
    if (rounded.isZero() && index != 2) {
        // What shows as zero is formatted as zero, without a sign.
        section = &pick(2);
        rounded = TDecimalDigits();
    }
    // A negative section shows the sign in its own way: "0.00;(0.00)" prints -5 as (5.00). A minus
    // is added only when a negative value falls back on the first section.
    const bool minus = rounded.Negative && section == &FSections[0];
    return layout(*section, rounded, minus);
}

// Works in two stages: it extracts the integer and decimal digits, then walks the items and places
// those digits among the literals. The value must already be rounded to the section's places.
QString TNumberFormat::layout(const TSection &s, const TDecimalDigits &v, bool minus) const
{
    // Integer digits I and decimal digits F as the mask shows them.
    char intBuf[64];
    std::string intLong;
    int intLen;
    int exponent = 0;
    if (s.Scientific) {
        intLen = s.IntPlaces;
        // 12345 under "0.00E+00" arrives as "123" with exponent 5; one digit goes before the
        // point, which leaves 4: 1.23E+04.
        exponent = v.isZero() ? 0 : v.Exponent - s.IntPlaces;
    } else {
        // The length can be 0: 0.5 under "#.##" prints as .5, while "0.##" has MinInt 1 and prints
        // 0.5.
        intLen = std::max({v.Exponent, s.MinInt, 0});
    }
    char *intDigits = intBuf;
    // The local buffer covers usual lengths; for longer ones the string, declared outside this
    // block, keeps the digits alive as long as the pointer is used.
    if (intLen > int(sizeof intBuf)) {
        intLong.resize(size_t(intLen));
        intDigits = intLong.data();
    }
    // Right-aligned in fixed notation (leading places padded with zeros).
    const int firstDigit = s.Scientific ? 0 : v.Exponent - intLen;
    // Positions before the digit string read as '0': 5 under "000" starts at position -2 and gives
    // 005.
    for (int i = 0; i < intLen; ++i)
        intDigits[i] = v.digitAt(firstDigit + i);

    char fracBuf[128];
    std::string fracLong;
    char *fracDigits = fracBuf;
    int fracLen = s.FracPlaces;
    if (fracLen > int(sizeof fracBuf)) {
        fracLong.resize(size_t(fracLen));
        fracDigits = fracLong.data();
    }
    const int fracStart = s.Scientific ? s.IntPlaces : v.Exponent;
    for (int j = 0; j < fracLen; ++j)
        fracDigits[j] = v.digitAt(fracStart + j);
    // Zeros at '#' places are dropped from the end, down to MinFrac: under "0.0#" 1.5 keeps one
    // decimal, and 2 still shows 2.0.
    while (fracLen > s.MinFrac && fracDigits[fracLen - 1] == '0')
        --fracLen;

    TTextBuilder out;
    if (minus)
        out.appendAscii('-');
    const bool group = s.Thousands && !s.Scientific && !FThousandSeparator.isNull();
    auto writeInt = [&](int place) {   // place 0 = units
        out.appendAscii(intDigits[intLen - 1 - place]);
        if (group && place > 0 && place % 3 == 0)
            out.append(FThousandSeparator);
    };

    int intIndex = 0;
    int fracIndex = 0;
    for (const TItem &item : s.Items) {
        switch (item.Kind) {
        case TItem::ikIntDigit: {
            const int place = s.IntPlaces - 1 - intIndex++;
            // Digits beyond the mask's places come out at the first placeholder: 1234 under "0"
            // writes places 3 to 1 here, then the units below.
            if (intIndex == 1) {
                for (int p = intLen - 1; p > place; --p)
                    writeInt(p);
            }
            // A '#' place above the number's length writes nothing. Literals between placeholders
            // keep their position: 1234 under "00-00" gives 12-34.
            if (place < intLen)
                writeInt(place);
            break;
        }
        case TItem::ikPoint:
            // Without integer placeholders the integer digits have no item of their own, so they
            // are written before the point: 12.5 under ".00" gives 12.50.
            if (s.IntPlaces == 0) {
                for (int p = intLen - 1; p >= 0; --p)
                    writeInt(p);
            }
            // When all decimals were dropped the point goes too: 5 under "0.##" prints as 5.
            if (fracLen > 0)
                out.append(FDecimalSeparator);
            break;
        case TItem::ikFracDigit:
            if (fracIndex < fracLen)
                out.appendAscii(fracDigits[fracIndex]);
            ++fracIndex;
            break;
        case TItem::ikLiteral:
            out.append(item.Text);
            break;
        case TItem::ikExponent:
            out.append(item.ExpChar);
            // A negative exponent shows its minus under both "E+" and "E-"; a plus appears only
            // with "E+".
            if (exponent < 0)
                out.appendAscii('-');
            else if (item.ExpPlus)
                out.appendAscii('+');
            out.appendNumber(std::abs(exponent), item.ExpDigits);
            break;
        }
    }
    return out.toString();
}

// Compiles the mask on each call; a loop over many values can build one TNumberFormat and reuse
// it, as its format() is const.
QString FormatFloat(const QString &mask, double value, const TFormatSettings &settings)
{
    return TNumberFormat(mask, settings).format(value);
}

QString FormatInt(const QString &mask, qint64 value, const TFormatSettings &settings)
{
    return TNumberFormat(mask, settings).format(value);
}

QString FormatDecimal(const QString &mask, QStringView text, const TFormatSettings &settings)
{
    return TNumberFormat(mask, settings).formatDecimalText(text);
}

QString FloatToStr(double value, const TFormatSettings &settings)
{
    return formatGeneral(TDecimalDigits::fromDouble(value), DoublePrecision, 0, settings.DecimalSeparator);
}

// The meaning of digits depends on the format: the exponent's digits, held to 1 to 4, for
// ffGeneral and ffExponent, but the decimal places for ffFixed and ffNumber.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &settings)
{
    const TDecimalDigits d = TDecimalDigits::fromDouble(value);
    // A double holds no more than 15 meaningful digits; more would show noise.
    precision = std::clamp(precision, 1, DoublePrecision);
    switch (format) {
    case ffGeneral:
        return formatGeneral(d, precision, digits, settings.DecimalSeparator);
    case ffExponent:
        return formatExponent(d, precision, digits, settings.DecimalSeparator);
    case ffFixed:
        return formatFixed(d, precision, digits, settings.DecimalSeparator, QChar());
    case ffNumber:
        return formatFixed(d, precision, digits, settings.DecimalSeparator, settings.ThousandSeparator);
    }
    // Reached only when format holds none of the four values handled above.
    return QString();
}
