#pragma once

#include <QString>

class TEncoding;

// Whole-file text routines and unique file names.

// Writes Text to FileName in Encoding (null: "ANSI"), with the encoding's
// byte-order mark when it has one. The file is replaced only once every byte
// is written: a failed save leaves the old file as it was. Raises
// EEncodingError for text the encoding cannot hold (only "ANSI"; nothing is
// replaced silently), EFCreateError / EWriteError for file errors.
void SaveStringToFile(const QString &Text, const QString &FileName, const TEncoding *Encoding);

// Writes Bytes as the whole content of FileName, replacing the file only once
// every byte is written (a failed save leaves the old file as it was). With
// OwnerOnly the file is its owner's alone from its first byte on. Raises
// EFCreateError / EWriteError naming the system's reason (a full disk says so).
void SaveBytesToFile(QByteArrayView Bytes, const QString &FileName, bool OwnerOnly = false);

// The whole text of a file. A UTF-8, UTF-16LE or UTF-16BE byte-order mark
// decides the encoding (over the one passed in) and is skipped; without one the
// given Encoding is used, or, when it is null, UTF-8 (no mark) for ASCII or
// valid UTF-8 bytes and "ANSI" for anything else. Encoding returns the encoding
// used (a shared object). Bytes the encoding cannot read become U+FFFD, or,
// with Exact, raise EEncodingError naming the file and the encoding (text
// that is edited and saved again must not lose them). Raises "File is too
// large to load into a string." above 2,147,483,647 bytes, EFOpenError /
// EReadError for file errors.
// Memory: the file's bytes plus its text (about three times the file size).
QString LoadStringFromFile(const QString &FileName, const TEncoding *&Encoding, bool Exact = false);

// Folder + "/" + Prefix + 32 hex digits of a new GUID + "." + Extension (dots
// around Extension removed; no "." for an empty one). An empty Folder gives the
// bare name.
QString MakeUniqueFileName(const QString &Folder, const QString &Prefix, const QString &Extension);
