// The compliance service fixture.
#include "compliance_service_fixture.h"

#include "core/database/database_rows.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {

// Prepares the state that the compliance tests share and gives them direct SQL access around the
// service. SetUp signs in shop-a before it builds the service, because the service captures its
// user at that moment, and attaches the change spy last. The add helpers write invoices and lines
// without going through the service, and the read helpers return audit and record rows as JSON
// maps for comparison.
void ComplianceServiceTest::SetUp()
{
    DatabaseTest::SetUp();
    signIn(kShop);
    // Rows of shop-a sit beside rows of the default owner, of no owner and of shop-b, so a read
    // that ignores ownership returns too much. Names mix upper and lower case, so a byte-wise sort
    // ('Paracetamol' before 'alprazolam') differs from one that ignores case.
    db()->exec(QStringLiteral(
        "INSERT INTO products (id, user_id, name, hsn_code, created_at) VALUES "
        " ('para', 'shop-a', 'Paracetamol', '3004', 'x'), ('alpr', 'shop-a', 'alprazolam', '3003', 'x'),"
        " ('dflt', 'local_default_user', 'Default owned', NULL, 'x'), ('none', NULL, 'Unowned', NULL, 'x'),"
        " ('othr', 'shop-b', 'Other shop', NULL, 'x');"
        "INSERT INTO contacts (id, user_id, name, type, gstin, created_at) VALUES "
        " ('v1', 'shop-a', 'Zenith Pharma', 'vendor', '27AAAAA0000A1Z5', 'x'),"
        " ('v2', 'shop-a', 'apex drugs', 'vendor', NULL, 'x'),"
        " ('c1', 'shop-a', 'Asha', 'customer', NULL, 'x'),"
        " ('v3', 'shop-b', 'Elsewhere', 'vendor', NULL, 'x');"));
    service = ComplianceReportsService::instance();
    // Attached after the seeding, so its count covers only what the test itself causes.
    changes = std::make_unique<QSignalSpy>(&DatabaseHelper::mutationNotifier(), &MutationNotifier::valueChanged);
}

void ComplianceServiceTest::TearDown()
{
    // The spy and the service go before the base class takes down the database they work on.
    changes.reset();
    service.reset();
    DatabaseTest::TearDown();
}

// A null status becomes SQL NULL while an empty one is stored as empty text. For deletedAt, null
// and empty both become NULL, meaning not deleted.
void ComplianceServiceTest::addInvoice(
    const QString &id, const QString &status, const QString &owner, const QString &deletedAt)
{
    db()->execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_number, date, contact_id, customer_name, "
                                 "status, deleted_at, total_amount, created_at) VALUES (?, ?, ?, ?, 'c1', 'Asha', ?, "
                                 "?, 118.0, '2026-03-01T09:00:00.000')"),
        { id, owner, QString(QStringLiteral("INV-") + id), QStringLiteral("2026-03-01T09:00:00.000"),
            status.isNull() ? QVariant() : QVariant(status), deletedAt.isEmpty() ? QVariant() : QVariant(deletedAt) });
}

void ComplianceServiceTest::addLine(const QString &invoiceId, const QString &productId, const QString &name)
{
    // The amounts agree with each other (2 x 50 = 100), and a fresh id lets one invoice hold the
    // same product twice.
    db()->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, "
                                 "quantity, unit, unit_price, total) VALUES (?, ?, ?, ?, 2, 'strip', 50, 100)"),
        { db::newId(), invoiceId, productId, name });
}

std::vector<JsonMap> ComplianceServiceTest::auditRows()
{
    return db::selectMaps(*db(), QStringLiteral("SELECT * FROM compliance_audit ORDER BY rowid"));
}

JsonMap ComplianceServiceTest::auditRow()
{
    const std::vector<JsonMap> rows = auditRows();
    // A fatal ASSERT cannot be used in a function that returns a value, so the test goes on after
    // a failure here and the empty case needs the fallback below.
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? JsonMap::object() : rows.front();
}

JsonMap ComplianceServiceTest::snapshot(const QString &invoiceId)
{
    // The owner is fixed to shop-a, so a record written under another shop reads as an empty map.
    return db::selectOne(*db(),
        QStringLiteral("SELECT * FROM compliance_invoice_records WHERE user_id = ? AND invoice_id = ?"),
        { kShop, invoiceId })
        .value_or(JsonMap::object());
}

JsonMap ComplianceServiceTest::parse(const JsonMap &text)
{
    // A NULL column gives JSON null, so a test can compare it directly; text that is not JSON
    // throws.
    return text.is_string() ? JsonMap::parse(text.get<std::string>()) : JsonMap(nullptr);
}

} // namespace tarvello::test
