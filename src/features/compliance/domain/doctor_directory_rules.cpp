// The doctor directory's rules.
#include "features/compliance/domain/doctor_directory_rules.h"

#include <QtCore/QSet>

namespace tarvello::doctor_rules {

namespace {

// Works out key, name and search rules from the list of doctors it is handed, keeping no state
// between calls. Keys are stored as optional text, so the search for a free key and the lookup of
// a key's holder both read them through one parser, which trims and gives no number for a missing
// or non-numeric key. The list filter is a loop over the single-doctor match.
std::optional<int> wholeNumber(const std::optional<QString> &key)
{
    if (!key)
        return std::nullopt;
    bool ok = false;
    const int value = key->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool contains(const std::optional<QString> &value, const QString &needle)
{
    return value && value->toLower().contains(needle);
}

} // namespace

QString nextFreeShortcut(const std::vector<Doctor> &doctors)
{
    // Keys are collected as numbers, so "03" and "3" both take 3; with 1, 2 and 4 held, the loop
    // below returns "3".
    QSet<int> taken;
    for (const Doctor &doctor : doctors)
        if (const std::optional<int> value = wholeNumber(doctor.shortcutKey))
            taken.insert(*value);
    for (int key = 1; key <= 99; ++key)
        if (!taken.contains(key))
            return QString::number(key);
    return {};
}

QString prefixedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(QLatin1String("Dr")) ? trimmed : QStringLiteral("Dr. ") + trimmed;
}

bool matches(const Doctor &doctor, const QString &search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    // Name, registration number and clinic match on a part, but the key must equal the whole
    // search: "1" does not match key "12".
    return doctor.name.toLower().contains(needle) || contains(doctor.regNo, needle)
        || (doctor.shortcutKey && doctor.shortcutKey->toLower() == needle) || contains(doctor.clinicHospital, needle);
}

std::vector<int> filtered(const std::vector<Doctor> &doctors, const QString &search)
{
    std::vector<int> shown;
    // The results are positions in the list passed in, so they no longer fit once that list is
    // reordered or changed.
    for (int i = 0; i < int(doctors.size()); ++i)
        if (matches(doctors[size_t(i)], search))
            shown.push_back(i);
    return shown;
}

std::optional<Doctor> keyHolder(const std::vector<Doctor> &doctors, const QString &key, const QString &selfId)
{
    const QString wanted = key.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    const std::optional<int> wantedNumber = wholeNumber(wanted);
    for (const Doctor &doctor : doctors) {
        // The doctor being edited is skipped, so keeping one's own key is no clash.
        if (doctor.id == selfId || !doctor.shortcutKey)
            continue;
        const QString held = doctor.shortcutKey->trimmed();
        // The test of wantedNumber matters: without it, "A" and "B" would both parse to no number
        // and compare as equal.
        if (held == wanted || (wantedNumber && wholeNumber(held) == wantedNumber))
            return doctor;
    }
    return std::nullopt;
}

} // namespace tarvello::doctor_rules
