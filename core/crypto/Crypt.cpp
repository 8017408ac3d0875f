/*
 * Enciphers texts and streams with Twofish, and reads texts of a simpler XOR scheme through
 * UnscrambleText. EncryptString goes from ANSI bytes through TwofishCodec::encrypt to hex, and
 * DecryptString goes back the same way; the stream functions use the same codec on raw bytes. The
 * codec hashes the key text into a 32-byte key and puts an 8-byte nonce before the body, which the
 * block routines keep at the length of the plain data. Both directions must therefore agree on key
 * derivation, nonce layout and the treatment of a partial last block.
 */
#include "core/crypto/Crypt.h"

#include "core/crypto/BlockCipher.h"
#include "core/text/ConvertUtils.h"
#include "platform/AnsiCodePage.h"

#include <QIODevice>

#include <cstring>

namespace {

constexpr int NonceSize = 8;
constexpr int TwofishBlock = 16;

// Writes the low byte first on any machine, so a key text hashes alike everywhere: "A" gives 41 00
// in hex.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

void requireKey(const QString &key)
{
    if (key.isEmpty())
        throw ECipherError(QStringLiteral("No key was given for the cipher."));
}

unsigned char *bytesOf(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

void xorInto(unsigned char *dst, const unsigned char *src, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] ^= src[i];
}

// Works in place on a copy, so the result is as long as `plain`. The IV comes by value because the
// short case overwrites it.
QByteArray encryptBody(const TBlockCipher &cipher, QByteArray iv, QByteArrayView plain)
{
    QByteArray out(plain.data(), plain.size());
    unsigned char *o = bytesOf(out);
    const int n = int(out.size());
    if (n < TwofishBlock) {
        // Too short to chain: one block of key stream, cut to the message.
        cipher.encryptBlock(bytesOf(iv), bytesOf(iv));
        xorInto(o, bytesOf(iv), n);
        return out;
    }
    const int full = n / TwofishBlock;
    const int rest = n % TwofishBlock;
    const unsigned char *prev = bytesOf(iv);
    for (int b = 0; b < full; ++b) {
        unsigned char *block = o + b * TwofishBlock;
        xorInto(block, prev, TwofishBlock);
        cipher.encryptBlock(block, block);
        // Points at cipher text inside `out`, which stays unchanged while the next block chains on
        // it.
        prev = block;
    }
    if (rest > 0) {
        // Cipher-text stealing: the partial block chains on the last whole
        // one, and the two change places; the stolen block is cut to `rest`.
        unsigned char *last = o + (full - 1) * TwofishBlock;
        // For 20 bytes, full is 1 and rest is 4: the first 4 bytes of cipher block 0 are XORed
        // with the 4 left-over plain bytes, and the other 12 stay as they are, as if the plain
        // text were padded with zeros.
        unsigned char stolen[TwofishBlock];
        std::memcpy(stolen, last, TwofishBlock);
        xorInto(stolen, o + full * TwofishBlock, rest);
        cipher.encryptBlock(stolen, stolen);
        // Must come before the next copy, which overwrites the block these bytes are taken from.
        std::memcpy(o + full * TwofishBlock, last, size_t(rest));
        std::memcpy(last, stolen, TwofishBlock);
    }
    return out;
}

QByteArray decryptBody(const TBlockCipher &cipher, QByteArray iv, QByteArrayView body)
{
    QByteArray out(body.data(), body.size());
    unsigned char *o = bytesOf(out);
    const int n = int(out.size());
    if (n < TwofishBlock) {
        // Enciphering is right here too: XOR with the same key stream undoes itself.
        cipher.encryptBlock(bytesOf(iv), bytesOf(iv));
        xorInto(o, bytesOf(iv), n);
        return out;
    }
    const int full = n / TwofishBlock;
    const int rest = n % TwofishBlock;
    // With a remainder, the last whole block and the tail are undone as a pair below: 40 bytes
    // give full 2, rest 8 and one chained block, while 32 bytes give two.
    const int chained = rest > 0 ? full - 1 : full;
    unsigned char prev[TwofishBlock];
    std::memcpy(prev, iv.constData(), TwofishBlock);
    for (int b = 0; b < chained; ++b) {
        unsigned char *block = o + b * TwofishBlock;
        unsigned char saved[TwofishBlock];
        // Deciphering in place destroys the cipher text that the next block has to be XORed with,
        // so it is saved first.
        std::memcpy(saved, block, TwofishBlock);
        cipher.decryptBlock(block, block);
        xorInto(block, prev, TwofishBlock);
        std::memcpy(prev, saved, TwofishBlock);
    }
    if (rest > 0) {
        unsigned char *last = o + chained * TwofishBlock;   // the swapped block
        unsigned char *tail = last + TwofishBlock;          // the cut block
        unsigned char mixed[TwofishBlock];
        cipher.decryptBlock(last, mixed);
        // `mixed` is the cut block's full form XOR the zero-padded last plaintext.
        unsigned char whole[TwofishBlock];
        std::memcpy(whole, tail, size_t(rest));
        // The padding was zero, so from `rest` on `mixed` holds the cut block's own bytes, just
        // the ones missing from the tail.
        std::memcpy(whole + rest, mixed + rest, size_t(TwofishBlock - rest));
        unsigned char lastPlain[TwofishBlock];
        for (int i = 0; i < rest; ++i)
            lastPlain[i] = mixed[i] ^ tail[i];
        cipher.decryptBlock(whole, last);
        // `prev` is the cipher block before the pair, or the IV when no block was chained.
        xorInto(last, prev, TwofishBlock);
        // Written last, because `whole` and `lastPlain` are both built from the tail's cipher
        // bytes.
        std::memcpy(tail, lastPlain, size_t(rest));
    }
    return out;
}

// The 8 nonce bytes are followed by 8 zero bytes to fill one block. Both callers make sure of the
// nonce length.
QByteArray ivFromNonce(QByteArrayView nonce)
{
    QByteArray iv(nonce.data(), nonce.size());
    iv.append(QByteArray(TwofishBlock - NonceSize, '\0'));
    return iv;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int hexDigit(QChar c)
{
    // The range test comes before narrowing to char; otherwise U+0141 would be cut to 0x41 and
    // pass as "A".
    return c.unicode() < 128 ? hexDigit(char(c.unicode())) : -1;
}

// Reads from the device's current position to its end, holding everything in memory.
QByteArray readAllOf(QIODevice &device)
{
    if (!device.isReadable())
        throw ECipherError(QStringLiteral("The cipher input cannot be read."));
    return device.readAll();
}

void writeAllTo(QIODevice &device, const QByteArray &bytes)
{
    // Empty data leaves the device untouched, even one that cannot be written.
    if (bytes.isEmpty())
        return;
    if (device.write(bytes) != bytes.size())
        throw ECipherError(QStringLiteral("The cipher output cannot be written: %1").arg(device.errorString()));
}

} // namespace

namespace TwofishCodec {

QByteArray keyFromText(const QString &key)
{
    requireKey(key);
    const QByteArray digest = Sha1Digest(utf16le(key));
    QByteArray material;
    // The 20-byte digest is repeated to fill the key: all of it, then its first 12 bytes.
    while (material.size() < 32)
        material.append(digest);
    material.truncate(32);
    return material;
}

QByteArray encrypt(QByteArrayView plain, const QString &key, QByteArrayView nonce)
{
    if (nonce.size() != NonceSize)
        throw ECipherError(QStringLiteral("The IV seed must hold 8 bytes."));
    // Built before the test for empty data, so a missing key raises even when there is nothing to
    // encipher.
    const TBlockCipher cipher(TBlockCipherAlgo::Twofish256, keyFromText(key));
    if (plain.isEmpty())
        return {};
    // The nonce travels unenciphered in front, since decrypt needs it to rebuild the IV: 20 plain
    // bytes give 28.
    QByteArray out(nonce.data(), nonce.size());
    out.append(encryptBody(cipher, ivFromNonce(nonce), plain));
    return out;
}

QByteArray decrypt(QByteArrayView cipherData, const QString &key)
{
    const TBlockCipher cipher(TBlockCipherAlgo::Twofish256, keyFromText(key));
    if (cipherData.isEmpty())
        return {};
    if (cipherData.size() < NonceSize)
        throw ECipherError(QStringLiteral("The cipher text is too short."));
    // Input of exactly 8 bytes is a nonce with no body and gives an empty result.
    return decryptBody(cipher, ivFromNonce(cipherData.first(NonceSize)), cipherData.sliced(NonceSize));
}

} // namespace TwofishCodec

QString EncryptString(const QString &text, const QString &key)
{
    // Empty text returns before the key is looked at, so it needs no key.
    if (text.isEmpty())
        return {};
    requireKey(key);
    QByteArray ansi;
    // A result of zero or more means that a character did not fit the code page.
    if (AnsiCodePage::encode(text, ansi) >= 0) {
        // Never name the character: the text is a secret.
        throw ECipherError(QStringLiteral(
            "The text holds a character that the ANSI code page (Windows-1252) cannot store, "
            "so it cannot be enciphered."));
    }
    // A new nonce for each call makes equal texts encipher differently.
    const QByteArray cipher = TwofishCodec::encrypt(ansi, key, RandomNonce(NonceSize));
    return BytesToHex(cipher);
}

QString DecryptString(const QString &cipherText, const QString &key)
{
    if (cipherText.isEmpty())
        return {};
    // An odd last digit is dropped. The loop stops at the first pair that is not hex, and the
    // bytes from there on stay zero.
    QByteArray bytes(cipherText.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int hi = hexDigit(cipherText[2 * i]);
        const int lo = hexDigit(cipherText[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes[i] = char(hi * 16 + lo);
    }
    return AnsiCodePage::decode(TwofishCodec::decrypt(bytes, key));
}

QString DecryptHexText(const QString &cipherText, const QString &key)
{
    return DecryptString(cipherText, key);
}

void EncryptStreamTwofish(QIODevice &plain, QIODevice &cipher, const QString &key)
{
    // The whole result is ready before anything is written, so a failure in reading or enciphering
    // leaves the output untouched.
    writeAllTo(cipher, TwofishCodec::encrypt(readAllOf(plain), key, RandomNonce(NonceSize)));
}

void DecryptStreamTwofish(QIODevice &cipher, QIODevice &plain, const QString &key)
{
    writeAllTo(plain, TwofishCodec::decrypt(readAllOf(cipher), key));
}

// The text is hex pairs, the first being a seed. Each later pair is XORed with the next key byte,
// and the pair before it is then subtracted.
QString UnscrambleText(const QString &text, const QString &key)
{
    const QByteArray t = AnsiCodePage::encodeLenient(text);
    if (t.isEmpty())
        return {};
    const QByteArray k = AnsiCodePage::encodeLenient(key);
    if (k.isEmpty())
        throw ECipherError(QStringLiteral("No key was given for the cipher."));

    // A pair is read like the class library's "$" + pair integer conversion:
    // one or two hex digits; anything else is a conversion error.
    const auto pairAt = [&t](qsizetype index) {
        const QByteArray pair = t.mid(index, 2);
        int value = 0;
        bool ok = !pair.isEmpty();
        for (char c : pair) {
            const int d = hexDigit(c);
            ok = ok && d >= 0;
            value = value * 16 + d;
        }
        if (!ok)
            throw ECipherError(QStringLiteral("'$%1' is not a valid integer value")
                                   .arg(AnsiCodePage::decode(pair)));
        return value;
    };

    QByteArray out;
    int prev = pairAt(0);
    qsizetype keyIndex = 0;
    qsizetype pos = 2;   // 0-based; the seed took the first pair
    // With key "A" (65) and text "1052", prev is 16 and cur is 82; 82 XOR 65 is 19, and 19 - 16
    // gives 3. With "1043" the XOR gives 2, which is not above 16, so the byte is 2 - 16 + 255 =
    // 241. The body runs at least once, so a seed with nothing after it ends in the conversion
    // error.
    do {
        const int cur = pairAt(pos);
        const int t1 = cur ^ static_cast<unsigned char>(k[keyIndex]);
        // The key starts over when the text is longer than it.
        keyIndex = (keyIndex + 1) % k.size();
        // 255, not 256: the old writer's arithmetic, kept so its texts read back.
        out.append(char(t1 > prev ? t1 - prev : t1 - prev + 255));
        // The next step subtracts the pair as read, not the deciphered byte.
        prev = cur;
        // Another round needs a full pair: of 5 characters the last is ignored, while of 3 the
        // single digit was already read in the first round.
        pos += 2;
    } while (pos + 1 < t.size());   // 1-based position below the length
    return AnsiCodePage::decode(out);
}
