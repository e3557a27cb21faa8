// The signed-in state seam and its stand-in over the stored session keys.
#include "core/services/auth_session.h"

#include "core/database/database_helper.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Holds the registered session and falls back to one that answers from the preference store. The
// fallback starts signed out and empty until init() or reload() copies the stored keys into its
// members; the getters read those copies, not the store. logout() removes the keys, resets the
// database, clears the members and emits changed() last, so a listener that queries the session
// finds it signed out.
std::shared_ptr<AuthSession> &registered()
{
    static std::shared_ptr<AuthSession> session;
    return session;
}

} // namespace

AuthSession &AuthSession::instance()
{
    auto &session = registered();
    if (!session)
        session = std::make_shared<PreferenceAuthSession>();
    return *session;
}

void AuthSession::setInstance(std::shared_ptr<AuthSession> session)
{
    // After a null, the next instance() call builds a fallback that still needs init(). The
    // registry gives up its share of the former session, so references taken earlier stay valid
    // only while something else owns it.
    registered() = std::move(session);
}

void PreferenceAuthSession::init()
{
    PreferenceStore &prefs = platform::preferences();
    _loggedIn = prefs.getBool(QStringLiteral("auth_is_logged_in"), false);
    _onboarded = prefs.getBool(QStringLiteral("auth_onboarding_completed"), false);
    // Normalised here once, because userEmail() and currentUserId() return the member as it
    // stands.
    _email = prefs.getString(QStringLiteral("auth_user_email"), QString()).trimmed().toLower();
    _uid = prefs.getString(QStringLiteral("auth_firebase_uid"), QString());
    _businessName = prefs.getString(QStringLiteral("businessName"), QString());
    _userName = prefs.getString(QStringLiteral("userName"), QString());
}

void PreferenceAuthSession::reload()
{
    init();
    // init() does not signal, so listeners hear of re-read values through this emit.
    Q_EMIT changed();
}

QString PreferenceAuthSession::currentUserId() const
{
    if (!_uid.isEmpty())
        return _uid;
    if (!_email.isEmpty())
        return _email;
    return QStringLiteral("local_default_user");
}

QString PreferenceAuthSession::cachedBusinessName() const
{
    // A name of spaces alone counts as unset.
    const QString name = _businessName.trimmed();
    return name.isEmpty() ? QStringLiteral("My Store") : name;
}

QString PreferenceAuthSession::cachedUserName() const
{
    const QString name = _userName.trimmed();
    return name.isEmpty() ? QStringLiteral("User") : name;
}

void PreferenceAuthSession::logout()
{
    PreferenceStore &prefs = platform::preferences();
    // The list goes beyond what init() reads, so the business details do not carry over to the
    // next sign-in.
    for (const char *key : { "auth_is_logged_in", "auth_user_email", "auth_firebase_uid", "auth_onboarding_completed",
             "businessName", "businessEmail", "businessPhone", "businessAddress", "businessPincode", "businessGstin",
             "businessCategory", "businessType", "businessWebsite", "businessSocial", "userName",
             "zirizir_azurede_riri", "diriviz_azar_oderid_ovivi" })
        prefs.remove(QLatin1String(key));
    // Only after the identity is gone: the next database use opens the signed-out folder.
    DatabaseHelper::instance().closeAndReset();
    _loggedIn = false;
    _onboarded = false;
    _email.clear();
    _uid.clear();
    _businessName.clear();
    _userName.clear();
    Q_EMIT changed();
}

} // namespace tarvello
