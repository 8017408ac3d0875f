/*
 * Hashes a message in 64-byte blocks and builds a key derivation on top of that hash. Added data
 * collects in a buffer, and each full buffer is compressed into the running hash; finishing pads
 * the rest, appends the length and clears the state for the next message. The key derivation
 * relies on that clearing, as it makes all its digests with one instance.
 */
#include "core/crypto/Whirlpool0.h"

#include <algorithm>
#include <cstring>

namespace {

// The S-box of the original submission. Later versions replaced it with one
// built from small boxes; the round constants below come from this one.
constexpr uint8_t SBox[256] = {
    0x68, 0xD0, 0xEB, 0x2B, 0x48, 0x9D, 0x6A, 0xE4, 0xE3, 0xA3, 0x56, 0x81, 0x7D, 0xF1, 0x85, 0x9E,
    0x2C, 0x8E, 0x78, 0xCA, 0x17, 0xA9, 0x61, 0xD5, 0x5D, 0x0B, 0x8C, 0x3C, 0x77, 0x51, 0x22, 0x42,
    0x3F, 0x54, 0x41, 0x80, 0xCC, 0x86, 0xB3, 0x18, 0x2E, 0x57, 0x06, 0x62, 0xF4, 0x36, 0xD1, 0x6B,
    0x1B, 0x65, 0x75, 0x10, 0xDA, 0x49, 0x26, 0xF9, 0xCB, 0x66, 0xE7, 0xBA, 0xAE, 0x50, 0x52, 0xAB,
    0x05, 0xF0, 0x0D, 0x73, 0x3B, 0x04, 0x20, 0xFE, 0xDD, 0xF5, 0xB4, 0x5F, 0x0A, 0xB5, 0xC0, 0xA0,
    0x71, 0xA5, 0x2D, 0x60, 0x72, 0x93, 0x39, 0x08, 0x83, 0x21, 0x5C, 0x87, 0xB1, 0xE0, 0x00, 0xC3,
    0x12, 0x91, 0x8A, 0x02, 0x1C, 0xE6, 0x45, 0xC2, 0xC4, 0xFD, 0xBF, 0x44, 0xA1, 0x4C, 0x33, 0xC5,
    0x84, 0x23, 0x7C, 0xB0, 0x25, 0x15, 0x35, 0x69, 0xFF, 0x94, 0x4D, 0x70, 0xA2, 0xAF, 0xCD, 0xD6,
    0x6C, 0xB7, 0xF8, 0x09, 0xF3, 0x67, 0xA4, 0xEA, 0xEC, 0xB6, 0xD4, 0xD2, 0x14, 0x1E, 0xE1, 0x24,
    0x38, 0xC6, 0xDB, 0x4B, 0x7A, 0x3A, 0xDE, 0x5E, 0xDF, 0x95, 0xFC, 0xAA, 0xD7, 0xCE, 0x07, 0x0F,
    0x3D, 0x58, 0x9A, 0x98, 0x9C, 0xF2, 0xA7, 0x11, 0x7E, 0x8B, 0x43, 0x03, 0xE2, 0xDC, 0xE5, 0xB2,
    0x4E, 0xC7, 0x6D, 0xE9, 0x27, 0x40, 0xD8, 0x37, 0x92, 0x8F, 0x01, 0x1D, 0x53, 0x3E, 0x59, 0xC1,
    0x4F, 0x32, 0x16, 0xFA, 0x74, 0xFB, 0x63, 0x9F, 0x34, 0x1A, 0x2A, 0x5A, 0x8D, 0xC9, 0xCF, 0xF6,
    0x90, 0x28, 0x88, 0x9B, 0x31, 0x0E, 0xBD, 0x4A, 0xE8, 0x96, 0xA6, 0x0C, 0xC8, 0x79, 0xBC, 0xBE,
    0xEF, 0x6E, 0x46, 0x97, 0x5B, 0xED, 0x19, 0xD9, 0xAC, 0x99, 0xA8, 0x29, 0x64, 0x1F, 0xAD, 0x55,
    0x13, 0xBB, 0xF7, 0x6F, 0xB9, 0x47, 0x2F, 0xEE, 0xB8, 0x7B, 0x89, 0x30, 0xD3, 0x7F, 0x76, 0x82,
};

// First row of the circulant diffusion matrix of version 0.
constexpr uint8_t MixRow[8] = {1, 1, 3, 1, 5, 8, 9, 5};

// Multiplication in GF(2^8) with the reduction polynomial x^8 + x^4 + x^3 + x^2 + 1.
constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    // Shift and add: for each set bit of b, the matching doubling of a is added by XOR. For a =
    // 0x80 and b = 3 the product starts as 0x80, a doubles to 0x1D, and the result is 0x9D.
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        // 0x1D is the low byte of the polynomial; it stands in for the bit shifted out at the top.
        a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1D : 0));
        b >>= 1;
    }
    return product;
}

using Block = std::array<uint8_t, 64>;   // 8 x 8 bytes, row after row

// One round: substitute, shift column j down by j rows, mix each row with the
// circulant matrix, add the round key.
Block round(const Block &in, const Block &key)
{
    // A separate block is needed because each row reads bytes from other rows of the input. Row 0,
    // column 1 comes from row 7, since (0 - 1) & 7 is 7.
    Block shifted;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            shifted[8 * i + j] = SBox[in[8 * ((i - j) & 7) + j]];
    Block out;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            // Starting from the key byte adds the round key along with the mixing.
            uint8_t v = key[8 * i + j];
            // The index wraps because each matrix row is the one before it rotated by one. For
            // column 0, byte 1 is multiplied by MixRow[7], which is 5.
            for (int k = 0; k < 8; ++k)
                v ^= gmul(shifted[8 * i + k], MixRow[(j - k) & 7]);
            out[8 * i + j] = v;
        }
    return out;
}

constexpr int Rounds = 10;

} // namespace

THashWhirlpool0::THashWhirlpool0()
{
    reset();
}

void THashWhirlpool0::reset()
{
    FHash.fill(0);
    FBuffer.fill(0);
    FBufferUsed = 0;
    FBitsLow = 0;
    FBitsHigh = 0;
}

void THashWhirlpool0::compress(const unsigned char *block)
{
    Block message;
    std::memcpy(message.data(), block, 64);
    // The running hash serves as the cipher key for this block.
    Block key = FHash;
    Block state;
    for (int n = 0; n < 64; ++n)
        state[n] = message[n] ^ key[n];
    for (int r = 1; r <= Rounds; ++r) {
        // Only the first row of the constant is filled; the rest stays zero. Round 3 takes S-box
        // entries 16 to 23.
        Block constant{};
        for (int j = 0; j < 8; ++j)
            constant[j] = SBox[8 * (r - 1) + j];
        // The key advances first, because the state must be mixed with this round's key and not
        // the previous one.
        key = round(key, constant);
        state = round(state, key);
    }
    // FHash still holds the value from before this block, so the old hash, the message and the
    // cipher result are all combined here.
    for (int n = 0; n < 64; ++n)
        FHash[n] ^= state[n] ^ message[n];
}

void THashWhirlpool0::add(QByteArrayView data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    qsizetype left = data.size();
    const uint64_t bits = uint64_t(left) * 8;
    FBitsLow += bits;
    // An unsigned sum smaller than what was added has wrapped, so one is carried into the high
    // word.
    if (FBitsLow < bits)
        ++FBitsHigh;
    while (left > 0) {
        // With 60 bytes waiting and 10 coming, 4 complete the block and 6 remain. A full buffer is
        // compressed at once, so at least one byte is free when digest() adds its marker.
        const int take = int(std::min<qsizetype>(left, 64 - FBufferUsed));
        std::memcpy(FBuffer.data() + FBufferUsed, p, size_t(take));
        FBufferUsed += take;
        p += take;
        left -= take;
        if (FBufferUsed == 64) {
            compress(FBuffer.data());
            FBufferUsed = 0;
        }
    }
}

QByteArray THashWhirlpool0::digest()
{
    // A one bit, zeros up to 32 bytes before a block end, then the bit length
    // as a 256-bit big-endian number.
    FBuffer[size_t(FBufferUsed++)] = 0x80;
    // The last 32 bytes belong to the length. After 31 waiting bytes the marker makes 32 and one
    // block is enough; after 32 it makes 33, so this block is closed and the length goes into
    // another.
    if (FBufferUsed > 32) {
        std::fill(FBuffer.begin() + FBufferUsed, FBuffer.end(), 0);
        compress(FBuffer.data());
        FBufferUsed = 0;
    }
    // This also zeroes the upper half of the length field, which the two counters do not cover.
    std::fill(FBuffer.begin() + FBufferUsed, FBuffer.end(), 0);
    for (int n = 0; n < 8; ++n) {
        // The low word ends at byte 63 and the high word at byte 55. A 3-byte message is 24 bits
        // long, so byte 63 becomes 0x18.
        FBuffer[size_t(63 - n)] = uint8_t(FBitsLow >> (8 * n));
        FBuffer[size_t(55 - n)] = uint8_t(FBitsHigh >> (8 * n));
    }
    compress(FBuffer.data());
    // The digest must be copied out before reset() clears FHash.
    const QByteArray result(reinterpret_cast<const char *>(FHash.data()), DigestSize);
    reset();
    return result;
}

QByteArray THashWhirlpool0::hash(QByteArrayView data)
{
    THashWhirlpool0 h;
    h.add(data);
    return h.digest();
}

QByteArray KDFxWhirlpool0(QByteArrayView data, QByteArrayView seed, int maskSize, uint32_t index)
{
    QByteArray result;
    if (maskSize <= 0)
        return result;
    result.reserve(maskSize);
    const auto bigEndian = [](uint32_t v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const QByteArray indexBytes = bigEndian(index);
    THashWhirlpool0 h;
    for (int i = 0; i < maskSize; ++i) {
        h.add(bigEndian(uint32_t(i)));
        // Each byte depends on all those before it. The requested size is not hashed, so a shorter
        // result is the beginning of a longer one made from the same inputs.
        h.add(result);
        h.add(indexBytes);
        h.add(seed);
        h.add(data);
        const QByteArray d = h.digest();
        // All 64 digest bytes are XORed together into one output byte.
        uint8_t folded = 0;
        for (char b : d)
            folded ^= uint8_t(b);
        result.append(char(folded));
    }
    return result;
}
