// The shell's view of the signed-in state, answered by the sign-in service itself.
#pragma once

#include "core/services/auth_session.h"

namespace tarvello {

class AuthService;

// Forwards every question to `AuthService` and passes on its `changed` signal, so the
// route guard, the top bar and the root view follow sign-in, logout and onboarding.
class ServiceAuthSession final : public AuthSession
{
    Q_OBJECT

public:
    explicit ServiceAuthSession(AuthService &service, QObject *parent = nullptr);

    bool isLoggedIn() const override;
    bool onboardingCompleted() const override;
    QString userEmail() const override;
    QString currentUserId() const override;
    QString cachedBusinessName() const override;
    QString cachedUserName() const override;
    void init() override;
    void logout() override;

private:
    AuthService &_service;
};

} // namespace tarvello
