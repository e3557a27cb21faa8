// The shell's view of the signed-in state, answered by the sign-in service.
#include "features/auth/data/service_auth_session.h"

#include "features/auth/data/auth_service.h"

namespace tarvello {

// Answers the shell's questions by passing each one to the sign-in service, keeping no state of
// its own. The service's `changed` signal is connected straight to this object's signal, so
// listeners here hear of changes there. The service is held by reference and not owned, so it must
// outlive this object.
ServiceAuthSession::ServiceAuthSession(AuthService &service, QObject *parent)
    : AuthSession(parent)
    , _service(service)
{
    connect(&_service, &AuthService::changed, this, &AuthSession::changed);
}

bool ServiceAuthSession::isLoggedIn() const
{
    return _service.isLoggedIn();
}
bool ServiceAuthSession::onboardingCompleted() const
{
    return _service.onboardingCompleted();
}
QString ServiceAuthSession::userEmail() const
{
    // A missing address becomes an empty string, so callers cannot tell it from an empty one.
    return _service.userEmail().value_or(QString());
}
QString ServiceAuthSession::currentUserId() const
{
    return _service.currentUserId();
}
QString ServiceAuthSession::cachedBusinessName() const
{
    return _service.cachedBusinessName();
}
QString ServiceAuthSession::cachedUserName() const
{
    return _service.cachedUserName();
}
void ServiceAuthSession::init()
{
    _service.init();
}
void ServiceAuthSession::logout()
{
    _service.logout();
}

} // namespace tarvello
