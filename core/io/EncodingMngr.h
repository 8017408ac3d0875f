#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

// The text encodings users choose in file dialogs, export options and script
// commands, by name:
//
//   name              preamble   notes
//   "UTF-8"           none       UTF-8 written without a byte-order mark
//   "UTF-8 with BOM"  EF BB BF
//   "UTF-16LE"        FF FE
//   "UTF-16BE"        FE FF
//   "ANSI"            none       Windows-1252 (platform/AnsiCodePage.h)
//
// The five encodings are shared, immutable instances that live for the whole
// process; callers hold plain pointers and never free them. A null pointer
// means "no encoding" (detect, or unknown). Everything here is thread-safe.
//
// Besides these, a Windows code page chosen by number (TEncoding::CodePage)
// is an encoding of the same kind: shared, immutable, never freed.

class TCodePageConverter;

// Raised when text cannot be written in the chosen encoding (only "ANSI" can
// fail): text is never changed silently.
class EEncodingError : public Exception
{
public:
    using Exception::Exception;
};

class TEncoding
{
public:
    enum class Kind { UTF8NoBOM, UTF8, UTF16LE, UTF16BE, ANSI, CodePage };

    static const TEncoding *UTF8NoBOM();
    static const TEncoding *UTF8();        // writes the byte-order mark
    static const TEncoding *Unicode();     // UTF-16LE
    static const TEncoding *BigEndianUnicode();
    static const TEncoding *ANSI();

    // The encoding of a Windows code page number: 65001 is UTF8NoBOM(), 1200
    // and 1201 the UTF-16 pair, 1252 ANSI(); others are converted by the
    // system's converters (platform/CodePage.h). Raises "Code page %d is not
    // available." for a number this system cannot convert (0 and negative
    // numbers among them).
    static const TEncoding *CodePage(int codePage);

    Kind kind() const noexcept { return FKind; }
    // The code page number of a CodePage encoding; 0 for the others.
    int codePage() const noexcept;
    bool isUTF8() const noexcept { return FKind == Kind::UTF8NoBOM || FKind == Kind::UTF8; }

    // The byte-order mark written at the start of a file (empty when none).
    QByteArray preamble() const;

    // Bytes per step when scanning: the byte count of "A" (1, or 2 for UTF-16).
    int unitBytes() const noexcept;

    // Most bytes one character can take (4 for UTF-8 and UTF-16, 1 for ANSI).
    int maxBytesPerChar() const noexcept;

    // Invalid bytes become U+FFFD; decoding never fails. A leading U+FEFF is
    // kept: skipping a preamble is the caller's decision.
    QString decode(QByteArrayView bytes) const;

    // Decodes exactly: false when `bytes` hold a sequence that is not valid in
    // the encoding (for UTF-16 also a lone surrogate or half a code unit; ANSI
    // has no invalid bytes); `text` is then unspecified. A leading U+FEFF is
    // kept, as by decode().
    bool tryDecode(QByteArrayView bytes, QString &text) const;

    // Raises EEncodingError naming the first character that has no code.
    QByteArray encode(QStringView text) const;

    bool canEncode(QStringView text) const noexcept;

    TEncoding(const TEncoding &) = delete;
    TEncoding &operator=(const TEncoding &) = delete;

    ~TEncoding();

private:
    explicit TEncoding(Kind kind);
    explicit TEncoding(std::unique_ptr<TCodePageConverter> converter);

    Kind FKind;
    std::unique_ptr<TCodePageConverter> FConverter;   // CodePage only
};

// The names in the order of the file dialogs' encoding lists, as one comma text:
// ANSI,UTF-8,"UTF-8 with BOM",UTF-16LE,UTF-16BE, with "Auto-Detect," before
// them when asked.
QString EncodingNameList(bool IncludeAutoDetect);

// EncodingNameList(false).
QString StandardEncodingNames();

// "UTF-8", "UTF-8 with BOM", "UTF-16LE", "UTF-16BE" or "ANSI"; empty for null;
// "code page <number>" for another code page (a name EncodingFromName does not
// know: code pages are chosen by number).
QString EncodingToName(const TEncoding *Encoding);

// The table's encoding of a name, letter case ignored, or null when unknown.
// Also knows "UNICODE" (UTF-16LE), "UNICODE BIG ENDIAN" and "UTF-8 WITHOUT BOM".
const TEncoding *EncodingFromName(const QString &Name);
void AssignEncodingFromName(const QString &Name, const TEncoding *&Encoding);

// A table name is returned as given (in the caller's letter case); an alias is
// returned as its table name. Raises "Encoding <name> not found." otherwise.
QString NormalizeEncodingName(const QString &Name);

// The encoding whose byte-order mark begins the file (UTF-8 with BOM, UTF-16LE
// or UTF-16BE), or null when there is none. A UTF-32LE mark reads as UTF-16LE.
// Raises EFOpenError / EReadError when the file cannot be read.
const TEncoding *DetectFileEncoding(const QString &FileName);

// The encoding whose byte-order mark begins `bytes`, and the mark's length.
// Null (and 0) when there is none.
const TEncoding *DetectBOM(QByteArrayView bytes, int *PreambleLength = nullptr);

// 0: empty or ASCII only; 1: well-formed UTF-8 with at least one multi-byte
// sequence (encoded surrogates accepted); 2: anything else, including a
// sequence cut off at the end.
int ClassifyUTF8Buffer(QByteArrayView bytes) noexcept;

// The first character of `text` that `encoding` cannot hold, a surrogate
// pair as one character; empty when every one can be written. Writers use
// it to name the character in their error.
QStringView FirstUnencodable(QStringView text, const TEncoding &encoding);
