// The one temporary folder a benchmark process writes into, and the shop's books kept there.
#pragma once

#include "core/database/database_helper.h"

#include <QtCore/QTemporaryDir>

namespace tarvello::bench {

// Made on first use and removed when the process ends.
inline QTemporaryDir &workFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Points the shop's database at "local" and "roaming" inside the work folder, closing any
// database opened before.
inline void keepBooksInWorkFolder()
{
    DatabaseHelper::instance().closeAndReset();
    DatabaseHelper::waitForBackgroundWork();
    DatabaseHelper::setBaseFolders(
        workFolder().filePath(QStringLiteral("local")), workFolder().filePath(QStringLiteral("roaming")));
}

} // namespace tarvello::bench
