// A fixture for the server vault client.
#include "vault_test_support.h"

#include "backup_test_support.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"

namespace tarvello::test {

// Sets up what the vault tests run on: the loopback double, a manual clock, an account signed in
// on the double and a repository acting for it. SetUp() joins them in order: signedIn() turns an
// e-mail into an identity, and repositoryFor() turns that into a client through
// VaultIdentity::account(). The free functions script a reply of the double and turn a failed
// upload into its text.
FakeOutsideServices::Scripted scriptedReply(int status, const std::string &body, const std::string &type)
{
    FakeOutsideServices::Scripted reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = type;
    return reply;
}

QString uploadFailure(QFuture<VpsFileInfo> future)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(finished) << "the upload never finished";
    try {
        // result() rethrows what the upload failed with, so the lines after the catch run only
        // when it succeeded.
        future.result();
    } catch (...) {
        return backupFailureText(std::current_exception());
    }
    ADD_FAILURE() << "the upload succeeded";
    return {};
}

VaultAccount VaultIdentity::account() const
{
    // The callbacks hold this copy and not `this`, so the account stays usable after the identity
    // is gone, and later changes to the identity do not reach it.
    const VaultIdentity copy = *this;
    VaultAccount account;
    account.isLoggedIn = [copy] { return copy.loggedIn; };
    account.uid = [copy] { return copy.uid; };
    account.email = [copy] { return copy.email; };
    account.idToken = [copy] { return QtFuture::makeReadyFuture(copy.token); };
    return account;
}

void VaultTest::SetUp()
{
    PlatformTest::SetUp();
    clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    platform::setClock(clock);
    // Cleared before the double is put in, so that settings from elsewhere go and those of
    // useForConfiguration() stay.
    config::clearOverrides();
    services = std::make_unique<FakeOutsideServices>();
    services->useForConfiguration();
    asha = signedIn("asha@example.com");
    repository = repositoryFor(asha);
}

void VaultTest::TearDown()
{
    // The client goes before the double it talks to.
    repository.reset();
    services.reset();
    config::clearOverrides();
    PlatformTest::TearDown();
}

VaultIdentity VaultTest::signedIn(const std::string &email)
{
    VaultIdentity identity;
    const std::string uid = services->addAccount(email, "secret", "Owner");
    identity.uid = QString::fromStdString(uid);
    identity.email = QString::fromStdString(email);
    identity.token = QString::fromStdString(services->issueTokens(uid).first);
    return identity;
}

std::unique_ptr<VpsSyncRepository> VaultTest::repositoryFor(const VaultIdentity &identity) const
{
    return std::make_unique<VpsSyncRepository>(identity.account());
}

QByteArray VaultTest::sampleZip(const QByteArray &content)
{
    return zipOf({ { QStringLiteral("metadata.json"), QByteArrayLiteral("{\"format\":1}") },
        { QStringLiteral("items.json"), content } });
}

// All eight arguments are qint64, so two swapped ones still compile; keep to the order of the keys
// below.
BackupRecordCounts VaultTest::counts(qint64 items, qint64 sales, qint64 parties, qint64 ledger, qint64 expenses,
    qint64 batches, qint64 doctors, qint64 movements)
{
    return { { QStringLiteral("items"), items }, { QStringLiteral("sales"), sales },
        { QStringLiteral("parties"), parties }, { QStringLiteral("ledger_entries"), ledger },
        { QStringLiteral("expenses"), expenses }, { QStringLiteral("batches"), batches },
        { QStringLiteral("doctors"), doctors }, { QStringLiteral("stock_movements"), movements } };
}

} // namespace tarvello::test
