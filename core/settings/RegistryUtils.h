#pragma once

#include "platform/Registry.h"

#include <QString>

// One string value of a registry hive, for administrator policies and the
// settings store's machine-wide reads. One leading "\" of KeyPath is ignored.
// Default when the key or the value does not exist (or the hive cannot be
// read); an empty text when the value exists but is not a string or
// expandable string (returned unexpanded), or is empty; a string is cut at
// its first NUL. Opens the hive for the one read; thread-safe.
QString ReadRegistryString(Registry::Hive Root, const QString &KeyPath, const QString &ValueName,
                           const QString &Default);

// The same: this platform has one registry view.
QString ReadRegistryString64(Registry::Hive Root, const QString &KeyPath, const QString &ValueName,
                             const QString &Default);
