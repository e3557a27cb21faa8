// Where the settings holder keeps its values: the business database's `settings` table.
#pragma once

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarvello {

// The three calls the settings holder makes on the database service. Calls come from a
// worker thread; implementations must be thread-safe. Failures throw std::runtime_error.
class SettingsStorage
{
public:
    virtual ~SettingsStorage() = default;
    // The stored text of the key, or nothing when there is no row.
    virtual std::optional<QString> getSetting(const QString &key) = 0;
    // Writes the row unless the stored text already equals `value`; a real write raises
    // the database change signal.
    virtual void saveSetting(const QString &key, const QString &value) = 0;
    // Empties the business tables; the settings table stays.
    virtual void clearAllData() = 0;
};

} // namespace tarvello
