#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>

// A Windows code page, by number, through the C library's converters (iconv).
//
// Conversions are exact or fail: bytes that are not valid in the code page are
// never replaced, and a character it cannot hold is reported, never changed.
// A single-byte code page is converted through two tables built once when it
// is opened; a multi-byte one goes through iconv under a lock.
//
// The numbers are Windows code page numbers: 1250..1258, 874, 932, 936, 949,
// 950, the DOS pages (437, 850, 866, ...) and some others by their own names
// (20127 US-ASCII, 20866 KOI8-R, 21866 KOI8-U, 28591..28606 ISO-8859-n,
// 54936 GB18030, ...). UTF-8 and UTF-16 (65001, 1200, 1201) are not opened
// here: callers have their own converters for those.
//
// Thread-safe: one converter may be used by several threads at once.
class TCodePageConverter
{
public:
    // The converter of `codePage`, or null when this system has none.
    static std::unique_ptr<TCodePageConverter> Open(int codePage);

    ~TCodePageConverter();
    TCodePageConverter(const TCodePageConverter &) = delete;
    TCodePageConverter &operator=(const TCodePageConverter &) = delete;

    int codePage() const noexcept { return FCodePage; }
    bool isSingleByte() const noexcept { return FSingleByte; }
    // Most bytes one character can take.
    int maxBytesPerChar() const noexcept { return FSingleByte ? 1 : 4; }

    // Decodes all of `bytes` into `text`. False when they hold a sequence
    // that is not valid in the code page (also one cut off at the end); `text`
    // is then unspecified.
    bool decode(QByteArrayView bytes, QString &text) const;

    // Encodes `text` into `out`. Returns -1, or the index of the first code
    // unit that the code page cannot hold (`out` then holds the bytes before it).
    qsizetype encode(QStringView text, QByteArray &out) const;

private:
    explicit TCodePageConverter(int codePage);
    bool openConverters(const QByteArray &name);
    void buildTables();
    bool iconvDecode(QByteArrayView bytes, QString &text) const;
    qsizetype iconvEncode(QStringView text, QByteArray &out) const;

    int FCodePage;
    bool FSingleByte = false;
    void *FToUnicode = nullptr;   // iconv_t
    void *FFromUnicode = nullptr; // iconv_t
    mutable std::mutex FLock;     // guards the two descriptors
    // Single-byte tables: the character of each byte (0xFFFF: not valid, as
    // no code page maps a byte to that non-character), and the byte of each
    // character present in the page (-1 elsewhere).
    char16_t FDecode[256] = {};
    std::unique_ptr<short[]> FEncode;
};

// The iconv name of a Windows code page number (empty for a number that is
// not a code page, such as 0 or a negative one).
QByteArray CodePageConverterName(int codePage);
