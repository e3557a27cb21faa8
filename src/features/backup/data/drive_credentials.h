// The Google sign-in's credentials as the secure store keeps them.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

struct DriveCredentials
{
    QString tokenType = QStringLiteral("Bearer");
    QString accessToken;
    QDateTime expiry; // UTC
    std::optional<QString> refreshToken;
    QStringList scopes;
    std::optional<QString> idToken;

    // The stored JSON text: {"token_type","access_token","expiry" (ISO-8601 UTC),
    // "refresh_token","scopes","id_token","email"} in this order, compact; absent
    // optional values are null.
    QString toStoredText(const std::optional<QString> &email) const;

    // Reads what toStoredText wrote; a missing "token_type" reads as "Bearer" and a
    // missing "email" as none. Throws std::runtime_error (a sentence without any token)
    // for text that is no JSON object, a missing or mistyped member or a bad date.
    static DriveCredentials fromStoredText(const QString &text, std::optional<QString> *email = nullptr);
};

} // namespace tarvello
