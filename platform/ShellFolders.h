#pragma once

#include <QString>

// The Windows shell folders the programs keep files in, mapped once for this
// platform. No trailing "/". Thread-safe.
namespace ShellFolders {

// Roaming application data: the user's configuration folder ($XDG_CONFIG_HOME,
// ~/.config).
QString roamingAppData();

// Local application data: the user's data folder ($XDG_DATA_HOME,
// ~/.local/share).
QString localAppData();

} // namespace ShellFolders
