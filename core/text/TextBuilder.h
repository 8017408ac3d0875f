#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// Builds a short text in a stack buffer and makes one QString at the end:
// appending to a QString a character at a time costs several times more,
// which the formatters' inner loops cannot afford. Grows on the heap when
// the text outgrows the buffer.
class TTextBuilder
{
public:
    void append(QChar c) { FData.append(c.unicode()); }
    void append(char16_t c) { FData.append(c); }
    void appendAscii(char c) { FData.append(char16_t(uchar(c))); }
    void append(QStringView text) { FData.append(text.utf16(), text.size()); }

    // Decimal digits of Value, zero-filled to MinDigits; a minus for negatives.
    void appendNumber(int value, int minDigits)
    {
        char16_t buf[12];
        int n = 0;
        unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
        do {
            buf[n++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0)
            FData.append(u'-');
        for (int i = n; i < minDigits; ++i)
            FData.append(u'0');
        while (n > 0)
            FData.append(buf[--n]);
    }

    QString toString() const { return QString(reinterpret_cast<const QChar *>(FData.constData()), FData.size()); }

private:
    QVarLengthArray<char16_t, 128> FData;
};
