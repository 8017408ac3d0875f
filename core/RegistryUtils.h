#pragma once

#include "platform/Registry.h"

#include <QString>

// One string value of a registry hive, for administrator policies and the
// machine-wide reads of the registry store.
//
// One leading "\" of KeyPath is ignored. Default comes back when the key or
// the value does not exist; a value that exists but is not a string (or
// expandable string) value, or is empty, gives empty text. An expandable
// string is returned unexpanded and every text is cut at its first NUL.
// Nothing raises. The hive is opened for the call (the machine-wide one
// read-only), so these may be called on any thread.
QString ReadRegistryString(Registry::Hive Root, const QString &KeyPath, const QString &ValueName,
                           const QString &Default);

// The same. This platform's registry has one view, so the 64-bit view the
// name asks for is the only one there is.
QString ReadRegistryString64(Registry::Hive Root, const QString &KeyPath, const QString &ValueName,
                             const QString &Default);

// The same on a hive the caller keeps open (one thread at a time).
QString ReadRegistryString(Registry &Hive, const QString &KeyPath, const QString &ValueName,
                           const QString &Default);
