// Identity reviews, historical prescriptions and the lookups of owner-entered records and
// source documents.
#include "compliance_service_fixture.h"

#include "core/database/database_rows.h"
#include "core/database/sale_totals.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Drives the compliance service against a database that the tests seed with SQL and fixture
// helpers. Corrections to a sale, made with reviewIdentity and saveHistoricalPrescription, are
// followed into the invoice snapshot, the audit row and the change signal. Lookups are then
// checked for shop boundaries, ordering and empty results. Setup that bypasses the service raises
// no signal, so changes->count() reflects just the service writes under test. Refusal tests
// usually dump the database first and compare it afterwards, which shows that a failed call left
// nothing behind.
class ComplianceLookupsTest : public ComplianceServiceTest
{
protected:
    // Writes the rule row directly instead of through saveMedicineRules, so a test that uses it
    // can still expect exactly one signal and one audit row from its own call. The VALUES list
    // names no columns, so it depends on the column order of the table.
    void rule(const QString &product, const QString &schedulesJson)
    {
        db()->execute(QStringLiteral("INSERT INTO compliance_product_rules VALUES (?, ?, ?, 'ref', 'x')"),
            { kShop, product, schedulesJson });
    }
    // These details are enough for an H1 medicine but carry no evidence reference, which makes the
    // same map incomplete for a schedule X medicine. The correction_reason is what ends up as the
    // reason of the audit row.
    static JsonMap details()
    {
        return JsonMap::parse(R"({"patient_name":"Ravi","prescriber_name":"Dr Rao","prescriber_address":"Pune",
            "pharmacist_name":"Meena","pharmacist_reg_no":"PR-1","prescription_verified":true,
            "correction_reason":"Found the paper prescription"})");
    }
};

TEST_F(ComplianceLookupsTest, IdentityReviewOfASaleWithoutSnapshotCreatesOneFromItsRawLines)
{
    addInvoice(QStringLiteral("i1"), QStringLiteral("paid"));
    addLine(QStringLiteral("i1"), QStringLiteral("para"), QStringLiteral("Paracetamol 500"));
    // The GSTIN is passed in lower case with blanks around it and must be stored trimmed and in
    // capitals. The reason is padded too, but the audit keeps it exactly as passed.
    service->reviewIdentity(QStringLiteral("i1"), QStringLiteral(" 27aapfu0939f1zv "), QStringLiteral(" Bill copy "));

    const JsonMap record = snapshot(QStringLiteral("i1"));
    ASSERT_FALSE(record.empty());
    // Reviewing the identity creates the snapshot without inventing a prescription, so that column
    // stays NULL.
    EXPECT_TRUE(record["prescription_json"].is_null());
    // Equal times mark a snapshot made by this very call; a snapshot that existed before keeps its
    // older captured_at.
    EXPECT_EQ(record["captured_at"], record["updated_at"]);
    const JsonMap tax = parse(record["tax_json"]);
    EXPECT_EQ(tax["id"], "i1");
    EXPECT_EQ(tax["invoice_number"], "INV-i1"); // every invoice column
    EXPECT_EQ(tax["customer_gstin"], "27AAPFU0939F1ZV");
    EXPECT_EQ(tax["identity_source"], "Historical review");
    EXPECT_EQ(tax["identity_missing"], false);
    EXPECT_EQ(tax["identity_reviewed_at"], "2026-04-01T10:00:00.000");
    ASSERT_EQ(tax["lines"].size(), 1u);
    EXPECT_EQ(tax["lines"][0]["item_name_snapshot"], "Paracetamol 500");
    EXPECT_EQ(tax["lines"][0]["unit"], "strip");
    EXPECT_FALSE(tax["lines"][0].contains("schedules")); // raw rows, not snapshot lines

    const JsonMap audit = auditRow();
    EXPECT_EQ(audit["kind"], "identity_review");
    EXPECT_EQ(audit["entity_id"], "i1");
    // With no earlier snapshot the before image is an empty object, not null, so a reader of the
    // audit can parse it in either case.
    EXPECT_EQ(audit["before_json"], "{}");
    EXPECT_EQ(parse(audit["after_json"]), tax);
    EXPECT_EQ(audit["reason"], " Bill copy ");
    EXPECT_EQ(changes->count(), 1);
}

TEST_F(ComplianceLookupsTest, IdentityReviewBuildsOnTheStoredSnapshotAndKeepsItsCaptureTime)
{
    addInvoice(QStringLiteral("i1"), QStringLiteral("pending"));
    // The text 'then' cannot come from the test clock, so finding it later shows that captured_at
    // was carried over and not written again. The lines hold schedules, which raw invoice lines
    // lack, so it is also visible which source was used.
    db()->execute(QStringLiteral("INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, "
                                 "prescription_json, captured_at, updated_at) VALUES (?, 'i1', ?, ?, 'then', 'then')"),
        { kShop,
            QStringLiteral(R"({"customer_name":"Asha K","lines":[{"product_id":"para","schedules":["H"]}],)"
                           R"("identity_missing":true,"customer_gstin":"27AAAAA0000A1Z5"})"),
            QStringLiteral(R"({"capture_mode":"At supply"})") });
    // A null GSTIN is a valid answer: it overwrites the stored number with empty text and still
    // clears identity_missing, because the review itself settles the question.
    service->reviewIdentity(QStringLiteral("i1"), QString(), QStringLiteral("Unregistered buyer"));

    const JsonMap record = snapshot(QStringLiteral("i1"));
    EXPECT_EQ(record["captured_at"], "then");
    EXPECT_EQ(record["updated_at"], "2026-04-01T10:00:00.000");
    EXPECT_EQ(parse(record["prescription_json"])["capture_mode"], "At supply");
    const JsonMap tax = parse(record["tax_json"]);
    EXPECT_EQ(tax["customer_name"], "Asha K"); // the snapshot overrides the invoice column
    EXPECT_EQ(tax["customer_gstin"], ""); // an unregistered (B2C) recipient
    EXPECT_EQ(tax["identity_missing"], false);
    // The sale has no lines of its own in this test, so these can come only from the snapshot.
    // Rebuilding them from raw rows would lose the recorded schedules.
    EXPECT_EQ(tax["lines"], JsonMap::parse(R"([{"product_id":"para","schedules":["H"]}])"));
    EXPECT_EQ(parse(auditRow()["before_json"])["identity_missing"], true);
    // The review replaces the row of this shop and invoice and does not add a second one.
    EXPECT_EQ(count(QStringLiteral("compliance_invoice_records")), 1);
}

TEST_F(ComplianceLookupsTest, IdentityReviewRefusals)
{
    addInvoice(QStringLiteral("paid"), QStringLiteral("paid"));
    // The padding and the capital letter show that the status is compared after trimming and
    // without regard to case: \" Draft \" counts as a draft.
    addInvoice(QStringLiteral("draft"), QStringLiteral(" Draft "));
    addInvoice(QStringLiteral("cancelled"), QStringLiteral("cancelled"));
    addInvoice(QStringLiteral("deleted"), QStringLiteral("paid"), kShop, QStringLiteral("2026-03-02T10:00:00"));
    addInvoice(QStringLiteral("foreign"), QStringLiteral("paid"), kOtherShop);
    // An invoice under local_default_user is not treated as belonging to the current shop, so it
    // gets the same refusal as a foreign or missing one.
    addInvoice(QStringLiteral("default"), QStringLiteral("paid"), QStringLiteral("local_default_user"));
    const QString before = dumpDatabase(*db());

    // This GSTIN has 14 characters, one short of the required 15. The invoice itself is
    // reviewable, so the number alone causes the refusal.
    expectError<DatabaseFormatError>(QStringLiteral("Check the recipient GSTIN."), [&] {
        service->reviewIdentity(QStringLiteral("paid"), QStringLiteral("27AAPFU0939F1Z"), QStringLiteral("r"));
    });
    expectError<DatabaseFormatError>(QStringLiteral("Review reason is required."),
        [&] { service->reviewIdentity(QStringLiteral("paid"), QString(), QStringLiteral("  ")); });
    // Ownership and posting are separate refusals. An id outside the shop is reported as not
    // found, which says nothing about whether another shop has it, while the shop's own unposted
    // or deleted invoices below get a different message.
    for (const char *id : { "missing", "foreign", "default" }) {
        SCOPED_TRACE(id);
        expectError<DatabaseStateError>(QStringLiteral("Invoice not found in this shop."),
            [&] { service->reviewIdentity(QString::fromLatin1(id), QString(), QStringLiteral("r")); });
    }
    for (const char *id : { "draft", "cancelled", "deleted" }) {
        SCOPED_TRACE(id);
        expectError<DatabaseStateError>(QStringLiteral("Only a posted invoice can be reviewed."),
            [&] { service->reviewIdentity(QString::fromLatin1(id), QString(), QStringLiteral("r")); });
    }
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(ComplianceLookupsTest, HistoricalPrescriptionIsCapturedInItsRetrospectiveForm)
{
    rule(QStringLiteral("alpr"), QStringLiteral(R"(["H1"])"));
    addInvoice(QStringLiteral("i1"), QStringLiteral("paid"));
    addLine(QStringLiteral("i1"), QStringLiteral("alpr"), QStringLiteral("Alprazolam 0.5"));
    service->saveHistoricalPrescription(QStringLiteral("i1"), details());

    const JsonMap prescription = service->existingPrescription(QStringLiteral("i1"));
    EXPECT_EQ(prescription["capture_mode"], "Historical review");
    EXPECT_EQ(prescription["sale_date"], "2026-03-01T09:00:00.000");
    EXPECT_EQ(prescription["details"]["patient_name"], "Ravi");
    EXPECT_EQ(prescription["lines"][0]["schedules"], JsonMap::parse(R"(["H1"])"));
    // Capturing a prescription does not answer who the recipient was, so the new snapshot still
    // has its identity open until reviewIdentity clears the flag.
    EXPECT_EQ(parse(snapshot(QStringLiteral("i1"))["tax_json"])["identity_missing"], true);

    const JsonMap audit = auditRow();
    EXPECT_EQ(audit["kind"], "invoice_snapshot");
    EXPECT_EQ(audit["reason"], "Found the paper prescription");
    EXPECT_EQ(changes->count(), 1);

    // The rules of the sale now join what its snapshot recorded.
    const auto rules = service->medicineRules({ QStringLiteral("alpr"), QStringLiteral("para") }, QStringLiteral("i1"));
    // The product has H1 both in its current rule and in the snapshot, yet the code is listed
    // once. The id para has no rule and is not on this sale, so it is left out of the map instead
    // of getting an empty list.
    EXPECT_EQ(rules.size(), 1);
    EXPECT_EQ(rules.value(QStringLiteral("alpr")), QStringList { QStringLiteral("H1") });
}

TEST_F(ComplianceLookupsTest, HistoricalPrescriptionRefusesWhatNoRegisterShows)
{
    addInvoice(QStringLiteral("draft"), QStringLiteral("DRAFT"));
    addInvoice(QStringLiteral("cancelled"), QStringLiteral(" cancelled"));
    addInvoice(QStringLiteral("deleted"), QStringLiteral("paid"), kShop, QStringLiteral("2026-03-02T10:00:00"));
    addInvoice(QStringLiteral("foreign"), QStringLiteral("paid"), kOtherShop);
    const QString before = dumpDatabase(*db());
    // Unlike reviewIdentity, this call gives one message for all five cases, so the caller cannot
    // tell a draft from an invoice that is not in the shop.
    for (const char *id : { "draft", "cancelled", "deleted", "foreign", "missing" }) {
        SCOPED_TRACE(id);
        expectError<DatabaseStateError>(QStringLiteral("A confirmed invoice from this shop is required."),
            [&] { service->saveHistoricalPrescription(QString::fromLatin1(id), details()); });
    }
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(ComplianceLookupsTest, ASaleWithoutStatusIsNoPostedSaleForEitherCorrection)
{
    // Files from before the status column was required can hold such a sale; no register lists it.
    // The connection's sale-total triggers name the bills table, so they step aside while it
    // is made again.
    pauseSaleTotals(*db());
    // CREATE TABLE AS SELECT copies columns and rows but no constraints, so the renamed table
    // accepts the NULL status that the insert below needs.
    db()->exec(QStringLiteral("CREATE TABLE legacy_invoices AS SELECT * FROM invoices; DROP TABLE invoices; "
                              "ALTER TABLE legacy_invoices RENAME TO invoices;"));
    rebuildSaleTotals(*db());
    addInvoice(QStringLiteral("i1"), QString());
    // Guards the setup: had the null string been stored as empty text, the refusals below would no
    // longer test a missing status.
    ASSERT_TRUE(db()->scalar(QStringLiteral("SELECT status IS NULL FROM invoices WHERE id = 'i1'")).toBool());

    expectError<DatabaseStateError>(QStringLiteral("A confirmed invoice from this shop is required."),
        [&] { service->saveHistoricalPrescription(QStringLiteral("i1"), details()); });
    expectError<DatabaseStateError>(QStringLiteral("Only a posted invoice can be reviewed."),
        [&] { service->reviewIdentity(QStringLiteral("i1"), QString(), QStringLiteral("r")); });
    EXPECT_EQ(count(QStringLiteral("compliance_audit")), 0);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(ComplianceLookupsTest, IncompleteHistoricalPrescriptionRollsBack)
{
    // Schedule X asks for an evidence reference on top of what H1 needs, and details() has none,
    // so the save fails on that one field.
    rule(QStringLiteral("alpr"), QStringLiteral(R"(["X"])"));
    addInvoice(QStringLiteral("i1"), QStringLiteral("paid"));
    addLine(QStringLiteral("i1"), QStringLiteral("alpr"), QStringLiteral("Alprazolam"));
    const QString before = dumpDatabase(*db());
    expectError<DatabaseFormatError>(QStringLiteral("Prescription details required: Prescription evidence reference"),
        [&] { service->saveHistoricalPrescription(QStringLiteral("i1"), details()); });
    // The equal dump shows that neither a snapshot nor an audit row from the refused save remains.
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(ComplianceLookupsTest, LookupsOfNothingAreEmpty)
{
    addInvoice(QStringLiteral("i1"), QStringLiteral("paid"));
    // An absent record reads as an empty object, not as null or an error, so callers can look up
    // keys without a separate check.
    EXPECT_EQ(service->getPharmacyLicenceProfile(), JsonMap::object());
    EXPECT_EQ(service->existingPrescription(QStringLiteral("i1")), JsonMap::object());
    EXPECT_TRUE(service->medicineRules({ QStringLiteral("para"), QStringLiteral("alpr") }).isEmpty());
    EXPECT_EQ(service->entitySetup(QStringLiteral("para"), false), JsonMap::object());
    EXPECT_EQ(service->entitySetup(QStringLiteral("v1"), true), JsonMap::object());
    // The sale exists, so the document is found; it has just not been corrected yet, which gives
    // an empty audit list.
    EXPECT_TRUE(service->sourceDocument(QStringLiteral("sale"), QStringLiteral("i1")).audit.empty());
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(ComplianceLookupsTest, OtherShopsRecordsAreNeverRead)
{
    db()->execute(
        QStringLiteral("INSERT INTO compliance_product_rules VALUES (?, 'para', '[\"H\"]', 'r', 'x')"), { kOtherShop });
    // The supplier row sits under local_default_user and the other two under another shop. Neither
    // owner may serve as a fallback when the current shop has no record.
    db()->execute(QStringLiteral("INSERT INTO compliance_suppliers VALUES ('local_default_user', 'v1', 'DL', 'x')"));
    db()->execute(
        QStringLiteral("INSERT INTO compliance_profiles VALUES (?, '{\"dl_retail\":\"RL\"}', 'x')"), { kOtherShop });
    EXPECT_TRUE(service->medicineRules({ QStringLiteral("para") }).isEmpty());
    EXPECT_EQ(service->entitySetup(QStringLiteral("para"), false), JsonMap::object());
    EXPECT_EQ(service->entitySetup(QStringLiteral("v1"), true), JsonMap::object());
    EXPECT_EQ(service->getPharmacyLicenceProfile(), JsonMap::object());
}

TEST_F(ComplianceLookupsTest, OwnedEntitiesComeFromAnAllowListOfTwoTables)
{
    // A table name cannot be a bound SQL parameter, so it must match an allowed name exactly
    // before it goes into a query. \"Products\" is refused although SQLite itself ignores case in
    // table names.
    for (const char *table : { "doctors", "Products", "products; DROP TABLE products", "" }) {
        SCOPED_TRACE(table);
        expectError<DatabaseArgumentError>(
            QStringLiteral("Unsupported entity"), [&] { service->getOwnedEntities(QString::fromLatin1(table)); },
            QStringLiteral("Invalid argument(s): Unsupported entity"));
        expectError<DatabaseArgumentError>(
            QStringLiteral("Unsupported entity"), [&] { service->getOwnedEntityNames(QString::fromLatin1(table)); },
            QStringLiteral("Invalid argument(s): Unsupported entity"));
    }

    QStringList products;
    for (const JsonMap &row : service->getOwnedEntities(QStringLiteral("products")))
        products.append(QString::fromStdString(row["name"].get<std::string>()));
    // Plain byte order would put \"Paracetamol\" first, because capital letters sort before small
    // ones.
    EXPECT_EQ(products, texts({ "alprazolam", "Paracetamol" })); // by name, ignoring case

    QStringList vendors;
    for (const JsonMap &row : service->getOwnedEntities(QStringLiteral("contacts")))
        vendors.append(QString::fromStdString(row["id"].get<std::string>()));
    // The order v2, v1 shows that contacts are not sorted by id.
    EXPECT_EQ(vendors, texts({ "v2", "v1" })); // the customer and the other shop's vendor are left out

    // The picker's two-column read lists the same entities in the same order.
    for (const char *table : { "products", "contacts" }) {
        SCOPED_TRACE(table);
        const auto rows = service->getOwnedEntities(QString::fromLatin1(table));
        const auto names = service->getOwnedEntityNames(QString::fromLatin1(table));
        // The sizes must match before the loop, since it uses one index for both lists.
        ASSERT_EQ(names.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(names[i].id.toStdString(), rows[i]["id"].get<std::string>());
            EXPECT_EQ(names[i].name.toStdString(), rows[i]["name"].get<std::string>());
        }
    }
}

TEST_F(ComplianceLookupsTest, SourceDocumentOfASaleListsItsAuditNewestFirst)
{
    addInvoice(QStringLiteral("i1"), QStringLiteral("paid"));
    addLine(QStringLiteral("i1"), QStringLiteral("para"), QStringLiteral("first line"));
    addLine(QStringLiteral("i1"), QStringLiteral("alpr"), QStringLiteral("second line"));
    service->reviewIdentity(QStringLiteral("i1"), QString(), QStringLiteral("first review"));
    // Both reviews carry the same timestamp, so time alone cannot order them; the later insert has
    // to come first.
    service->reviewIdentity(QStringLiteral("i1"), QString(), QStringLiteral("second review")); // same clock time
    clock->advanceMs(60000);
    service->reviewIdentity(QStringLiteral("i1"), QString(), QStringLiteral("third review"));
    // This row shares the id i1 and has the latest date of all. If the audit were read without the
    // shop filter, \"other shop\" would head the list.
    db()->exec(QStringLiteral("INSERT INTO compliance_audit VALUES ('a-other', 'shop-b', 'i1', 'identity_review', "
                              "NULL, '{}', 'other shop', '2099-01-01T00:00:00.000')"));

    const ComplianceSourceDocument document = service->sourceDocument(QStringLiteral("sale"), QStringLiteral("i1"));
    EXPECT_EQ(document.header["id"], "i1");
    EXPECT_EQ(document.header["user_id"], kShop.toStdString());
    ASSERT_EQ(document.items.size(), 2u);
    EXPECT_EQ(document.items[0]["item_name_snapshot"], "first line");
    QStringList reasons;
    for (const JsonMap &row : document.audit)
        reasons.append(QString::fromStdString(row["reason"].get<std::string>()));
    EXPECT_EQ(reasons, texts({ "third review", "second review", "first review" }));
}

TEST_F(ComplianceLookupsTest, SourceDocumentOfAPurchase)
{
    // Purchase p1 has a NULL status and is still found, so this lookup does not demand a posted
    // document as the two corrections do.
    db()->exec(QStringLiteral(
        "INSERT INTO purchases (id, user_id, supplier_id, reference_number, date, status, created_at) VALUES "
        " ('p1', 'shop-a', 'v1', 'SUP-9', '2026-03-01', NULL, 'x'), ('p2', 'shop-b', 'v3', 'SUP-1', '2026-03-01', "
        " 'received', 'x');"
        "INSERT INTO purchase_items (id, purchase_id, product_id, quantity, unit_cost, total, batch_number) VALUES "
        " ('l1', 'p1', 'para', 10, 5, 50, 'B1');"));
    const ComplianceSourceDocument document = service->sourceDocument(QStringLiteral("purchase"), QStringLiteral("p1"));
    EXPECT_EQ(document.header["reference_number"], "SUP-9");
    ASSERT_EQ(document.items.size(), 1u);
    EXPECT_EQ(document.items[0]["batch_number"], "B1");
    EXPECT_TRUE(document.audit.empty());

    // The kind decides which table is searched: p1 exists as a purchase but is not found as a
    // sale. Purchase p2 exists too, but under shop-b, and gets the same message.
    for (const auto &[kind, id] : { std::pair { "purchase", "p2" }, { "purchase", "i1" }, { "sale", "p1" } }) {
        SCOPED_TRACE(std::string(kind) + " " + id);
        expectError<DatabaseStateError>(QStringLiteral("Document not found in this shop."),
            [&] { service->sourceDocument(QString::fromLatin1(kind), QString::fromLatin1(id)); });
    }
}

} // namespace
} // namespace tarvello::test
