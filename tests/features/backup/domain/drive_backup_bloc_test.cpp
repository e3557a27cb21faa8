// The Drive backup card's state holder over a double of its backend: the states each
// event goes through, what connecting restores, the time-out, the texts of its state.
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/drive_auth_exception.h"
#include "features/backup/data/other_shop_backup.h"
#include "features/backup/domain/drive_backup_bloc.h"
#include "support/test_support.h"

#include <QtCore/QPromise>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Hands back a future that has already finished with `failure` inside, so whoever reads its result
// gets the exception. T cannot be deduced from the argument, so a caller names it, as in
// `failed<bool>(restoreFailure)`.
template<typename T> QFuture<T> failed(const std::exception_ptr &failure)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(failure);
    promise.finish();
    return promise.future();
}

// A void call that has already succeeded. The future is finished before the caller gets it, so
// nothing has to run in between.
QFuture<void> done()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Answers from plain fields that a test sets before or between events. The futures it returns are
// already finished, except the one from a connect while `connectPending` is on. A failure field
// stays in force for later calls until the test sets it back to null.
class FakeBackend final : public DriveBackupBackend
{
public:
    QFuture<void> initialize() override { return done(); }
    QFuture<void> connect() override
    {
        ++connects;
        // Checked before `connectFailure`, so a pending connect ignores a failure that is also
        // set. This path leaves `status` alone too: a test that finishes the consent must set the
        // signed-in status itself.
        if (connectPending) {
            consent = std::make_shared<QPromise<void>>();
            consent->start();
            return consent->future();
        }
        if (connectFailure)
            return failed<void>(connectFailure);
        status.isSignedIn = true;
        return done();
    }
    QFuture<void> disconnect() override
    {
        // A failed disconnect returns before the reset below, so the account stays signed in with
        // its address and sync time.
        if (disconnectFailure)
            return failed<void>(disconnectFailure);
        status = {};
        return done();
    }
    QFuture<DriveBackupStatus> getStatus() override { return QtFuture::makeReadyFuture(status); }
    QFuture<QList<DriveBackupItem>> listBackups() override
    {
        // Counted before the failure check, so a listing that fails counts as well.
        ++listings;
        if (listFailure)
            return failed<QList<DriveBackupItem>>(listFailure);
        return QtFuture::makeReadyFuture(backups);
    }
    QFuture<bool> restoreBackup(const QString &fileId, const QString &acceptedOtherShop) override
    {
        // Both lists grow before the failure check, so refused restores are recorded too and index
        // i in one belongs to index i in the other.
        restored.append(fileId);
        accepted.append(acceptedOtherShop);
        if (restoreFailure)
            return failed<bool>(restoreFailure);
        return QtFuture::makeReadyFuture(true);
    }
    // `booksEmpty` is simply the answer given to this question. The fake holds no books, so
    // restoring does not change it.
    QFuture<bool> restoresOnConnect() override { return QtFuture::makeReadyFuture(booksEmpty); }
    QFuture<bool> backUpNow() override
    {
        ++backUps;
        if (backUpFailure)
            return failed<bool>(backUpFailure);
        return QtFuture::makeReadyFuture(true);
    }

    DriveBackupStatus status;
    QList<DriveBackupItem> backups;
    bool booksEmpty = false;
    bool connectPending = false;
    // The promise behind the latest pending connect. The next pending connect replaces it, and an
    // unfinished QPromise cancels its future when it is destroyed, so a test that needs an earlier
    // one keeps its own pointer.
    std::shared_ptr<QPromise<void>> consent;
    // Null in this and the failure fields below means that the call succeeds.
    std::exception_ptr connectFailure;
    std::exception_ptr disconnectFailure;
    std::exception_ptr listFailure;
    std::exception_ptr restoreFailure;
    std::exception_ptr backUpFailure;
    QStringList restored;
    QStringList accepted; // the other shop agreed to, beside each restored id
    int connects = 0;
    int listings = 0;
    int backUps = 0;
};

// Dates all fall in March 2026 at 9:30, so a higher `day` means a newer backup.
DriveBackupItem item(const QString &id, const QString &name, qint64 size, int day)
{
    DriveBackupItem made;
    made.id = id;
    made.name = name;
    made.size = size;
    made.modifiedTime = QDateTime(QDate(2026, 3, day), QTime(9, 30));
    return made;
}

// Earlier than the dates the tests give their backups, which start on day 2, so a sync time taken
// from a file can be told from this stored one.
const QDateTime kSynced(QDate(2026, 3, 1), QTime(8, 0));

class DriveBackupBlocTest : public PlatformTest
{
protected:
    // Creates just the backend. The holder waits for `make()`, so a test can fill the backend
    // first or choose a short time-out.
    void SetUp() override
    {
        PlatformTest::SetUp();
        backend = std::make_shared<FakeBackend>();
    }

    // The holder over the double; a restore counts in `reloads`.
    void make(int connectTimeoutMs = DriveBackupBloc::kConnectTimeoutMs)
    {
        DriveBackupBloc::Deps deps;
        // The backend is shared with the fixture, so fields changed after this point still reach
        // the holder on its next call.
        deps.backend = backend;
        deps.dataReloaded = [this] { ++reloads; };
        deps.connectTimeoutMs = connectTimeoutMs;
        bloc = std::make_unique<DriveBackupBloc>(std::move(deps));
        // Connected after construction, so `states` holds what events emit and not the initial
        // state. A second `make()` replaces the holder but leaves `states` as it was.
        QObject::connect(bloc.get(), &DriveBackupBloc::stateChanged, bloc.get(),
            [this](const DriveBackupState &state) { states.push_back(state); });
    }
    // Sends `event` and waits until every handler has finished.
    void send(const DriveBackupEvent &event)
    {
        bloc->add(event);
        // An ASSERT in a helper leaves the helper and not the test, so the lines after a failed
        // `send()` still run. The 5000 ms are an upper limit; the wait ends as soon as the holder
        // is idle.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !bloc->isBusy(); }, 5000));
        // Lets events still queued when the last handler ended run before the test looks at the
        // results.
        QCoreApplication::processEvents();
    }
    // Gives one entry for each recorded emission and keeps repeats: { connected, connected } means
    // the state changed twice while the status stayed the same.
    std::vector<DriveStatus> statuses() const
    {
        std::vector<DriveStatus> seen;
        for (const DriveBackupState &state : states)
            seen.push_back(state.status);
        return seen;
    }
    // Starts the holder signed in as owner@shop.example, then forgets what it emitted.
    void startConnected()
    {
        // Must be in place before the init event, which is when the holder learns of the account.
        // `make()` has to come before this helper.
        backend->status = { true, QStringLiteral("owner@shop.example"), kSynced, 2048 };
        send(DriveBackupInitEvent {});
        // Without this the statuses of the start-up would stand in front of those of the event
        // under test.
        states.clear();
    }

    std::shared_ptr<FakeBackend> backend;
    std::unique_ptr<DriveBackupBloc> bloc;
    std::vector<DriveBackupState> states;
    int reloads = 0;
};

using S = DriveStatus;

TEST_F(DriveBackupBlocTest, StartsConnectedWithTheStoredFactsAndListsTheBackups)
{
    backend->status = { true, QStringLiteral("owner@shop.example"), kSynced, 2048 };
    backend->backups = { item(QStringLiteral("f1"), QStringLiteral("dodivur_udazir.zip"), 4096, 2) };
    make();
    // Nothing is read from the backend until an event asks for it, so a new holder equals a
    // default state.
    EXPECT_EQ(bloc->state(), DriveBackupState {});
    send(DriveBackupInitEvent {});

    // Two emissions with one status. The "List" row further down shows that a listing by itself
    // emits connected once.
    EXPECT_EQ(statuses(), (std::vector<S> { S::connected, S::connected }));
    const DriveBackupState &state = bloc->state();
    EXPECT_EQ(state.email, QStringLiteral("owner@shop.example"));
    EXPECT_EQ(state.lastSyncedAt, kSynced);
    EXPECT_EQ(state.lastBackupSize, 2048);
    EXPECT_EQ(state.backups, backend->backups);
    EXPECT_FALSE(state.errorMessage);
    EXPECT_FALSE(state.successMessage);
}

TEST_F(DriveBackupBlocTest, StartingAgainForAnotherAccountKeepsNothingOfTheLast)
{
    backend->status = { true, QStringLiteral("owner@shop.example"), kSynced, 2048 };
    backend->backups = { item(QStringLiteral("f1"), QStringLiteral("dodivur_udazir.zip"), 4096, 2) };
    make();
    send(DriveBackupInitEvent {});
    ASSERT_EQ(bloc->state().email, QStringLiteral("owner@shop.example"));

    // The next account has no Drive connection.
    backend->status = {};
    send(DriveBackupInitEvent {});
    DriveBackupState expected;
    expected.status = S::disconnected;
    // Comparing the whole state catches any leftover of the first account: address, sync time,
    // size, backups or a message.
    EXPECT_EQ(bloc->state(), expected);
}

TEST_F(DriveBackupBlocTest, StartsDisconnectedWithoutListing)
{
    make();
    send(DriveBackupInitEvent {});
    EXPECT_EQ(statuses(), (std::vector<S> { S::disconnected }));
    // With no account signed in the holder must not even ask for the list, which an empty result
    // alone would not show.
    EXPECT_EQ(backend->listings, 0);
}

// One row per way an event ends: the statuses it passes and the messages it leaves.
struct TransitionCase
{
    const char *name;
    // True runs `startConnected()` first, so the event meets a holder that already shows an
    // address.
    bool startConnected;
    // Changes the backend just before the event, after any start-up.
    std::function<void(FakeBackend &)> arrange;
    DriveBackupEvent event;
    // The statuses from the event onward. An empty list means that the event emitted nothing, as
    // in "ListFails".
    std::vector<S> expected;
    // Compared with the final state; nullopt demands that no message is there.
    std::optional<QString> error;
    std::optional<QString> success;
};

class DriveBackupTransitionTest : public DriveBackupBlocTest, public ::testing::WithParamInterface<TransitionCase>
{
};

// A plain BackupError reads as "Exception: boom" in the messages, behind the holder's own lead-in,
// such as "Backup failed: ". The described error in "RestoreFails" brings its own type name
// instead.
std::exception_ptr boom()
{
    return std::make_exception_ptr(BackupError::plain(QStringLiteral("boom")));
}

// The rows show how a failure becomes text. Network and auth exceptions show their own words
// unchanged, a BackupError gets a lead-in such as "Failed to connect: ", and a cancelled sign-in
// leaves no message at all.
const TransitionCase kTransitions[] = {
    { "ConnectWithRecords", false, [](FakeBackend &) {}, DriveBackupConnectEvent {},
        { S::loading, S::connected, S::connected }, std::nullopt,
        QStringLiteral("Connected to Google Drive successfully!") },
    { "ConnectIntoEmptyBooksRestores", false,
        [](FakeBackend &b) {
            // An automatic restore needs both a yes from the backend and a file to restore. The
            // next row has the yes but no file, and ends as an ordinary connect.
            b.booksEmpty = true;
            b.backups = { item(QStringLiteral("f1"), QStringLiteral("dodivur_udazir.zip"), 10, 3) };
        },
        DriveBackupConnectEvent {}, { S::loading, S::restoring, S::connected }, std::nullopt,
        QStringLiteral("Connected & restored all items and invoices from Google Drive!") },
    { "ConnectIntoEmptyBooksWithoutBackups", false, [](FakeBackend &b) { b.booksEmpty = true; },
        DriveBackupConnectEvent {}, { S::loading, S::connected, S::connected }, std::nullopt,
        QStringLiteral("Connected to Google Drive successfully!") },
    { "ConnectCancelledWhileAnAddressIsShown", true,
        [](FakeBackend &b) {
            // Cancelling returns the card to where it stood: connected here, where an address is
            // on show, and disconnected in the next row, where there is none.
            b.connectFailure = std::make_exception_ptr(UserCancelledException(QStringLiteral("Sign-in was cancelled")));
        },
        DriveBackupConnectEvent {}, { S::loading, S::connected }, std::nullopt, std::nullopt },
    { "ConnectCancelledWithoutAddress", false,
        [](FakeBackend &b) {
            b.connectFailure = std::make_exception_ptr(UserCancelledException(QStringLiteral("Sign-in was cancelled")));
        },
        DriveBackupConnectEvent {}, { S::loading, S::disconnected }, std::nullopt, std::nullopt },
    { "ConnectNetworkFailure", false,
        [](FakeBackend &b) {
            b.connectFailure = std::make_exception_ptr(NetworkException(QStringLiteral("No internet connection.")));
        },
        DriveBackupConnectEvent {}, { S::loading, S::error }, QStringLiteral("No internet connection."), std::nullopt },
    { "ConnectOtherFailure", false, [](FakeBackend &b) { b.connectFailure = boom(); }, DriveBackupConnectEvent {},
        { S::loading, S::error }, QStringLiteral("Failed to connect: Exception: boom"), std::nullopt },
    // The error keeps the last success message, as the card shows it.
    { "ConnectRestoreRefused", false,
        [](FakeBackend &b) {
            b.booksEmpty = true;
            b.backups = { item(QStringLiteral("f1"), QStringLiteral("dodivur_udazir.zip"), 10, 3) };
            b.restoreFailure = std::make_exception_ptr(DriveAuthException(QStringLiteral("Refused.")));
        },
        DriveBackupConnectEvent {}, { S::loading, S::restoring, S::error }, QStringLiteral("Refused."),
        QStringLiteral("Restoring business items & sales from Google Drive...") },
    { "Disconnect", true, [](FakeBackend &) {}, DriveBackupDisconnectEvent {}, { S::loading, S::disconnected },
        std::nullopt, QStringLiteral("Google Drive disconnected.") },
    { "DisconnectFails", true, [](FakeBackend &b) { b.disconnectFailure = boom(); }, DriveBackupDisconnectEvent {},
        { S::loading, S::error }, QStringLiteral("Failed to disconnect: Exception: boom"), std::nullopt },
    { "Restore", true, [](FakeBackend &) {}, DriveBackupRestoreEvent { QStringLiteral("f1") },
        { S::restoring, S::success }, std::nullopt,
        QStringLiteral("Database restored successfully! Restarting local data.") },
    { "RestoreRefused", true,
        [](FakeBackend &b) {
            b.restoreFailure = std::make_exception_ptr(
                DriveAuthException(QStringLiteral("Checksum verification failed: Backup file is corrupt.")));
        },
        DriveBackupRestoreEvent { QStringLiteral("f1") }, { S::restoring, S::error },
        QStringLiteral("Checksum verification failed: Backup file is corrupt."), std::nullopt },
    { "RestoreFails", true,
        [](FakeBackend &b) {
            // An error other than a refusal, so the text gets "Restore failed: " in front, unlike
            // the checksum refusal in the row above.
            b.restoreFailure = std::make_exception_ptr(
                BackupError::described(QStringLiteral("TimeoutException: Drive download request timed out.")));
        },
        DriveBackupRestoreEvent { QStringLiteral("f1") }, { S::restoring, S::error },
        QStringLiteral("Restore failed: TimeoutException: Drive download request timed out."), std::nullopt },
    { "List", true, [](FakeBackend &b) { b.backups = { item(QStringLiteral("f9"), QStringLiteral("x.zip"), 1, 4) }; },
        DriveBackupListEvent {}, { S::connected }, std::nullopt, std::nullopt },
    { "ListFails", true, [](FakeBackend &b) { b.listFailure = boom(); }, DriveBackupListEvent {}, {}, std::nullopt,
        std::nullopt },
    { "Create", true, [](FakeBackend &) {}, DriveBackupCreateEvent {}, { S::backingUp, S::connected, S::connected },
        std::nullopt, std::nullopt },
    { "CreateFails", true, [](FakeBackend &b) { b.backUpFailure = boom(); }, DriveBackupCreateEvent {},
        { S::backingUp, S::error }, QStringLiteral("Backup failed: Exception: boom"), std::nullopt },
};

TEST_P(DriveBackupTransitionTest, PassesTheStatusesAndLeavesTheMessages)
{
    const TransitionCase &row = GetParam();
    make();
    if (row.startConnected)
        startConnected();
    // Must follow the start-up: a failure or a backup set earlier could change how the holder
    // starts instead of how it handles the event.
    row.arrange(*backend);
    send(row.event);
    EXPECT_EQ(statuses(), row.expected);
    EXPECT_EQ(bloc->state().errorMessage, row.error);
    EXPECT_EQ(bloc->state().successMessage, row.success);
}

INSTANTIATE_TEST_SUITE_P(Events, DriveBackupTransitionTest, ::testing::ValuesIn(kTransitions), CaseNamed {});

TEST_F(DriveBackupBlocTest, ListingChangesOnlyTheBackups)
{
    make();
    startConnected();
    // A copy, taken before the listing, so that it keeps the old values to compare against.
    const DriveBackupState before = bloc->state();
    backend->backups = { item(QStringLiteral("f9"), QStringLiteral("x.zip"), 1, 4) };
    send(DriveBackupListEvent {});
    // Expecting the old state with one field replaced proves that a listing leaves the address,
    // sync time, status and messages alone.
    DriveBackupState expected = before;
    expected.backups = backend->backups;
    EXPECT_EQ(bloc->state(), expected);
}

TEST_F(DriveBackupBlocTest, DisconnectLeavesAFreshState)
{
    make();
    startConnected();
    send(DriveBackupDisconnectEvent {});
    // Built from a default state, so the address, sync time, size and backups of the closed
    // connection must all be gone.
    DriveBackupState expected;
    expected.status = S::disconnected;
    expected.successMessage = QStringLiteral("Google Drive disconnected.");
    EXPECT_EQ(bloc->state(), expected);
}

TEST_F(DriveBackupBlocTest, ConnectingIntoEmptyBooksRestoresTheLiveSnapshotEvenWhenAnotherIsListedFirst)
{
    backend->booksEmpty = true;
    // The fake's `connect()` just sets `isSignedIn`, so the address has to be here beforehand.
    backend->status.email = QStringLiteral("owner@shop.example");
    // The live snapshot comes last and is also the oldest, day 3 against 5 and 4. Choosing by
    // position or by date would restore "branch" instead.
    backend->backups = {
        item(QStringLiteral("branch"), QStringLiteral("davared_ezover_20260305_101010_4recs.zip"), 100, 5),
        item(QStringLiteral("archive"), QStringLiteral("vuduvev_adezeri_20260304_101010_9recs.zip"), 200, 4),
        item(QStringLiteral("live"), QStringLiteral("dodivur_udazir.zip"), 300, 3),
    };
    make();
    send(DriveBackupConnectEvent {});

    EXPECT_EQ(backend->restored, QStringList { QStringLiteral("live") });
    const DriveBackupState &state = bloc->state();
    EXPECT_EQ(state.status, S::connected);
    EXPECT_EQ(state.email, QStringLiteral("owner@shop.example"));
    // The backend's status carries no sync time in this test, so the time must come from the
    // restored file: 3 March, 9:30, with its size of 300.
    EXPECT_EQ(state.lastSyncedAt, backend->backups.at(2).modifiedTime);
    EXPECT_EQ(state.lastBackupSize, 300);
    EXPECT_EQ(state.backups, backend->backups);
    // Index 1 is the restoring state, after loading at index 0. The message is gone from the final
    // state, so it has to be read from the recorded ones.
    EXPECT_EQ(states.at(1).successMessage, QStringLiteral("Restoring business items & sales from Google Drive..."));
    EXPECT_EQ(reloads, 1);
}

TEST_F(DriveBackupBlocTest, ConnectingIntoEmptyBooksWithoutLiveSnapshotRestoresTheNewest)
{
    backend->booksEmpty = true;
    // No file has the live snapshot's name, so the choice falls to the one of 5 March over the one
    // of 4 March, and its size of 100 ends up in the state.
    backend->backups = {
        item(QStringLiteral("newest"), QStringLiteral("davared_ezover_20260305_101010_4recs.zip"), 100, 5),
        item(QStringLiteral("older"), QStringLiteral("vuduvev_adezeri_20260304_101010_9recs.zip"), 200, 4),
    };
    make();
    send(DriveBackupConnectEvent {});
    EXPECT_EQ(backend->restored, QStringList { QStringLiteral("newest") });
    EXPECT_EQ(bloc->state().lastBackupSize, 100);
}

TEST_F(DriveBackupBlocTest, ConnectingIntoBooksEmptiedHereRestoresNothing)
{
    // The backend says no: the books were emptied on purpose (or hold records).
    backend->booksEmpty = false;
    // A file is there to restore, so the backend's no is what holds the restore back.
    backend->backups = { item(QStringLiteral("live"), QStringLiteral("dodivur_udazir.zip"), 300, 3) };
    make();
    send(DriveBackupConnectEvent {});
    EXPECT_TRUE(backend->restored.isEmpty());
    EXPECT_EQ(bloc->state().status, S::connected);
    EXPECT_EQ(bloc->state().successMessage, QStringLiteral("Connected to Google Drive successfully!"));
    EXPECT_EQ(bloc->state().backups, backend->backups);
    EXPECT_EQ(reloads, 0);
}

TEST_F(DriveBackupBlocTest, AConsentPastTheTimeOutEndsInAnErrorAndConnectsWhenItArrives)
{
    backend->connectPending = true;
    // 50 ms lets the time-out pass well within the 5000 ms that `send()` waits.
    make(50);
    send(DriveBackupConnectEvent {});
    EXPECT_EQ(statuses(), (std::vector<S> { S::loading, S::error }));
    EXPECT_EQ(bloc->state().errorMessage, QStringLiteral("Connection timed out. Please try connecting again."));

    // The user finished the consent in the browser after all: the card connects at once.
    ASSERT_TRUE(backend->consent);
    // The time-out must leave the consent's future alone. Had the holder cancelled it, finishing
    // the consent later could not connect the card.
    EXPECT_FALSE(backend->consent->future().isCanceled());
    // The pending path of the fake never signs in, so the account has to be filled in before the
    // consent finishes and the holder reads the status.
    backend->status = { true, QStringLiteral("owner@shop.example"), kSynced, 2048 };
    backend->backups = { item(QStringLiteral("live"), QStringLiteral("dodivur_udazir.zip"), 300, 3) };
    backend->consent->finish();
    // No event is sent here, so `isBusy()` may still be false before the holder has reacted at
    // all. Waiting for the connected status as well rules that out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return bloc->state().status == S::connected && !bloc->isBusy(); }, 5000));
    EXPECT_EQ(bloc->state().email, QStringLiteral("owner@shop.example"));
    EXPECT_EQ(bloc->state().successMessage, QStringLiteral("Connected to Google Drive successfully!"));
    EXPECT_FALSE(bloc->state().errorMessage);
    // Retries for a while, because the list can arrive in a later emission than the connected
    // status.
    QTRY_COMPARE(bloc->state().backups, backend->backups);
}

// A late consent belongs to the attempt that timed out: a disconnect or a newer attempt
// asked for since then decides instead.
TEST_F(DriveBackupBlocTest, ALateConsentOfAnAttemptOvertakenSinceChangesNothing)
{
    for (const bool disconnect : { true, false }) {
        states.clear();
        backend->connectPending = true;
        // Gives each round a new holder over the same backend, so the second round inherits no
        // attempt from the first.
        make(50);
        send(DriveBackupConnectEvent {});
        // Keeps the first promise alive. The second connect puts a new one in `consent`, and
        // without this pointer the first would be destroyed and its future cancelled instead of
        // finished.
        const std::shared_ptr<QPromise<void>> late = backend->consent;
        if (disconnect) {
            send(DriveBackupDisconnectEvent {});
        } else {
            send(DriveBackupConnectEvent {}); // times out too, and waits for its own consent
        }
        const DriveBackupState before = bloc->state();
        const size_t seen = states.size();
        // Makes the late consent tempting: a holder that acted on it would find a signed-in
        // account and turn connected.
        backend->status = { true, QStringLiteral("owner@shop.example"), kSynced, 2048 };
        late->finish();
        // Runs the event loop for a while, so a wrong reaction has time to show before the count
        // and the state are compared.
        QTest::qWait(50);
        EXPECT_EQ(states.size(), seen) << (disconnect ? "after a disconnect" : "after a newer attempt");
        EXPECT_EQ(bloc->state(), before);
        // Signs the fake out again, so the next round starts without an account.
        backend->status = {};
    }
}

TEST_F(DriveBackupBlocTest, EveryRestoreReloadsTheDataOnce)
{
    make();
    startConnected();
    send(DriveBackupRestoreEvent { QStringLiteral("f1") });
    EXPECT_EQ(reloads, 1);
    send(DriveBackupRestoreEvent { QStringLiteral("f2") });
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(backend->restored, (QStringList { QStringLiteral("f1"), QStringLiteral("f2") }));

    // The third restore reaches the backend but fails, so the count stays at 2: data is reloaded
    // after a success and not after a mere attempt.
    backend->restoreFailure = boom();
    send(DriveBackupRestoreEvent { QStringLiteral("f3") });
    EXPECT_EQ(reloads, 2);
}

// A file of another shop restores nothing and fails nothing: the holder says whose books
// it holds, and only a restore that names that shop goes on with it.
TEST_F(DriveBackupBlocTest, AnotherShopsFileWaitsForTheUsersWord)
{
    make();
    startConnected();
    BackupDescription theirs;
    theirs.shopId = QStringLiteral("shop-z");
    theirs.shopName = QStringLiteral("Zed Stores");
    theirs.upiId = QStringLiteral("zed@upi");
    // The exception carries the description beside its text. The holder puts the description in
    // `otherShopBackup` and leaves the error message empty.
    backend->restoreFailure = std::make_exception_ptr(
        OtherShopBackupRefused(QStringLiteral("This backup belongs to another shop (shop-z)."), theirs));
    send(DriveBackupRestoreEvent { QStringLiteral("f1") });
    // Ends in connected and not in error, since the user still has a choice to make.
    EXPECT_EQ(statuses(), (std::vector<S> { S::restoring, S::connected }));
    EXPECT_EQ(bloc->state().otherShopBackup, theirs);
    EXPECT_FALSE(bloc->state().errorMessage);
    EXPECT_EQ(reloads, 0);

    // The fake refuses whenever this is set, whatever shop was accepted, so it has to be cleared
    // for the second try to succeed.
    backend->restoreFailure = nullptr;
    send(DriveBackupRestoreEvent { QStringLiteral("f1"), QStringLiteral("shop-z") });
    // The first restore named no shop, hence the empty string. The agreement travels with the
    // second event and is passed on to the backend.
    EXPECT_EQ(backend->accepted, (QStringList { QString(), QStringLiteral("shop-z") }));
    EXPECT_EQ(bloc->state().status, S::success);
    EXPECT_FALSE(bloc->state().otherShopBackup); // the question is answered
    EXPECT_EQ(reloads, 1);
}

// Connecting restores by itself, so another shop's file there stays a refusal.
TEST_F(DriveBackupBlocTest, ConnectingNeverAgreesToAnotherShopsFile)
{
    make();
    backend->booksEmpty = true;
    backend->backups = { item(QStringLiteral("f1"), QStringLiteral("dodivur_udazir.zip"), 10, 2) };
    backend->restoreFailure = std::make_exception_ptr(
        OtherShopBackupRefused(QStringLiteral("This backup belongs to another shop (shop-z)."), BackupDescription {}));
    send(DriveBackupConnectEvent {});
    // One entry, and an empty one: the holder tried once, agreed to nothing and did not try again.
    EXPECT_EQ(backend->accepted, QStringList { QString() });
    EXPECT_EQ(bloc->state().status, S::error);
    // Here the refusal's own text becomes the error message, where a restore asked for by the user
    // turns it into a question.
    EXPECT_EQ(bloc->state().errorMessage, QStringLiteral("This backup belongs to another shop (shop-z)."));
    EXPECT_EQ(reloads, 0);
}

TEST_F(DriveBackupBlocTest, RestoreTakesTheNewSyncTime)
{
    make();
    startConnected();
    const QDateTime after(QDate(2026, 3, 9), QTime(11, 0));
    // Changed after the start-up, so the holder still has 1 March, 8:00. Ending with 9 March,
    // 11:00 shows that a restore reads the status again.
    backend->status.lastSyncedAt = after;
    send(DriveBackupRestoreEvent { QStringLiteral("f1") });
    EXPECT_EQ(bloc->state().lastSyncedAt, after);
    EXPECT_EQ(bloc->state().email, QStringLiteral("owner@shop.example"));
}

TEST_F(DriveBackupBlocTest, CreateAsksForOneManualSync)
{
    make();
    startConnected();
    send(DriveBackupCreateEvent {});
    EXPECT_EQ(backend->backUps, 1);
}

TEST(DriveBackupStateTest, CopyWithClearMessagesDropsAGivenErrorMessage)
{
    DriveBackupState state;
    state.status = DriveStatus::error;
    state.email = QStringLiteral("owner@shop.example");
    state.errorMessage = QStringLiteral("old");
    state.successMessage = QStringLiteral("kept?");

    // `clearMessages` wins over an error message given in the same call, so "new" is dropped along
    // with both old texts. The address is not a message and stays.
    const DriveBackupState cleared = state.copyWith(
        { .status = DriveStatus::loading, .errorMessage = QStringLiteral("new"), .clearMessages = true });
    EXPECT_EQ(cleared.status, DriveStatus::loading);
    EXPECT_FALSE(cleared.errorMessage);
    EXPECT_FALSE(cleared.successMessage);
    EXPECT_EQ(cleared.email, state.email);

    // Without clearMessages a field left out keeps its value.
    const DriveBackupState kept = state.copyWith({ .successMessage = QStringLiteral("done") });
    EXPECT_EQ(kept.errorMessage, QStringLiteral("old"));
    EXPECT_EQ(kept.successMessage, QStringLiteral("done"));
    EXPECT_EQ(kept.status, DriveStatus::error);
}

struct LastSyncedCase
{
    const char *name;
    std::optional<QDateTime> synced;
    QDateTime now;
    const char *expected;
};

class LastSyncedTest : public ::testing::TestWithParam<LastSyncedCase>
{
};

// A time in March 2025, so rows on the same day differ just in the clock time.
QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second));
}

// Less than a minute ago, or ahead of the clock, reads "Just now"; 1 to 59 minutes are counted.
// Later rows of the same date show a 12-hour time, where 0:05 becomes 12:05 AM and 13:07 becomes
// 1:07 PM. "PreviousDay" lies only 23 hours back but gets a date, so the calendar day decides, not
// the 24 hours. Day and month have no leading zeros.
const LastSyncedCase kLastSynced[] = {
    { "None", std::nullopt, at(15, 10, 0), "Not yet backed up" },
    { "ThirtySecondsAgo", at(15, 9, 59, 30), at(15, 10, 0), "Just now" },
    { "AheadOfTheClock", at(15, 10, 5), at(15, 10, 0), "Just now" },
    { "OneMinute", at(15, 9, 59), at(15, 10, 0), "1m ago" },
    { "FiftyNineMinutes", at(15, 9, 1), at(15, 10, 0), "59m ago" },
    { "JustAfterMidnight", at(15, 0, 5), at(15, 3, 5), "Today, 12:05 AM" },
    { "HalfPastNoon", at(15, 12, 30), at(15, 14, 0), "Today, 12:30 PM" },
    { "Afternoon", at(15, 13, 7), at(15, 18, 0), "Today, 1:07 PM" },
    { "PreviousDay", at(14, 11, 0), at(15, 10, 0), "14/3/2025" },
    { "LongAgo", QDateTime(QDate(2024, 11, 2), QTime(9, 0)), at(15, 10, 0), "2/11/2024" },
};

TEST_P(LastSyncedTest, ReadsAsTheCardShowsIt)
{
    const LastSyncedCase &row = GetParam();
    EXPECT_EQ(DriveBackupState::formatLastSynced(row.synced, row.now), QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Times, LastSyncedTest, ::testing::ValuesIn(kLastSynced), CaseNamed {});

class LastSyncedClockTest : public PlatformTest
{
};

TEST_F(LastSyncedClockTest, IsMeasuredAgainstThePlatformClock)
{
    // `formattedLastSynced()` takes no time from its caller, so the clock itself is set: 10:00
    // less 9:15 gives 45 minutes.
    platform::setClock(std::make_shared<ManualClock>(at(15, 10, 0)));
    DriveBackupState state;
    state.lastSyncedAt = at(15, 9, 15);
    EXPECT_EQ(state.formattedLastSynced(), QStringLiteral("45m ago"));
}

// Units step by 1024. 850 stays in bytes, 12800 / 1024 gives 12.5 with one decimal, and 2621440 /
// 1048576 gives 2.5, written with two decimals as 2.50.
TEST(DriveBackupItemTest, FormattedSize)
{
    DriveBackupItem made;
    made.size = 850;
    EXPECT_EQ(made.formattedSize(), QStringLiteral("850 B"));
    made.size = 12800;
    EXPECT_EQ(made.formattedSize(), QStringLiteral("12.5 KB"));
    made.size = 2621440;
    EXPECT_EQ(made.formattedSize(), QStringLiteral("2.50 MB"));
}

} // namespace
