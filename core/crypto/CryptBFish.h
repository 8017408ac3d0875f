#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The older stored-password format, read only (stored profile lists may still
// hold it; the profile list rewrites such passwords in the current format).
//
// Layout of the bytes behind the hexadecimal text: a 16-byte salt, the cipher
// text (at least one byte), an 8-byte authentication code. The Blowfish key is
// 56 bytes of KDFxWhirlpool0 over the pass phrase's UTF-16LE bytes and the
// salt (index 1). Blowfish runs in the extended CBC mode below, started from
// the enciphered filler block $FF x 8; the plaintext is UTF-16LE.
//
// Pure and thread-safe. Never raises: any failure, a wrong pass phrase (the
// code check) included, gives an empty text.
QString DecryptBlowfishString(const QString &text, const QString &passPhrase);

// The extended CBC mode of that format: whole 8-byte blocks chain as in CBC;
// a last partial block runs byte by byte in 8-bit cipher feedback, continuing
// from the chaining state. The authentication code is the enciphered chaining
// state after the last byte. Exposed for tests, which build fixtures with it.
namespace BlowfishCBCx {
struct TResult
{
    QByteArray Data;
    QByteArray Mac;
};
TResult encode(QByteArrayView key, QByteArrayView plain);
TResult decode(QByteArrayView key, QByteArrayView cipher);
// The 56-byte key for a pass phrase and a salt.
QByteArray deriveKey(const QString &passPhrase, QByteArrayView salt);
} // namespace BlowfishCBCx
