#pragma once

#include <QByteArray>

// Appends the decimal digits of Value, with leading zeros up to Width digits:
// the date and time fields of the text forms drivers send. Header-only so the
// drivers that build such texts share it without touching the layer's headers.
inline void appendPaddedDigits(QByteArray &Out, quint64 Value, int Width)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + Value % 10);
        Value /= 10;
    } while (Value > 0);
    for (int k = n; k < Width; ++k)
        Out.append('0');
    while (n > 0)
        Out.append(digits[--n]);
}
