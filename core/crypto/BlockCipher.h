#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QByteArrayView>

// Raw block-cipher and hash primitives over libgcrypt, for the stored-secret
// formats that chain blocks themselves. Everything here is thread-safe: the
// library is initialised once on first use, and each TBlockCipher belongs to
// one caller.

// A failure of the cipher library itself (bad key length, library error) or
// a cipher text that does not fit its format.
class ECipherError : public Exception
{
public:
    using Exception::Exception;
};

enum class TBlockCipherAlgo { Twofish256, Blowfish };

// One keyed block cipher in ECB form: the caller does the chaining. The
// library wipes the key schedule when the cipher is destroyed.
class TBlockCipher
{
public:
    // Twofish256 takes a key of exactly 32 bytes, Blowfish 1 to 72 bytes.
    // Raises ECipherError for any other length.
    TBlockCipher(TBlockCipherAlgo algo, QByteArrayView key);
    ~TBlockCipher();
    TBlockCipher(const TBlockCipher &) = delete;
    TBlockCipher &operator=(const TBlockCipher &) = delete;

    int blockSize() const noexcept { return FBlockSize; }

    // Transform exactly one block (blockSize() bytes) from `in` to `out`;
    // `in` and `out` may be the same buffer.
    void encryptBlock(const unsigned char *in, unsigned char *out) const;
    void decryptBlock(const unsigned char *in, unsigned char *out) const;

private:
    void *FHandle = nullptr;
    int FBlockSize = 0;
};

// SHA-1 digest (20 bytes).
QByteArray Sha1Digest(QByteArrayView data);

// `count` unpredictable bytes, good for an IV seed.
QByteArray RandomNonce(int count);
