/*
 * Turns text into a 32-bit integer in a single scan: blanks, sign, hexadecimal prefix, then digits
 * up to the end. ValStrToIntDef wraps that scan and substitutes a default where it fails.
 */
#include "core/options/ValConvert.h"

bool ValStrToInt(const QString &text, int &value)
{
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n && text[p] == u' ')
        ++p;
    bool negative = false;
    if (p < n && (text[p] == u'+' || text[p] == u'-'))
        negative = text[p++] == u'-';
    bool hex = false;
    if (p < n && (text[p] == u'$' || text[p] == u'x' || text[p] == u'X')) {
        hex = true;
        ++p;
    } else if (p + 1 < n && text[p] == u'0' && (text[p + 1] == u'x' || text[p + 1] == u'X')) {
        hex = true;
        p += 2;
    }
    if (p == n)
        return false;
    quint64 magnitude = 0;
    // A negative decimal may reach 2147483648, one past the positive limit, so that the lowest int
    // still converts.
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (; p < n; ++p) {
        const char16_t c = text[p].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        // Checked after each digit, so magnitude never grows far enough to overflow its 64 bits.
        if (magnitude > limit)
            return false;
    }
    // The sign applies to hexadecimal input too: "-$1" gives -1.
    const qint64 signedValue = negative ? -qint64(magnitude) : qint64(magnitude);
    value = int(quint32(signedValue));   // hexadecimal wraps into the sign bit
    return true;
}

int ValStrToIntDef(const QString &text, int defaultValue)
{
    int value = 0;
    return ValStrToInt(text, value) ? value : defaultValue;
}
