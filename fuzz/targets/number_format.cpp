// Number formats and parsing. Any mask formats any value without failing
// unexpectedly; a mask of fixed decimals writes exactly that many (or is
// refused with a clear error) and reads back within half its last place;
// FloatToStr writes every finite double as a text that reads back to within
// its 15 significant digits; any text either parses or is refused.
#include "fuzz/FuzzTarget.h"

#include "core/format/ConvertError.h"
#include "core/format/NumberFormat.h"
#include "core/format/NumberParse.h"
#include "platform/Exception.h"

#include <cmath>
#include <cstring>

namespace {

double doubleFrom(TFuzzInput &input)
{
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | input.byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void floatToStrReadsBack(double value, const TFormatSettings &settings)
{
    const QString text = FloatToStr(value, settings);
    if (!std::isfinite(value))
        return;
    double back = 0;
    const QString where = QString::number(value, 'g', 17) + QStringLiteral(" written as ") + text;
    FUZZ_CHECK(TryStrToFloat(text, back, settings), where);
    FUZZ_CHECK(std::fabs(back - value) <= std::fabs(value) * 1e-14 + 5e-324, where + QStringLiteral(" reads back as ")
                                                                          + QString::number(back, 'g', 17));
}

void fixedDecimals(double value, int decimals, const TFormatSettings &settings)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return;
    const QString mask = QStringLiteral("0.") + QString(decimals, u'0');
    QString text;
    try {
        text = FormatFloat(mask, value, settings);
    } catch (const EConvertError &) {
        return; // a mask the formatter refuses, with its message
    }
    const QString where = QString::number(value, 'g', 17) + QStringLiteral(" with %1 decimals: ").arg(decimals) + text;
    const qsizetype point = text.indexOf(settings.DecimalSeparator);
    FUZZ_CHECK(point >= 0 && text.size() - point - 1 == decimals, where);
    double back = 0;
    FUZZ_CHECK(TryStrToFloat(text, back, settings), where);
    const double place = std::pow(10.0, -decimals);
    FUZZ_CHECK(std::fabs(back - value) <= place / 2 + std::fabs(value) * 1e-14 + 1e-300, where);
}

} // namespace

OL_FUZZ_TARGET(number_format)
{
    TFuzzInput input(data, size);
    const double value = doubleFrom(input);
    const int decimals = input.byte();
    TFormatSettings settings;
    if (input.flag()) {
        settings.DecimalSeparator = u',';
        settings.ThousandSeparator = u'.';
    }
    const QString mask = input.textToNul();
    const QString text = input.restText();

    floatToStrReadsBack(value, settings);
    if (decimals > 0)
        fixedDecimals(value, decimals, settings);
    for (const TFloatFormat format : {ffGeneral, ffExponent, ffFixed, ffNumber})
        FloatToStrF(value, format, 1 + decimals % 18, decimals % 5, settings);
    try {
        FormatFloat(mask, value, settings);
        FormatInt(mask, qint64(quint64(decimals) * 0x9E3779B97F4A7C15ull), settings);
    } catch (const EConvertError &) {
    }
    double parsed = 0;
    if (TryStrToFloat(text, parsed, settings))
        floatToStrReadsBack(parsed, settings);
    QString decimalText;
    if (TryStrToDecimal(text, decimalText, settings)) {
        try {
            FormatDecimal(mask, decimalText, settings);
        } catch (const EConvertError &) {
        }
    }
}
