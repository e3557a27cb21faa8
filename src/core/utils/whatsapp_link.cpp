// WhatsApp click-to-chat links.
#include "core/utils/whatsapp_link.h"

#include "core/config/click_to_chat.h"

namespace tarvello::whatsapp {

QString recipientForPhone(const QString &phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    // The stored phone may already carry the country code ("+91 ..."): keep the national
    // number only, so the code is never written twice.
    if (digits.size() < 10)
        return {};
    return QStringLiteral("91") + digits.right(10);
}

QByteArray encodeUriComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
}

QUrl chatLink(const QString &address, const QString &recipient, const QString &message)
{
    QString base = address.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QByteArray encoded = base.toUtf8() + '/' + QUrl::toPercentEncoding(recipient) + QByteArrayLiteral("?text=")
        + encodeUriComponent(message);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl chatLink(const QString &recipient, const QString &message)
{
    return chatLink(config::clickToChatAddress(), recipient, message);
}

} // namespace tarvello::whatsapp
