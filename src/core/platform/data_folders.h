// Where the program keeps what it writes: always in the user's own folders, never in
// the folder it was started from.
//
//   local base    LOCALAPPDATA, else USERPROFILE\AppData\Local, else the platform's
//                 generic data location (~/.local/share, or XDG_DATA_HOME)
//   roaming base  APPDATA, else USERPROFILE\AppData\Roaming, else the platform's
//                 generic config location (~/.config, or XDG_CONFIG_HOME)
//
// The business database lives under the local base, its shadow vault under the roaming
// one; preferences and the file secure store are in the program's own standard folders
// (named by the application's organisation and name).
#pragma once

#include <QtCore/QString>

namespace tarvello::platform {

// The base folders. An environment variable that is set but empty counts as
// unset. Throw std::runtime_error when the platform names no such folder.
QString localDataBase();
QString roamingDataBase();

// The program's preference file, in its own config folder (for the desktop program
// ~/.config/Tarvello/Tarvello/preferences.ini).
QString preferencesFilePath();
// The owner-only secret file used when there is no keyring, in the program's own data
// folder (~/.local/share/Tarvello/Tarvello/secure/store.json).
QString secureStoreFilePath();

} // namespace tarvello::platform
