// The answers of the first-run wizard and the map shapes in which they go to the backend.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct CreatorDetails
{
    QString name;

    // {"name"}, trimmed.
    JsonMap toMap() const;
};

struct BusinessDetails
{
    QString name;
    QString type; // the business type picked in the wizard
    QString category; // the category picked in the wizard
    std::optional<QString> gstin;

    // {"name", "type", "category", "gstin"}, each trimmed; no GSTIN gives "".
    JsonMap toMap() const;
};

struct LocationDetails
{
    QString pincode;

    // {"pincode"}, trimmed.
    JsonMap toBackendMap() const;
};

struct OnlinePresence
{
    std::optional<QString> website;
    QString businessEmail;
    std::optional<QString> socialLinks;

    // {"website", "businessEmail", "socialLinks"}, each trimmed; absent ones give "".
    JsonMap toMap() const;
};

// Fields hold the texts as typed; an optional one is absent when its input was empty.
struct UserOnboardingModel
{
    CreatorDetails creator;
    BusinessDetails business;
    LocationDetails location;
    OnlinePresence online;

    // The save request body: {"uid", "email", "creator", "business", "location", "online"}.
    JsonMap toBackendPayload(const QString &email, const QString &userId) const;
};

} // namespace tarvello
