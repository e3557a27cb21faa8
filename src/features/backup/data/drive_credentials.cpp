// The Google sign-in's credentials as the secure store keeps them.
#include "features/backup/data/drive_credentials.h"

#include "core/utils/json_map.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace tarvello {

namespace {

// Writes an absent value as a JSON null, so the member is still there in the stored text.
// storedText reads that null back as nothing, while a present but empty string stays an empty
// string.
JsonMap nullableText(const std::optional<QString> &text)
{
    return text ? toJson(*text) : JsonMap(nullptr);
}

// The member `key` of `map` as text (`required`: present and text), or nothing when it is
// absent or null.
std::optional<QString> storedText(const JsonMap &map, const char *key, bool required)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        if (required)
            throw std::runtime_error(std::string("the stored credentials lack \"") + key + "\"");
        return std::nullopt;
    }
    // A wrong type throws even for an optional member: a numeric "token_type" fails the whole read
    // and does not fall back to "Bearer". The messages name only the key, because the value may be
    // a token.
    if (!it->is_string())
        throw std::runtime_error(std::string("the stored credentials' \"") + key + "\" is not text");
    return fromStdString(it->get<std::string>());
}

} // namespace

QString DriveCredentials::toStoredText(const std::optional<QString> &email) const
{
    JsonMap map = JsonMap::object();
    map["token_type"] = toJson(tokenType);
    map["access_token"] = toJson(accessToken);
    // An invalid expiry formats as empty text, which fromStoredText later refuses as no date.
    map["expiry"] = toJson(expiry.toUTC().toString(Qt::ISODateWithMs));
    map["refresh_token"] = nullableText(refreshToken);
    JsonMap scopeList = JsonMap::array();
    for (const QString &scope : scopes)
        scopeList.push_back(toJson(scope));
    map["scopes"] = scopeList;
    map["id_token"] = nullableText(idToken);
    map["email"] = nullableText(email);
    return fromStdString(map.dump());
}

DriveCredentials DriveCredentials::fromStoredText(const QString &text, std::optional<QString> *email)
{
    // With exceptions turned off, malformed text yields a discarded value that is no object, so it
    // ends in the throw below. The parser's own message, which can quote the text it read, never
    // gets out.
    const JsonMap map = JsonMap::parse(toStdString(text), nullptr, false);
    if (!map.is_object())
        throw std::runtime_error("the stored credentials are not a JSON object");
    DriveCredentials credentials;
    credentials.tokenType = storedText(map, "token_type", false).value_or(QStringLiteral("Bearer"));
    // A required member either comes back with a value or throws, so the dereference always finds
    // one.
    credentials.accessToken = *storedText(map, "access_token", true);
    const QString expiry = *storedText(map, "expiry", true);
    credentials.expiry = QDateTime::fromString(expiry, Qt::ISODateWithMs);
    if (!credentials.expiry.isValid())
        throw std::runtime_error("the stored credentials' \"expiry\" is not a date");
    // Text carrying another offset is accepted and converted: 05:30 at +05:30 becomes 00:00 UTC.
    credentials.expiry = credentials.expiry.toUTC();
    credentials.refreshToken = storedText(map, "refresh_token", false);
    const auto scopes = map.find("scopes");
    if (scopes == map.end() || !scopes->is_array())
        throw std::runtime_error("the stored credentials lack \"scopes\"");
    for (const JsonMap &scope : *scopes)
        credentials.scopes.append(toQString(scope));
    credentials.idToken = storedText(map, "id_token", false);
    // Filled last, so a read that throws leaves the caller's address untouched.
    if (email)
        *email = storedText(map, "email", false);
    return credentials;
}

} // namespace tarvello
