// Record ownership.
#include "core/database/record_owner.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

namespace tarvello {

// Resolves the owner id for rows from the stored sign-in keys, with newRecordOwner letting a row's
// own owner take precedence.
QString currentUserId()
{
    const PreferenceStore &store = platform::preferences();
    if (const auto uid = store.getString(QString::fromLatin1(kAuthUidKey)))
        return *uid;
    if (const auto email = store.getString(QString::fromLatin1(kAuthEmailKey)))
        return *email;
    return QString::fromLatin1(kLocalDefaultUser);
}

QString newRecordOwner(const QString &currentUserId, const std::optional<QString> &candidate)
{
    // A candidate of "local_default_user" gives way to currentUserId, so a row from before sign-in
    // passes to the account.
    if (candidate && !candidate->trimmed().isEmpty() && *candidate != QLatin1String(kLocalDefaultUser))
        return *candidate;
    return currentUserId;
}

} // namespace tarvello
