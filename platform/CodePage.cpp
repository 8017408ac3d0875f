#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char16_t kNoChar = 0xFFFF;

iconv_t handle(void *p)
{
    return static_cast<iconv_t>(p);
}

bool isOpen(void *p)
{
    return p && handle(p) != reinterpret_cast<iconv_t>(-1);
}

// Numbers whose iconv name is not "CP" and the number.
struct NamedPage
{
    int codePage;
    const char *name;
};

const NamedPage kNamedPages[] = {
    {874, "WINDOWS-874"},
    {10000, "MACINTOSH"},
    {20127, "ASCII"},
    {20866, "KOI8-R"},
    {20932, "EUC-JP"},
    {21866, "KOI8-U"},
    {50220, "ISO-2022-JP"},
    {51932, "EUC-JP"},
    {51936, "EUC-CN"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
};

} // namespace

QByteArray CodePageConverterName(int codePage)
{
    if (codePage <= 0)
        return QByteArray();
    for (const NamedPage &p : kNamedPages) {
        if (p.codePage == codePage)
            return p.name;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    return "CP" + QByteArray::number(codePage);
}

TCodePageConverter::TCodePageConverter(int codePage) : FCodePage(codePage) {}

TCodePageConverter::~TCodePageConverter()
{
    if (isOpen(FToUnicode))
        iconv_close(handle(FToUnicode));
    if (isOpen(FFromUnicode))
        iconv_close(handle(FFromUnicode));
}

std::unique_ptr<TCodePageConverter> TCodePageConverter::Open(int codePage)
{
    // Callers convert these themselves; iconv's versions would differ from
    // theirs in small ways (byte-order marks, lone surrogates).
    if (codePage == 65001 || codePage == 1200 || codePage == 1201)
        return nullptr;
    const QByteArray name = CodePageConverterName(codePage);
    if (name.isEmpty())
        return nullptr;
    std::unique_ptr<TCodePageConverter> c(new TCodePageConverter(codePage));
    if (!c->openConverters(name))
        return nullptr;
    c->buildTables();
    return c;
}

bool TCodePageConverter::openConverters(const QByteArray &name)
{
    FToUnicode = iconv_open("UTF-16LE", name.constData());
    FFromUnicode = iconv_open(name.constData(), "UTF-16LE");
    return isOpen(FToUnicode) && isOpen(FFromUnicode);
}

// A page is single-byte when every byte alone is a whole character (or not
// valid at all); a lead byte that waits for more marks a multi-byte page.
void TCodePageConverter::buildTables()
{
    iconv_t cd = handle(FToUnicode);
    bool single = true;
    for (int b = 0; b < 256 && single; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        char *inPtr = &in;
        size_t inLeft = 1;
        char16_t out[4];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        FDecode[b] = kNoChar;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
            if (errno == EILSEQ)
                continue;
            single = false;   // EINVAL: the byte begins a longer sequence
            break;
        }
        // Some converters hold a character back until the end of the input.
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        const size_t units = (sizeof out - outLeft) / 2;
        if (units != 1 || out[0] == kNoChar) {
            single = false;
            break;
        }
        FDecode[b] = out[0];
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    FSingleByte = single;
    if (!single)
        return;
    FEncode.reset(new short[65536]);
    std::memset(FEncode.get(), 0xFF, 65536 * sizeof(short));
    for (int b = 255; b >= 0; --b) {
        // Where two bytes give one character, the lower byte is its code.
        if (FDecode[b] != kNoChar)
            FEncode[FDecode[b]] = short(b);
    }
}

bool TCodePageConverter::decode(QByteArrayView bytes, QString &text) const
{
    if (!FSingleByte)
        return iconvDecode(bytes, text);
    text.resize(bytes.size());
    char16_t *dst = reinterpret_cast<char16_t *>(text.data());
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    char16_t invalid = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char16_t ch = FDecode[src[i]];
        invalid |= char16_t(ch == kNoChar);
        dst[i] = ch;
    }
    return invalid == 0;
}

qsizetype TCodePageConverter::encode(QStringView text, QByteArray &out) const
{
    if (!FSingleByte)
        return iconvEncode(text, out);
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const short b = FEncode[text[i].unicode()];
        if (b < 0) {
            out.truncate(i);
            return i;
        }
        out[i] = char(b);
    }
    return -1;
}

bool TCodePageConverter::iconvDecode(QByteArrayView bytes, QString &text) const
{
    std::lock_guard<std::mutex> lock(FLock);
    iconv_t cd = handle(FToUnicode);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Every byte gives at most one code unit in most pages; more room is made
    // when a page proves otherwise.
    text.resize(bytes.size() + 8);
    char *inPtr = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    size_t done = 0;   // bytes of output written
    // The input, then the flush of what a stateful converter still holds.
    for (bool flush = false;;) {
        char *base = reinterpret_cast<char *>(text.data());
        char *outPtr = base + done;
        size_t outLeft = size_t(text.size()) * 2 - done;
        const size_t r = flush ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                               : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        done = size_t(outPtr - base);
        if (r == size_t(-1)) {
            if (errno != E2BIG)
                return false;   // EILSEQ, or a sequence cut off at the end (EINVAL)
            text.resize(text.size() * 2 + 8);
            continue;
        }
        if (flush)
            break;
        flush = true;
    }
    text.resize(qsizetype(done / 2));
    return true;
}

qsizetype TCodePageConverter::iconvEncode(QStringView text, QByteArray &out) const
{
    std::lock_guard<std::mutex> lock(FLock);
    iconv_t cd = handle(FFromUnicode);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(text.size() * 2 + 16);
    char *inPtr = reinterpret_cast<char *>(const_cast<char16_t *>(text.utf16()));
    const char *const inStart = inPtr;
    size_t inLeft = size_t(text.size()) * 2;
    size_t done = 0;
    // The text, then the shift back to the initial state of a stateful page.
    for (bool flush = false;;) {
        char *outPtr = out.data() + done;
        size_t outLeft = size_t(out.size()) - done;
        const size_t r = flush ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                               : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        done = size_t(outPtr - out.data());
        if (r == size_t(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ: no code for the character; EINVAL: a lone high surrogate at the end.
            out.truncate(qsizetype(done));
            return qsizetype((inPtr - inStart) / 2);
        }
        if (flush)
            break;
        flush = true;
    }
    out.truncate(qsizetype(done));
    return -1;
}
