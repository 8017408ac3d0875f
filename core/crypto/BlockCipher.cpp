/*
 * Wraps libgcrypt's ciphers, hash and nonce generator, turning cipher errors into ECipherError.
 * The entry points that can be a caller's first contact with the library run ensureGcrypt first;
 * the block methods need not, since their object's constructor has done so. A constructed
 * TBlockCipher holds an open, keyed handle until its destructor closes it.
 */
#include "core/crypto/BlockCipher.h"

#include <gcrypt.h>

#include <mutex>

namespace {

void ensureGcrypt()
{
    // Threads arriving together wait here until the first one has finished the set-up.
    static std::once_flag once;
    std::call_once(once, [] {
        // The library must see its version check before any other call;
        // another component of the process may have initialised it already.
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

[[noreturn]] void raiseGcrypt(const char *what, gcry_error_t err)
{
    throw ECipherError(QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                    QString::fromUtf8(gcry_strerror(err))));
}

// The header stores the handle as void* so that its users need not include gcrypt.h.
gcry_cipher_hd_t handleOf(void *h)
{
    return static_cast<gcry_cipher_hd_t>(h);
}

} // namespace

TBlockCipher::TBlockCipher(TBlockCipherAlgo algo, QByteArrayView key)
{
    ensureGcrypt();
    int gcryAlgo = 0;
    switch (algo) {
    case TBlockCipherAlgo::Twofish256:
        // Key lengths are checked before the handle is opened, so these exceptions leave nothing
        // to release.
        if (key.size() != 32)
            throw ECipherError(QStringLiteral("Twofish needs a key of 32 bytes."));
        gcryAlgo = GCRY_CIPHER_TWOFISH;
        break;
    case TBlockCipherAlgo::Blowfish:
        if (key.isEmpty() || key.size() > 72)
            throw ECipherError(QStringLiteral("Blowfish needs a key of 1 to 72 bytes."));
        gcryAlgo = GCRY_CIPHER_BLOWFISH;
        break;
    }
    // 16 bytes for Twofish, 8 for Blowfish; the block methods pass this length to the library.
    FBlockSize = int(gcry_cipher_get_algo_blklen(gcryAlgo));
    gcry_cipher_hd_t h = nullptr;
    if (gcry_error_t err = gcry_cipher_open(&h, gcryAlgo, GCRY_CIPHER_MODE_ECB, 0))
        raiseGcrypt("Cannot open the cipher", err);
    if (gcry_error_t err = gcry_cipher_setkey(h, key.data(), size_t(key.size()))) {
        // The destructor does not run when a constructor throws, so the handle must be closed
        // here.
        gcry_cipher_close(h);
        raiseGcrypt("Cannot set the cipher key", err);
    }
    FHandle = h;
}

TBlockCipher::~TBlockCipher()
{
    gcry_cipher_close(handleOf(FHandle));
}

void TBlockCipher::encryptBlock(const unsigned char *in, unsigned char *out) const
{
    // libgcrypt expects work in place to be asked for with a null input of length 0. Buffers that
    // overlap only partly are not covered by this test.
    const gcry_error_t err = in == out
        ? gcry_cipher_encrypt(handleOf(FHandle), out, size_t(FBlockSize), nullptr, 0)
        : gcry_cipher_encrypt(handleOf(FHandle), out, size_t(FBlockSize), in, size_t(FBlockSize));
    if (err)
        raiseGcrypt("Cannot encipher", err);
}

void TBlockCipher::decryptBlock(const unsigned char *in, unsigned char *out) const
{
    // Same in-place convention as in encryptBlock.
    const gcry_error_t err = in == out
        ? gcry_cipher_decrypt(handleOf(FHandle), out, size_t(FBlockSize), nullptr, 0)
        : gcry_cipher_decrypt(handleOf(FHandle), out, size_t(FBlockSize), in, size_t(FBlockSize));
    if (err)
        raiseGcrypt("Cannot decipher", err);
}

QByteArray Sha1Digest(QByteArrayView data)
{
    ensureGcrypt();
    QByteArray digest(int(gcry_md_get_algo_dlen(GCRY_MD_SHA1)), '\0');
    gcry_md_hash_buffer(GCRY_MD_SHA1, digest.data(), data.data(), size_t(data.size()));
    return digest;
}

QByteArray RandomNonce(int count)
{
    ensureGcrypt();
    QByteArray bytes(count, '\0');
    // Meant for nonces and IV seeds; libgcrypt has separate functions for key material.
    gcry_create_nonce(bytes.data(), size_t(count));
    return bytes;
}
