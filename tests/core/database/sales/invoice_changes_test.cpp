// Edit, mark paid, cancel and delete of a sale, with stock, batches and payments in step.
#include "sales_test_support.h"

#include "core/database/database_errors.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Each test starts with five pieces of soap in stock, and the expected figures below count from
// there. The tests change sales through the helper, then read the tables back directly to see that
// stock, batches, payments and status moved together.
class InvoiceChangesTest : public SalesTest
{
protected:
    void SetUp() override
    {
        // GoogleTest calls just the override, so the base set-up has to be called by hand, and
        // before the product is added.
        SalesTest::SetUp();
        addProduct(QStringLiteral("soap"), QStringLiteral("Soap"), 5);
    }
    // Counts the movements of one type over all products, which shows whether stock was returned
    // once, twice or not at all.
    qint64 movements(const char *type)
    {
        return db()
            ->scalar(
                QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE type = ?"), { QString::fromLatin1(type) })
            .toLongLong();
    }
};

// The old line's 3 pieces return to the 2 in stock, which makes 5 available, exactly what the edit
// asks for. Checked against the bare 2, the same edit would be refused.
TEST_F(InvoiceChangesTest, EditPutsOldLinesBackBeforeCheckingTheNewOnes)
{
    helper().insertInvoice(invoice(QStringLiteral("i1"), 300, 0), { line(QStringLiteral("soap"), 3) });
    db()->exec(QStringLiteral("UPDATE products SET current_stock = 2 WHERE id = 'soap'"));
    helper().updateInvoice(invoice(QStringLiteral("i1"), 500, 0), { line(QStringLiteral("soap"), 5) });
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("soap")), 0);
    EXPECT_EQ(movements("sale_reversal"), 1);
    EXPECT_EQ(count(QStringLiteral("invoice_items")), 1);

    // Forces stock below zero: returning the stored line of 5 gives -4 + 5 = 1, the figure the
    // error must report against the 6 requested.
    db()->exec(QStringLiteral("UPDATE products SET current_stock = -4 WHERE id = 'soap'"));
    const QString before = dumpDatabase(*db());
    try {
        helper().updateInvoice(invoice(QStringLiteral("i1"), 600, 0), { line(QStringLiteral("soap"), 6) });
        FAIL();
    } catch (const InsufficientStockException &error) {
        EXPECT_STREQ(error.what(), "Insufficient stock for \"Soap\". Available: 1.0, Requested: 6.0");
    }
    // The old lines go back before the check fails, so an equal dump proves that this return was
    // rolled back too.
    EXPECT_EQ(dumpDatabase(*db()), before);
}

// The sale was paid with 1000 and now totals 800, so 800 - 1000 = -200 is recorded as a payment.
// The edit itself claims 0 paid, yet the invoice ends at 800 paid and nothing due.
TEST_F(InvoiceChangesTest, EditBelowThePaidAmountRecordsTheRefund)
{
    helper().insertInvoice(invoice(QStringLiteral("i1"), 1000, 1000), { line(QStringLiteral("soap"), 1) });
    helper().updateInvoice(invoice(QStringLiteral("i1"), 800, 0), { line(QStringLiteral("soap"), 1) });
    const JsonMap row = invoiceRow(QStringLiteral("i1"));
    EXPECT_DOUBLE_EQ(row["paid_amount"].get<double>(), 800);
    EXPECT_DOUBLE_EQ(row["remaining_amount"].get<double>(), 0);
    EXPECT_EQ(row["status"], "paid");
    const auto refund = db::selectOne(*db(), QStringLiteral("SELECT * FROM invoice_payments WHERE amount < 0"));
    ASSERT_TRUE(refund);
    EXPECT_DOUBLE_EQ((*refund)["amount"].get<double>(), -200);
    EXPECT_EQ((*refund)["note"], "Refund of ₹200.00 issued due to items returned/edited on Invoice #INV-i1");
}

TEST_F(InvoiceChangesTest, EditedStatusFollowsTheStoredPayment)
{
    struct Case
    {
        double paid;
        const char *status;
    };
    // Each edit raises the total to 1000 and claims full payment, but the status must come from
    // the amount stored at insert. In the last case 999.995 is 0.005 short of 1000 and still
    // counts as paid.
    const Case cases[] = { { 500, "partially_paid" }, { 0, "unpaid" }, { 999.995, "paid" } };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("e%1").arg(n++);
        helper().insertInvoice(invoice(id, 800, c.paid), {});
        helper().updateInvoice(invoice(id, 1000, 1000), {});
        EXPECT_EQ(invoiceRow(id)["status"], c.status);
        EXPECT_DOUBLE_EQ(invoiceRow(id)["paid_amount"].get<double>(), c.paid);
    }
}

TEST_F(InvoiceChangesTest, EditOfAnotherShopsInvoiceIsRefused)
{
    helper().insertInvoice(invoice(QStringLiteral("i1"), 100, 0), { line(QStringLiteral("soap"), 1) });
    JsonMap edit = invoice(QStringLiteral("i1"), 100, 0);
    // The stored invoice keeps its own shop; just the edit carries another user_id, and that
    // mismatch is what gets refused.
    edit["user_id"] = "other-shop";
    try {
        helper().updateInvoice(edit, {});
        FAIL();
    } catch (const DatabaseStateError &error) {
        EXPECT_EQ(error.textForm(), QStringLiteral("Bad state: Invoice belongs to a different shop."));
    }
    try {
        // An unknown id fails with its own message instead of being inserted as a new invoice.
        helper().updateInvoice(invoice(QStringLiteral("missing"), 1, 0), {});
        FAIL();
    } catch (const DatabaseException &error) {
        EXPECT_EQ(error.textForm(), QStringLiteral("Exception: Invoice missing not found"));
    }
}

// The batches hold 1 and 4 pieces, 5 together. The sale of 3 names S1, takes its single piece and
// draws the other 2 from S2, leaving 2 there. The cancel puts all 3 back into S1, so the total is
// 5 again although the split differs.
TEST_F(InvoiceChangesTest, CancelReturnsStockOnceToTheNamedBatch)
{
    addBatch(QStringLiteral("b1"), QStringLiteral("soap"), QStringLiteral("S1"), 1, nullptr);
    addBatch(QStringLiteral("b2"), QStringLiteral("soap"), QStringLiteral("S2"), 4, nullptr);
    helper().insertInvoice(invoice(QStringLiteral("i1"), 300, 0),
        { line(QStringLiteral("soap"), 3, QStringLiteral("pcs"), QStringLiteral("Soap [Batch: S1]")) });
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("b2")), 2);
    const qint64 signals = counter();
    helper().cancelInvoice(QStringLiteral("i1"));
    // The second cancel still raises a signal but returns no stock: one reversal is recorded and
    // stock stays at 5, not 8.
    helper().cancelInvoice(QStringLiteral("i1"));
    EXPECT_EQ(counter(), signals + 2);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("soap")), 5);
    EXPECT_DOUBLE_EQ(batchQuantity(QStringLiteral("b1")), 3);
    EXPECT_EQ(movements("sale_reversal"), 1);
    EXPECT_EQ(invoiceRow(QStringLiteral("i1"))["status"], "cancelled");
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT reference FROM inventory_transactions WHERE type = 'Return In'"))
                  .toString(),
        QStringLiteral("Cancelled #INV-i1"));
}

TEST_F(InvoiceChangesTest, DeleteReversesStockPaymentsAndSnapshotTogether)
{
    helper().insertInvoice(invoice(QStringLiteral("i1"), 200, 200), { line(QStringLiteral("soap"), 2) });
    helper().deleteInvoice(QStringLiteral("i1"));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("soap")), 5);
    EXPECT_EQ(count(QStringLiteral("invoices")), 0);
    EXPECT_EQ(count(QStringLiteral("invoice_items")), 0);
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), 0);
    EXPECT_EQ(count(QStringLiteral("compliance_invoice_records")), 0);
    EXPECT_EQ(movements("sale_reversal"), 1);
    // The audit outlives the invoice it describes. Sorting by rowid downwards puts the latest
    // entry first, and scalar reads that one.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT reason FROM compliance_audit ORDER BY rowid DESC")).toString(),
        QStringLiteral("Invoice deleted"));
    const qint64 signals = counter();
    // Deleting an id that does not exist throws nothing and still raises one signal.
    helper().deleteInvoice(QStringLiteral("nothing"));
    EXPECT_EQ(counter(), signals + 1);
}

TEST_F(InvoiceChangesTest, MarkPaidSettlesWhatIsDue)
{
    helper().insertInvoice(invoice(QStringLiteral("i1"), 500, 200), {});
    helper().updateInvoiceStatus(QStringLiteral("i1"), QStringLiteral("paid"));
    // The settling payment is picked out by its note; it must cover what was still due, 500 - 200
    // = 300.
    const auto settle
        = db::selectOne(*db(), QStringLiteral("SELECT * FROM invoice_payments WHERE note = 'Full reridar settled'"));
    ASSERT_TRUE(settle);
    EXPECT_DOUBLE_EQ((*settle)["amount"].get<double>(), 300);
    EXPECT_EQ(invoiceRow(QStringLiteral("i1"))["status"], "paid");

    helper().insertInvoice(invoice(QStringLiteral("i2"), 500, 500), {});
    helper().updateInvoiceStatus(QStringLiteral("i2"), QStringLiteral("paid"));
    EXPECT_DOUBLE_EQ(invoiceRow(QStringLiteral("i2"))["remaining_amount"].get<double>(), 0);
    // The first invoice has two payments, 200 and 300, and the second just its original 500. A
    // fourth row would mean that a zero settlement had been recorded.
    EXPECT_EQ(count(QStringLiteral("invoice_payments")), 3);
}

TEST_F(InvoiceChangesTest, CancelledInvoiceCannotBeMarkedPaid)
{
    helper().insertInvoice(invoice(QStringLiteral("i1"), 500, 500), { line(QStringLiteral("soap"), 1) });
    helper().cancelInvoice(QStringLiteral("i1"));
    // Sets the paid amount directly, once with nothing due and once with 400 due, so the refusal
    // is shown to rest on the cancelled status and not on the balance.
    for (double paid : { 500.0, 100.0 }) {
        db()->execute(QStringLiteral("UPDATE invoices SET paid_amount = ? WHERE id = 'i1'"), { paid });
        EXPECT_THROW(helper().updateInvoiceStatus(QStringLiteral("i1"), QStringLiteral("paid")), DatabaseException);
        EXPECT_THROW(helper().recordInvoicePayment(QStringLiteral("i1"), std::nullopt, QStringLiteral("Cash"), 10),
            DatabaseException);
    }
    EXPECT_EQ(invoiceRow(QStringLiteral("i1"))["status"], "cancelled");
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("soap")), 5);
}

// A draft leaves stock alone until it is marked paid; then its 2 pieces go out, 5 to 3, and its
// full 200 counts as paid.
TEST_F(InvoiceChangesTest, DraftMarkedPaidPostsLikeASale)
{
    helper().insertInvoice(
        invoice(QStringLiteral("d1"), 200, 0, QStringLiteral("draft")), { line(QStringLiteral("soap"), 2) });
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("soap")), 5);
    helper().updateInvoiceStatus(QStringLiteral("d1"), QStringLiteral("paid"));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("soap")), 3);
    EXPECT_EQ(invoiceRow(QStringLiteral("d1"))["status"], "paid");
    EXPECT_DOUBLE_EQ(invoiceRow(QStringLiteral("d1"))["paid_amount"].get<double>(), 200);

    // Saving a draft for 9 pieces works with 3 in stock, because the check comes at posting. The
    // failed posting must leave it a draft.
    helper().insertInvoice(
        invoice(QStringLiteral("d2"), 900, 0, QStringLiteral("draft")), { line(QStringLiteral("soap"), 9) });
    EXPECT_THROW(
        helper().updateInvoiceStatus(QStringLiteral("d2"), QStringLiteral("paid")), InsufficientStockException);
    EXPECT_EQ(invoiceRow(QStringLiteral("d2"))["status"], "draft");
}

TEST_F(InvoiceChangesTest, StatusChangeRefusesScheduledDraftsAndOtherShops)
{
    addProduct(QStringLiteral("alpr"), QStringLiteral("Alprazolam"), 5);
    // This rule row is what makes the product need prescription details. A plain status change has
    // none to give, so the draft cannot be posted that way.
    db()->exec(QStringLiteral(
        "INSERT INTO compliance_product_rules VALUES ('local_default_user', 'alpr', '[\"H1\"]', 'r', 'x')"));
    helper().insertInvoice(
        invoice(QStringLiteral("d1"), 100, 0, QStringLiteral("draft")), { line(QStringLiteral("alpr"), 1) });
    try {
        helper().updateInvoiceStatus(QStringLiteral("d1"), QStringLiteral("paid"));
        FAIL();
    } catch (const DatabaseStateError &error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("Open and save this draft with prescription details before posting."));
    }
    // Signing in switches the current shop, so the same draft now belongs to another one. The
    // message changes to "not found", which shows that the shop is checked before the prescription
    // rule.
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("signed-in"));
    try {
        helper().updateInvoiceStatus(QStringLiteral("d1"), QStringLiteral("paid"));
        FAIL();
    } catch (const DatabaseStateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invoice not found in this shop."));
    }
}

} // namespace
} // namespace tarvello::test
