// The root view's one Drive backup holder: made with the root view, started at once, and
// running the shell's reload after a restore.
#include "app/drive_backup_store.h"
#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/tarvello_app.h"
#include "features/backup/domain/drive_backup_bloc.h"
#include "support/memory_settings_storage.h"
#include "support/test_support.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// A backend that is already connected and whose calls succeed at once with finished futures, so
// the test needs no network. restoreBackup() ignores its arguments, which is why the test can
// restore "f1" although the list of backups is empty.
class SignedInBackend final : public DriveBackupBackend
{
public:
    QFuture<void> initialize() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> connect() override { return QtFuture::makeReadyFuture(); }
    QFuture<void> disconnect() override { return QtFuture::makeReadyFuture(); }
    QFuture<DriveBackupStatus> getStatus() override
    {
        return QtFuture::makeReadyFuture(DriveBackupStatus { true, QStringLiteral("owner@shop.example"), {}, {} });
    }
    QFuture<QList<DriveBackupItem>> listBackups() override
    {
        return QtFuture::makeReadyFuture(QList<DriveBackupItem>());
    }
    QFuture<bool> restoreBackup(const QString &, const QString &) override { return QtFuture::makeReadyFuture(true); }
    QFuture<bool> restoresOnConnect() override { return QtFuture::makeReadyFuture(false); }
    QFuture<bool> backUpNow() override { return QtFuture::makeReadyFuture(true); }
};

class DriveBackupStoreTest : public PlatformTest
{
protected:
    // The order matters. The root view goes first, so its holder can no longer run the callback;
    // then the callback is cleared, because it refers to a counter local to the test body, which
    // is gone by now. The platform is taken down last.
    void TearDown() override
    {
        app.reset();
        dataReloadedCallback() = {};
        PlatformTest::TearDown();
    }

    std::unique_ptr<TarvelloApp> app;
};

TEST_F(DriveBackupStoreTest, TheRootViewOwnsOneStartedHolderThatReloadsAfterARestore)
{
    int reloads = 0;
    // Set before the root view is made, so a reload during start-up would be counted too.
    dataReloadedCallback() = [&reloads] { ++reloads; };
    auto backend = std::make_shared<SignedInBackend>();
    TarvelloApp::Deps deps;
    deps.settingsStorage = std::make_shared<MemorySettingsStorage>();
    deps.createSharedHolders = [backend](TarvelloApp &root) { createDriveBackupStore(root, backend); };
    // A bare widget takes the place of the screens, so none of them can have started the holder.
    deps.buildContent = [](TarvelloApp &) { return new QWidget; };
    app = std::make_unique<TarvelloApp>(deps);

    DriveBackupBloc *drive = driveBackupStore(*app);
    ASSERT_TRUE(drive);
    // As a child of the root view, the holder is deleted with it.
    EXPECT_EQ(drive->parent(), app.get());
    // A second call must hand back the existing holder and not make another.
    EXPECT_EQ(createDriveBackupStore(*app, backend), drive);
    // Started at once: the stored connection shows without any screen asking.
    ASSERT_TRUE(QTest::qWaitFor([drive] { return drive->state().status == DriveStatus::connected; }, 5000));
    EXPECT_EQ(drive->state().email, QStringLiteral("owner@shop.example"));

    // The event is handled asynchronously, so the test waits for the success state before it reads
    // the counter.
    drive->add(DriveBackupRestoreEvent { QStringLiteral("f1") });
    ASSERT_TRUE(QTest::qWaitFor([drive] { return drive->state().status == DriveStatus::success; }, 5000));
    // Exactly one: the restore reloads the data once, and connecting at start-up does not.
    EXPECT_EQ(reloads, 1);
}

} // namespace
