// The ledger's money dialogs saved as they open, on the business database: each offers
// the exact due, so a bill saved untouched ends settled (or, for an edit, unchanged) and
// never a few paise short.
#include "core/models/invoice.h"
#include "database_test_support.h"
#include "features/parties/domain/ledger_rules.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/dialogs/ledger_dialogs.h"
#include "support/screenshots.h"
#include "support/signed_in_session.h"

#include "core/services/auth_session.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// One fixed stamp serves as the date and creation time of the rows written here, so no check
// depends on the clock.
constexpr const char *kDate = "2026-03-10T11:00:00.000";

// Puts one customer, `c1`, and one vendor, `v1`, into the test database with a signed-in session.
// The dialogs write through the repository and the tests read the result back, so a check sees
// what was stored and not what a dialog believes.
class ExactMoneyTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the insert below already needs `db()`.
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        db()->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, created_at) VALUES "
                                     "('c1', 'local_default_user', 'Kavita', 'customer', ?), "
                                     "('v1', 'local_default_user', 'Navkar', 'vendor', ?)"),
            { QString::fromLatin1(kDate), QString::fromLatin1(kDate) });
    }
    void TearDown() override
    {
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    // Writes invoice `i1` with nothing paid and the whole total remaining. The id is fixed, so a
    // test that loops has to delete the old row before calling this again.
    void addInvoice(double total)
    {
        db()->execute(QStringLiteral("INSERT INTO invoices (id, user_id, invoice_number, date, contact_id, "
                                     "customer_name, subtotal, total_amount, paid_amount, remaining_amount, status, "
                                     "created_at) VALUES ('i1', 'local_default_user', 'INV-0001', ?, 'c1', 'Kavita', "
                                     "?, ?, 0, ?, 'unpaid', ?)"),
            { QString::fromLatin1(kDate), total, total, total, QString::fromLatin1(kDate) });
    }
    // Writes bill `b1`, deriving the remainder from the two amounts: a total of 199.40 with 100.40
    // paid leaves 99. The status is stored as given, so the caller must pass one that agrees with
    // the amounts.
    void addBill(double total, double paid, const char *status)
    {
        db()->execute(QStringLiteral("INSERT INTO purchases (id, user_id, supplier_id, supplier_name, date, "
                                     "reference_number, status, subtotal, total_amount, paid_amount, "
                                     "remaining_amount, payment_method, created_at) VALUES ('b1', "
                                     "'local_default_user', 'v1', 'Navkar', ?, 'B-9', ?, ?, ?, ?, ?, 'Cash', ?)"),
            { QString::fromLatin1(kDate), QString::fromLatin1(status), total, total, paid, total - paid,
                QString::fromLatin1(kDate) });
    }
    // Reads the bill through the repository, so the dialogs get the same kind of row the program
    // would hand them. If `b1` is not there the result is an empty map.
    JsonMap bill()
    {
        for (const JsonMap &r : databasePartiesRepository()->getPurchases()) {
            if (readString(r, "id") == QLatin1String("b1"))
                return r;
        }
        return JsonMap();
    }
    // The dialog shown, its amount field focused, and Return pressed as the keyboard
    // does; true once the books took the write and the dialog closed.
    static bool saveAsOffered(LedgerMoneyDialog *dialog, const char *field)
    {
        // `show()` returns at once, where `exec()` would hold the test inside the dialog before it
        // could send a key.
        dialog->show();
        QApplication::setActiveWindow(dialog);
        if (!QTest::qWaitForWindowExposed(dialog))
            return false;
        auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(field));
        if (!edit)
            return false;
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return);
        // Keeps events running while it waits, for at most five seconds. A refused save never sets
        // the result to Accepted, so it ends as false here and fails the caller's assertion.
        return QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, 5000);
    }
};

struct Case
{
    double amount;
    // What the amount field holds: two decimals, no symbol and no thousands separator.
    const char *text;
    // The same amount as a label shows it. It has the rupee sign, so it must be read as UTF-8 and
    // not Latin-1.
    const char *shown;
};
// The paise lie on both sides of half a rupee: rounded to whole rupees, 100.40 would fall to 100
// and leave 0.40 owing, while 100.60 would rise to 101. The last case also tells the plain field
// text from the grouped label.
const Case kCases[] = {
    { 100.40, "100.40", "₹100.40" },
    { 100.60, "100.60", "₹100.60" },
    { 600.40, "600.40", "₹600.40" },
    { 1234.40, "1234.40", "₹1,234.40" },
};

} // namespace

TEST_F(ExactMoneyTest, AReceiptSavedAsOfferedSettlesTheInvoice)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.text);
        // Payments and invoices of the previous case go first, so `i1` can be written again and
        // the checks see this case alone.
        db()->execute(QStringLiteral("DELETE FROM invoice_payments"), {});
        db()->execute(QStringLiteral("DELETE FROM invoices"), {});
        addInvoice(c.amount);
        Invoice invoice;
        invoice.id = q("i1");
        invoice.invoiceNumber = q("INV-0001");
        invoice.totalAmount = c.amount;
        invoice.remainingAmount = c.amount;
        ReceivePaymentDialog dialog(nullptr, databasePartiesRepository(), invoice, c.amount);
        EXPECT_EQ(dialog.findChild<QLineEdit *>(q("amountLineEdit"))->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(
            dialog.findChild<QLabel *>(q("pendingDueLabel"))->text(), q("Pending Due: ") + QString::fromUtf8(c.shown));
        // Exact comparison works because both sides come from the same literal. It limits the
        // screenshot to the first case.
        if (c.amount == 100.40) {
            dialog.show();
            saveScreenshot(&dialog, QStringLiteral("parties_receive_payment_paise"));
        }
        ASSERT_TRUE(saveAsOffered(&dialog, "amountLineEdit"));
        const auto status = db()->scalar(QStringLiteral("SELECT status FROM invoices WHERE id = 'i1'"), {});
        EXPECT_EQ(status.toString(), q("paid"));
        // The tolerance is a tenth of a paisa: it absorbs binary rounding, yet a single paisa left
        // owing fails.
        EXPECT_NEAR(
            db()->scalar(QStringLiteral("SELECT remaining_amount FROM invoices WHERE id = 'i1'"), {}).toDouble(), 0,
            0.001);
        // The message repeats the amount ungrouped, as in the field, and names the payment method
        // the dialog starts with, since the test never touches it.
        EXPECT_EQ(dialog.successMessage(),
            QStringLiteral("₹") + QString::fromLatin1(c.text)
                + QStringLiteral(" received via Credit! Reridar updated."));
    }
}

TEST_F(ExactMoneyTest, ASupplierPaymentSavedAsOfferedSettlesTheBill)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.text);
        db()->execute(QStringLiteral("DELETE FROM purchase_payments"), {});
        db()->execute(QStringLiteral("DELETE FROM purchases"), {});
        addBill(c.amount, 0, "pending");
        // The dialog gets only the bill's row, so the amount it offers has to come from there.
        PaySupplierDialog dialog(nullptr, databasePartiesRepository(), bill());
        EXPECT_EQ(dialog.findChild<QLineEdit *>(q("amountLineEdit"))->text(), QString::fromLatin1(c.text));
        ASSERT_TRUE(saveAsOffered(&dialog, "amountLineEdit"));
        const JsonMap after = bill();
        EXPECT_EQ(readString(after, "status"), q("paid"));
        EXPECT_NEAR(readDouble(after, "remaining_amount"), 0, 0.001);
        // The paid amount must equal the due itself, so settling the bill by status alone would
        // not pass.
        EXPECT_DOUBLE_EQ(readDouble(after, "paid_amount"), c.amount);
        EXPECT_EQ(dialog.successMessage(),
            QStringLiteral("Payment of ₹") + QString::fromLatin1(c.text)
                + QStringLiteral(" recorded via UPI! Due deducted."));
    }
}

TEST_F(ExactMoneyTest, AnUntouchedPaymentEditLeavesTheBillAsItWas)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.text);
        // Each amount is tried on a settled bill and on one with 99 still owing, because an
        // untouched edit must keep either state.
        for (const double extra : { 0.0, 99.0 }) {
            db()->execute(QStringLiteral("DELETE FROM purchases"), {});
            const bool settled = extra == 0;
            // For 100.40 the second round stores a total of 199.40 with 100.40 paid. The field
            // must then offer the 100.40 already paid, not the 99 still due.
            addBill(c.amount + extra, c.amount, settled ? "paid" : "partially_paid");
            AdjustPurchasePaymentDialog dialog(nullptr, databasePartiesRepository(), bill());
            EXPECT_EQ(dialog.findChild<QLineEdit *>(q("paidLineEdit"))->text(), QString::fromLatin1(c.text));
            ASSERT_TRUE(saveAsOffered(&dialog, "paidLineEdit"));
            const JsonMap after = bill();
            EXPECT_EQ(readString(after, "status"), settled ? q("paid") : q("partially_paid"));
            EXPECT_DOUBLE_EQ(readDouble(after, "paid_amount"), c.amount);
            EXPECT_NEAR(readDouble(after, "remaining_amount"), extra, 0.001);
        }
    }
}

TEST_F(ExactMoneyTest, HalfTheDueIsHalfToThePaisa)
{
    // An odd number of paise has no exact half: 100.41 / 2 is 50.205, and the button has to offer
    // 50.21.
    addBill(100.41, 0, "pending");
    PaySupplierDialog dialog(nullptr, databasePartiesRepository(), bill());
    auto *amount = dialog.findChild<QLineEdit *>(q("amountLineEdit"));
    auto *half = dialog.findChild<QWidget *>(q("halfDueButton"));
    ASSERT_NE(half, nullptr);
    // Focus and Space work the button as the keyboard would. The dialog is never saved, as only
    // the offered text matters here.
    half->setFocus(Qt::TabFocusReason);
    QTest::keyClick(half, Qt::Key_Space);
    EXPECT_EQ(amount->text(), q("50.21"));
}

// Needs no fixture, since it only formats numbers. Paise appear with two decimals when there are
// some, a whole amount such as 1500 drops them, and a minus sign goes before the rupee sign.
TEST(LedgerMoney, ARowOwingPaiseReadsThePaise)
{
    EXPECT_EQ(ledger::money(0.40), q("₹0.40"));
    EXPECT_EQ(ledger::money(100.40), q("₹100.40"));
    EXPECT_EQ(ledger::money(1500), q("₹1,500"));
    EXPECT_EQ(ledger::money(-0.40), q("-₹0.40"));
}
