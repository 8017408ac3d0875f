#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// String ciphers for stored secrets (connection-profile passwords, enciphered
// options). The current format is written and read; the oldest one, the
// scrambler, is only read. The key text is always the caller's: keys built
// into the program are settings of the module that uses them.
//
// These formats protect against a casual look at the settings store, not
// against anyone who has the program and its default keys. Never log a
// plaintext, a cipher text or a key.
//
// Every function is pure and thread-safe; each call builds its own cipher.
// Errors raise ECipherError (core/crypto/BlockCipher.h) unless noted.

// Current format: the text's ANSI (Windows-1252) bytes enciphered with Twofish
// in CBC mode, as upper-case hexadecimal, two digits per byte. An empty text
// gives an empty result without looking at the key. A text with a character
// that Windows-1252 cannot hold is refused (it would come back changed), and
// an empty key is refused.
QString EncryptString(const QString &text, const QString &key);

// Reverse of EncryptString. An empty cipher text gives an empty text. Hex
// digits are read pair by pair up to the first pair that is not hexadecimal;
// the bytes after it stay zero. Raises for an empty key and for cipher data
// shorter than its 8-byte IV seed.
QString DecryptString(const QString &cipherText, const QString &key);

// The same as DecryptString (the name the connection-profile list uses).
QString DecryptHexText(const QString &cipherText, const QString &key);

// The whole rest of `plain` enciphered into `cipher` (and back). Streams are
// read from their current position to their end and written at theirs; an
// empty input writes nothing. A device that cannot be read or written raises.
void EncryptStreamTwofish(QIODevice &plain, QIODevice &cipher, const QString &key);
void DecryptStreamTwofish(QIODevice &cipher, QIODevice &plain, const QString &key);

// Oldest format, read only: hexadecimal pairs, a seed byte first, then one
// pair per character, each undone with the next key byte (the key repeats
// from its first character) and the previous pair. Both texts are taken as
// ANSI. Raises ECipherError "'$xx' is not a valid integer value" for a pair
// that is not hexadecimal (also for a text of exactly two characters, whose
// first character pair is empty) and for an empty key.
QString UnscrambleText(const QString &text, const QString &key);

// The byte framing of the current format, for tests and the stream functions:
// an 8-byte IV seed in clear (the IV is the seed followed by eight zero
// bytes), then the body: whole blocks in plain CBC; a last partial block by
// cipher-text stealing with the last two blocks in reverse order; a message
// shorter than one block XORed with the enciphered IV and cut to its length.
// The Twofish-256 key is the SHA-1 digest of the key text's UTF-16LE bytes,
// repeated to 32 bytes.
namespace TwofishCodec {
QByteArray keyFromText(const QString &key);
// `nonce` must hold 8 bytes; an empty `plain` gives an empty result.
QByteArray encrypt(QByteArrayView plain, const QString &key, QByteArrayView nonce);
QByteArray decrypt(QByteArrayView cipher, const QString &key);
} // namespace TwofishCodec
