// Which settings a backup file may bring in as they stand.
#pragma once

#include <QtCore/QString>

namespace tarvello::backup {

// False when a restored `value` of the setting `key` would reach outside this computer:
// the logo is opened by the profile screen and by every PDF, so a path of a network share
// or an address would make them wait on the network. The current value stays then.
bool keepsRestoredSetting(const QString &key, const QString &value);

// True for an empty text or an absolute path of a file on this computer (a POSIX path or a
// Windows drive path); false for shares, addresses and relative paths.
bool isLocalFilePath(const QString &path);

} // namespace tarvello::backup
