// A purchase bill's stock reaches every screen as the program wires it, by keyboard only:
// the counter that refused an out-of-stock item takes it after the bill is saved on the
// purchase screen, and the inventory list shows the new stock, with nothing reloaded by hand.
#include "app/screen_registry.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/widgets/product_card.h"
#include "features/parties/presentation/pages/add_purchase_screen.h"
#include "support/root_view_at.h"

#include "parties_fixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Drives one product from no stock to a sale in the full program window, over a real test
// database. SetUp puts a signed-in session in place and registers the screens before the test
// opens the window; from then on the test moves with the router and reads whichever screen is
// current through page(). The stock travels from the purchase bill to the products table, from
// there to the product bloc, and then to the counter and the inventory cards, and the test waits
// at each of these stages in turn.
class PurchaseStockFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        registerScreens();
    }
    void TearDown() override
    {
        // The window goes first, while the session and the database its screens use are still in
        // place.
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    RouterService *router() const { return RouterService::router(); }
    // The cast gives null while another type of page is current, so waiting on page<T>() is also
    // how the test waits for a route to arrive.
    template<typename T> T *page() const { return qobject_cast<T *>(router()->currentPage()); }
    static void typeInto(QLineEdit *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        // Selecting all and deleting first makes the text replace a prefilled value: a field
        // holding 1 ends as 24, not 124.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // A wedge scanner: the code's keys in one burst, then Enter, into whatever has focus.
    void scan(const QString &code)
    {
        // Qt reports a focus widget only within the active window; without one the keys fall back
        // to the window itself.
        QApplication::setActiveWindow(app.get());
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : app.get();
        QTest::keyClicks(target, code);
        // Focus is looked up again because the code's keys may have moved it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : app.get(), Qt::Key_Return);
    }
    // Returns -1 both before a list is loaded and when the id is absent, so a missing product
    // can't pass for one with zero stock.
    double loadedStock(const char *id) const
    {
        if (const ProductsLoaded *loaded = app->productBloc()->loaded())
            for (const Product &p : loaded->products)
                if (p.id == QLatin1String(id))
                    return p.currentStock;
        return -1;
    }

    std::unique_ptr<TarvelloApp> app;
};

TEST_F(PurchaseStockFlowTest, ASavedPurchaseIsSoldAtTheCounterAndShownInTheList)
{
    JsonMap soap = JsonMap::object();
    soap["id"] = "soap";
    soap["name"] = "Lux Soap";
    soap["unit"] = "pcs";
    soap["barcode"] = "8901030";
    soap["selling_price"] = 40.0;
    soap["purchase_price"] = 30.0;
    soap["created_at"] = "2026-01-01T09:00:00.000";
    helper().insertProduct(soap, 0);

    app = openRootViewAt(QStringLiteral("/finance/add"), QSize { 1280, 860 });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    // The counter finds products in the loaded store, so a scan before loading would test an
    // unknown code rather than an item out of stock.
    QTRY_VERIFY(page<AddInvoiceScreen>() && app->productBloc()->loaded());
    AddInvoiceScreen *counter = page<AddInvoiceScreen>();
    scan(q("8901030"));
    EXPECT_TRUE(counter->bill().cart.lines().isEmpty());
    EXPECT_TRUE(counter->lastMessage().text.contains(q("Out of Stock"))) << counter->lastMessage().text.toStdString();

    router()->go(QStringLiteral("/finance/purchases/add"));
    QTRY_VERIFY(page<AddPurchaseScreen>());
    auto *entry = page<AddPurchaseScreen>();
    typeInto(entry->findChild<QLineEdit *>(q("supplierNameLineEdit")), q("Navkar Distributors"));
    auto *product = entry->findChild<QComboBox *>(q("productComboBox"));
    ASSERT_NE(product, nullptr);
    product->setFocus();
    QTest::keyClick(product, Qt::Key_Down);
    ASSERT_EQ(product->currentIndex(), 0);
    auto *quantity = entry->findChild<QLineEdit *>(q("quantityLineEdit"));
    typeInto(quantity, q("24"));
    // Enter in the quantity field adds the line to the bill; the save below needs that line.
    QTest::keyClick(quantity, Qt::Key_Return);
    ASSERT_EQ(entry->lines().size(), 1);
    auto *save = entry->findChild<QPushButton *>(q("savePurchaseButton"));
    ASSERT_NE(save, nullptr);
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Space);
    // The save is polled in the table before the store is checked, so a failure tells an unsaved
    // bill from a store that did not follow.
    QTRY_COMPARE(db()->scalar(q("SELECT current_stock FROM products WHERE id = 'soap'")).toDouble(), 24.0);

    // The store follows the purchase's change signal; the counter reads the store.
    QTRY_COMPARE(loadedStock("soap"), 24.0);
    router()->go(QStringLiteral("/finance/add"));
    QTRY_VERIFY(page<AddInvoiceScreen>());
    // Navigation may have replaced the earlier counter, so its old pointer is not used again.
    counter = page<AddInvoiceScreen>();
    scan(q("8901030"));
    ASSERT_EQ(counter->bill().cart.lines().size(), 1) << counter->lastMessage().text.toStdString();
    EXPECT_EQ(counter->bill().cart.lines().front().product->id, q("soap"));

    router()->go(QStringLiteral("/items"));
    QTRY_VERIFY(page<ProductListScreen>());
    auto *list = page<ProductListScreen>();
    QTRY_VERIFY(!list->cards().isEmpty());
    // Soap is the one product inserted, so the first card is its card, and the figure is the one
    // the card holds, not a fresh query.
    EXPECT_DOUBLE_EQ(list->cards().front()->product().currentStock, 24.0);
}

} // namespace
