/*
 * Turns doubles, 64-bit integers and decimal texts into one digit-string form and rounds numbers
 * in that form. Each conversion collects raw digits, sets the exponent from the position of the
 * decimal point and ends in normalise(); NaN, infinity and a zero double return before that.
 * Rounding works on the stored characters and normalises again, so later steps can count on an
 * empty string for zero.
 */
#include "core/format/DecimalDigits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Exponents beyond this are refused in decimal texts: no column type comes
// near it, and it keeps every position computed from an exponent in range.
constexpr int MaxDecimalExponent = 100000;

} // namespace

// Restores the stored form after digits were collected or cut: "00120" with exponent 5 loses two
// leading zeros and becomes "12" with exponent 3, still 120.
void TDecimalDigits::normalise()
{
    size_t first = Digits.find_first_not_of('0');
    if (first == std::string::npos) {
        Digits.clear();
        Exponent = 0;
        return;
    }
    if (first > 0) {
        Digits.erase(0, first);
        Exponent -= int(first);
    }
    // Trailing zeros go without touching the exponent, since the point is counted from the front
    // of the string.
    Digits.erase(Digits.find_last_not_of('0') + 1);
}

TDecimalDigits TDecimalDigits::fromDouble(double value)
{
    TDecimalDigits d;
    if (std::isnan(value)) {
        d.Kind = dkNaN;
        return d;
    }
    d.Negative = std::signbit(value);
    if (std::isinf(value)) {
        d.Kind = dkInfinite;
        return d;
    }
    if (value == 0) {
        d.Negative = false;
        return d;
    }
    // "d.dddddddddddddde+XX": 15 significant digits, correctly rounded.
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    // The largest doubles round up past the double range at 15 digits
    // (1.79769313486232e+308); their digits are cut instead, so that every
    // text made of them reads back as a double.
    double back = 0;
    const bool cut = std::from_chars(buf, res.ptr, back).ec == std::errc::result_out_of_range;
    if (cut)
        res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 16);
    const char *p = buf;
    d.Digits.reserve(17);
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.Digits.push_back(*p);
    }
    if (cut)
        d.Digits.resize(15);
    int exp = 0;
    if (p < res.ptr) {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, res.ptr, exp);
    }
    // The text has one digit before its point, the stored form none, hence the extra one: 1234.5
    // prints with e+03 and gets exponent 4.
    d.Exponent = exp + 1;
    d.normalise();
    return d;
}

TDecimalDigits TDecimalDigits::fromInt64(qint64 value)
{
    TDecimalDigits d;
    d.Negative = value < 0;
    // Negating in unsigned arithmetic keeps the minimum value exact.
    quint64 magnitude = d.Negative ? 0 - quint64(value) : quint64(value);
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude);
    d.Digits.assign(buf, res.ptr);
    d.Exponent = int(d.Digits.size());
    d.normalise();
    if (d.Digits.empty())
        d.Negative = false;
    return d;
}

bool TDecimalDigits::fromText(QStringView text, TDecimalDigits &out)
{
    TDecimalDigits d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        d.Negative = text[i] == u'-';
        ++i;
    }
    int intDigits = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            d.Digits.push_back(char(c));
            anyDigit = true;
            if (!seenPoint)
                ++intDigits;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    long long exp = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negExp = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            negExp = text[i] == u'-';
            ++i;
        }
        if (i >= n)
            return false;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            exp = exp * 10 + (c - u'0');
            // Checked after each digit, so a long run of exponent digits is refused before exp can
            // overflow.
            if (exp > MaxDecimalExponent)
                return false;
        }
        if (negExp)
            exp = -exp;
    }
    if (i != n)
        return false;
    if (intDigits > MaxDecimalExponent)
        return false;
    // "1.5E-3" has the digits "15", one integer digit and exp -3, which gives exponent -2: 0.15 x
    // 10^-2.
    d.Exponent = intDigits + int(exp);
    d.normalise();
    if (d.Digits.empty())
        d.Negative = false;
    // out is written only here, so a refused text leaves the caller's value as it was.
    out = std::move(d);
    return true;
}

void TDecimalDigits::roundToDigits(int keep)
{
    if (Kind != dkFinite || Digits.empty() || keep >= int(Digits.size()))
        return;
    if (keep < 0) {
        Digits.clear();
    } else {
        // The first dropped digit alone decides. With keep 0 that is the first digit of all: 0.6
        // to no decimals empties the string, then carries into "1" with exponent 1.
        const bool up = Digits[size_t(keep)] >= '5';
        Digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && Digits[size_t(i)] == '9')
                Digits[size_t(i--)] = '0';
            if (i >= 0) {
                ++Digits[size_t(i)];
            } else {
                // Every kept digit was a 9, or none was kept: 999.5 at three digits goes from
                // "999" to "1000" with exponent 4, which normalise() shortens to "1".
                Digits.insert(Digits.begin(), '1');
                ++Exponent;
            }
        }
    }
    normalise();
    if (Digits.empty())
        Negative = false;
}
