// The debug log category of sign-in and onboarding.
#pragma once

#include <QtCore/QLoggingCategory>

namespace tarvello {
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
} // namespace tarvello
