// The click-to-chat address every WhatsApp link of the application starts with.
#pragma once

#include <QtCore/QString>

namespace tarvello::config {

// The configuration value that holds the address (environment: TARVELLO_WHATSAPP_CLICK_TO_CHAT_URL),
// and WhatsApp's public address it defaults to.
inline const QString kClickToChatKey = QStringLiteral("whatsapp.click-to-chat-url");
inline const QString kDefaultClickToChatUrl = QStringLiteral("https://wa.me/");

// The configured address trimmed, without its trailing slashes; the default when blank.
QString clickToChatAddress();

} // namespace tarvello::config
