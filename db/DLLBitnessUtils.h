#pragma once

#include <QChar>
#include <QString>

// The choice of a client library file among the stored paths.
//
// A library counts as loadable only when it is an ELF shared object of this
// build's word size and processor (db/access/ZNativeLibrary.h); everything
// else (built for 32-bit x86 or another processor, not ELF, missing,
// unreadable) is passed over as the stored paths of another build would be.
// Pure file reads; thread-safe.

// True when the file cannot be loaded by this 64-bit process (see above).
bool IsDLL32Bit(const QString &AFileName);

// The first non-empty entry of AList (split strictly at ADelimiter, blanks
// kept) that IsDLL32Bit passes; empty text when none does.
QString PickDriverDLL(const QString &AList, QChar ADelimiter);

// "Chosen library is ... must be 64-bit ...": why a file chosen as client
// library is refused.
QString DriverFileRefusedMessage();

// Raises Exception with DriverFileRefusedMessage() when AFileName is not
// empty and IsDLL32Bit holds for it (the client-library question refuses
// such a choice and keeps the previous path).
void CheckChosenDriverFile(const QString &AFileName);
