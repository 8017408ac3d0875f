#pragma once

#include "db/access/ZDriver.h"

#include <QString>
#include <QStringList>

#include <memory>

// Protocol name -> driver. Names compare ignoring case. The engines this build
// carries are registered on first use; "oracle" and "OleDB" are known but
// raise EZNotAvailableError at connect. Tests add their own drivers.
// Thread-safe.
class TZDriverRegistry
{
public:
    // Replaces a driver of the same name.
    static void registerDriver(const QString &protocol, std::shared_ptr<IZDriver> driver);
    static void unregisterDriver(const QString &protocol);
    // Raises EZDatabaseError for a name no driver answers to.
    static std::shared_ptr<IZDriver> driver(const QString &protocol);
    static bool isKnown(const QString &protocol);
    static QStringList protocols();
};
