// Compliance snapshots of sales, drug schedules and prescription checks.
#include "database_test_support.h"

#include "core/database/compliance_record_store.h"
#include "core/database/database_errors.h"
#include "core/database/database_rows.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Checks how the tax identity, HSN codes, drug schedules and prescription of a sale are frozen
// into a stored record, and how captures are logged in the audit table. The tests hand
// captureInvoice an invoice and its lines as JSON maps, then parse the text columns tax_json and
// prescription_json of the stored row. Product, contact and rule rows supply what the maps leave
// out, and changing them between two captures shows which values are frozen. All captures use the
// same owner and invoice id, so a second one in a test updates the first.
const QString kOwner = QStringLiteral("shop");

class ComplianceRecordStoreTest : public DatabaseTest
{
protected:
    // The base set-up runs first because the inserts go through its database. The user_id of the
    // rows has to equal kOwner for the store to be asked about the same shop.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db()->exec(
            QStringLiteral("INSERT INTO products (id, user_id, name, hsn_code, created_at) VALUES "
                           " ('para', 'shop', 'Paracetamol', '3004', 'x'), ('alpr', 'shop', 'Alprazolam', '3003', 'x');"
                           "INSERT INTO contacts (id, user_id, name, type, gstin, created_at) VALUES "
                           " ('c1', 'shop', 'Asha', 'customer', '27AAAAA0000A1Z5', 'x');"));
    }
    // The schedules are passed as the text of a JSON array, such as ["X"]. The values are bound by
    // position, so they must follow the column order of the table.
    void setRule(const QString &product, const QString &schedules)
    {
        db()->execute(QStringLiteral("INSERT OR REPLACE INTO compliance_product_rules VALUES (?, ?, ?, 'ref', 'x')"),
            { kOwner, product, schedules });
    }
    // The default contact of nullptr becomes JSON null, a walk-in sale. The customer name is null
    // as well, so a name found in the record must have come from the contact row.
    JsonMap invoice(const char *status = "paid", JsonMap contact = nullptr)
    {
        JsonMap map = JsonMap::object();
        map["id"] = "inv1";
        map["invoice_number"] = "INV-1";
        map["date"] = "2026-04-01T10:00:00.000";
        map["status"] = status;
        map["contact_id"] = contact;
        map["customer_name"] = nullptr;
        return map;
    }
    // Carries neither name nor HSN code, so the store has to look both up by product id.
    JsonMap line(const char *product, const char *unit = "pcs")
    {
        JsonMap map = JsonMap::object();
        map["product_id"] = product;
        map["unit"] = unit;
        map["quantity"] = 1;
        return map;
    }
    // Reads the row afresh on each call and gives an empty object when there is none, so a test
    // can check with empty() that nothing was stored.
    JsonMap record()
    {
        return db::selectOne(
            *db(), QStringLiteral("SELECT * FROM compliance_invoice_records WHERE invoice_id = 'inv1'"))
            .value_or(JsonMap::object());
    }
    // Enough to satisfy even schedule X. Tests take single fields away or spoil them to see which
    // label is reported.
    JsonMap completeDetails()
    {
        JsonMap d = JsonMap::object();
        d["patient_name"] = "Ravi";
        d["prescriber_name"] = "Dr Rao";
        d["prescriber_address"] = "Pune";
        d["pharmacist_name"] = "Meena";
        d["pharmacist_reg_no"] = "PR-1";
        d["prescription_reference"] = "RX-9";
        d["prescription_verified"] = true;
        return d;
    }
};

TEST_F(ComplianceRecordStoreTest, WalkInSaleWithoutSchedulesIsCapturedWithoutPrescription)
{
    // No rule is set for para, so a paid sale passes with no prescription at all.
    ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice(), { line("para") }, std::nullopt);
    const JsonMap stored = record();
    EXPECT_TRUE(stored["prescription_json"].is_null());
    const JsonMap tax = JsonMap::parse(stored["tax_json"].get<std::string>());
    // A walk-in sale has no contact, but that does not count as a missing identity when it is
    // captured at posting.
    EXPECT_EQ(tax["identity_missing"], false);
    EXPECT_EQ(tax["identity_source"], "At posting");
    EXPECT_EQ(tax["lines"][0]["product_name"], "Paracetamol");
    EXPECT_EQ(tax["lines"][0]["hsn_code"], "3004");
    const auto audit = db::selectMaps(*db(), QStringLiteral("SELECT * FROM compliance_audit"));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0]["reason"], "Supply posted");
    // A first capture has no earlier state to log.
    EXPECT_TRUE(audit[0]["before_json"].is_null());
}

// The address and the evidence reference are asked for under schedule X but not under H, so the
// same incomplete details fail the first check and pass the second.
TEST_F(ComplianceRecordStoreTest, MissingPrescriptionLabelsDependOnTheSchedules)
{
    JsonMap details = completeDetails();
    details.erase("prescriber_address");
    details.erase("prescription_reference");
    EXPECT_EQ(ComplianceRecordStore::missingPrescription(details, { QStringLiteral("X") }),
        QStringList({ QStringLiteral("Prescriber address"), QStringLiteral("Prescription evidence reference") }));
    EXPECT_TRUE(ComplianceRecordStore::missingPrescription(details, { QStringLiteral("H") }).isEmpty());
    JsonMap thin = completeDetails();
    // Text made of spaces counts as missing.
    thin["patient_name"] = "  ";
    // The verification must be a JSON boolean; the text "true" is not accepted.
    thin["prescription_verified"] = "true";
    EXPECT_EQ(ComplianceRecordStore::missingPrescription(thin, { QStringLiteral("H") }),
        QStringList({ QStringLiteral("Patient name"), QStringLiteral("Prescription verification") }));
}

// The same sale is tried three ways: paid without details is refused and leaves no record, a draft
// is stored without a prescription, and paid with full details is stored with one.
TEST_F(ComplianceRecordStoreTest, ScheduledSaleWithoutDetailsIsRefusedButDraftIsNot)
{
    setRule(QStringLiteral("alpr"), QStringLiteral("[\"X\"]"));
    try {
        ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice(), { line("alpr") }, std::nullopt);
        FAIL();
    } catch (const DatabaseFormatError &error) {
        // Only the start is compared, since the labels of the other missing fields follow in the
        // same message.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Prescription details required: Patient name, ")));
    }
    EXPECT_TRUE(record().empty());
    ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice("draft"), { line("alpr") }, std::nullopt);
    EXPECT_TRUE(record()["prescription_json"].is_null());
    ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice(), { line("alpr") }, completeDetails());
    const JsonMap prescription = JsonMap::parse(record()["prescription_json"].get<std::string>());
    EXPECT_EQ(prescription["capture_mode"], "At supply");
    // The schedule in force is copied into the prescription line, so the record does not depend on
    // the rule table later.
    EXPECT_EQ(prescription["lines"][0]["schedules"], JsonMap::parse("[\"X\"]"));
}

// Changes the product's HSN code and the contact's GSTIN after the first capture, then captures
// again. What was frozen stays while the contact is the same, and only the line that is new takes
// the present code.
TEST_F(ComplianceRecordStoreTest, RecaptureKeepsFrozenHsnAndRecipientWhileThePartyStays)
{
    ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice("paid", "c1"), { line("para") }, std::nullopt);
    const qint64 serial = record()["serial"].get<qint64>();
    db()->exec(QStringLiteral("UPDATE products SET hsn_code = '9999' WHERE id = 'para';"
                              "UPDATE contacts SET gstin = 'CHANGED' WHERE id = 'c1';"));
    ComplianceRecordStore::captureInvoice(
        *db(), kOwner, invoice("paid", "c1"), { line("para"), line("para", "box") }, std::nullopt);
    JsonMap tax = JsonMap::parse(record()["tax_json"].get<std::string>());
    // The record is updated under its first serial and is not given a new one.
    EXPECT_EQ(record()["serial"].get<qint64>(), serial);
    EXPECT_EQ(tax["lines"][0]["hsn_code"], "3004");
    // The box line was not in the first capture, so it gets 9999 although its product is the same.
    // The product id alone does not carry a frozen code over.
    EXPECT_EQ(tax["lines"][1]["hsn_code"], "9999");
    EXPECT_EQ(tax["customer_gstin"], "27AAAAA0000A1Z5");
    EXPECT_EQ(tax["customer_name"], "Asha");

    // With the contact gone the party has changed, so the frozen GSTIN is dropped.
    ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice("paid", nullptr), { line("para") }, std::nullopt);
    tax = JsonMap::parse(record()["tax_json"].get<std::string>());
    EXPECT_TRUE(tax["customer_gstin"].is_null());
    // Sorting by rowid gives the order of the captures, so index 1 is the second of the three.
    const auto audit = db::selectMaps(*db(), QStringLiteral("SELECT reason FROM compliance_audit ORDER BY rowid"));
    ASSERT_EQ(audit.size(), 3u);
    EXPECT_EQ(audit[1]["reason"], "Invoice updated");
}

TEST_F(ComplianceRecordStoreTest, HistoricalCaptureMarksTheIdentityMissing)
{
    JsonMap details = completeDetails();
    details["correction_reason"] = "Paper register entry";
    // The last argument marks a capture made after the event. The details are stored although para
    // has no schedule, and their correction_reason becomes the reason in the audit row.
    ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice(), { line("para") }, details, true);
    const JsonMap tax = JsonMap::parse(record()["tax_json"].get<std::string>());
    EXPECT_EQ(tax["identity_missing"], true);
    EXPECT_EQ(tax["identity_source"], "Historical review");
    const JsonMap prescription = JsonMap::parse(record()["prescription_json"].get<std::string>());
    EXPECT_EQ(prescription["capture_mode"], "Historical review");
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT reason FROM compliance_audit")).toString(),
        QStringLiteral("Paper register entry"));
}

// With an invoice id, rules also returns the schedules frozen in that invoice's record, so H1
// survives the deletion of the rule. Without one, only the present rules count, and there are
// none.
TEST_F(ComplianceRecordStoreTest, FrozenScheduleOutlivesARelaxedRule)
{
    setRule(QStringLiteral("alpr"), QStringLiteral("[\"H1\"]"));
    ComplianceRecordStore::captureInvoice(*db(), kOwner, invoice(), { line("alpr") }, completeDetails());
    db()->exec(QStringLiteral("DELETE FROM compliance_product_rules"));
    const auto withInvoice
        = ComplianceRecordStore::rules(*db(), kOwner, { QStringLiteral("alpr") }, QStringLiteral("inv1"));
    EXPECT_EQ(withInvoice.value(QStringLiteral("alpr")), QStringList { QStringLiteral("H1") });
    EXPECT_TRUE(ComplianceRecordStore::rules(*db(), kOwner, { QStringLiteral("alpr") }, std::nullopt).isEmpty());
}

TEST_F(ComplianceRecordStoreTest, DecodeKeepsOnlyObjects)
{
    // JsonMap built from a string is a JSON text value, not a parsed array, so this tests decoding
    // of stored column text. Valid JSON that is no object gives an empty result, while malformed
    // text throws.
    EXPECT_TRUE(ComplianceRecordStore::decode(JsonMap("[1,2]")).empty());
    EXPECT_TRUE(ComplianceRecordStore::decode(JsonMap("{}")).empty());
    EXPECT_TRUE(ComplianceRecordStore::decode(nullptr).empty());
    EXPECT_EQ(ComplianceRecordStore::decode(JsonMap::parse("{\"a\":1}"))["a"], 1);
    EXPECT_EQ(ComplianceRecordStore::decode(JsonMap("{\"a\":2}"))["a"], 2);
    EXPECT_THROW(ComplianceRecordStore::decode(JsonMap("{oops")), DatabaseFormatError);
}

} // namespace
} // namespace tarvello::test
