// Customer payments with change, supplier payments with notes, and the payment lists.
#include "sales_test_support.h"

#include "core/database/database_errors.h"

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Covers money recorded against bills that already exist. Each test seeds rows, directly or
// through helper(), makes a payment call and reads the tables back. Invoice and supplier payments
// share one rule, that no more than what is due is applied, but differ in the rest: an invoice
// payment returns the excess as change, while a supplier payment drops it. The list test checks
// which stored payments a contact id and a name select.
class PaymentsTest : public SalesTest
{
protected:
    // Writes the bill by plain SQL, so no payment row exists until a test makes one. The remaining
    // amount is derived: 1000 billed with 900 paid leaves 100. Status starts as 'unpaid' whatever
    // was paid, so another status read later must come from the call under test. A null notes
    // string is bound as SQL NULL.
    void addPurchase(const QString &id, double total, double paid, const QString &notes = QString())
    {
        db()->execute(
            QStringLiteral("INSERT INTO purchases (id, supplier_id, supplier_name, date, created_at, total_amount, "
                           "paid_amount, remaining_amount, status, notes) VALUES (?, 's1', 'Mehta', 'd', 'c', ?, ?, ?, "
                           "'unpaid', ?)"),
            { id, total, paid, total - paid, notes.isNull() ? QVariant() : QVariant(notes) });
    }
    // An unknown id gives an empty object, so a field looked up on it is null and the check fails,
    // rather than an empty optional being read.
    JsonMap purchaseRow(const QString &id)
    {
        return db::selectOne(*db(), QStringLiteral("SELECT * FROM purchases WHERE id = ?"), { id })
            .value_or(JsonMap::object());
    }
};

TEST_F(PaymentsTest, InvoicePaymentsApplyWhatIsDueAndHandBackTheChange)
{
    struct Case
    {
        double paid;
        double amount;
        double applied;
        double change;
        const char *status;
        const char *note;
    };
    // Applied is the smaller of the amount and what is due on 1000. With 400 paid, 600 is due, so
    // 1000 tendered gives 600 applied and 400 change. On a settled bill all 50 comes back, yet a
    // payment row of 0 is still written. In the last case 0.005 stays open and the status is still
    // "paid". The note mentions tender and change only where there is change.
    const Case cases[] = {
        { 400, 1000, 600, 400, "paid", "Payment received for Invoice #INV-c0 (Tendered: ₹1000.00, Change: ₹400.00)" },
        { 400, 100, 100, 0, "partially_paid", "Payment received for Invoice #INV-c1" },
        { 1000, 50, 0, 50, "paid", "Payment received for Invoice #INV-c2 (Tendered: ₹50.00, Change: ₹50.00)" },
        { 0, 999.995, 999.995, 0, "paid", "Payment received for Invoice #INV-c3" },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QStringLiteral("c%1").arg(n++);
        // Inserted with nothing paid, so posting adds no payment row of its own; the paid amount
        // is then set by SQL. The one row found below is therefore the payment under test.
        helper().insertInvoice(invoice(id, 1000, 0), {});
        db()->execute(QStringLiteral("UPDATE invoices SET paid_amount = ? WHERE id = ?"), { c.paid, id });
        EXPECT_NEAR(helper().recordInvoicePayment(id, std::nullopt, QStringLiteral("UPI"), c.amount), c.change, 1e-9);
        EXPECT_EQ(invoiceRow(id)["status"], c.status);
        const auto payment
            = db::selectOne(*db(), QStringLiteral("SELECT * FROM invoice_payments WHERE invoice_id = ?"), { id });
        ASSERT_TRUE(payment);
        EXPECT_NEAR((*payment)["amount"].get<double>(), c.applied, 1e-9);
        EXPECT_EQ((*payment)["note"], c.note);
    }
    // A zero amount and an unknown invoice both return 0 change instead of throwing.
    EXPECT_EQ(helper().recordInvoicePayment(QStringLiteral("c0"), std::nullopt, QStringLiteral("Cash"), 0), 0);
    EXPECT_EQ(helper().recordInvoicePayment(QStringLiteral("missing"), std::nullopt, QStringLiteral("Cash"), 5), 0);
}

TEST_F(PaymentsTest, SupplierPaymentsStopAtTheBillAndNoteTheirDetail)
{
    // Only 100 is still due, so of the 500 offered just 100 is applied and the paid amount stops
    // at 1000.
    addPurchase(QStringLiteral("p1"), 1000, 900);
    helper().recordPurchasePayment(std::nullopt, QStringLiteral("Cash"), QStringLiteral("p1"), std::nullopt, 500);
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("p1"))["paid_amount"].get<double>(), 1000);
    EXPECT_EQ(purchaseRow(QStringLiteral("p1"))["status"], "paid");
    EXPECT_TRUE(
        purchaseRow(QStringLiteral("p1"))["notes"].is_null() || purchaseRow(QStringLiteral("p1"))["notes"] == "");
    // The bill is settled by now. Unlike an invoice, it gets no zero row for a further payment, so
    // the list below still holds the single payment of 100.
    helper().recordPurchasePayment(std::nullopt, QStringLiteral("Cash"), QStringLiteral("p1"), std::nullopt, 300);
    // The supplier id alone is enough to find the payment; the name passed matches nothing stored.
    const auto payments = helper().getPurchasePayments(QStringLiteral("s1"), QStringLiteral("ignored"));
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_DOUBLE_EQ(payments[0]["amount"].get<double>(), 100);

    addPurchase(QStringLiteral("p2"), 1000, 0, QStringLiteral("Bill 7"));
    // The reference and the remark are both trimmed and joined with a bullet, and the new text
    // goes on its own line after "Bill 7" instead of replacing it.
    helper().recordPurchasePayment(
        QStringLiteral(" part "), QStringLiteral("UPI"), QStringLiteral("p2"), QStringLiteral("  UTR99  "), 100);
    EXPECT_EQ(purchaseRow(QStringLiteral("p2"))["notes"],
        "Bill 7\r\nPayment of ₹100.00 via UPI (Ref: UTR99 • part) on 01/04/2026");
    EXPECT_EQ(purchaseRow(QStringLiteral("p2"))["status"], "partially_paid");
}

TEST_F(PaymentsTest, PaidAmountSetDirectlyIsHeldToTheBill)
{
    addPurchase(QStringLiteral("p1"), 1000, 0);
    // The amount here is the new paid total, not an addition. Zero turns the seeded 'unpaid' into
    // "pending".
    helper().updatePurchasePaymentStatus(std::nullopt, QStringLiteral("Cash"), QStringLiteral("p1"), 0);
    EXPECT_EQ(purchaseRow(QStringLiteral("p1"))["status"], "pending");
    // 1200 is cut to the bill's 1000, leaving 0 remaining. The correction sets the bill's own
    // figures and writes no purchase_payments row, as the last check shows.
    helper().updatePurchasePaymentStatus(QStringLiteral("settled"), QStringLiteral("Cash"), QStringLiteral("p1"), 1200);
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("p1"))["paid_amount"].get<double>(), 1000);
    EXPECT_DOUBLE_EQ(purchaseRow(QStringLiteral("p1"))["remaining_amount"].get<double>(), 0);
    EXPECT_EQ(purchaseRow(QStringLiteral("p1"))["notes"], "settled");
    EXPECT_EQ(count(QStringLiteral("purchase_payments")), 0);
}

TEST_F(PaymentsTest, InvoicePaymentListsMatchByContactOrName)
{
    // Row 'a' carries contact c1 under another name, 'b' has no contact and can match only by
    // name, and 'c' belongs to c2.
    db()->exec(QStringLiteral(
        "INSERT INTO invoice_payments (id, invoice_id, contact_id, customer_name, amount, date, created_at) VALUES "
        " ('a', 'i', 'c1', 'Other', 1, '2026-01-01', 'x'), ('b', 'i', NULL, 'RAVI', 1, '2026-02-01', 'x'),"
        " ('c', 'i', 'c2', 'Else', 1, '2026-03-01', 'x')"));
    // 'a' matches by contact and 'b' by name, whatever the case. With an empty name only 'a' is
    // left.
    EXPECT_EQ(helper().getInvoicePayments(QStringLiteral("c1"), QStringLiteral("ravi")).size(), 2u);
    EXPECT_EQ(helper().getInvoicePayments(QStringLiteral("c1"), QString()).size(), 1u);
    // An empty contact id lifts the filter altogether, name included, so all three rows come back.
    // The March row is first because the list runs newest first.
    const auto all = helper().getInvoicePayments(QString(), QStringLiteral("ravi"));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["id"], "c");
}

} // namespace
} // namespace tarvello::test

namespace tarvello::test {
namespace {

// Adds nothing to SalesTest but a suite name of its own; the bill is inserted by hand because
// addPurchase belongs to the other fixture.
class PaymentFailureTest : public SalesTest
{
};

TEST_F(PaymentFailureTest, PaymentRowThatCannotBeWrittenFailsTheWholePayment)
{
    // With the payments table gone, the payment row cannot be inserted while the purchases row can
    // still be updated. A paid amount of 0 afterwards shows that neither half was kept.
    db()->exec(QStringLiteral("INSERT INTO purchases (id, supplier_id, date, created_at, total_amount, paid_amount) "
                              "VALUES ('p1', 's1', 'd', 'c', 1000, 0);"
                              "DROP TABLE purchase_payments;"));
    const qint64 signals = counter();
    EXPECT_THROW(
        helper().recordPurchasePayment(std::nullopt, QStringLiteral("Cash"), QStringLiteral("p1"), std::nullopt, 100),
        std::exception);
    EXPECT_DOUBLE_EQ(db()->scalar(QStringLiteral("SELECT paid_amount FROM purchases WHERE id = 'p1'")).toDouble(), 0);
    // A payment that failed must not be announced as a change either.
    EXPECT_EQ(counter(), signals);
}

} // namespace
} // namespace tarvello::test
