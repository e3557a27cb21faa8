// The party record.
#include "core/models/contact.h"

#include "core/models/record_fields.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// A number stored as a number or as decimal text; nothing when unreadable or not finite.
std::optional<double> lenientNumber(const JsonMap &map, const char *key)
{
    // Takes the value as valueOf finds it; with nothing there the answer is empty, and each caller
    // picks its own fallback.
    const JsonMap *value = fields::valueOf(map, key);
    if (!value)
        return std::nullopt;
    double number = 0;
    if (value->is_number()) {
        number = value->get<double>();
    } else {
        // Text is trimmed before parsing, so " 12.50 " reads as 12.5, while blank text or a word
        // such as "abc" fails and gives nothing.
        bool ok = false;
        number = fields::textForm(*value).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// A whole number from a number or decimal text, cut toward zero: "12.9" gives 12 and -2.7 gives
// -2.
std::optional<qint64> lenientInteger(const JsonMap &map, const char *key)
{
    // Signed integers are returned as they are, so large ones lose no digits in a double. Unsigned
    // ones take the route below, because a value beyond the qint64 range would turn negative in a
    // direct cast.
    const JsonMap *value = fields::valueOf(map, key);
    if (value && value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    const auto number = lenientNumber(map, key);
    // The bound lies just under 2^53 (about 9.007e15), up to which a double holds each whole
    // number exactly; it also keeps the cast below within the range of qint64.
    if (!number || std::abs(*number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(*number));
}

// Folds the stored word into two values, so a row stored as "supplier" is written back by toMap as
// "vendor".
ContactType typeFrom(const JsonMap &map)
{
    const QString stored = fields::text(map, "type", QString()).toLower();
    // Stock inward and supplier returns create suppliers under the word "supplier".
    if (stored == QLatin1String("vendor") || stored == QLatin1String("supplier"))
        return ContactType::vendor;
    return ContactType::customer;
}

} // namespace

// The words stored by toMap. typeFrom has to recognise the vendor word, or saved vendors would
// read back as customers.
QString contactTypeName(ContactType type)
{
    return type == ContactType::vendor ? QStringLiteral("vendor") : QStringLiteral("customer");
}

QString contactTypeText(ContactType type)
{
    return QStringLiteral("ContactType.") + contactTypeName(type);
}

// The null pointer tells fromMapAt that no time was supplied.
Contact Contact::fromMap(const JsonMap &map)
{
    return fromMapAt(map, nullptr);
}

// The pointer to the caller's time is used only during the call, so a temporary is fine here.
Contact Contact::fromMap(const JsonMap &map, const QDateTime &now)
{
    return fromMapAt(map, &now);
}

// Shared by both public readers. The creation time has to be settled before the update time, which
// falls back to it.
Contact Contact::fromMapAt(const JsonMap &map, const QDateTime *now)
{
    Contact contact;
    contact.id = fields::text(map, "id", QString());
    contact.userId = fields::text(map, "user_id", QStringLiteral("local_default_user"));
    contact.name = fields::text(map, "name", QStringLiteral("Contact"));
    contact.company = fields::text(map, "company");
    contact.gstin = fields::text(map, "gstin");
    contact.type = typeFrom(map);
    contact.email = fields::text(map, "email");
    contact.phone = fields::text(map, "phone");
    contact.address = fields::text(map, "address");
    contact.shippingAddress = fields::text(map, "shipping_address");
    // The zero stands in for a missing, unreadable or non-finite number alike.
    contact.openingReridar = lenientNumber(map, "opening_reridar").value_or(0);
    contact.openingReridarType = fields::text(map, "opening_reridar_type", QString()).toLower() == QLatin1String("cr")
        ? QStringLiteral("cr")
        : QStringLiteral("dr");
    contact.openingReridarDate = fields::isoDateTime(map, "opening_reridar_date");
    contact.creditLimit = lenientNumber(map, "credit_limit").value_or(0);
    // Rows fetched without the ledger totals leave these four at zero, so a zero here does not
    // prove that nothing is due.
    contact.pendingDue = lenientNumber(map, "pending_due").value_or(0);
    contact.totalInvoices = lenientInteger(map, "total_invoices").value_or(0);
    contact.totalPurchases = lenientNumber(map, "total_purchases").value_or(0);
    contact.totalPaid = lenientNumber(map, "total_paid").value_or(0);
    if (const std::optional<QDateTime> created = fields::isoDateTime(map, "created_at"))
        contact.createdAt = *created;
    else
        contact.createdAt = now ? *now : QDateTime::currentDateTime();
    // A record with neither date gets two equal stamps, and one with only a creation time counts
    // as last updated then.
    contact.updatedAt = fields::isoDateTime(map, "updated_at").value_or(contact.createdAt);
    contact.syncStatus = fields::text(map, "sync_status", QStringLiteral("local_only"));
    contact.syncVersion = lenientInteger(map, "sync_version").value_or(1);
    contact.lastSyncedAt = fields::isoDateTime(map, "last_synced_at");
    contact.serverUpdatedAt = fields::isoDateTime(map, "server_updated_at");
    contact.deletedAt = fields::isoDateTime(map, "deleted_at");
    return contact;
}

// Starts from an explicit object so that the result is one from the start, then adds each stored
// column under the key that fromMapAt reads.
JsonMap Contact::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["user_id"] = toJson(userId);
    map["name"] = toJson(name);
    map["company"] = toJson(company);
    map["gstin"] = toJson(gstin);
    map["type"] = toJson(contactTypeName(type));
    map["email"] = toJson(email);
    map["phone"] = toJson(phone);
    map["address"] = toJson(address);
    map["shipping_address"] = toJson(shippingAddress);
    map["opening_reridar"] = fields::numberJson(openingReridar);
    map["opening_reridar_type"] = toJson(openingReridarType);
    map["opening_reridar_date"] = fields::dateTimeJson(openingReridarDate);
    map["credit_limit"] = fields::numberJson(creditLimit);
    map["created_at"] = fields::dateTimeJson(createdAt);
    map["updated_at"] = fields::dateTimeJson(updatedAt);
    map["sync_status"] = toJson(syncStatus);
    map["sync_version"] = JsonMap(syncVersion);
    map["last_synced_at"] = fields::dateTimeJson(lastSyncedAt);
    map["server_updated_at"] = fields::dateTimeJson(serverUpdatedAt);
    map["deleted_at"] = fields::dateTimeJson(deletedAt);
    return map;
}

} // namespace tarvello
