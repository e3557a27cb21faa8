// The answers of the first-run wizard and the map shapes in which they go to the backend.
#include "features/auth/domain/user_onboarding_model.h"

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// An absent optional and one holding only spaces both end as "", so the keys filled through here
// stay in the map instead of dropping out.
JsonMap trimmedText(const std::optional<QString> &text)
{
    return toJson(text.value_or(QString()).trimmed());
}

} // namespace

JsonMap CreatorDetails::toMap() const
{
    JsonMap map = JsonMap::object();
    map["name"] = toJson(name.trimmed());
    return map;
}

// Nothing is validated here; an empty name or category is written as "". The form rules have to
// run before the answers reach this point.
JsonMap BusinessDetails::toMap() const
{
    JsonMap map = JsonMap::object();
    map["name"] = toJson(name.trimmed());
    map["type"] = toJson(type.trimmed());
    map["category"] = toJson(category.trimmed());
    map["gstin"] = trimmedText(gstin);
    return map;
}

JsonMap LocationDetails::toBackendMap() const
{
    JsonMap map = JsonMap::object();
    map["pincode"] = toJson(pincode.trimmed());
    return map;
}

JsonMap OnlinePresence::toMap() const
{
    JsonMap map = JsonMap::object();
    map["website"] = trimmedText(website);
    map["businessEmail"] = toJson(businessEmail.trimmed());
    map["socialLinks"] = trimmedText(socialLinks);
    return map;
}

// The nested maps trim their own texts, but `email` and `userId` are written exactly as passed, so
// any trimming of those two is up to the caller.
JsonMap UserOnboardingModel::toBackendPayload(const QString &email, const QString &userId) const
{
    JsonMap payload = JsonMap::object();
    payload["uid"] = toJson(userId);
    payload["email"] = toJson(email);
    payload["creator"] = creator.toMap();
    payload["business"] = business.toMap();
    payload["location"] = location.toBackendMap();
    payload["online"] = online.toMap();
    return payload;
}

} // namespace tarvello
