// Secure store implementations.
#include "core/platform/secure_store.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>

#include <qt6keychain/keychain.h>

namespace tarvello {

namespace {

Q_LOGGING_CATEGORY(lcSecureStore, "tarvello.platform.securestore")

// Runs a keychain job to completion on the calling thread.
bool runJob(QKeychain::Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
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
    return runJob(job) || job.error() == QKeychain::EntryNotFound;
}

FileSecureStore::FileSecureStore(const QString &filePath)
    : _filePath(filePath)
{ }

QHash<QString, QString> FileSecureStore::load() const
{
    QHash<QString, QString> values;
    QFile file(_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

bool FileSecureStore::save(const QHash<QString, QString> &values) const
{
    const QString folder = QFileInfo(_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return false;
    return QFile::setPermissions(_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<QString> FileSecureStore::read(const QString &key)
{
    QMutexLocker lock(&_mutex);
    const auto values = load();
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    return *it;
}

bool FileSecureStore::write(const QString &key, const QString &value)
{
    QMutexLocker lock(&_mutex);
    auto values = load();
    values.insert(key, value);
    const bool ok = save(values);
    if (!ok)
        qCDebug(lcSecureStore) << "FileSecureStore::write: could not save key" << key;
    return ok;
}

bool FileSecureStore::remove(const QString &key)
{
    QMutexLocker lock(&_mutex);
    auto values = load();
    if (!values.remove(key))
        return true;
    return save(values);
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
