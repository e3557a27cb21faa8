// The doctor directory's rules: the next free speed-dial key, the "Dr. " prefix, the
// search, and the one doctor a key belongs to.
#pragma once

#include "core/models/doctor.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::doctor_rules {

// The first whole number from 1 to 99 that no doctor's key holds, as text; empty when all
// are taken. Keys that are not whole numbers are skipped.
QString nextFreeShortcut(const std::vector<Doctor> &doctors);

// The trimmed name, prefixed with "Dr. " unless it begins with "Dr" (capital D, small r).
QString prefixedName(const QString &name);

// Whether the doctor shows for the search: the trimmed text, ignoring case, is contained
// in the name, the registration number or the clinic, or equals the key exactly. An empty
// search shows everyone.
bool matches(const Doctor &doctor, const QString &search);

// The indexes of the doctors that show, in their order.
std::vector<int> filtered(const std::vector<Doctor> &doctors, const QString &search);

// Another doctor (not `selfId`) that holds `key` already: the same trimmed text, or the
// same whole number ("03" and "3"). None for a blank key.
std::optional<Doctor> keyHolder(const std::vector<Doctor> &doctors, const QString &key, const QString &selfId);

} // namespace tarvello::doctor_rules
