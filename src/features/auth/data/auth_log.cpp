// The debug log category of sign-in and onboarding.
#include "features/auth/data/auth_log.h"

namespace tarvello {
Q_LOGGING_CATEGORY(lcAuth, "tarvello.auth")
} // namespace tarvello
