// The settings holder's storage over the business database service.
#include "more/presentation/bloc/database_settings_storage.h"

#include <stdexcept>

namespace tarvello {
namespace {

class UnavailableStorage final : public SettingsStorage
{
public:
    std::optional<QString> getSetting(const QString &) override { fail(); }
    void saveSetting(const QString &, const QString &) override { fail(); }
    void clearAllData() override { fail(); }

private:
    // `[[noreturn]]` lets `getSetting` end without a return value, since control does not come
    // back from here.
    [[noreturn]] static void fail() { throw std::runtime_error("The business database is not available."); }
};

} // namespace

// Making the storage succeeds; the exception comes when one of its methods is called, so callers
// must expect it there.
std::shared_ptr<SettingsStorage> databaseSettingsStorage()
{
    return std::make_shared<UnavailableStorage>();
}

} // namespace tarvello
