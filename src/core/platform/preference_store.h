// The key-value preference store: sign-in flags, profile copies and small preferences.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace tarvello {

// Thread-safe. Values are QVariant (text, bool, int, double, string lists).
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;
    // Writes pending changes to disk where the store has a disk.
    virtual void sync() { }

    bool contains(const QString &key) const { return value(key).has_value(); }
    std::optional<QString> getString(const QString &key) const;
    QString getString(const QString &key, const QString &fallback) const;
    std::optional<bool> getBool(const QString &key) const;
    bool getBool(const QString &key, bool fallback) const;
    std::optional<qint64> getInt(const QString &key) const;
    qint64 getInt(const QString &key, qint64 fallback) const;
    std::optional<double> getDouble(const QString &key) const;
    QStringList getStringList(const QString &key) const;
};

// Backed by an INI file (QSettings); the production store.
class SettingsPreferenceStore final : public PreferenceStore
{
public:
    // `filePath` empty: the per-user file in the standard configuration folder.
    explicit SettingsPreferenceStore(const QString &filePath = {});
    ~SettingsPreferenceStore() override;

    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;
    void sync() override;

private:
    mutable QMutex _mutex;
    std::unique_ptr<QSettings> _settings;
};

// Kept in memory only; for tests and as the default before the runner registers one.
class MemoryPreferenceStore final : public PreferenceStore
{
public:
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

private:
    mutable QMutex _mutex;
    QHash<QString, QVariant> _values;
};

} // namespace tarvello
