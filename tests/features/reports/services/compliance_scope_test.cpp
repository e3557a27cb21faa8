// The service's binding to one shop, its scoped database access and the report catalogue.
#include "compliance_service_fixture.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <nlohmann/json.hpp>

#include <atomic>

namespace tarvello::test {
namespace {

// Checks that a compliance service object keeps the user id it captured when it was made, reaches
// data only while that user is still signed in, and refuses report ids it does not serve. The
// fixture signs in shop-a and builds `service` before each test, so signing in as shop-b makes
// that object stale. Tests that must watch or break the opening of the database build their own
// service from an opener, a captured user and a change callback. The later tests cover table
// set-up, which happens on the first use of a connection, and the passing on of errors.
const QString kShopChanged = QStringLiteral("Shop changed. Reopen this report for the current shop.");

// Checks the error type as well as the text: expectError catches only DatabaseStateError, so any
// other exception escapes and fails the test.
template<typename Call> void expectShopChanged(Call call)
{
    expectError<DatabaseStateError>(kShopChanged, call);
}

using ComplianceScopeTest = ComplianceServiceTest;

TEST_F(ComplianceScopeTest, TheShopChangedErrorIsAStateError)
{
    // `service` was built in SetUp while shop-a was signed in, so this sign-in alone makes it
    // stale.
    signIn(kOtherShop);
    // message() holds the bare text, while textForm() puts "Bad state: " in front of it; both are
    // compared.
    expectError<DatabaseStateError>(
        kShopChanged, [&] { service->checkScope(); }, QStringLiteral("Bad state: ") + kShopChanged);
}

TEST_F(ComplianceScopeTest, EveryInstanceIsANewObjectBoundToTheShopSignedInThen)
{
    // Both pointers stay alive through the comparison, so different addresses prove two objects
    // and not one address used twice.
    const auto first = ComplianceReportsService::instance();
    const auto second = ComplianceReportsService::instance();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->userId(), kShop);

    signIn(kOtherShop);
    EXPECT_EQ(first->userId(), kShop); // captured once, never re-read
    EXPECT_EQ(ComplianceReportsService::instance()->userId(), kOtherShop);
}

TEST_F(ComplianceScopeTest, WithNobodySignedInTheShopIsTheLocalDefaultOwner)
{
    helper().closeAndReset();
    // The key is removed, not set to another value, so the captured id falls back to the fixed
    // owner id that the seeded 'dflt' product also carries.
    platform::preferences().remove(QStringLiteral("auth_firebase_uid"));
    EXPECT_EQ(ComplianceReportsService::instance()->userId(), QStringLiteral("local_default_user"));
}

TEST_F(ComplianceScopeTest, AfterAnAccountSwitchTheOldObjectFailsBeforeAnyStatementRuns)
{
    // The service's lambdas hold these counters by reference, so they are declared before `old`
    // and outlive it.
    std::atomic<int> opens { 0 };
    std::atomic<int> notifications { 0 };
    ComplianceReportsService old(
        [&] {
            ++opens;
            return helper().database();
        },
        ComplianceReportsService::_captureUser(), [&] { ++notifications; });
    // Shows that the object works before the switch, so the failures below come from the sign-in
    // alone.
    EXPECT_NO_THROW(old.checkScope());

    signIn(kOtherShop);
    expectShopChanged([&] { old.checkScope(); });
    expectShopChanged([&] { old.database(); });
    expectShopChanged([&] { old.getPharmacyLicenceProfile(); });
    expectShopChanged([&] { old.saveSupplierLicence(QStringLiteral("v1"), QStringLiteral("DL-1")); });
    expectShopChanged([&] { old.sourceDocument(QStringLiteral("sale"), QStringLiteral("i1")); });
    // Zero opens after a getter, two reads and a write show that the scope check comes before the
    // opener is called, so neither shop's database is touched.
    EXPECT_EQ(opens.load(), 0);
    EXPECT_EQ(notifications.load(), 0);

    // A new object for the new shop reads that shop.
    db()->exec(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, created_at) "
                              "VALUES ('v9', 'shop-b', 'New shop vendor', 'vendor', 'x')"));
    // Only v9 comes back. The vendor v3, seeded under shop-b while shop-a's database was open, is
    // absent because each account has its own database.
    const auto rows = ComplianceReportsService::instance()->getOwnedEntities(QStringLiteral("contacts"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], "v9");
}

TEST_F(ComplianceScopeTest, ASwitchWhileTheDatabaseOpensFailsAfterTheOpenAndWritesNothing)
{
    // The connection from SetUp must be closed first; with it still open the save would not open
    // anything and the hook would not run.
    helper().closeAndReset();
    // The hook changes the signed-in user in the middle of the open. The check before the open
    // still sees shop-a and passes, so only a second check after the open can stop the write.
    helper().setOpenHookForTesting(
        [] { platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("shop-b")); });
    expectShopChanged([&] { service->saveSupplierLicence(QStringLiteral("v1"), QStringLiteral("DL-1")); });
    // Cleared before the loop signs in again; otherwise each open would set the user back to
    // shop-b and the shop-a pass could look at the wrong database.
    helper().setOpenHookForTesting({});
    EXPECT_EQ(changes->count(), 0);

    // Neither the database that opened (the new account's) nor the old shop's holds a write.
    for (const QString &shop : { kOtherShop, kShop }) {
        SCOPED_TRACE(shop.toStdString());
        signIn(shop);
        EXPECT_EQ(count(QStringLiteral("compliance_suppliers")), 0);
        EXPECT_EQ(count(QStringLiteral("compliance_audit")), 0);
    }
}

TEST_F(ComplianceScopeTest, TheDatabaseGetterSetsUpTheComplianceTables)
{
    // `service` has not used this connection yet, so its one set-up is still due and can bring the
    // tables back. After an earlier read they would stay dropped.
    db()->exec(QStringLiteral("DROP TABLE compliance_suppliers; DROP TABLE compliance_audit;"));
    const auto connection = service->database();
    EXPECT_TRUE(connection->tableExists(QStringLiteral("compliance_suppliers")));
    EXPECT_TRUE(connection->tableExists(QStringLiteral("compliance_audit")));
}

TEST_F(ComplianceScopeTest, AFailedOpenPassesTheDatabaseErrorThrough)
{
    ComplianceReportsService broken(
        []() -> std::shared_ptr<sqlite::Database> {
            throw sqlite::SqliteError(QStringLiteral("unable to open database file"), 14);
        },
        ComplianceReportsService::_captureUser(), [] {});
    try {
        broken.getPharmacyLicenceProfile();
        ADD_FAILURE() << "expected the open's error";
    } catch (const sqlite::SqliteError &error) {
        // The code 14 arrives unchanged, so the service neither wraps the opener's error nor turns
        // it into one of its own.
        EXPECT_EQ(error.code(), 14);
    }
}

TEST_F(ComplianceScopeTest, ReportIdsOutsideTheCatalogueAreHandledElsewhere)
{
    // Ids are matched exactly, without trimming or case folding: "GST-B2B" and " gst-b2b" are
    // refused here, while "gst-b2b" is read in the set-up test below.
    for (const char *id : { "GST-B2B", "pharmacy-batch", "", " gst-b2b", "doctors" }) {
        SCOPED_TRACE(id);
        expectError<ComplianceUnsupportedError>(
            QStringLiteral("This report is handled in a separate phase."),
            [&] { service->getReportRows(QString::fromLatin1(id)); },
            QStringLiteral("Unsupported operation: This report is handled in a separate phase."));
    }
}

// The compliance tables are set up once per open connection: later reads of the same
// connection, by this service or a new one, run no set-up (a dropped index stays dropped).
TEST_F(ComplianceScopeTest, TheTablesAreSetUpOncePerConnection)
{
    const QString index = QStringLiteral("compliance_invoices_undated");
    const auto indexed = [&](sqlite::Database &db) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"), { index }).toInt() == 1;
    };
    // This read uses up the connection's one set-up. The drop comes after it, so a set-up run by
    // either later read would create the index again and the last check would fail.
    service->getReportRows(QStringLiteral("gst-gstr1"));
    db()->exec(QStringLiteral("DROP INDEX compliance_invoices_undated"));
    service->getReportRows(QStringLiteral("gst-gstr1"));
    // A new service object on the same connection shows that the set-up is remembered for the
    // connection and not for the object.
    ComplianceReportsService::instance()->getReportRows(QStringLiteral("gst-b2b"));
    EXPECT_FALSE(indexed(*db()));
}

} // namespace
} // namespace tarvello::test
