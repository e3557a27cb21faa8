// Looks an Indian postal PIN code up in the public postal lookup service.
#pragma once

#include "features/auth/domain/pincode_info.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

class PincodeService
{
public:
    PincodeService() = delete;

    // The place of `code` (trimmed; exactly six ASCII digits, else nothing and no request).
    // Nothing also when the service does not know the code or cannot be reached. Never
    // fails. Call from the UI thread. The lookup address is the configuration value
    // "pincode.base-url".
    static QFuture<std::optional<PincodeInfo>> fetchPincodeDetails(const QString &code);

    // Builds the place from a lookup reply body; nothing unless it is a successful one.
    static std::optional<PincodeInfo> parseLookupReply(const QByteArray &body);

    // The lookup's time-out (6 s unless changed; tests shorten it).
    static void setTimeoutMs(int ms);
    static int timeoutMs();
};

} // namespace tarvello
