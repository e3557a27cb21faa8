// Preference store implementations.
#include "core/platform/preference_store.h"

#include "core/platform/data_folders.h"

#include <QtCore/QSettings>

namespace tarvello {

// Gives typed access to preferences on top of two stores, one backed by QSettings and one by a
// hash. The typed getters fetch a QVariant through the virtual value() and convert it, so both
// stores follow the same conversion rules. Each store guards its container with its own mutex,
// taken once per call; a read followed by a write is therefore two separate steps.
std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    const auto v = value(key);
    if (!v || !v->canConvert<QString>())
        return std::nullopt;
    return v->toString();
}

QString PreferenceStore::getString(const QString &key, const QString &fallback) const
{
    return getString(key).value_or(fallback);
}

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    // INI files give text back; accept the forms QVariant writes.
    const QString text = v->toString().trimmed().toLower();
    // " TRUE " and 1 both give true, while "yes" gives nothing rather than false.
    if (text == QStringLiteral("true") || text == QStringLiteral("1"))
        return true;
    if (text == QStringLiteral("false") || text == QStringLiteral("0"))
        return false;
    return std::nullopt;
}

bool PreferenceStore::getBool(const QString &key, bool fallback) const
{
    // The fallback also covers a key that is present but holds text that is no boolean; getInt
    // with a fallback does the same for numbers.
    return getBool(key).value_or(fallback);
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // The whole text must be an integer in the qint64 range: " 42 " gives 42, but "12.5" gives
    // nothing.
    const qint64 n = v->toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

qint64 PreferenceStore::getInt(const QString &key, qint64 fallback) const
{
    return getInt(key).value_or(fallback);
}

std::optional<double> PreferenceStore::getDouble(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const double d = v->toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QStringList PreferenceStore::getStringList(const QString &key) const
{
    const auto v = value(key);
    // An absent key and a stored empty list look the same to the caller.
    return v ? v->toStringList() : QStringList {};
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString &filePath)
{
    const QString path = filePath.isEmpty() ? platform::preferencesFilePath() : filePath;
    _settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Defined here because unique_ptr needs the complete QSettings type to delete it, and the header
// only declares that class.
SettingsPreferenceStore::~SettingsPreferenceStore() = default;

std::optional<QVariant> SettingsPreferenceStore::value(const QString &key) const
{
    // One lock spans both calls, so a removal on another thread cannot come between the check and
    // the read.
    QMutexLocker lock(&_mutex);
    if (!_settings->contains(key))
        return std::nullopt;
    return _settings->value(key);
}

void SettingsPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&_mutex);
    _settings->setValue(key, value);
}

void SettingsPreferenceStore::remove(const QString &key)
{
    QMutexLocker lock(&_mutex);
    _settings->remove(key);
}

QStringList SettingsPreferenceStore::keys() const
{
    QMutexLocker lock(&_mutex);
    return _settings->allKeys();
}

void SettingsPreferenceStore::sync()
{
    QMutexLocker lock(&_mutex);
    // QSettings also picks up changes that other programs made to the file.
    _settings->sync();
}

std::optional<QVariant> MemoryPreferenceStore::value(const QString &key) const
{
    QMutexLocker lock(&_mutex);
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    return *it;
}

void MemoryPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&_mutex);
    _values.insert(key, value);
}

void MemoryPreferenceStore::remove(const QString &key)
{
    QMutexLocker lock(&_mutex);
    _values.remove(key);
}

QStringList MemoryPreferenceStore::keys() const
{
    QMutexLocker lock(&_mutex);
    return _values.keys();
}

} // namespace tarvello
