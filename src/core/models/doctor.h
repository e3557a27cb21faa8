// A prescribing doctor for pharmacy sales, as the doctors table keeps it.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct Doctor
{
    QString id;
    QString userId = QStringLiteral("local_default_user");
    QString name;
    std::optional<QString> regNo; // registration number
    std::optional<QString> specialization;
    std::optional<QString> clinicHospital;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> shortcutKey; // "1" to "99": the billing counter's quick pick
    QDateTime createdAt;
    QDateTime updatedAt;

    // Reads a row leniently; never fails. Texts take the text form of any value;
    // missing or unreadable dates read as `now`.
    static Doctor fromMap(const JsonMap &map, const QDateTime &now = QDateTime::currentDateTime());

    // The 11 columns in table order.
    JsonMap toMap() const;

    bool operator==(const Doctor &other) const = default;
};

} // namespace tarvello
