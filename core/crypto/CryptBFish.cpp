/*
 * Turns a stored hexadecimal password back into text. The bytes are split into salt, body and
 * authentication code; the salt and the pass phrase give the key, and the body is decoded with it.
 * The recomputed code must equal the stored one before any text is released. Encoding and decoding
 * share one chaining routine, so both directions compute the code the same way. Nothing is kept
 * between calls.
 */
#include "core/crypto/CryptBFish.h"

#include "core/crypto/BlockCipher.h"
#include "core/crypto/Whirlpool0.h"
#include "platform/AnsiCodePage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int SaltSize = 16;
constexpr int MacSize = 8;
// 448 bits, the longest key Blowfish takes.
constexpr int KeySize = 56;
constexpr int Block = 8;

unsigned char *bytesOf(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

// Both directions share the chaining; only where the cipher byte comes from differs.
BlowfishCBCx::TResult run(QByteArrayView key, QByteArrayView input, bool encoding)
{
    const TBlockCipher cipher(TBlockCipherAlgo::Blowfish, key);
    unsigned char feedback[Block];
    std::memset(feedback, 0xFF, Block);
    cipher.encryptBlock(feedback, feedback);   // no IV given: the filler, enciphered

    BlowfishCBCx::TResult result;
    // This constructor copies the bytes, so the in-place work below leaves the caller's input
    // unchanged.
    result.Data = QByteArray(input.data(), input.size());
    unsigned char *d = bytesOf(result.Data);
    const int n = int(result.Data.size());
    // 21 bytes give 16 here: two blocks are chained and the last 5 bytes go through the byte loop.
    const int whole = n - n % Block;
    for (int pos = 0; pos < whole; pos += Block) {
        unsigned char *block = d + pos;
        if (encoding) {
            for (int i = 0; i < Block; ++i)
                block[i] ^= feedback[i];
            cipher.encryptBlock(block, block);
            std::memcpy(feedback, block, Block);
        } else {
            // Decrypting in place overwrites the cipher block, which the next block still needs as
            // its feedback.
            unsigned char saved[Block];
            std::memcpy(saved, block, Block);
            cipher.decryptBlock(block, block);
            for (int i = 0; i < Block; ++i)
                block[i] ^= feedback[i];
            std::memcpy(feedback, saved, Block);
        }
    }
    for (int pos = whole; pos < n; ++pos) {
        unsigned char stream[Block];
        // The block cipher only makes a key stream here, so both directions encrypt. One stream
        // byte is used per step, then the feedback moves up by one byte to take in the cipher
        // byte.
        cipher.encryptBlock(feedback, stream);
        const unsigned char in = d[pos];
        d[pos] = in ^ stream[0];
        std::memmove(feedback, feedback + 1, Block - 1);
        // The feedback needs the cipher byte: after encoding that is the new d[pos], while
        // decoding has already replaced it with plaintext.
        feedback[Block - 1] = encoding ? d[pos] : in;
    }
    cipher.encryptBlock(feedback, feedback);
    result.Mac = QByteArray(reinterpret_cast<const char *>(feedback), Block);
    return result;
}

bool decodeHex(const QByteArray &hex, QByteArray &out)
{
    // An odd count is refused first because fromHex would accept it as if a leading zero were
    // there. The size test below is not enough alone: "abc-" has three digits, which fromHex turns
    // into two bytes, matching its length of 4.
    if (hex.size() % 2 != 0)
        return false;
    out = QByteArray::fromHex(hex);
    // fromHex skips what is not a digit; the format allows nothing of the kind.
    return out.size() * 2 == hex.size()
        && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

namespace BlowfishCBCx {

TResult encode(QByteArrayView key, QByteArrayView plain)
{
    return run(key, plain, true);
}

TResult decode(QByteArrayView key, QByteArrayView cipher)
{
    return run(key, cipher, false);
}

QByteArray deriveKey(const QString &passPhrase, QByteArrayView salt)
{
    QByteArray phrase;
    phrase.reserve(passPhrase.size() * 2);
    // Splitting by hand puts the low byte first on every machine: "A" becomes 41 00.
    for (QChar ch : passPhrase) {
        phrase.append(char(ch.unicode() & 0xFF));
        phrase.append(char(ch.unicode() >> 8));
    }
    return KDFxWhirlpool0(phrase, salt, KeySize, 1);
}

} // namespace BlowfishCBCx

QString DecryptBlowfishString(const QString &text, const QString &passPhrase)
{
    if (text.isEmpty())
        return {};
    try {
        QByteArray bytes;
        if (!decodeHex(AnsiCodePage::encodeLenient(text), bytes))
            return {};
        // Salt and code take 24 bytes, so 34 decoded bytes leave a body of 10, or five characters.
        // Exactly 24 bytes leave no body and are refused below.
        const qsizetype n = bytes.size() - SaltSize - MacSize;
        if (n < 1)
            return {};
        const QByteArray salt = bytes.first(SaltSize);
        const QByteArray body = bytes.sliced(SaltSize, n);
        const QByteArray storedMac = bytes.sliced(SaltSize + n, MacSize);
        const BlowfishCBCx::TResult plain =
            BlowfishCBCx::decode(BlowfishCBCx::deriveKey(passPhrase, salt), body);
        if (plain.Mac != storedMac)
            return {};   // wrong pass phrase or changed data
        // The division drops an odd last byte: 11 bytes give five characters.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(plain.Data.constData()),
                                  plain.Data.size() / 2);
    } catch (...) {
        // The format promises an empty result for every failure.
        return {};
    }
}
