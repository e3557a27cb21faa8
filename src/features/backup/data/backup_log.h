// The debug log category of backup and sync.
#pragma once

#include <QtCore/QLoggingCategory>

namespace tarvello {
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
} // namespace tarvello
