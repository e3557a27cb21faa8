// The change signal, the guarded shadow vault, emptiness, clearing, settings and owners.
#include "database_test_support.h"

#include "core/database/record_owner.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace tarvello::test {
namespace {

// Covers what happens around the data: the signal raised on a change, the copy kept in the vault
// file, the test for emptiness, clearing, and who owns a new row. The vault tests share one path:
// add products, settle, call syncShadowVault(), then count products in the vault file itself. Time
// is moved by hand through advanceClock(), so the throttle is tested without sleeping. The counter
// and hook are static on DatabaseHelper, so tests compare the counter with a value read earlier.
class DatabaseSignalTest : public DatabaseTest
{
protected:
    // The range is half open: (0, 3) writes p0 to p2, and a following (3, 6) goes on with p3 to p5
    // without reusing an id.
    void addProducts(int from, int to)
    {
        for (int i = from; i < to; ++i)
            db()->execute(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES (?, 'P', 'x')"),
                { QStringLiteral("p%1").arg(i) });
    }
    // Reads the vault file over its own read-only connection, so the count shows what was really
    // copied and the check cannot change or create the file.
    qint64 vaultProducts()
    {
        auto vault = sqlite::DatabaseFactory::open(vaultPath(), sqlite::OpenMode::ReadOnly);
        return vault->scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong();
    }
    // Lets the open's own background copy finish and the throttle pass.
    void settle()
    {
        // The wait comes first, so the background copy is over before the clock moves. The 5000 is
        // well past the two-second throttle, so the next sync is not held back by that copy.
        DatabaseHelper::waitForBackgroundWork();
        advanceClock(5000);
    }
};

TEST_F(DatabaseSignalTest, SignalBumpsTheCounterAndCallsTheHook)
{
    std::atomic<int> hookCalls { 0 };
    DatabaseHelper::setDataChangeHook([&] { ++hookCalls; });
    const qint64 before = DatabaseHelper::mutationNotifier().value();
    DatabaseHelper::notifyMutation();
    DatabaseHelper::notifyMutation();
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), before + 2);
    EXPECT_EQ(hookCalls.load(), 2);
}

TEST_F(DatabaseSignalTest, UnchangedSettingWritesNothingAndRaisesNoSignal)
{
    // A key that was never saved reads as nullopt, which keeps it apart from a setting saved as
    // empty text.
    EXPECT_EQ(helper().getSetting(QStringLiteral("never_saved")), std::nullopt);
    helper().saveSetting(QStringLiteral("currency"), QStringLiteral("₹"));
    // Read after the first save, so that save's own signal is left out and the equal save must add
    // nothing to it.
    const qint64 after = DatabaseHelper::mutationNotifier().value();
    helper().saveSetting(QStringLiteral("currency"), QStringLiteral("₹"));
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), after);
    helper().saveSetting(QStringLiteral("currency"), QStringLiteral("$"));
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), after + 1);
    EXPECT_EQ(helper().getSetting(QStringLiteral("currency")), QStringLiteral("$"));
}

TEST_F(DatabaseSignalTest, VaultCopiesAreThrottledToOneEveryTwoSeconds)
{
    addProducts(0, 3);
    settle();
    DatabaseHelper::syncShadowVault();
    EXPECT_EQ(vaultProducts(), 3);
    addProducts(3, 6);
    // Only 500 ms have passed since the copy of 3 products, so this sync is skipped and the vault
    // keeps its old count.
    advanceClock(500);
    DatabaseHelper::syncShadowVault();
    EXPECT_EQ(vaultProducts(), 3);
    // Brings the total to exactly 2000 ms, which is already enough. The skipped call did not
    // restart the wait, or just 1500 ms would have counted.
    advanceClock(1500);
    DatabaseHelper::syncShadowVault();
    EXPECT_EQ(vaultProducts(), 6);
}

TEST_F(DatabaseSignalTest, EmptyOrShrunkenDatabaseNeverOverwritesTheVault)
{
    struct Case
    {
        int vault;
        int live;
        bool copies;
    };
    // The limit is 70 percent of the vault's count: 70 of 100 is copied and 69 is not. A small
    // vault is not held to that share, as 5 may shrink to 1. An empty database is refused whatever
    // the size.
    const Case cases[] = { { 100, 69, false }, { 100, 70, true }, { 5, 1, true }, { 10, 0, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.vault << " -> " << c.live);
        // Without this the guard would act on the previous case's vault: the second case leaves 70
        // rows there, and seeding the third with 5 would be refused as too large a drop.
        QFile::remove(vaultPath());
        db()->exec(QStringLiteral("DELETE FROM products"));
        addProducts(0, c.vault);
        settle();
        DatabaseHelper::syncShadowVault();
        ASSERT_EQ(vaultProducts(), c.vault);
        db()->exec(QStringLiteral("DELETE FROM products"));
        addProducts(0, c.live);
        // Gets the throttle out of the way, so a refusal below can come only from the row counts.
        advanceClock(5000);
        DatabaseHelper::syncShadowVault();
        EXPECT_EQ(vaultProducts(), c.copies ? c.live : c.vault);
    }
}

TEST_F(DatabaseSignalTest, VaultCopyTakenDuringWritesIsIntact)
{
    // Products are needed because a database emptied of them is not copied; the writer below adds
    // invoices alone.
    addProducts(0, 50);
    settle();
    std::atomic<bool> stop { false };
    // Commits one invoice per transaction without pause, so the copies below are made while the
    // live file keeps changing.
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            auto connection = db();
            sqlite::Transaction transaction(*connection);
            connection->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, created_at) "
                                               "VALUES (?, 'N', 'd', 'paid', 'c')"),
                { QStringLiteral("w%1").arg(i) });
            transaction.commit();
        }
    });
    QStringList checks;
    for (int i = 0; i < 5; ++i) {
        // Moves past the throttle in each round, so the five syncs are not skipped for coming too
        // soon.
        advanceClock(5000);
        DatabaseHelper::syncShadowVault();
        // A vault that cannot be opened or read is noted as text and fails the comparison at the
        // end. Letting the exception out here would destroy a thread that is still joinable, which
        // ends the whole program.
        try {
            auto vault = sqlite::DatabaseFactory::open(vaultPath(), sqlite::OpenMode::ReadOnly);
            checks.append(vault->scalar(QStringLiteral("PRAGMA integrity_check")).toString());
        } catch (const std::exception &error) {
            checks.append(QString::fromUtf8(error.what()));
        }
    }
    // The writer must be stopped and joined before its std::thread goes out of scope; join() alone
    // would wait forever, as the loop ends on the flag.
    stop = true;
    writer.join();
    EXPECT_EQ(checks, QStringList(5, QStringLiteral("ok")));
}

TEST_F(DatabaseSignalTest, EmptinessCountsOwnActiveRowsAndEveryUnfilteredTable)
{
    // The account is stored before the close, so the next open already works for "me".
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("me"));
    helper().closeAndReset();
    EXPECT_TRUE(helper().isDatabaseEmpty());
    // None of these rows counts for "me": product a is inactive, and product b and the invoice
    // belong to someone else.
    db()->exec(QStringLiteral("INSERT INTO products (id, name, created_at, is_active) VALUES ('a', 'A', 'x', 0);"
                              "INSERT INTO products (id, name, created_at, user_id) VALUES ('b', 'B', 'x', 'other');"
                              "INSERT INTO invoices (id, invoice_number, date, status, created_at, user_id) "
                              "VALUES ('i', 'N', 'd', 'paid', 'c', 'other');"));
    EXPECT_TRUE(helper().isDatabaseEmpty());
    // Quotations are counted without an owner filter, so a single row with no user_id given is
    // enough to make the database non-empty.
    db()->exec(QStringLiteral("INSERT INTO quotations (id, quotation_number, date, items_json, created_at) "
                              "VALUES ('q', 'Q1', 'd', '[]', 'c')"));
    EXPECT_FALSE(helper().isDatabaseEmpty());
}

TEST_F(DatabaseSignalTest, ClearingKeepsSettingsAndComplianceSetUp)
{
    auto d = db();
    d->exec(QStringLiteral(
        "INSERT INTO products (id, name, created_at) VALUES ('p', 'P', 'x');"
        "INSERT INTO settings VALUES ('business_name', 'Shop');"
        "INSERT INTO compliance_profiles VALUES ('u', '{}', 'x');"
        "INSERT INTO compliance_product_rules VALUES ('u', 'p', '[\"H\"]', 'r', 'x');"
        "INSERT INTO compliance_audit VALUES ('a', 'u', 'e', 'profile', NULL, '{}', 'r', 'x');"
        "INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, captured_at, updated_at) "
        "VALUES ('u', 'i', '{}', 'x', 'x');"));
    // The vault has to exist before the clearing, or the last check would pass without showing
    // that it was removed.
    settle();
    DatabaseHelper::syncShadowVault();
    ASSERT_TRUE(QFileInfo::exists(vaultPath()));
    const qint64 before = DatabaseHelper::mutationNotifier().value();
    helper().clearAllData();
    // Lets any copy started by the clearing finish first; otherwise the vault could still appear
    // after the check that it is gone.
    DatabaseHelper::waitForBackgroundWork();
    // Several tables are emptied but listeners get one signal for the whole clearing.
    EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), before + 1);
    // Products and the compliance records of invoices go, while settings, profiles, product rules
    // and the audit trail stay. The rule for product p outlives the product itself.
    EXPECT_EQ(count(QStringLiteral("products")), 0);
    EXPECT_EQ(count(QStringLiteral("compliance_invoice_records")), 0);
    EXPECT_EQ(count(QStringLiteral("settings")), 1);
    EXPECT_EQ(count(QStringLiteral("compliance_profiles")), 1);
    EXPECT_EQ(count(QStringLiteral("compliance_product_rules")), 1);
    EXPECT_EQ(count(QStringLiteral("compliance_audit")), 1);
    EXPECT_FALSE(QFileInfo::exists(vaultPath())) << "the empty database copies nothing back";
}

TEST_F(DatabaseSignalTest, NewRowsBelongToTheirRealOwnerOrTheCurrentAccount)
{
    const QString me = QStringLiteral("me");
    struct Case
    {
        std::optional<QString> candidate;
        QString owner;
    };
    // No owner, an empty one, blanks and the local default all give way to the current account. A
    // real owner is kept exactly as written: ' other ' is not trimmed, though a value of nothing
    // but spaces counts as missing.
    const Case cases[] = {
        { std::nullopt, me },
        { QString(), me },
        { QStringLiteral("   "), me },
        { QStringLiteral("local_default_user"), me },
        { QStringLiteral(" other "), QStringLiteral(" other ") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(newRecordOwner(me, c.candidate), c.owner);

    // The order of preference is built up step by step: with nothing stored the local default
    // applies, then the e-mail takes over, then the uid wins although the e-mail is still stored.
    EXPECT_EQ(currentUserId(), QStringLiteral("local_default_user"));
    platform::preferences().setValue(QStringLiteral("auth_user_email"), QStringLiteral("a@b.in"));
    EXPECT_EQ(currentUserId(), QStringLiteral("a@b.in"));
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("uid1"));
    EXPECT_EQ(currentUserId(), QStringLiteral("uid1"));
}

} // namespace
} // namespace tarvello::test
