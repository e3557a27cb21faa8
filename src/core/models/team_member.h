// A member of the shop's staff, as the staff list keeps it in the secure store and the
// backend sends it back.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace tarvello {

// Permission flags by key, in the order they were set.
class TeamPermissions
{
public:
    // The flag, or `fallback` for a key that is not set.
    bool value(const QString &key, bool fallback = false) const;
    bool contains(const QString &key) const;
    // Sets a flag; a new key goes to the end.
    void set(const QString &key, bool allowed);

    const QList<std::pair<QString, bool>> &entries() const { return _entries; }
    JsonMap toMap() const;

    bool operator==(const TeamPermissions &other) const = default;

private:
    QList<std::pair<QString, bool>> _entries;
};

struct TeamMember
{
    QString id;
    QString name;
    QString email;
    std::optional<QString> phone;
    QString role = QStringLiteral("Cashier");
    // As kept on this computer: a salted hash of the four digits. A list from an older
    // copy or the backend may still carry the clear digits until the staff service hashes
    // them.
    QString pin;
    // False for a member read without a PIN: `pin` is then the default staff PIN, which
    // nobody can sign in with, and the map form writes the PIN as null.
    bool hasOwnPin = true;
    bool isEmailVerified = false;
    bool isActive = false;
    TeamPermissions permissions = defaultPermissions();
    QDateTime createdAt = QDateTime::currentDateTime();

    // The configuration key of the PIN given to a member read without one, and that
    // PIN: the configured value when it is four digits, else "1234".
    static QString defaultPinConfigKey();
    static QString defaultStaffPin();

    // The eight flags a new member starts with: the counter, inventory and contacts may
    // be viewed; nothing may be edited, and costs, financials, reports and settings
    // stay hidden.
    static TeamPermissions defaultPermissions();

    // Reads a member leniently; never fails. Flags accept true or the number 1; a
    // `status` key (also a null one) decides the active state before `isActive`;
    // stored permissions override the defaults and unknown ones are kept.
    static TeamMember fromMap(const JsonMap &map, const QDateTime &now = QDateTime::currentDateTime());

    // The eleven keys id, name, email, phone, role, pin, isEmailVerified, isActive,
    // status ("active"/"inactive"), permissions, createdAt.
    JsonMap toMap() const;

    // Raises RecordFormatError when the text is not JSON or does not hold one object.
    static TeamMember fromJson(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    QString toJson() const;

    // A copy with the given active state (the member's own when not given).
    TeamMember copyWith(std::optional<bool> active = std::nullopt) const;

    bool operator==(const TeamMember &other) const = default;
};

} // namespace tarvello
