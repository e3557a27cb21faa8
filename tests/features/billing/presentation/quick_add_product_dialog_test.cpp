// "Quick Add & Bill" from the keyboard: the product is stored with its opening stock and
// billed; a failed store keeps the dialog and its entries; the rules show under the fields.
#include "core/services/security/staff_session.h"
#include "database_test_support.h"
#include "features/billing/domain/billing_cart.h"
#include "features/billing/presentation/dialogs/quick_add_product_dialog.h"
#include "support/screenshots.h"
#include "support/staff_member.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class QuickAddProductDialogTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        // Qt reports a focus widget only within an active window, and the helpers below send their
        // keys to that widget.
        QApplication::setActiveWindow(host.get());
    }
    void TearDown() override
    {
        // The host window goes before the base fixture is torn down.
        host.reset();
        DatabaseTest::TearDown();
    }
    // The hooks write into the fixture, so a test can tell how often a reload was asked for and
    // what success text was shown.
    QuickAddProductDialog *open(QuickAddProductDialog::Store store)
    {
        QuickAddHooks hooks;
        hooks.store = std::move(store);
        hooks.reloadProducts = [this] { ++reloads; };
        hooks.showSuccess = [this](const QString &text) { message = text; };
        return showQuickAddProductDialog(host.get(), QStringLiteral("8901234567"), cart, hooks);
    }
    // The dialog shows with the name field focused.
    static void waitShown(QuickAddProductDialog *dialog)
    {
        QTRY_VERIFY(dialog->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() == dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit")));
    }
    // Types into the focused field, then Tab to the next.
    static void typeAndTab(const QString &text)
    {
        QTest::keyClicks(QApplication::focusWidget(), text);
        // The focus is read again for the Tab, so typing into one field and moving on work without
        // naming any field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    std::unique_ptr<QWidget> host;
    BillingCart cart;
    int reloads = 0;
    QString message;
};

} // namespace

TEST_F(QuickAddProductDialogTest, StoresTheProductAndBillsItFromTheKeyboard)
{
    // A guarded pointer, because the dialog may be deleted once it closes; it then turns null, and
    // the waits below accept either a deleted or a hidden dialog.
    QPointer<QuickAddProductDialog> dialog = open(databaseQuickAddStore(host.get()));
    waitShown(dialog);
    saveScreenshot(dialog, QStringLiteral("quick_add_product_dialog"));
    typeAndTab(QStringLiteral("Kaju 250g"));
    typeAndTab(QStringLiteral("240"));
    // The quantity field already holds 1. Selecting it makes the typed 2 replace that value
    // instead of joining it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    typeAndTab(QStringLiteral("2")); // Bill Qty
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // from the cost field: the default button
    QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    ASSERT_EQ(cart.size(), 1);
    EXPECT_EQ(cart.lines()[0].item.itemNameSnapshot, QStringLiteral("Kaju 250g"));
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.quantity, 2.0);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.unitPrice, 240.0);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(message, QStringLiteral("✓ \"Kaju 250g\" added to Inventory & Bill!"));
    const auto rows
        = db()->select(QStringLiteral("SELECT name, barcode, sku, current_stock, purchase_price FROM products"));
    ASSERT_EQ(rows.size(), 1u);
    // The code the dialog was opened with is stored both as the barcode and as the SKU.
    EXPECT_EQ(rows[0].value(1).toString(), QStringLiteral("8901234567"));
    EXPECT_EQ(rows[0].value(2).toString(), QStringLiteral("8901234567"));
    // The opening stock is the quantity billed, 2. A line in the cart has not taken anything from
    // it yet.
    EXPECT_DOUBLE_EQ(rows[0].value(3).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(rows[0].value(4).toDouble(), 240.0); // no cost typed: the selling price
}

TEST_F(QuickAddProductDialogTest, AFailedStoreKeepsTheDialogAndItsEntries)
{
    int stores = 0;
    QPointer<QuickAddProductDialog> dialog
        = open([&stores](const Product &, double, std::function<void(QString)> done) {
              ++stores;
              // A text passed to done means failure. It is reported at once, before the store
              // function returns, so the dialog must cope with an answer that comes that early.
              done(QStringLiteral("Exception: database is locked"));
          });
    waitShown(dialog);
    typeAndTab(QStringLiteral("Kaju"));
    typeAndTab(QStringLiteral("240"));
    // Pressed in the quantity field, with its prefilled value left alone; Enter saves from here
    // too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(stores, 1);
    // Stops before the dialog is used below if it has been deleted.
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("errorLabel"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Error saving product: Exception: database is locked"));
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->text(), QStringLiteral("Kaju"));
    EXPECT_TRUE(cart.isEmpty());
    // No reload is asked for, since nothing new was stored.
    EXPECT_EQ(reloads, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // Cancel: nothing billed
    QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    EXPECT_TRUE(cart.isEmpty());
}

TEST_F(QuickAddProductDialogTest, RulesShowUnderTheFieldsAndNothingIsStored)
{
    int stores = 0;
    // This store only counts and never answers, as the rules should stop the entry before it is
    // called.
    QPointer<QuickAddProductDialog> dialog
        = open([&stores](const Product &, double, std::function<void(QString)>) { ++stores; });
    waitShown(dialog);
    // Leaves the name empty and moves on to the price, so a single Enter has two rules to report.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto *nameError = dialog->findChild<QLabel *>(QStringLiteral("nameErrorLabel"));
    auto *priceError = dialog->findChild<QLabel *>(QStringLiteral("priceErrorLabel"));
    ASSERT_NE(nameError, nullptr);
    ASSERT_NE(priceError, nullptr);
    QTRY_VERIFY(nameError->isVisible());
    EXPECT_EQ(nameError->text(), QStringLiteral("Please enter product name"));
    // Not waited for: both messages have to appear together, not one after the other.
    EXPECT_TRUE(priceError->isVisible());
    EXPECT_EQ(priceError->text(), QStringLiteral("Valid price"));
    EXPECT_EQ(stores, 0);
    // Enter was pressed in the price field, yet the focus goes back to the first field that is
    // wrong, the name.
    EXPECT_EQ(QApplication::focusWidget(), dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit")));
    saveScreenshot(dialog, QStringLiteral("quick_add_product_dialog_errors"));
}

// A member who may add stock but not see purchase rates is not asked for a cost: Tab goes
// from the quantity to the button, and the product takes its selling price as its cost.
TEST_F(QuickAddProductDialogTest, WithoutPurchaseRatesNoCostIsAskedOrStored)
{
    const OwnerAgain ownerAgain;
    ASSERT_TRUE(signInRavi({ { StaffSession::kEditInventory, true }, { StaffSession::kViewPurchasePrice, false } }));

    QPointer<QuickAddProductDialog> dialog = open(databaseQuickAddStore(host.get()));
    waitShown(dialog);
    // The field must not exist at all; one that was merely hidden would still be found here.
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("costLineEdit")), nullptr);
    // Hidden labels are searched as well, and case is ignored, so neither "Cost" nor "purchase
    // cost" could slip past.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("cost"), Qt::CaseInsensitive))
            << label->text().toStdString();
    saveScreenshot(dialog, QStringLiteral("quick_add_product_dialog_staff"));
    typeAndTab(QStringLiteral("Kaju 250g"));
    typeAndTab(QStringLiteral("240"));
    // An empty text sends no keys, just the Tab, so the quantity keeps its 1 and the stock stored
    // below is 1.
    typeAndTab(QString()); // Bill Qty stays 1
    // With no cost field in the tab order, the button comes straight after the quantity.
    EXPECT_EQ(QApplication::focusWidget(), dialog->findChild<QPushButton *>(QStringLiteral("saveButton")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    ASSERT_EQ(cart.size(), 1);
    const auto rows = db()->select(QStringLiteral("SELECT purchase_price, selling_price, current_stock FROM products"));
    ASSERT_EQ(rows.size(), 1u);
    // The cost is stored as 240, the selling price, although this member was never asked for one.
    EXPECT_DOUBLE_EQ(rows[0].value(0).toDouble(), 240.0);
    EXPECT_DOUBLE_EQ(rows[0].value(1).toDouble(), 240.0);
    EXPECT_DOUBLE_EQ(rows[0].value(2).toDouble(), 1.0);
}
