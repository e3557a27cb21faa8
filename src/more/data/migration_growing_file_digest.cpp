// The digest thread that follows a growing file.
#include "more/data/migration_growing_file_digest.h"

#include "more/data/migration_file_system_error.h"
#include "more/data/migration_sha256.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvello {

namespace {

// Read size: large enough that the per-call cost vanishes, small enough to stay in cache.
constexpr qint64 kReadBytes = qint64(4) << 20;

} // namespace

struct MigrationGrowingFileDigest::State
{
    QFile file;
    MigrationSha256 sha;
    QByteArray buffer { int(kReadBytes), Qt::Uninitialized };

    std::mutex mutex;
    std::condition_variable changed;
    qint64 available = 0; // announced by the writer
    qint64 digested = 0; // read and digested by the thread
    bool stopping = false;
    QString failure; // the file's error; the thread then stops reading
    std::thread worker;

    void run()
    {
        for (;;) {
            qint64 wanted = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return stopping || available > digested; });
                if (stopping)
                    return;
                wanted = qMin(kReadBytes, available - digested);
            }
            // Unbuffered reads straight into our buffer; the bytes are in the page cache.
            const qint64 read = file.read(buffer.data(), wanted);
            if (read > 0)
                sha.addData(QByteArrayView(buffer.constData(), read));
            std::lock_guard<std::mutex> lock(mutex);
            if (read <= 0) {
                failure = read < 0 ? file.errorString() : QStringLiteral("the file ended early");
                stopping = true;
            } else {
                digested += read;
            }
            changed.notify_all();
        }
    }
};

MigrationGrowingFileDigest::MigrationGrowingFileDigest(const QString &path)
    : _state(std::make_unique<State>())
{
    _state->file.setFileName(path);
    if (!_state->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw MigrationFileSystemError(
            QStringLiteral("Cannot read the copy for its digest"), path, _state->file.errorString());
    _state->worker = std::thread([state = _state.get()] { state->run(); });
}

MigrationGrowingFileDigest::~MigrationGrowingFileDigest()
{
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        _state->stopping = true;
    }
    _state->changed.notify_all();
    _state->worker.join();
}

void MigrationGrowingFileDigest::advanceTo(qint64 length)
{
    {
        std::lock_guard<std::mutex> lock(_state->mutex);
        _state->available = qMax(_state->available, length);
    }
    _state->changed.notify_all();
}

QString MigrationGrowingFileDigest::finish(qint64 length)
{
    advanceTo(length);
    std::unique_lock<std::mutex> lock(_state->mutex);
    _state->changed.wait(lock, [this, length] { return _state->digested >= length || !_state->failure.isEmpty(); });
    if (!_state->failure.isEmpty())
        throw MigrationFileSystemError(
            QStringLiteral("Cannot read the copy for its digest"), _state->file.fileName(), _state->failure);
    // The thread is idle now: everything announced is digested.
    return _state->sha.hexResult();
}

} // namespace tarvello
