#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// "ANSI" text of the whole project: Windows-1252, from a table of our own so
// that it never depends on the machine's locale or an ICU build.
//
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no assigned character; as on
// Windows they decode to the control characters of the same number and encode
// back to the same byte, so every byte sequence round-trips.
//
// Encoding never changes text silently: a character that Windows-1252 cannot
// hold is reported, and only the lenient form replaces it (with '?').
// All functions are pure and thread-safe.
namespace AnsiCodePage {

// The character of one byte.
char16_t toUnicode(unsigned char byte) noexcept;

// The byte of one UTF-16 code unit, or -1 when Windows-1252 has none.
int fromUnicode(char16_t ch) noexcept;

QString decode(QByteArrayView bytes);

// Encodes `text`. Returns the index of the first code unit that cannot be
// encoded, or -1 when all could; `out` then holds the whole text. On failure
// `out` holds the bytes before that index.
qsizetype encode(QStringView text, QByteArray &out);

// Encodes with '?' for every code unit that cannot be encoded.
QByteArray encodeLenient(QStringView text);

// True when every code unit of `text` has a Windows-1252 byte.
bool canEncode(QStringView text) noexcept;

} // namespace AnsiCodePage
