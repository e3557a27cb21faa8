// The doctor record.
#include "core/models/doctor.h"

#include "core/models/record_fields.h"

#include <nlohmann/json.hpp>

namespace tarvello {

// Turns a doctor row into a record and back, using the same eleven keys in both directions, so a
// key renamed in one method must be renamed in the other.
Doctor Doctor::fromMap(const JsonMap &map, const QDateTime &now)
{
    Doctor doctor;
    doctor.id = fields::text(map, "id", QString());
    doctor.userId = fields::text(map, "user_id", QStringLiteral("local_default_user"));
    doctor.name = fields::text(map, "name", QString());
    doctor.regNo = fields::text(map, "reg_no");
    doctor.specialization = fields::text(map, "specialization");
    doctor.clinicHospital = fields::text(map, "clinic_hospital");
    doctor.phone = fields::text(map, "phone");
    doctor.address = fields::text(map, "address");
    doctor.shortcutKey = fields::text(map, "shortcut_key");
    // Each date falls back to `now` on its own: a row with only a creation time gets `now` as its
    // update time, not the creation time. When both are missing they come out equal, since both
    // take the same value.
    doctor.createdAt = fields::isoDateTime(map, "created_at").value_or(now);
    doctor.updatedAt = fields::isoDateTime(map, "updated_at").value_or(now);
    return doctor;
}

// Writes the dates through dateTimeJson, the counterpart of the isoDateTime reads in fromMap.
JsonMap Doctor::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["user_id"] = toJson(userId);
    map["name"] = toJson(name);
    map["reg_no"] = toJson(regNo);
    map["specialization"] = toJson(specialization);
    map["clinic_hospital"] = toJson(clinicHospital);
    map["phone"] = toJson(phone);
    map["address"] = toJson(address);
    map["shortcut_key"] = toJson(shortcutKey);
    map["created_at"] = fields::dateTimeJson(createdAt);
    map["updated_at"] = fields::dateTimeJson(updatedAt);
    return map;
}

} // namespace tarvello
