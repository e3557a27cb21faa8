// The secure store: identity tokens, lock hashes, service credentials.
//
// Values never reach the log. Implementations are synchronous and thread-safe.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <memory>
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
    // Why the last refused write or removal was refused, as a sentence for the user; empty
    // when the store gives no reason.
    virtual QString lastError() const { return {}; }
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
//
// A file that is there but cannot be read as ours (a stray byte, a foreign format) is
// never overwritten: a copy is kept beside it ("<file>.damaged-<digest>"), reads find
// nothing and writes and removals fail with lastError() saying so, until the file is
// repaired or removed.
class FileSecureStore final : public SecureStore
{
public:
    explicit FileSecureStore(const QString &filePath);

    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
    QString lastError() const override;

    // Every stored entry; nothing when the file is damaged or unreadable.
    std::optional<QHash<QString, QString>> entries();

private:
    // The stored entries (none for a missing or empty file); nothing, with _lastError
    // set, when the file cannot be read as ours.
    std::optional<QHash<QString, QString>> load();
    bool save(const QHash<QString, QString> &values);
    QString keepDamagedCopy(const QByteArray &bytes) const;

    mutable QMutex _mutex;
    QString _filePath;
    QString _lastError;
};

// The keyring when one answers, else the owner-only file. Reads look in both and prefer
// the keyring, so nothing written while the keyring was away is lost when it returns;
// moveFileEntriesToKeyring() hands the file's entries over to it.
class HandOverSecureStore final : public SecureStore
{
public:
    // `keyring` null: no keyring service answers on this machine.
    HandOverSecureStore(std::shared_ptr<SecureStore> keyring, std::shared_ptr<FileSecureStore> file);

    std::optional<QString> read(const QString &key) override;
    // To the keyring when there is one (and the file's copy of the key is dropped), else
    // to the file.
    bool write(const QString &key, const QString &value) override;
    // From both.
    bool remove(const QString &key) override;
    QString lastError() const override;

    // Moves every file entry into the keyring and returns how many moved. Where the
    // keyring already holds the key, its value stays and the file's copy is dropped; an
    // entry the keyring refuses stays in the file. Nothing happens without a keyring.
    int moveFileEntriesToKeyring();

private:
    std::shared_ptr<SecureStore> _keyring;
    std::shared_ptr<FileSecureStore> _file;
    mutable QMutex _mutex;
    QString _lastError;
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
