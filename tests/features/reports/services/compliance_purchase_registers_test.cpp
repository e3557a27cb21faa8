// The purchase-side and combined registers: which purchases count, supplier licences, the
// expiry window, the GSTR-3B working row, the packs and the shop scope of them all.
#include "compliance_register_shop.h"

namespace tarvello::test {
namespace {

using CompliancePurchaseRegistersTest = ComplianceRegisterTest;

// A purchase whose supplier is gone still counts. Its supplier fields are null instead of the row
// being dropped, and its inward line is marked as lacking a licence.
TEST_F(CompliancePurchaseRegistersTest, PurchasesCountUnlessDraftOrCancelledAndKeepAMissingSupplier)
{
    // " Draft " and "CANCELLED" are out; a purchase without a status is in.
    const Strings expected { "p-nostatus", "p-paid", "p-dayfirst", "p-gone" };
    // The list is compared in order, so this also fixes the sequence in which the register gives
    // the purchases.
    EXPECT_EQ(column(rows("gst-purchase-itc"), "purchase_id"), expected);
    const JsonMap gone = where(rows("gst-purchase-itc"), "purchase_id", "p-gone").front();
    EXPECT_TRUE(gone["supplier_gstin"].is_null());
    EXPECT_EQ(gone["itc_review"], "Eligibility not determined from purchase alone");

    const JsonMap goneLine = where(rows("pharmacy-inward"), "purchase_id", "p-gone").front();
    EXPECT_TRUE(goneLine["supplier_gstin"].is_null());
    EXPECT_TRUE(goneLine["supplier_address"].is_null());
    EXPECT_EQ(goneLine["review_status"], "Supplier licence missing");
}

// The review status follows the licence saved for the supplier, so lines of purchases made earlier
// change with it and the purchases themselves need no edit.
TEST_F(CompliancePurchaseRegistersTest, SavingASupplierLicenceTurnsThatSuppliersInwardLines)
{
    // The register is read anew on each call. A result kept from before the save would still show
    // the old status.
    const auto statuses
        = [&] { return column(where(rows("pharmacy-inward"), "purchase_id", "p-nostatus"), "review_status"); };
    EXPECT_EQ(statuses(), (Strings { "Supplier licence missing" })); // another shop's licence does not count
    service->saveSupplierLicence(QStringLiteral("v2"), QStringLiteral("MH-20B-9"));
    EXPECT_EQ(statuses(), (Strings { "Owner-entered supplier licence" }));
    EXPECT_EQ(where(rows("pharmacy-inward"), "purchase_id", "p-nostatus").front()["supplier_licence"], "MH-20B-9");
}

// The register joins two lists, batches by expiry date and then supplier returns, and the section
// column tells them apart. In March that is three batches followed by the return of A7.
TEST_F(CompliancePurchaseRegistersTest, MarchListsItsExpiringBatchesThenItsReturnsDraftsIncluded)
{
    const Rows march = rows("pharmacy-expiry", true);
    // Earliest expiry first, the day-first date in place; a batch at 0, another owner's
    // product and a batch without an expiry date are not listed.
    EXPECT_EQ(column(march, "batch_number"), (Strings { "P2", "P0", "T1", "A7" }));
    EXPECT_EQ(column(march, "section"),
        (Strings {
            "Batch expiry date", "Batch expiry date", "Batch expiry date", "Saved supplier return; status shown" }));
    // The return comes last, so back() reaches it. It is still a draft and is listed all the same,
    // with its status shown.
    EXPECT_EQ(march.back()["return_status"], "draft");

    // Without a period C1 and X0 join the batches. T1 now appears twice, first as a batch and
    // then, after A7, among the returns.
    const Rows all = rows("pharmacy-expiry");
    EXPECT_EQ(column(all, "batch_number"), (Strings { "P2", "P0", "T1", "C1", "X0", "A7", "T1" }));
}

// The working row adds up figures of other registers, so a change to which sales or purchases
// count there can move these sums too.
TEST_F(CompliancePurchaseRegistersTest, Gstr3bSumsTheRegistersItJoins)
{
    // at(0) throws if the register is empty, where [0] would be undefined.
    const JsonMap march = rows("gst-gstr3b", true).at(0);
    EXPECT_DOUBLE_EQ(march["output_tax"].get<double>(), 128.5);
    EXPECT_DOUBLE_EQ(march["recorded_purchase_tax"].get<double>(), 174.0);
    EXPECT_EQ(march["identity_review_count"], 3);

    // A period without any document still gives one row, with zeros and not nulls, and it keeps
    // its draft wording.
    const Rows empty = service->getReportRows(QStringLiteral("gst-gstr3b"), QDateTime(QDate(2020, 1, 1), QTime(0, 0)),
        QDateTime(QDate(2020, 1, 31), QTime(23, 59)));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0]["output_tax"], 0.0);
    EXPECT_EQ(empty[0]["recorded_purchase_tax"], 0.0);
    EXPECT_EQ(empty[0]["identity_review_count"], 0);
    EXPECT_EQ(empty[0]["working_status"], "Draft — CA review, not a filed return");
}

// The pack repeats a supply in each section it belongs to. Codeine is in Schedule X as well, yet
// it gets exactly two rows here, the prescription supply first and the H1 register second.
TEST_F(CompliancePurchaseRegistersTest, AnInspectionPackListsAnH1SupplyUnderBothPrescriptionSections)
{
    const Rows pack = rows("pharmacy-inspection-pack", true);
    const Rows codeine = where(pack, "medicine_name", "Codeine syrup");
    EXPECT_EQ(column(codeine, "section"), (Strings { "Prescription supply", "H1 register" }));
    EXPECT_EQ(pack.front()["section"], "Shop licence / owner-entered");
    EXPECT_EQ(pack.front()["dl_retail"], "20-MH-PN-1001");
}

// Every text cell of these registers is compared with the ids, names, batch and return numbers of
// foreign rows. Only a whole cell counts as a hit, so such a name inside a longer text would not
// be noticed.
TEST_F(CompliancePurchaseRegistersTest, NoRegisterListsARowOfAnotherOwner)
{
    // The null and default entries belong here because this test does not call
    // seedBooksBeforeSignIn. The next test does, and then expects such rows to be listed.
    const Strings foreign { "o-other", "o-null", "o-default", "p-other", "p-null", "p-default", "ro1", "ro2", "Foreign",
        "Other", "Null", "Default", "O1", "O2", "N2", "D2", "RET-B", "RET-D", "FOREIGN-LICENCE" };
    for (const char *reportId : { "pharmacy-inward", "pharmacy-prescription", "pharmacy-h1", "pharmacy-controlled",
             "gst-b2b", "gst-b2c", "gst-gstr1", "gst-overview", "gst-purchase-itc", "gst-ca-pack",
             "pharmacy-inspection-pack", "gst-hsn-documents", "pharmacy-expiry" }) {
        SCOPED_TRACE(reportId);
        for (const JsonMap &row : rows(reportId)) {
            for (const auto &value : row.items()) {
                // get<std::string>() throws on a number or a null, so other kinds of value are
                // skipped.
                if (!value.value().is_string())
                    continue;
                EXPECT_EQ(std::find(foreign.begin(), foreign.end(), value.value().get<std::string>()), foreign.end())
                    << value.key() << " = " << value.value().dump();
            }
        }
    }
}

// The shop's books from before it signed in (rows of "local_default_user" and rows without
// an owner) are its books in every register, as in every other report of the shop.
TEST_F(CompliancePurchaseRegistersTest, TheBooksKeptBeforeSignInAreInEveryRegister)
{
    seedBooksBeforeSignIn();
    const auto has = [](const Strings &values, const char *wanted) {
        return std::find(values.begin(), values.end(), std::string(wanted)) != values.end();
    };
    const Strings sales = column(rows("gst-gstr1"), "invoice_id");
    EXPECT_TRUE(has(sales, "o-null"));
    EXPECT_TRUE(has(sales, "o-default"));
    // Taking in the older books must not open the register to everyone: a sale of another owner
    // stays out.
    EXPECT_FALSE(has(sales, "o-other"));
    const Strings purchases = column(rows("gst-purchase-itc"), "purchase_id");
    EXPECT_TRUE(has(purchases, "p-null"));
    EXPECT_TRUE(has(purchases, "p-default"));
    // Batches and returns are two separate lists in this register, so each is checked for its own
    // older row.
    const Rows expiry = rows("pharmacy-expiry", true);
    EXPECT_TRUE(has(column(expiry, "batch_number"), "D2"));
    EXPECT_TRUE(has(column(expiry, "return_number"), "RET-D"));
    EXPECT_TRUE(has(column(rows("pharmacy-controlled"), "medicine_name"), "Default"));
}

using ComplianceEmptyShopTest = ComplianceServiceTest;

// This runs on the plain service fixture, without the seeded shop. The rows are compared as dumped
// text, so an extra key, even an empty one, would fail the test.
TEST_F(ComplianceEmptyShopTest, APackWithoutAProfileStartsWithItsSectionRowAlone)
{
    const Rows ca = service->getReportRows(QStringLiteral("gst-ca-pack"));
    ASSERT_EQ(ca.size(), 1u);
    EXPECT_EQ(ca[0].dump(), R"({"section":"Business profile / owner-entered"})");
    const Rows inspection = service->getReportRows(QStringLiteral("pharmacy-inspection-pack"));
    ASSERT_EQ(inspection.size(), 1u);
    EXPECT_EQ(inspection[0].dump(), R"({"section":"Shop licence / owner-entered"})");

    // Every register of an empty shop is empty but the working row and the readiness table.
    EXPECT_EQ(service->getReportRows(QStringLiteral("gst-gstr3b")).size(), 1u);
    // The readiness table does not depend on the books, so it has its 15 rows even here.
    EXPECT_EQ(service->getReportRows(QStringLiteral("gst-other-returns")).size(), 15u);
    for (const char *reportId : { "gst-gstr1", "gst-hsn-documents", "pharmacy-prescription", "pharmacy-inward",
             "pharmacy-expiry", "gst-purchase-itc", "gst-overview" })
        EXPECT_TRUE(service->getReportRows(QString::fromLatin1(reportId)).empty()) << reportId;
}

} // namespace
} // namespace tarvello::test
