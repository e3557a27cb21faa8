// Secure store implementations.
#include "core/platform/secure_store.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>

#include <qt6keychain/keychain.h>

namespace tarvello {

namespace {

// Stores secrets in the desktop keyring, in an owner-only JSON file, in memory, or in a keyring
// and file combined. The keyring store turns asynchronous jobs into blocking calls through runJob.
// The file store keeps no cache: each operation loads the whole file, and a change saves the whole
// map again, all under one mutex. The combined store prefers the keyring and can drain the file
// into it. Log lines name keys and errors but leave out the values.
Q_LOGGING_CATEGORY(lcSecureStore, "tarvello.platform.securestore")

// Runs a keychain job to completion on the calling thread.
bool runJob(QKeychain::Job &job)
{
    QEventLoop loop;
    // Connected before the start, so the signal that ends the loop cannot be missed.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // The callers keep their jobs on the stack and read the error and text afterwards, so the job
    // must not delete itself.
    job.setAutoDelete(false);
    job.start();
    // Other events of this thread are handled while it waits, so code reached from them can run
    // before this call returns.
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(const QString &service)
    : _service(service)
{ }

bool KeychainSecureStore::isAvailable(const QString &service)
{
    QKeychain::ReadPasswordJob probe(service);
    probe.setKey(QStringLiteral("__tarvello_probe__"));
    runJob(probe);
    // "not found" means the keyring answered; anything else means there is none.
    return probe.error() == QKeychain::NoError || probe.error() == QKeychain::EntryNotFound;
}

std::optional<QString> KeychainSecureStore::read(const QString &key)
{
    QKeychain::ReadPasswordJob job(_service);
    job.setKey(key);
    if (!runJob(job)) {
        // A missing key is an ordinary answer and is not logged; both cases return nothing.
        if (job.error() != QKeychain::EntryNotFound)
            qCDebug(lcSecureStore) << "KeychainSecureStore::read: failed for key" << key << job.errorString();
        return std::nullopt;
    }
    return job.textData();
}

bool KeychainSecureStore::write(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(_service);
    job.setKey(key);
    job.setTextData(value);
    if (!runJob(job)) {
        qCDebug(lcSecureStore) << "KeychainSecureStore::write: failed for key" << key << job.errorString();
        return false;
    }
    return true;
}

bool KeychainSecureStore::remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(_service);
    job.setKey(key);
    // Removing a key that is not there counts as success, as it does in the other stores.
    return runJob(job) || job.error() == QKeychain::EntryNotFound;
}

FileSecureStore::FileSecureStore(const QString &filePath)
    : _filePath(filePath)
{ }

// Call with _mutex held: this changes _lastError and takes no lock itself.
std::optional<QHash<QString, QString>> FileSecureStore::load()
{
    // Cleared at each load, so an earlier refusal does not outlive a load that succeeds.
    _lastError.clear();
    QHash<QString, QString> values;
    QFile file(_filePath);
    // A missing file gives an empty map rather than nothing, which lets the first write create it.
    if (!file.exists())
        return values;
    if (!file.open(QIODevice::ReadOnly)) {
        _lastError = QStringLiteral("The secure store file %1 cannot be read (%2); nothing is saved in it until "
                                    "it can be.")
                         .arg(QDir::toNativeSeparators(_filePath), file.errorString());
        qCDebug(lcSecureStore) << "FileSecureStore: the file cannot be read:" << file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return values; // holds nothing, so nothing is lost by writing over it

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    bool ours = parseError.error == QJsonParseError::NoError && document.isObject();
    const QJsonObject object = document.object();
    // The loop stops at the first value that is not text. {"a":"x","b":1} fails at b, and then the
    // whole file counts as damaged, including the readable entry a.
    for (auto it = object.begin(); ours && it != object.end(); ++it) {
        ours = it.value().isString();
        values.insert(it.key(), it.value().toString());
    }
    if (ours)
        return values;

    // Writing now would save only the new key and lose every other secret: keep it.
    const QString copy = keepDamagedCopy(bytes);
    _lastError = QStringLiteral("The secure store file %1 is damaged, so nothing is saved in it until it is "
                                "repaired or removed.")
                     .arg(QDir::toNativeSeparators(_filePath));
    if (!copy.isEmpty())
        _lastError += QStringLiteral(" A copy is kept as %1.").arg(QDir::toNativeSeparators(copy));
    qCDebug(lcSecureStore) << "FileSecureStore: the file is damaged; copy kept as" << copy;
    return std::nullopt;
}

QString FileSecureStore::keepDamagedCopy(const QByteArray &bytes) const
{
    // Named by its content, so the same damage is kept once however often it is read.
    const QString copy = _filePath + QStringLiteral(".damaged-")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
    // The name carries a digest of the bytes, so an existing file of that name is taken as the
    // copy and not written again.
    if (QFile::exists(copy))
        return copy;
    QSaveFile file(copy);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Narrowed to the owner before the secrets are written into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    // An empty result makes load() leave out the sentence about the copy; the file still counts as
    // damaged.
    if (!file.commit())
        return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// Replaces the file with exactly these entries, so callers must pass the full map from load() with
// their change applied. The caller holds _mutex.
bool FileSecureStore::save(const QHash<QString, QString> &values)
{
    const QString folder = QFileInfo(_filePath).absolutePath();
    // Records the reason and returns false, so each failing step below can report and leave in one
    // statement.
    const auto refuse = [this](const QString &why) {
        _lastError = QStringLiteral("The secure store file %1 could not be written (%2).")
                         .arg(QDir::toNativeSeparators(_filePath), why);
        return false;
    };
    if (!QDir().mkpath(folder))
        return refuse(QStringLiteral("its folder cannot be created"));
    // Applied at each save, so a folder that already existed is narrowed to its owner too.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return refuse(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result is not checked here because QSaveFile remembers a failed write and then refuses
    // to commit.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // The old file is replaced only at this point; if an earlier step or the commit fails, its
    // entries are still there.
    if (!file.commit())
        return refuse(file.errorString());
    if (!QFile::setPermissions(_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return refuse(QStringLiteral("its permissions cannot be set"));
    return true;
}

std::optional<QString> FileSecureStore::read(const QString &key)
{
    QMutexLocker lock(&_mutex);
    const auto values = load();
    // Nothing can mean an unreadable file or an absent key; lastError() is empty in the second
    // case.
    if (!values)
        return std::nullopt;
    const auto it = values->constFind(key);
    if (it == values->constEnd())
        return std::nullopt;
    return *it;
}

bool FileSecureStore::write(const QString &key, const QString &value)
{
    // Held from load to save, so two writers in this process cannot each load the same map and
    // lose the other's key.
    QMutexLocker lock(&_mutex);
    auto values = load();
    // Saving after a failed load would replace all the unread entries with this one.
    if (!values)
        return false;
    values->insert(key, value);
    const bool ok = save(*values);
    if (!ok)
        qCDebug(lcSecureStore) << "FileSecureStore::write: could not save key" << key;
    return ok;
}

bool FileSecureStore::remove(const QString &key)
{
    QMutexLocker lock(&_mutex);
    auto values = load();
    if (!values)
        return false;
    // An absent key needs no save, so the file is not rewritten.
    if (!values->remove(key))
        return true;
    return save(*values);
}

QString FileSecureStore::lastError() const
{
    QMutexLocker lock(&_mutex);
    return _lastError;
}

// Returns a copy, so the caller can remove entries from the store while walking through the
// result.
std::optional<QHash<QString, QString>> FileSecureStore::entries()
{
    QMutexLocker lock(&_mutex);
    return load();
}

// The keyring may be null, but the file store is used without a check and must be given.
HandOverSecureStore::HandOverSecureStore(std::shared_ptr<SecureStore> keyring, std::shared_ptr<FileSecureStore> file)
    : _keyring(std::move(keyring))
    , _file(std::move(file))
{ }

std::optional<QString> HandOverSecureStore::read(const QString &key)
{
    if (_keyring) {
        // A keyring that fails to answer looks like one without the key, so the file is asked in
        // both cases.
        if (auto value = _keyring->read(key))
            return value;
    }
    return _file->read(key);
}

bool HandOverSecureStore::write(const QString &key, const QString &value)
{
    SecureStore &target = _keyring ? *_keyring : static_cast<SecureStore &>(*_file);
    if (!target.write(key, value)) {
        // This mutex guards only _lastError; the two stores do their own locking.
        QMutexLocker lock(&_mutex);
        _lastError = target.lastError();
        return false;
    }
    // An older copy left in the file must not come back when the keyring is away.
    if (_keyring)
        _file->remove(key);
    return true;
}

bool HandOverSecureStore::remove(const QString &key)
{
    bool removed = true;
    QString why;
    if (_keyring && !_keyring->remove(key)) {
        removed = false;
        why = _keyring->lastError();
    }
    // Tried even when the keyring refused, so one failure does not keep the other copy alive. If
    // both refuse, the file's reason is the one reported.
    if (!_file->remove(key)) {
        removed = false;
        why = _file->lastError();
    }
    if (!removed) {
        QMutexLocker lock(&_mutex);
        _lastError = why;
    }
    return removed;
}

QString HandOverSecureStore::lastError() const
{
    QMutexLocker lock(&_mutex);
    // A later success does not clear the text, so it is meaningful only after a call that returned
    // false.
    return _lastError;
}

int HandOverSecureStore::moveFileEntriesToKeyring()
{
    if (!_keyring)
        return 0;
    const auto entries = _file->entries();
    if (!entries)
        return 0; // a damaged file stays as it is
    int moved = 0;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const std::optional<QString> held = _keyring->read(it.key());
        if (!held) {
            // Written to the keyring before the file's copy is dropped, so the entry is never
            // missing from both.
            if (!_keyring->write(it.key(), it.value())) {
                qCDebug(lcSecureStore) << "HandOverSecureStore: the keyring refused key" << it.key()
                                       << "; it stays in the file";
                // Skips the removal at the end of the loop, which keeps the refused entry in the
                // file.
                continue;
            }
            ++moved;
        } else if (*held != it.value()) {
            qCDebug(lcSecureStore) << "HandOverSecureStore: the keyring's value of" << it.key() << "is kept";
        }
        _file->remove(it.key());
    }
    // Counts only entries newly written. With one new key, one already held and one refused, the
    // result is 1 and only the refused key remains in the file.
    return moved;
}

std::optional<QString> MemorySecureStore::read(const QString &key)
{
    QMutexLocker lock(&_mutex);
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    return *it;
}

bool MemorySecureStore::write(const QString &key, const QString &value)
{
    QMutexLocker lock(&_mutex);
    _values.insert(key, value);
    return true;
}

bool MemorySecureStore::remove(const QString &key)
{
    QMutexLocker lock(&_mutex);
    _values.remove(key);
    return true;
}

} // namespace tarvello
