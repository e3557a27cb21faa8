// The logging category of the AI extraction service.
#pragma once

#include <QtCore/QLoggingCategory>

namespace tarvello {

Q_DECLARE_LOGGING_CATEGORY(lcAiExtraction)

} // namespace tarvello
