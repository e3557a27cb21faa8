// Doubles of the sync coordinator's seams: virtual time, the books, the vault, Drive.
#pragma once

#include "core/platform/clock.h"
#include "features/backup/domain/sync_coordinator_service.h"

#include <QtCore/QPromise>

#include <map>
#include <memory>

namespace tarvello::test {

// Runs the posted events (the coordinator's continuations) until none are left.
void drainEvents();

// Timers on a ManualClock: advance() fires each due timer at its time, in order.
class FakeSyncScheduler final : public SyncScheduler
{
public:
    explicit FakeSyncScheduler(std::shared_ptr<ManualClock> clock);
    QDateTime now() const override { return _clock->now(); }
    TimerId schedule(qint64 delayMs, std::function<void()> callback) override;
    void cancel(TimerId timer) override { _timers.erase(timer); }
    bool isArmed(TimerId timer) const override { return _timers.count(timer) != 0; }

    void advanceMs(qint64 ms);
    qint64 elapsedMs() const { return _start.msecsTo(_clock->now()); }
    int armedCount() const { return int(_timers.size()); }

private:
    struct Timer
    {
        QDateTime due;
        std::function<void()> callback;
    };
    std::shared_ptr<ManualClock> _clock;
    QDateTime _start;
    TimerId _next = 1;
    std::map<TimerId, Timer> _timers;
};

class FakeBooks final : public SyncLocalBooks
{
public:
    QFuture<bool> isDatabaseEmpty() override;
    // The held counts answer now, with `empty`.
    void releaseCounts();
    QFuture<PackagedBackupResult> packageBackup() override;
    QFuture<RestoreResult> restoreFromZip(const QByteArray &bytes, RestoreConsent consent) override;

    bool empty = false;
    int emptinessChecks = 0;
    bool holdCounts = false; // counts wait for releaseCounts, as a count behind a restore does
    QList<std::shared_ptr<QPromise<bool>>> heldCounts;
    qint64 items = 5;
    int packages = 0;
    QList<QByteArray> restored; // the bytes of each restore
    bool refuseRestore = false;
    // When set, the backups hold this other shop's books: refused unless the user agreed.
    QString otherShop;
};

class FakeVault final : public SyncVault
{
public:
    explicit FakeVault(FakeSyncScheduler &scheduler)
        : _scheduler(scheduler)
    { }
    bool isAvailable() const override { return available; }
    QFuture<VpsFileInfo> uploadSnapshot(
        bool force, const BackupRecordCounts &counts, const QByteArray &zip, const QByteArray &zipSha256) override;
    QFuture<std::optional<VpsFileInfo>> fetchMetadata() override;
    QFuture<std::optional<QByteArray>> downloadLatestSnapshot() override;

    // The held upload answers now (true: confirmed).
    void releaseHeld(bool confirmed);

    bool available = true;
    bool failing = false;
    bool refusesSignIn = false; // uploads fail as a vault answering 401 does
    bool holdUploads = false; // uploads wait for releaseHeld
    QList<qint64> uploadsAtMs; // virtual times of the uploads
    QList<bool> forcedFlags;
    QList<QByteArray> digests; // the digest handed over with each upload
    std::optional<VpsFileInfo> stored;
    QByteArray storedBytes = "vault-zip";

private:
    FakeSyncScheduler &_scheduler;
    std::shared_ptr<QPromise<VpsFileInfo>> _held;
};

class FakeDrive final : public SyncDrive
{
public:
    explicit FakeDrive(FakeSyncScheduler &scheduler)
        : _scheduler(scheduler)
    { }
    QFuture<void> initialize() override;
    bool isConnected() const override { return connected; }
    QFuture<QDateTime> uploadSnapshot(bool force, const BackupRecordCounts &counts, const QByteArray &zip) override;
    QFuture<QList<DriveSnapshot>> listSnapshots() override;
    QFuture<QByteArray> downloadSnapshot(const DriveSnapshot &snapshot) override;

    bool connected = false;
    bool failing = false;
    bool silentListing = false; // the listing never answers
    bool failingDownloads = false; // downloads fail as a dropped connection does
    int initializations = 0;
    QList<qint64> uploadsAtMs;
    QList<DriveSnapshot> snapshots;

private:
    FakeSyncScheduler &_scheduler;
    std::shared_ptr<QPromise<QList<DriveSnapshot>>> _silent;
};

// One coordinator over fresh doubles; statuses are collected in order.
struct SyncRig
{
    SyncRig();
    ~SyncRig();
    // Makes and starts the coordinator (after the doubles are set up).
    SyncCoordinatorService &start();
    SyncCoordinatorDeps deps();
    QStringList messages() const;

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<FakeSyncScheduler> scheduler;
    std::shared_ptr<FakeBooks> books;
    std::shared_ptr<FakeVault> vault;
    std::shared_ptr<FakeDrive> drive;
    QString shop = QStringLiteral("shop-a");
    int reloads = 0;
    std::unique_ptr<SyncCoordinatorService> coordinator;
    QList<SyncStatusState> states;
};

} // namespace tarvello::test
