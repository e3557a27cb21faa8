// A settings table kept in memory, for tests that build the root view or the settings
// holder without a business database. Header-only: include it from tests that link the UI.
#pragma once

#include "core/presentation/settings/settings_storage.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace tarvello::test {

class MemorySettingsStorage final : public SettingsStorage
{
public:
    std::optional<QString> getSetting(const QString &key) override
    {
        QMutexLocker lock(&mutex);
        if (!rows.contains(key))
            return std::nullopt;
        return rows.value(key);
    }
    void saveSetting(const QString &key, const QString &value) override
    {
        QMutexLocker lock(&mutex);
        rows.insert(key, value);
    }
    void clearAllData() override { }

    QMutex mutex;
    QHash<QString, QString> rows;
};

} // namespace tarvello::test
