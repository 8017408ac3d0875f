#pragma once

#include <QString>

// Byte counts as text, and the memory the process's allocator holds.

// The short byte-size form: "1023 bytes" below 1 KB, else three significant
// digits (truncated) and a unit: "2.00 KB", "97.6 KB", "976 KB", "4.76 MB";
// the unit grows where the number would reach 1000 ("0.97 MB"). KB, MB, GB, TB,
// PB and EB are 1024 times the one before; the decimal separator is the
// program's (FormatSettings()). With WithBytes: "2.00 KB (2048 bytes)".
// Raises EConvertError "Error converting <count>" for a negative count.
QString ByteSizeToText(qint64 Count, bool WithBytes);

// Bytes in use by the allocator (ordinary blocks plus separately mapped
// ones) and bytes it has taken from the system; approximate, as the C
// library reports them. Thread-safe.
qint64 GetMemoryUsed();
qint64 GetMemoryReserved();
