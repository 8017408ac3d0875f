/*
 * Tells whether a client library can be loaded here by asking TZNativeLibrary::isUsableLibrary
 * about its path; the picker skips a failing entry, the check on a chosen file throws.
 */
#include "db/DLLBitnessUtils.h"

#include "db/access/ZNativeLibrary.h"
#include "platform/Exception.h"

#include <QStringList>

bool IsDLL32Bit(const QString &AFileName)
{
    return !TZNativeLibrary::isUsableLibrary(AFileName);
}

QString PickDriverDLL(const QString &AList, QChar ADelimiter)
{
    const QStringList entries = AList.split(ADelimiter);
    // Earlier entries win: for "a.so;;b.so" split at ";", b.so is tested only when a.so fails.
    for (const QString &entry : entries) {
        if (!entry.isEmpty() && !IsDLL32Bit(entry))
            return entry;
    }
    return QString();
}

QString DriverFileRefusedMessage()
{
    return QStringLiteral("Chosen library is 32-bit or not a shared library for this processor, "
                          "but it must be a 64-bit shared library (.so) for this 64-bit application.");
}

void CheckChosenDriverFile(const QString &AFileName)
{
    if (!AFileName.isEmpty() && IsDLL32Bit(AFileName))
        throw Exception(DriverFileRefusedMessage());
}
