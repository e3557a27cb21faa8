// The configured click-to-chat address.
#include "core/config/click_to_chat.h"

#include "core/config/config_values.h"

namespace tarvello::config {

QString clickToChatAddress()
{
    QString address = value(kClickToChatKey, kDefaultClickToChatUrl).trimmed();
    // A value of only white space counts as configured in the lookup, so the default is needed
    // again after trimming.
    if (address.isEmpty())
        address = kDefaultClickToChatUrl;
    // The default ends in a slash and is shortened too.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace tarvello::config
