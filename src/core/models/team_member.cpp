// The team member record.
#include "core/models/team_member.h"

#include "core/config/config_values.h"
#include "core/models/record_fields.h"
#include "core/utils/date_text.h"

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// True exactly for the value true or the number 1.
bool isTrueOrOne(const JsonMap &value)
{
    // A boolean answers for itself. Texts such as "true" or "1", and null, fall through to the
    // number test below and give false.
    if (value.is_boolean())
        return value.get<bool>();
    // The number test comes first because get<double>() throws on a value of another kind. Both 1
    // and 1.0 pass, while 2 gives false.
    return value.is_number() && value.get<double>() == 1.0;
}

} // namespace

bool TeamPermissions::value(const QString &key, bool fallback) const
{
    // A linear scan may stop at the first match because set() keeps at most one entry per key.
    for (const auto &[name, allowed] : _entries) {
        if (name == key)
            return allowed;
    }
    return fallback;
}

bool TeamPermissions::contains(const QString &key) const
{
    for (const auto &entry : _entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

void TeamPermissions::set(const QString &key, bool allowed)
{
    for (auto &entry : _entries) {
        if (entry.first == key) {
            // Overwriting in place keeps the key's position. Order matters, since the defaulted
            // comparison compares the lists entry by entry: the same flags set in another order
            // are not equal.
            entry.second = allowed;
            return;
        }
    }
    _entries.append({ key, allowed });
}

JsonMap TeamPermissions::toMap() const
{
    // Starting from an object makes an empty permission set write {} rather than null, and
    // fromMap() only accepts an object here.
    JsonMap map = JsonMap::object();
    for (const auto &[name, allowed] : _entries)
        map[toStdString(name)] = allowed;
    return map;
}

QString TeamMember::defaultPinConfigKey()
{
    return QStringLiteral("staff.default_pin");
}

QString TeamMember::defaultStaffPin()
{
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    const QString fallback = QStringLiteral("1234");
    // Trimming lets " 4821 " count as 4821. "482" or "48a1" fails the pattern and gives the
    // fallback.
    const QString configured = config::value(defaultPinConfigKey(), fallback).trimmed();
    return fourDigits.match(configured).hasMatch() ? configured : fallback;
}

TeamPermissions TeamMember::defaultPermissions()
{
    TeamPermissions permissions;
    permissions.set(QStringLiteral("can_view_pos"), true);
    permissions.set(QStringLiteral("can_view_inventory"), true);
    permissions.set(QStringLiteral("can_edit_inventory"), false);
    permissions.set(QStringLiteral("can_view_purchase_price"), false);
    permissions.set(QStringLiteral("can_view_financials"), false);
    permissions.set(QStringLiteral("can_view_contacts"), true);
    permissions.set(QStringLiteral("can_view_reports"), false);
    permissions.set(QStringLiteral("can_manage_settings"), false);
    return permissions;
}

TeamMember TeamMember::fromMap(const JsonMap &map, const QDateTime &now)
{
    TeamMember member;
    // The defaults go in before the stored flags, so a record that lacks a key still has a value
    // for it, and a stored flag overwrites its default in place.
    member.permissions = defaultPermissions();
    if (const JsonMap *stored = fields::valueOf(map, "permissions"); stored && stored->is_object()) {
        for (auto it = stored->begin(); it != stored->end(); ++it)
            member.permissions.set(fromStdString(it.key()), isTrueOrOne(it.value()));
    }

    if (fields::hasKey(map, "status")) {
        const JsonMap &status = map.at("status");
        // The match is exact: "Active" or a null status makes the member inactive. Checking
        // is_string() first matters because get_ref throws on any other kind.
        member.isActive = status.is_string() && status.get_ref<const std::string &>() == "active";
    } else {
        const JsonMap *active = fields::valueOf(map, "isActive");
        member.isActive = active && isTrueOrOne(*active);
    }

    member.id = fields::text(map, "id", QString());
    member.name = fields::text(map, "name", QString());
    member.email = fields::text(map, "email", QString());
    member.phone = fields::text(map, "phone");
    member.role = fields::text(map, "role", QStringLiteral("Cashier"));
    const auto pin = fields::text(map, "pin");
    // A PIN of blanks counts as none, but a PIN that is present is kept untrimmed.
    member.hasOwnPin = pin && !pin->trimmed().isEmpty();
    member.pin = member.hasOwnPin ? *pin : defaultStaffPin();
    const JsonMap *verified = fields::valueOf(map, "isEmailVerified");
    member.isEmailVerified = verified && isTrueOrOne(*verified);
    member.createdAt = fields::isoDateTime(map, "createdAt").value_or(now);
    return member;
}

JsonMap TeamMember::toMap() const
{
    JsonMap map = JsonMap::object();
    // The namespace must be spelled out, because inside the class the member toJson() hides the
    // free function of the same name.
    map["id"] = tarvello::toJson(id);
    map["name"] = tarvello::toJson(name);
    map["email"] = tarvello::toJson(email);
    map["phone"] = tarvello::toJson(phone);
    map["role"] = tarvello::toJson(role);
    // Writing null keeps the default PIN out of the record, so reading it back gives hasOwnPin
    // false again and picks up the PIN configured at that time.
    map["pin"] = hasOwnPin ? tarvello::toJson(pin) : JsonMap();
    map["isEmailVerified"] = isEmailVerified;
    map["isActive"] = isActive;
    // Must agree with isActive above, since fromMap() reads status first and ignores isActive
    // whenever status is there.
    map["status"] = isActive ? "active" : "inactive";
    map["permissions"] = permissions.toMap();
    map["createdAt"] = fields::dateTimeJson(createdAt);
    return map;
}

TeamMember TeamMember::fromJson(const QString &text, const QDateTime &now)
{
    // The last argument turns parse exceptions off, so bad text gives a discarded value and
    // callers see only the RecordFormatError raised below.
    const JsonMap parsed = JsonMap::parse(toStdString(text), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw RecordFormatError("The staff member record is not a JSON object.");
    return fromMap(parsed, now);
}

QString TeamMember::toJson() const
{
    // An indent of -1 gives compact text. The replace handler swaps invalid UTF-8 for the
    // replacement character, where the default handler would throw.
    return fromStdString(toMap().dump(-1, ' ', false, JsonMap::error_handler_t::replace));
}

TeamMember TeamMember::copyWith(std::optional<bool> active) const
{
    TeamMember copy = *this; // the permissions are a value: the copy never shares them
    if (active)
        copy.isActive = *active;
    return copy;
}

} // namespace tarvello
