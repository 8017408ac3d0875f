#include "core/io/EncodingMngr.h"

#include "core/io/FileErrors.h"
#include "platform/AnsiCodePage.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <cstring>
#include <map>
#include <mutex>

namespace {

struct TableEntry
{
    const char16_t *name;
    const TEncoding *(*encoding)();
};

// Lookup order of the names; the file dialogs list them in another order.
const TableEntry kTable[] = {
    {u"UTF-8", &TEncoding::UTF8NoBOM},
    {u"UTF-8 with BOM", &TEncoding::UTF8},
    {u"UTF-16LE", &TEncoding::Unicode},
    {u"UTF-16BE", &TEncoding::BigEndianUnicode},
    {u"ANSI", &TEncoding::ANSI},
};

const TableEntry *findInTable(const QString &name)
{
    for (const TableEntry &e : kTable) {
        if (name.compare(QStringView(e.name), Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

bool sameName(const QString &name, const char *alias)
{
    return name.compare(QLatin1StringView(alias), Qt::CaseInsensitive) == 0;
}

// QString::fromUtf8 drops a leading mark; here every mark is text like any
// other, the second of two leading ones as well. Stateless: a sequence cut
// off at the end becomes a replacement character, as fromUtf8 makes it.
QString decodeUtf8(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2;
    const bool oddTail = bytes.size() % 2 != 0;
    QString result(units + (oddTail ? 1 : 0), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(result.data());
    if (bigEndian)
        qFromBigEndian<char16_t>(bytes.data(), units, dst);
    else
        qFromLittleEndian<char16_t>(bytes.data(), units, dst);
    if (oddTail)
        dst[units] = QChar::ReplacementCharacter;   // half a code unit
    return result;
}

bool tryDecodeUtf8(QByteArrayView bytes, QString &text)
{
    // The mark is kept as text, as decode() keeps it. Stateless: a sequence
    // cut off at the end is an error, not kept for a next call.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool tryDecodeUtf16(QByteArrayView bytes, bool bigEndian, QString &text)
{
    if (bytes.size() % 2 != 0)
        return false;
    text = decodeUtf16(bytes, bigEndian);
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    for (; p < end; ++p) {
        if (!QChar::isSurrogate(*p))
            continue;
        if (!QChar::isHighSurrogate(*p) || p + 1 == end || !QChar::isLowSurrogate(p[1]))
            return false;
        ++p;
    }
    return true;
}

QByteArray encodeUtf16(QStringView text, bool bigEndian)
{
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(text.utf16(), text.size(), result.data());
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), result.data());
    return result;
}

} // namespace

const TEncoding *TEncoding::UTF8NoBOM()
{
    static const TEncoding e(Kind::UTF8NoBOM);
    return &e;
}

const TEncoding *TEncoding::UTF8()
{
    static const TEncoding e(Kind::UTF8);
    return &e;
}

const TEncoding *TEncoding::Unicode()
{
    static const TEncoding e(Kind::UTF16LE);
    return &e;
}

const TEncoding *TEncoding::BigEndianUnicode()
{
    static const TEncoding e(Kind::UTF16BE);
    return &e;
}

const TEncoding *TEncoding::ANSI()
{
    static const TEncoding e(Kind::ANSI);
    return &e;
}

TEncoding::TEncoding(Kind kind) : FKind(kind) {}

TEncoding::TEncoding(std::unique_ptr<TCodePageConverter> converter)
    : FKind(Kind::CodePage), FConverter(std::move(converter))
{
}

TEncoding::~TEncoding() = default;

const TEncoding *TEncoding::CodePage(int codePage)
{
    switch (codePage) {
    case 65001: return UTF8NoBOM();
    case 1200: return Unicode();
    case 1201: return BigEndianUnicode();
    case 1252: return ANSI();   // the project's one Windows-1252
    default: break;
    }
    // Opened once per number and kept, like the fixed encodings: callers hold
    // plain pointers.
    static std::mutex lock;
    static std::map<int, std::unique_ptr<TEncoding>> opened;
    std::lock_guard<std::mutex> guard(lock);
    auto it = opened.find(codePage);
    if (it == opened.end()) {
        std::unique_ptr<TCodePageConverter> converter = TCodePageConverter::Open(codePage);
        if (!converter)
            throw Exception(QStringLiteral("Code page %1 is not available.").arg(codePage));
        it = opened.emplace(codePage, std::unique_ptr<TEncoding>(new TEncoding(std::move(converter)))).first;
    }
    return it->second.get();
}

int TEncoding::codePage() const noexcept
{
    return FConverter ? FConverter->codePage() : 0;
}

QByteArray TEncoding::preamble() const
{
    switch (FKind) {
    case Kind::UTF8: return QByteArray("\xEF\xBB\xBF", 3);
    case Kind::UTF16LE: return QByteArray("\xFF\xFE", 2);
    case Kind::UTF16BE: return QByteArray("\xFE\xFF", 2);
    case Kind::UTF8NoBOM:
    case Kind::ANSI:
    case Kind::CodePage: break;
    }
    return QByteArray();
}

int TEncoding::unitBytes() const noexcept
{
    return FKind == Kind::UTF16LE || FKind == Kind::UTF16BE ? 2 : 1;
}

int TEncoding::maxBytesPerChar() const noexcept
{
    if (FConverter)
        return FConverter->maxBytesPerChar();
    return FKind == Kind::ANSI ? 1 : 4;
}

QString TEncoding::decode(QByteArrayView bytes) const
{
    switch (FKind) {
    case Kind::UTF8NoBOM:
    case Kind::UTF8: return decodeUtf8(bytes);
    case Kind::UTF16LE: return decodeUtf16(bytes, false);
    case Kind::UTF16BE: return decodeUtf16(bytes, true);
    case Kind::ANSI: break;
    case Kind::CodePage: {
        QString text;
        if (FConverter->decode(bytes, text))
            return text;
        // Byte by byte, so that only the invalid ones are replaced.
        text.clear();
        QString one;
        for (qsizetype i = 0; i < bytes.size();) {
            qsizetype n = 1;
            while (n <= FConverter->maxBytesPerChar() && i + n <= bytes.size()
                   && !FConverter->decode(bytes.sliced(i, n), one))
                ++n;
            if (n > FConverter->maxBytesPerChar() || i + n > bytes.size()) {
                text += QChar::ReplacementCharacter;
                ++i;
            } else {
                text += one;
                i += n;
            }
        }
        return text;
    }
    }
    return AnsiCodePage::decode(bytes);
}

bool TEncoding::tryDecode(QByteArrayView bytes, QString &text) const
{
    switch (FKind) {
    case Kind::UTF8NoBOM:
    case Kind::UTF8: return tryDecodeUtf8(bytes, text);
    case Kind::UTF16LE: return tryDecodeUtf16(bytes, false, text);
    case Kind::UTF16BE: return tryDecodeUtf16(bytes, true, text);
    case Kind::CodePage: return FConverter->decode(bytes, text);
    case Kind::ANSI: break;
    }
    text = AnsiCodePage::decode(bytes);
    return true;
}

QByteArray TEncoding::encode(QStringView text) const
{
    switch (FKind) {
    case Kind::UTF8NoBOM:
    case Kind::UTF8: return text.toUtf8();
    case Kind::UTF16LE: return encodeUtf16(text, false);
    case Kind::UTF16BE: return encodeUtf16(text, true);
    case Kind::ANSI:
    case Kind::CodePage: break;
    }
    QByteArray out;
    const qsizetype bad = FConverter ? FConverter->encode(text, out) : AnsiCodePage::encode(text, out);
    if (bad >= 0) {
        throw EEncodingError(
            QStringLiteral("The character \"%1\" (U+%2) at position %3 cannot be written as %4.")
                .arg(text.mid(bad, 1))
                .arg(QString::number(text[bad].unicode(), 16).toUpper().rightJustified(4, u'0'))
                .arg(bad + 1)
                .arg(EncodingToName(this)));
    }
    return out;
}

bool TEncoding::canEncode(QStringView text) const noexcept
{
    if (FConverter) {
        QByteArray out;
        return FConverter->encode(text, out) < 0;
    }
    return FKind != Kind::ANSI || AnsiCodePage::canEncode(text);
}

QString EncodingNameList(bool IncludeAutoDetect)
{
    const QString names = QStringLiteral("ANSI,UTF-8,\"UTF-8 with BOM\",UTF-16LE,UTF-16BE");
    return IncludeAutoDetect ? QStringLiteral("Auto-Detect,") + names : names;
}

QString StandardEncodingNames()
{
    return EncodingNameList(false);
}

QString EncodingToName(const TEncoding *Encoding)
{
    if (!Encoding)
        return QString();
    switch (Encoding->kind()) {
    case TEncoding::Kind::UTF8NoBOM: return QStringLiteral("UTF-8");
    case TEncoding::Kind::UTF8: return QStringLiteral("UTF-8 with BOM");
    case TEncoding::Kind::UTF16LE: return QStringLiteral("UTF-16LE");
    case TEncoding::Kind::UTF16BE: return QStringLiteral("UTF-16BE");
    case TEncoding::Kind::CodePage: return QStringLiteral("code page %1").arg(Encoding->codePage());
    case TEncoding::Kind::ANSI: break;
    }
    return QStringLiteral("ANSI");
}

const TEncoding *EncodingFromName(const QString &Name)
{
    if (sameName(Name, "UNICODE"))
        return TEncoding::Unicode();
    if (sameName(Name, "UNICODE BIG ENDIAN"))
        return TEncoding::BigEndianUnicode();
    if (sameName(Name, "UTF-8 WITHOUT BOM"))
        return TEncoding::UTF8NoBOM();
    const TableEntry *e = findInTable(Name);
    return e ? e->encoding() : nullptr;
}

void AssignEncodingFromName(const QString &Name, const TEncoding *&Encoding)
{
    Encoding = EncodingFromName(Name);
}

QString NormalizeEncodingName(const QString &Name)
{
    if (findInTable(Name))
        return Name;
    if (sameName(Name, "UNICODE"))
        return QStringLiteral("UTF-16LE");
    if (sameName(Name, "UNICODE BIG ENDIAN"))
        return QStringLiteral("UTF-16BE");
    if (sameName(Name, "UTF8 WITH BOM"))
        return QStringLiteral("UTF-8 with BOM");
    for (const char *alias : {"UTF-8 WITHOUT BOM", "UTF8 WITHOUT BOM", "UTF-8 NOBOM", "UTF8 NOBOM"}) {
        if (sameName(Name, alias))
            return QStringLiteral("UTF-8");
    }
    throw Exception(QStringLiteral("Encoding %1 not found.").arg(Name));
}

const TEncoding *DetectBOM(QByteArrayView bytes, int *PreambleLength)
{
    const TEncoding *found = nullptr;
    for (const TEncoding *e : {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()}) {
        if (bytes.startsWith(e->preamble())) {
            found = e;
            break;
        }
    }
    if (PreambleLength)
        *PreambleLength = found ? int(found->preamble().size()) : 0;
    return found;
}

const TEncoding *DetectFileEncoding(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FileName, file.errorString());
    const QByteArray head = file.read(10);
    if (head.isNull() && file.error() != QFileDevice::NoError)
        throw EReadError(FileName, file.errorString());
    return DetectBOM(head);
}

int ClassifyUTF8Buffer(QByteArrayView bytes) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const e = p + bytes.size();

    // ASCII runs are by far the most common content: eight bytes at a time.
    while (e - p >= 8) {
        quint64 block;
        std::memcpy(&block, p, 8);
        if (block & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    while (p < e && *p < 0x80)
        ++p;
    if (p == e)
        return 0;

    const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (p < e) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int trail;
        unsigned char lo = 0x80, hi = 0xBF;   // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead == 0xE0) {
            trail = 2;
            lo = 0xA0;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            trail = 2;
        } else if (lead == 0xF0) {
            trail = 3;
            lo = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            trail = 3;
        } else if (lead == 0xF4) {
            trail = 3;
            hi = 0x8F;
        } else {
            return 2;
        }
        if (e - p <= trail)
            return 2;
        if (p[1] < lo || p[1] > hi)
            return 2;
        for (int i = 2; i <= trail; ++i) {
            if (!continuation(p[i]))
                return 2;
        }
        p += trail + 1;
    }
    return 1;
}

QStringView FirstUnencodable(QStringView text, const TEncoding &encoding)
{
    if (encoding.canEncode(text))
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView ch = text.mid(i, n);
        if (!encoding.canEncode(ch))
            return ch;
        i += n - 1;
    }
    return {};
}
