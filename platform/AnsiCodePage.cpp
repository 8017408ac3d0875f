#include "platform/AnsiCodePage.h"

#include <cstring>

namespace AnsiCodePage {

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighC1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// True when a Latin-1 code point in 0x80..0x9F is also a byte of the code page
// (the five unassigned positions).
constexpr bool isPassThroughC1(char16_t ch)
{
    return ch == 0x81 || ch == 0x8D || ch == 0x8F || ch == 0x90 || ch == 0x9D;
}

// Every byte's character, so that decoding is one lookup per byte without a
// branch that mispredicts on text full of high bytes.
struct DecodeTable
{
    char16_t ch[256];
    constexpr DecodeTable() : ch()
    {
        for (int b = 0; b < 256; ++b)
            ch[b] = (b >= 0x80 && b <= 0x9F) ? kHighC1[b - 0x80] : char16_t(b);
    }
};
constexpr DecodeTable kDecode;

} // namespace

char16_t toUnicode(unsigned char byte) noexcept
{
    return kDecode.ch[byte];
}

int fromUnicode(char16_t ch) noexcept
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    if (ch <= 0x9F)
        return isPassThroughC1(ch) ? int(ch) : -1;
    for (int i = 0; i < 32; ++i) {
        if (kHighC1[i] == ch)
            return 0x80 + i;
    }
    return -1;
}

QString decode(QByteArrayView bytes)
{
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(result.data());
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Runs of ASCII, the bulk of most files, widen eight bytes at a time.
    while (i + 8 <= n) {
        quint64 block;
        std::memcpy(&block, src + i, 8);
        if (block & 0x8080808080808080ULL) {
            for (const qsizetype end = i + 8; i < end; ++i)
                dst[i] = kDecode.ch[src[i]];
        } else {
            for (int k = 0; k < 8; ++k)
                dst[i + k] = src[i + k];
            i += 8;
        }
    }
    for (; i < n; ++i)
        dst[i] = kDecode.ch[src[i]];
    return result;
}

qsizetype encode(QStringView text, QByteArray &out)
{
    out.resize(text.size());
    char *dst = out.data();
    const char16_t *src = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const int b = fromUnicode(src[i]);
        if (b < 0) {
            out.truncate(i);
            return i;
        }
        dst[i] = char(b);
    }
    return -1;
}

QByteArray encodeLenient(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    const char16_t *src = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const int b = fromUnicode(src[i]);
        out[i] = b < 0 ? '?' : char(b);
    }
    return out;
}

bool canEncode(QStringView text) noexcept
{
    for (const QChar ch : text) {
        if (fromUnicode(ch.unicode()) < 0)
            return false;
    }
    return true;
}

} // namespace AnsiCodePage
