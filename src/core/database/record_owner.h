// Record ownership: whose rows are whose, and the owner a new row gets.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace tarvello {

// The owner id of rows written without a signed-in account.
inline constexpr const char *kLocalDefaultUser = "local_default_user";

// The preference keys under which sign-in keeps the account's uid and e-mail.
inline constexpr const char *kAuthUidKey = "auth_firebase_uid";
inline constexpr const char *kAuthEmailKey = "auth_user_email";

// The signed-in account's uid, else its e-mail, else "local_default_user" (read from the
// preference store at each call, untrimmed).
QString currentUserId();

// The candidate owner when it is a real one (not null, not blank, not
// "local_default_user"; returned untrimmed); otherwise `currentUserId`.
QString newRecordOwner(const QString &currentUserId, const std::optional<QString> &candidate);

} // namespace tarvello
