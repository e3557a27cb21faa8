// WhatsApp click-to-chat links: the recipient a stored phone gives and the link that
// carries a prefilled message. Every screen that opens a chat builds its link here.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace tarvello::whatsapp {

// The chat number of a stored phone: "91" and its last ten digits when it holds ten or
// more digits ("+91 98765 43210" and "98765-43210" both give 919876543210); empty, for a
// chat without a recipient, when it holds fewer.
QString recipientForPhone(const QString &phone);

// `text` as UTF-8 encoded as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay,
// every other byte is written %XX (a blank as %20, a line feed as %0A).
QByteArray encodeUriComponent(const QString &text);

// `address` (its trailing slashes dropped), "/", `recipient` (empty: WhatsApp lets the
// user pick the chat), "?text=" and the encoded message.
QUrl chatLink(const QString &address, const QString &recipient, const QString &message);
// The same with the configured click-to-chat address (config::clickToChatAddress()).
QUrl chatLink(const QString &recipient, const QString &message);

} // namespace tarvello::whatsapp
