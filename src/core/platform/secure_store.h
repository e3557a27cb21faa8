// The secure store: identity tokens, lock hashes, service credentials.
//
// Values never reach the log. Implementations are synchronous and thread-safe.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual std::optional<QString> read(const QString &key) = 0;
    // False when the value could not be stored.
    virtual bool write(const QString &key, const QString &value) = 0;
    virtual bool remove(const QString &key) = 0;
};

// The desktop keyring (Secret Service, Keychain, Credential Manager) through qtkeychain.
class KeychainSecureStore final : public SecureStore
{
public:
    explicit KeychainSecureStore(const QString &service = QStringLiteral("Tarvello"));

    // True when a keyring service answers on this machine.
    static bool isAvailable(const QString &service = QStringLiteral("Tarvello"));

    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

private:
    QString _service;
};

// A file readable by the owner only, for machines with no keyring service (headless
// installs). Written atomically; the folder and file are created 0700/0600.
class FileSecureStore final : public SecureStore
{
public:
    explicit FileSecureStore(const QString &filePath);

    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

private:
    QHash<QString, QString> load() const;
    bool save(const QHash<QString, QString> &values) const;

    QMutex _mutex;
    QString _filePath;
};

// Kept in memory; for tests.
class MemorySecureStore final : public SecureStore
{
public:
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

private:
    QMutex _mutex;
    QHash<QString, QString> _values;
};

} // namespace tarvello
