#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

// The ORIGINAL Whirlpool hash (version 0, as first submitted in 2000): the
// randomly generated S-box and the diffusion matrix cir(1, 1, 3, 1, 5, 8, 9, 5).
// It is not the final Whirlpool that libgcrypt offers: the two give different
// digests. The older stored-password format derives its key with it.
// An instance hashes one message; it is not shared between threads.
class THashWhirlpool0
{
public:
    static constexpr int DigestSize = 64;

    THashWhirlpool0();
    void add(QByteArrayView data);
    // Pads, finishes and returns the 64-byte digest; the instance is reset.
    QByteArray digest();

    static QByteArray hash(QByteArrayView data);

private:
    void reset();
    void compress(const unsigned char *block);

    std::array<uint8_t, 64> FHash{};
    std::array<uint8_t, 64> FBuffer{};
    int FBufferUsed = 0;
    uint64_t FBitsLow = 0;   // message length in bits (the 256-bit counter's low word)
    uint64_t FBitsHigh = 0;
};

// The key derivation of the older stored-password format: `maskSize` bytes
// derived from `data` (the pass phrase) and `seed` (the salt); `index`
// separates derivations from the same inputs. Each output byte folds one
// Whirlpool-0 digest over a counter, the bytes made so far, the index, the
// seed and the data. Pure function; costs one hash per output byte.
QByteArray KDFxWhirlpool0(QByteArrayView data, QByteArrayView seed, int maskSize, uint32_t index = 1);
