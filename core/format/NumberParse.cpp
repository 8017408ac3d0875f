#include "core/format/NumberParse.h"

#include "core/format/ConvertError.h"
#include "core/format/DecimalDigits.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

QStringView trimmed(const QString &text)
{
    QStringView v(text);
    qsizetype begin = 0;
    qsizetype end = v.size();
    while (begin < end && v[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && v[end - 1].unicode() <= u' ')
        --end;
    return v.mid(begin, end - begin);
}

// Checks the decimal-number form and writes it in C notation to Out.
bool toCNotation(QStringView text, QChar decimalSeparator, QVarLengthArray<char, 64> &out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            out.append('-');
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            out.append(char(c.unicode()));
            digits = true;
        } else if (c == decimalSeparator && !point) {
            out.append('.');
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        out.append('E');
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            if (text[i] == u'-')
                out.append('-');
            ++i;
        }
        if (i == n)
            return false;
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9')
                return false;
            out.append(char(c.unicode()));
        }
    }
    return i == n;
}

[[noreturn]] void raise(const QString &text, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    QVarLengthArray<char, 64> c;
    if (!toCNotation(trimmed(text), settings.DecimalSeparator, c))
        return false;
    double v = 0;
    const auto res = std::from_chars(c.data(), c.data() + c.size(), v);
    // Out of range is reported for overflow and for underflow alike, leaving
    // the value untouched; only the overflow is an error (a value too small
    // for a double reads as zero).
    if (res.ec == std::errc::result_out_of_range) {
        TDecimalDigits d;
        if (!TDecimalDigits::fromText(QString::fromLatin1(c.data(), c.size()), d) || d.Exponent > 0)
            return false;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != c.data() + c.size()) {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double v = 0;
    if (!TryStrToFloat(text, v, settings))
        raise(text, "floating point value");
    return v;
}

bool TryStrToInt64(const QString &text, qint64 &value)
{
    const QStringView t = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return false;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        const unsigned d = c - u'0';
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    value = negative ? qint64(0 - v) : qint64(v);
    return true;
}

qint64 StrToInt64(const QString &text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        raise(text, "integer value");
    return v;
}

bool TryStrToInt(const QString &text, int &value)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString &text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        raise(text, "integer value");
    return v;
}

bool TryStrToDecimal(const QString &text, QString &decimalText, const TFormatSettings &settings)
{
    QVarLengthArray<char, 64> c;
    if (!toCNotation(trimmed(text), settings.DecimalSeparator, c))
        return false;
    decimalText = QString::fromLatin1(c.data(), c.size());
    return true;
}

QString StrToDecimal(const QString &text, const TFormatSettings &settings)
{
    QString out;
    if (!TryStrToDecimal(text, out, settings))
        raise(text, "decimal number");
    return out;
}
