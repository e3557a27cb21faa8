// Store keys and configuration keys of the sign-in service.
#pragma once

#include <QtCore/QString>

namespace tarvello::auth_keys {

// Preference store: session flags.
inline const QString isLoggedIn = QStringLiteral("auth_is_logged_in");
// Stored in the normalised form of email_rule, and normalised again when it is read back.
inline const QString userEmail = QStringLiteral("auth_user_email");
inline const QString onboardingCompleted = QStringLiteral("auth_onboarding_completed");
// Once loaded into the session, this is the first choice for currentUserId(), before the email.
inline const QString firebaseUid = QStringLiteral("auth_firebase_uid");

// Preference store and settings table: the business profile copies.
inline const QString userName = QStringLiteral("userName");
// Kept in the session as well: init() restores it, activation copies the session's value to the
// settings table, and logout removes the preference.
inline const QString businessName = QStringLiteral("businessName");
inline const QString businessEmail = QStringLiteral("businessEmail");
inline const QString businessPhone = QStringLiteral("businessPhone");
inline const QString businessAddress = QStringLiteral("businessAddress");
inline const QString businessPincode = QStringLiteral("businessPincode");
inline const QString businessGstin = QStringLiteral("businessGstin");
inline const QString businessCategory = QStringLiteral("businessCategory");
inline const QString businessType = QStringLiteral("businessType");
inline const QString businessWebsite = QStringLiteral("businessWebsite");
inline const QString businessSocial = QStringLiteral("businessSocial");

// Preference store: the sync coordinator's state, dropped at logout.
inline const QString syncProviderState = QStringLiteral("zirizir_azurede_riri");
inline const QString syncPendingState = QStringLiteral("diriviz_azar_oderid_ovivi");

// Secure store.
inline const QString idToken = QStringLiteral("auth_firebase_id_token");
inline const QString refreshToken = QStringLiteral("auth_firebase_refresh_token");
// Milliseconds since the epoch, written as decimal text. A missing or non-numeric value counts as
// 0, that is, as expired.
inline const QString tokenExpiresAt = QStringLiteral("auth_firebase_token_expires_at");

// Configuration values.
inline const QString backendBaseUrl = QStringLiteral("backend.base-url");
// Sent as the query item "key" with each call to the identity service.
inline const QString identityApiKey = QStringLiteral("identity.api-key");
inline const QString identityAuthHost = QStringLiteral("identity.auth-host");
inline const QString identityTokenHost = QStringLiteral("identity.token-host");
// The two default hosts apply when the configuration has no value under the matching host key.
inline const QString defaultIdentityAuthHost = QStringLiteral("https://identitytoolkit.googleapis.com");
inline const QString defaultIdentityTokenHost = QStringLiteral("https://securetoken.googleapis.com");

// The owner id when the session has neither a uid nor an email. Records stored under it would lose
// their owner if this text changed.
inline const QString localDefaultUser = QStringLiteral("local_default_user");

} // namespace tarvello::auth_keys
