// A fixture for the server vault client: the loopback double of the backend and the
// identity service, an account on it with a valid token, and a repository on that account.
#pragma once

#include "fake_outside_services.h"

#include "core/platform/clock.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/vps_sync_repository.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFuture>
#include <QtTest/QTest>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace tarvello::test {

// Waits (spinning the event loop) for `future`; fails the test instead of hanging.
template<typename T> T awaitVault(QFuture<T> future)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(finished) << "the vault call never finished";
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// A reply the double gives once, in place of its own.
FakeOutsideServices::Scripted scriptedReply(
    int status, const std::string &body, const std::string &type = "application/json");

// The failure an upload ends with; fails the test when it succeeds.
QString uploadFailure(QFuture<VpsFileInfo> future);

// A signed-in account as the vault sees it.
struct VaultIdentity
{
    bool loggedIn = true;
    std::optional<QString> uid;
    std::optional<QString> email;
    std::optional<QString> token;

    VaultAccount account() const;
};

class VaultTest : public PlatformTest
{
public:
    // A small real ZIP.
    static QByteArray sampleZip(const QByteArray &content = "{\"items\":[]}");
    // The packer's eight counts.
    static BackupRecordCounts counts(qint64 items, qint64 sales, qint64 parties, qint64 ledger, qint64 expenses,
        qint64 batches, qint64 doctors, qint64 movements);

protected:
    void SetUp() override;
    void TearDown() override;

    // An account of the double, signed in with a fresh token.
    VaultIdentity signedIn(const std::string &email);
    std::unique_ptr<VpsSyncRepository> repositoryFor(const VaultIdentity &identity) const;

    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<FakeOutsideServices> services;
    VaultIdentity asha;
    std::unique_ptr<VpsSyncRepository> repository; // on `asha`
};

} // namespace tarvello::test
