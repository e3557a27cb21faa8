// A shop owner signed in and past onboarding, so the shell's guards let screens open.
#pragma once

#include "core/services/auth_session.h"

namespace tarvello::test {

class SignedInSession final : public AuthSession
{
public:
    bool isLoggedIn() const override { return true; }
    bool onboardingCompleted() const override { return true; }
    QString userEmail() const override { return QStringLiteral("owner@shop.in"); }
    QString currentUserId() const override { return QStringLiteral("uid-1"); }
    QString cachedBusinessName() const override { return QStringLiteral("My Store"); }
    QString cachedUserName() const override { return QStringLiteral("User"); }
    void init() override { }
    void logout() override { }
};

} // namespace tarvello::test
