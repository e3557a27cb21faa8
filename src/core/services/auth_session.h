// The signed-in state as the shell reads it: the route guard, the top bar and the root view.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarvello {

// What the shell needs of the sign-in service. `changed` fires after a session is
// activated, after logout and after the onboarding answers are saved; the router runs its
// guard again on it. The sign-in service provides the production implementation; until it
// is registered, `PreferenceAuthSession` answers from the stored session keys.
class AuthSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AuthSession() override = default;

    virtual bool isLoggedIn() const = 0;
    virtual bool onboardingCompleted() const = 0;
    virtual QString userEmail() const = 0; // trimmed, lower case; empty when signed out
    // The uid, else the signed-in e-mail, else "local_default_user".
    virtual QString currentUserId() const = 0;
    virtual QString cachedBusinessName() const = 0; // "My Store" when unset
    virtual QString cachedUserName() const = 0; // "User" when unset
    // Restores the session values from the preference store.
    virtual void init() = 0;
    virtual void logout() = 0;

    static AuthSession &instance();
    static void setInstance(std::shared_ptr<AuthSession> session);

Q_SIGNALS:
    void changed();
};

// Reads and clears the session keys of the preference store (auth_is_logged_in,
// auth_onboarding_completed, auth_user_email, auth_firebase_uid, businessName, userName).
class PreferenceAuthSession final : public AuthSession
{
    Q_OBJECT

public:
    using AuthSession::AuthSession;

    bool isLoggedIn() const override { return _loggedIn; }
    bool onboardingCompleted() const override { return _onboarded; }
    QString userEmail() const override { return _email; }
    QString currentUserId() const override;
    QString cachedBusinessName() const override;
    QString cachedUserName() const override;
    void init() override;
    void logout() override;
    // Re-reads the keys and tells the listeners (after another component changed them).
    void reload();

private:
    bool _loggedIn = false;
    bool _onboarded = false;
    QString _email;
    QString _uid;
    QString _businessName;
    QString _userName;
};

} // namespace tarvello
