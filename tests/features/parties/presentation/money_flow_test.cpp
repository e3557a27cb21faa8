// Money in and out as the program wires it, through the router and the business
// database, by keyboard only: a purchase bill of three lines with a new supplier, paid
// from the purchase list; an expense recorded from universal search; and a bill whose
// new supplier is stored with it or not at all.
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/models/product.h"
#include "core/presentation/app_back_button.h"
#include "core/presentation/tarvello_app.h"
#include "core/presentation/universal_search_dialog.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/parties/domain/ledger_rules.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "features/parties/presentation/dialogs/ledger_dialogs.h"
#include "features/parties/presentation/pages/add_expense_screen.h"
#include "features/parties/presentation/pages/add_purchase_screen.h"
#include "features/parties/presentation/pages/purchases_list_screen.h"
#include "support/memory_settings_storage.h"
#include "support/root_view_at.h"

#include "parties_fixture.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the whole application window over the test database. Tests move through pages by keys or
// the router, then compare what the widgets show with what SQL finds in the tables.
class MoneyFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        // The screens have to be registered before `start()` opens a location, or the router would
        // have no page to show for it.
        registerScreens();
    }
    void TearDown() override
    {
        // The window goes first, while the session and the database its pages work with are still
        // in place.
        app.reset();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    void start(const QString &location)
    {
        app = openRootViewAt(location, QSize { 1280, 860 });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    // Stores a product with an opening stock of 5 pcs, selling at twice its cost. Tests rely on
    // that 5, both in the picker's text and in the stock after a purchase.
    void addProduct(const char *id, const char *name, double cost, double taxRate)
    {
        Product p;
        p.id = QString::fromLatin1(id);
        p.name = QString::fromLatin1(name);
        p.unit = QStringLiteral("pcs");
        p.sellingPrice = cost * 2;
        p.purchasePrice = cost;
        p.taxRate = taxRate;
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        p.updatedAt = p.createdAt;
        helper().insertProduct(p.toMap(), 5);
    }
    RouterService *router() const { return RouterService::router(); }
    // Gives null while a page of another type is current, so tests poll it to learn that
    // navigation has arrived. The pointer belongs to the router's current page and should be
    // fetched again after moving on.
    template<typename T> T *page() const { return qobject_cast<T *>(router()->currentPage()); }
    static void press(QWidget *widget, Qt::Key key = Qt::Key_Space)
    {
        // A fatal assertion in a helper returns from the helper only; the test itself carries on
        // after the failure is recorded.
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key);
    }
    // Replaces the text by real key presses, because `setText()` would not emit `textEdited` and a
    // form could not tell it from its own updates. An empty `text` just clears the field.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Accepts a null parent, so it can be given `page<T>()` directly. A missing child is recorded
    // with its name and null is returned, which `press` and `typeInto` then refuse.
    template<typename T> static T *child(QWidget *in, const char *name)
    {
        T *found = in ? in->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QVariant scalar(const char *sql) { return db()->scalar(QString::fromLatin1(sql), {}); }

    // Owned by the fixture, so that `TearDown()` can destroy it at a chosen moment.
    std::unique_ptr<TarvelloApp> app;
    // Room for a read of the books on a busy machine.
    static constexpr int kLoad = 20000;
};

} // namespace

TEST_F(MoneyFlowTest, RecordsABillOfThreeLinesWithANewSupplierThenPaysItFromTheList)
{
    // Three different tax rates, 0, 5 and 18, let the rate shown after each pick prove that the
    // right product was chosen.
    addProduct("p1", "Amul Butter", 50, 0);
    addProduct("p2", "Tata Salt", 20, 5);
    addProduct("p3", "Surf Excel", 100, 18);
    start(QStringLiteral("/finance/purchases"));
    // The empty label is meaningful only after loading has ended, so the wait covers both the page
    // and its data.
    QTRY_VERIFY(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading());
    auto *list = page<PurchasesListScreen>();
    EXPECT_EQ(child<QLabel>(list, "emptyLabel")->text(), q("No purchase bills recorded yet."));
    press(child<QPushButton>(list, "newBillButton"));

    QTRY_VERIFY(page<AddPurchaseScreen>());
    auto *entry = page<AddPurchaseScreen>();
    // The picker can only offer products that have been loaded, and the indexes below need all
    // three of them.
    QTRY_VERIFY(app->productBloc()->loaded() && app->productBloc()->loaded()->products.size() == 3);
    typeInto(child<QLineEdit>(entry, "supplierNameLineEdit"), q("Navkar Distributors"));
    typeInto(child<QLineEdit>(entry, "gstinLineEdit"), q("27AAAAA0000A1Z5"));
    typeInto(child<QLineEdit>(entry, "phoneLineEdit"), q("9811122233"));
    typeInto(child<QLineEdit>(entry, "billNumberLineEdit"), q("NV-501"));
    auto *product = child<QComboBox>(entry, "productComboBox");
    // The ids in the order the bloc holds them. Their positions are used as picker indexes, which
    // the assertion on `currentIndex()` confirms for each line.
    const QStringList names = [&] {
        QStringList shown;
        for (const Product &p : app->productBloc()->loaded()->products)
            shown.append(p.id);
        return shown;
    }();
    const struct
    {
        const char *id;
        const char *quantity;
        double rate;
    } lines[] = { { "p1", "10", 12 }, { "p2", "4", 5 }, { "p3", "2", 18 } };
    for (const auto &line : lines) {
        product->setFocus();
        const int target = static_cast<int>(names.indexOf(QString::fromLatin1(line.id)));
        ASSERT_GE(target, 0);
        // One more press than the index, because the first Down moves from no selection to item 0.
        // For index 2 that is three presses. It relies on the picker being back at no selection
        // after each added line.
        for (int i = 0; i <= target; ++i)
            QTest::keyClick(product, Qt::Key_Down);
        ASSERT_EQ(product->currentIndex(), target);
        // A product with no rate of its own gets 12 %.
        EXPECT_DOUBLE_EQ(entry->gstRate(), line.rate);
        typeInto(child<QLineEdit>(entry, "quantityLineEdit"), QString::fromLatin1(line.quantity));
        press(child<QPushButton>(entry, "addLineButton"));
    }
    ASSERT_EQ(entry->lines().size(), 3);
    // 500 + 60 GST, 80 + 4, 200 + 36.
    EXPECT_DOUBLE_EQ(entry->totals().subtotal, 780);
    EXPECT_DOUBLE_EQ(entry->totals().tax, 100);
    EXPECT_EQ(child<QLabel>(entry, "grandTotalLabel")->text(), q("₹880.00"));
    // With nothing typed there yet, the paid field offers the whole bill: 560 + 84 + 236 = 880.
    EXPECT_EQ(child<QLineEdit>(entry, "paidLineEdit")->text(), q("880.00"));
    // The new rows are shown a little after the lines are added, so the screenshot waits for one
    // to be visible.
    QTRY_VERIFY(entry->findChild<QWidget *>(QStringLiteral("purchaseLineRow"))
        && entry->findChild<QWidget *>(QStringLiteral("purchaseLineRow"))->isVisible());
    saveScreenshot(entry, QStringLiteral("parties_add_purchase"));

    // An empty paid field is refused, not taken as fully paid.
    auto *paid = child<QLineEdit>(entry, "paidLineEdit");
    typeInto(paid, QString());
    press(child<QPushButton>(entry, "savePurchaseButton"));
    EXPECT_FALSE(child<QLabel>(entry, "errorLabel")->isHidden());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchases").toInt(), 0);
    // The form is still open with its lines after the refusal, so correcting the amount is enough
    // to save.
    typeInto(paid, q("300"));
    press(child<QPushButton>(entry, "savePurchaseButton"));

    QTRY_VERIFY(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading()
        && page<PurchasesListScreen>()->bills().size() == 1);
    EXPECT_EQ(scalar("SELECT status FROM purchases").toString(), q("partial"));
    // 880 less the 300 paid now leaves 580, which is also what the payment dialog must offer
    // later.
    EXPECT_DOUBLE_EQ(scalar("SELECT remaining_amount FROM purchases").toDouble(), 580);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM contacts WHERE type = 'vendor' AND name = 'Navkar Distributors'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchase_items").toInt(), 3);
    // The opening stock of 5 plus the 10 bought.
    EXPECT_DOUBLE_EQ(scalar("SELECT current_stock FROM products WHERE id = 'p1'").toDouble(), 15);
    // The 300 paid with the bill has a payment row of its own, so settling the rest later brings
    // the count to two.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchase_payments").toInt(), 1);

    // Fetched again because the list may be another object than the one that was open before the
    // form.
    list = page<PurchasesListScreen>();
    QPushButton *record = nullptr;
    // The assignment sits inside the polled condition, so the search repeats until the bill's row
    // has its button. The extra parentheses mark the assignment as intended.
    QTRY_VERIFY((record = list->findChild<QPushButton *>(QStringLiteral("recordPaymentButton"))));
    // Taken before the payment so the check after it can show that the write was announced to
    // listeners.
    const qint64 changesBefore = DatabaseHelper::mutationNotifier().value();
    press(record);
    BillPaymentDialog *dialog = nullptr;
    // This works only if the dialog opens without blocking: a nested `exec()` would keep `press`
    // from returning and the polling would never start.
    QTRY_VERIFY((dialog = qobject_cast<BillPaymentDialog *>(QApplication::activeModalWidget())));
    EXPECT_EQ(child<QLineEdit>(dialog, "amountLineEdit")->text(), q("580.00"));
    QTest::keyClick(child<QLineEdit>(dialog, "amountLineEdit"), Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The dialog closing and the stored status are waited for separately, so the check does not
    // depend on which comes first.
    QTRY_COMPARE(scalar("SELECT status FROM purchases").toString(), q("paid"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchase_payments").toInt(), 2);
    EXPECT_GT(DatabaseHelper::mutationNotifier().value(), changesBefore);
    // A settled bill offers no payment, so after the reload no row may carry the button.
    QTRY_VERIFY(!list->isLoading() && list->findChild<QPushButton *>(QStringLiteral("recordPaymentButton")) == nullptr);
}

// The bill's item picker shows the stock of what keeps stock; a service keeps none and shows
// its name alone.
TEST_F(MoneyFlowTest, TheItemPickerShowsNoStockForAService)
{
    addProduct("p1", "Amul Butter", 50, 0);
    Product service;
    service.id = q("s1");
    service.name = q("Home Delivery");
    service.unit = q("visit");
    service.sellingPrice = 40;
    // This flag is what sets the service apart. It is stored with a quantity of 0, so a picker
    // that ignored the flag would show a stock of 0 for it.
    service.trackStock = false;
    service.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    service.updatedAt = service.createdAt;
    helper().insertProduct(service.toMap(), 0);
    start(QStringLiteral("/finance/purchases"));
    QTRY_VERIFY(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading());
    press(child<QPushButton>(page<PurchasesListScreen>(), "newBillButton"));
    QTRY_VERIFY(page<AddPurchaseScreen>());
    QTRY_VERIFY(app->productBloc()->loaded() && app->productBloc()->loaded()->products.size() == 2);
    auto *product = child<QComboBox>(page<AddPurchaseScreen>(), "productComboBox");
    ASSERT_EQ(product->count(), 2);
    QStringList shown;
    for (int i = 0; i < product->count(); ++i)
        shown.append(product->itemText(i));
    // Sorted because the order of the picker is not under test, only its texts.
    shown.sort();
    EXPECT_EQ(shown, (QStringList { q("Amul Butter (Stock: 5 pcs)"), q("Home Delivery") }));
}

// "Amount Paid Now" takes the grand total as lines come and go, until the user types in it:
// from then on the typed amount stays whatever the total does.
TEST_F(MoneyFlowTest, AmountPaidNowFollowsTheTotalOnlyUntilTyped)
{
    addProduct("p1", "Amul Butter", 50, 0);
    start(QStringLiteral("/finance/purchases"));
    QTRY_VERIFY(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading());
    press(child<QPushButton>(page<PurchasesListScreen>(), "newBillButton"));
    QTRY_VERIFY(page<AddPurchaseScreen>());
    auto *entry = page<AddPurchaseScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(app->productBloc()->loaded() && app->productBloc()->loaded()->products.size() == 1, kLoad);
    auto *product = child<QComboBox>(entry, "productComboBox");
    auto *paid = child<QLineEdit>(entry, "paidLineEdit");
    // With a single product, one Down from an empty selection picks it. That again needs the form
    // to clear the picker after each line.
    const auto addLine = [&](const char *quantity) {
        product->setFocus();
        QTest::keyClick(product, Qt::Key_Down);
        typeInto(child<QLineEdit>(entry, "quantityLineEdit"), QString::fromLatin1(quantity));
        press(child<QPushButton>(entry, "addLineButton"));
    };
    // 50 a piece and the 12 % a product without a rate of its own takes.
    addLine("2");
    // 2 × 50 is 100, and 12 % tax makes it 112.
    EXPECT_EQ(paid->text(), q("112.00"));
    addLine("1");
    // The bill now has three pieces: 150 and 18 tax.
    EXPECT_EQ(paid->text(), q("168.00"));
    typeInto(paid, q("40"));
    addLine("3");
    // Six pieces come to 300 and 36 tax. The total moves on while the paid field keeps "40"
    // exactly as typed, without even gaining decimals.
    EXPECT_DOUBLE_EQ(entry->totals().total, 336);
    EXPECT_EQ(paid->text(), q("40"));
}

// The same by keys alone, through the whole shell: F2 on home opens the purchases, Tab
// reaches "+ New Bill", the line and the amount paid are typed, Tab and Space save. The
// bill and its payment row keep the typed amount to the paisa.
TEST_F(MoneyFlowTest, AnAmountPaidNowTypedByKeysIsStoredToThePaisa)
{
    // Built by hand because `addProduct` fixes the unit, the stock and the selling price, while
    // this test wants a price with paise and a fractional stock in kg.
    Product rice;
    rice.id = q("p1");
    rice.name = q("Basmati Rice");
    rice.unit = q("kg");
    rice.sellingPrice = 60;
    rice.purchasePrice = 47.80;
    rice.taxRate = 5;
    rice.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    rice.updatedAt = rice.createdAt;
    helper().insertProduct(rice.toMap(), 9.75);
    start(QStringLiteral("/"));
    QTRY_COMPARE(router()->currentLocation(), q("/"));
    // The keys below are sent to whatever has the focus, so there must be such a widget first.
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    const auto focused = [] { return QApplication::focusWidget(); };
    // Tab from the focused control until `name` has the focus.
    const auto tabTo = [&](const char *name) {
        // The limit of 200 turns a control that Tab cannot reach into a failed assertion instead
        // of an endless loop. The focus is read afresh at each step because every Tab moves it.
        for (int i = 0; i < 200 && !(focused() && focused()->objectName() == QLatin1String(name)); ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        return focused() && focused()->objectName() == QLatin1String(name);
    };
    // Unlike `typeInto`, this names no field: it overwrites whatever has the focus, so it must
    // follow a successful `tabTo`.
    const auto typeHere = [&](const QString &text) {
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        QTest::keyClicks(focused(), text);
    };

    QTest::keyClick(focused(), Qt::Key_F2);
    QTRY_VERIFY_WITH_TIMEOUT(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading(), kLoad);
    ASSERT_TRUE(tabTo("newBillButton"));
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_VERIFY(page<AddPurchaseScreen>());
    auto *entry = page<AddPurchaseScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(app->productBloc()->loaded() && app->productBloc()->loaded()->products.size() == 1, kLoad);
    // Until the form has taken the focus, Tab would start walking from a control of the page
    // below.
    QTRY_VERIFY(focused() && entry->isAncestorOf(focused()));

    ASSERT_TRUE(tabTo("supplierNameLineEdit"));
    typeHere(q("Navkar Distributors"));
    ASSERT_TRUE(tabTo("productComboBox"));
    QTest::keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(child<QComboBox>(entry, "productComboBox")->currentText(), q("Basmati Rice (Stock: 9.75 kg)"));
    saveScreenshot(entry, QStringLiteral("parties_purchase_picker_stock"));
    ASSERT_TRUE(tabTo("quantityLineEdit"));
    typeHere(q("3"));
    // Return in the quantity field adds the line, with no need to go to the button.
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_EQ(entry->lines().size(), 1);
    // 3 × 47.80 = 143.40 and 5 % GST, 7.17.
    EXPECT_EQ(child<QLabel>(entry, "grandTotalLabel")->text(), q("₹150.57"));
    ASSERT_TRUE(tabTo("paidLineEdit"));
    EXPECT_EQ(child<QLineEdit>(entry, "paidLineEdit")->text(), q("150.57"));
    typeHere(q("100.45"));
    QCoreApplication::processEvents(); // the new line's row is shown on the next pass
    saveScreenshot(entry, QStringLiteral("parties_add_purchase_paise"));
    // Read before saving, because the form is gone by the time the payment row can be compared
    // with it.
    const QString mode = child<QComboBox>(entry, "modeComboBox")->currentText();
    ASSERT_TRUE(tabTo("savePurchaseButton"));
    QTest::keyClick(focused(), Qt::Key_Space);

    QTRY_VERIFY_WITH_TIMEOUT(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading()
            && page<PurchasesListScreen>()->bills().size() == 1,
        kLoad);
    // Compares money as whole paise. The product is rounded because an amount such as 100.45 has
    // no exact binary form and could land a hair off 10045.
    const auto paise = [&](const char *sql) { return qRound64(scalar(sql).toDouble() * 100); };
    EXPECT_EQ(paise("SELECT total_amount FROM purchases"), 15057);
    EXPECT_EQ(paise("SELECT paid_amount FROM purchases"), 10045);
    // 15057 − 10045 = 5012, so the remainder is checked to the paisa as well.
    EXPECT_EQ(paise("SELECT remaining_amount FROM purchases"), 5012);
    EXPECT_EQ(scalar("SELECT status FROM purchases").toString(), q("partial"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchase_payments").toInt(), 1);
    EXPECT_EQ(paise("SELECT amount FROM purchase_payments"), 10045);
    EXPECT_EQ(scalar("SELECT payment_method FROM purchase_payments").toString(), mode);
}

// A form opened from the keyboard takes it at once: from a control of the page below,
// each "+ New …" form and pushed page opens in the window still active, with its first
// field focused, so the next keystroke goes into that field.
TEST_F(MoneyFlowTest, AFormOpenedByKeysHasTheFocusInItsFirstField)
{
    // The last two rows open the same page, once plain and once with a query, as the query must
    // not change where the focus goes.
    const struct
    {
        const char *location;
        const char *page;
        const char *field;
    } cases[] = {
        { "/finance/purchases/add", "addPurchaseScreen", "supplierNameLineEdit" },
        { "/finance/expenses/add", "addExpenseScreen", "amountLineEdit" },
        { "/finance/contacts/add", "addContactScreen", "nameLineEdit" },
        { "/finance/contacts/add?type=vendor", "addContactScreen", "nameLineEdit" },
    };
    start(QStringLiteral("/finance/purchases"));
    QTRY_VERIFY_WITH_TIMEOUT(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading(), kLoad);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        // Every round starts again from the list, so that no form from the round before stays
        // beneath the next one.
        router()->go(QStringLiteral("/finance/purchases"));
        QTRY_VERIFY(page<PurchasesListScreen>());
        auto *button = child<QPushButton>(page<PurchasesListScreen>(), "newBillButton");
        // The focus is placed on a control of the list on purpose: the form then has to take it
        // over and cannot pass just because nothing else held it.
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        router()->push(QString::fromLatin1(c.location));
        QTRY_VERIFY(router()->currentPage() && router()->currentPage()->objectName() == QLatin1String(c.page));
        EXPECT_EQ(QApplication::activeWindow(), app.get());
        // Read without waiting, unlike the page above: the focus has to be there as soon as the
        // page is current.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Converted to `std::string` so the comparison is by content and a failure prints both
        // names.
        EXPECT_EQ(focus->objectName().toStdString(), c.field);
        EXPECT_TRUE(router()->currentPage()->isAncestorOf(focus));
        // The keystroke lands there.
        QTest::keyClicks(focus, q("12"));
        auto *field = qobject_cast<QLineEdit *>(focus);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), q("12"));
    }
}

// A bill saved without "Pick Vendor" goes to the saved vendor its GSTIN or phone names; a
// name a vendor already has is asked about (that vendor is picked, nothing is stored until
// the next save); only a name no vendor has makes a new vendor.
TEST_F(MoneyFlowTest, ABillWithoutAPickedVendorFindsTheSavedOne)
{
    addProduct("p1", "Amul Butter", 50, 0);
    JsonMap navkar = contactRow("v1", "Navkar Distributors", "vendor");
    // Phone and GSTIN are stored in one spelling and typed below in another: a dash for the space,
    // small letters for capitals. Matching must look past both.
    navkar["phone"] = "98111 22233";
    navkar["gstin"] = "27AAAAA0000A1Z5";
    helper().insertContact(navkar);
    helper().insertContact(contactRow("v2", "Mehta Traders", "vendor"));
    start(QStringLiteral("/finance/purchases"));
    QTRY_VERIFY(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading());

    const struct
    {
        const char *name;
        const char *gstin;
        const char *phone;
        // With "asked" the form stays open after the first save and the test has to press Save
        // again.
        bool asked; // refused once with the saved vendor picked, then saved
        const char *supplierId; // empty: a new vendor
    } cases[] = {
        { "Navkar Dist.", "27aaaaa0000a1z5", "", false, "v1" },
        { "Navkar (new branch)", "", "98111-22233", false, "v1" },
        { " mehta traders ", "", "", true, "v2" },
        { "Gupta Agencies", "", "98000 11111", false, "" },
    };
    // Counts the bills that should be stored so far. It goes up once per case, including the one
    // that needs two saves.
    int bills = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        press(child<QPushButton>(page<PurchasesListScreen>(), "newBillButton"));
        QTRY_VERIFY(page<AddPurchaseScreen>());
        auto *entry = page<AddPurchaseScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(
            app->productBloc()->loaded() && app->productBloc()->loaded()->products.size() == 1, kLoad);
        typeInto(child<QLineEdit>(entry, "supplierNameLineEdit"), QString::fromUtf8(c.name));
        typeInto(child<QLineEdit>(entry, "gstinLineEdit"), QString::fromUtf8(c.gstin));
        typeInto(child<QLineEdit>(entry, "phoneLineEdit"), QString::fromUtf8(c.phone));
        auto *product = child<QComboBox>(entry, "productComboBox");
        product->setFocus();
        // Picks the only product and leaves the quantity alone, so the line is added with what the
        // form offers.
        QTest::keyClick(product, Qt::Key_Down);
        press(child<QPushButton>(entry, "addLineButton"));
        ASSERT_EQ(entry->lines().size(), 1);
        press(child<QPushButton>(entry, "savePurchaseButton"));
        if (c.asked) {
            // The typed " mehta traders " gives way to the name as it was saved, which shows that
            // the vendor has been picked.
            QTRY_COMPARE(child<QLineEdit>(entry, "supplierNameLineEdit")->text(), q("Mehta Traders"));
            // A disabled button ignores Space, so the second save must wait until the button is
            // enabled again.
            QTRY_VERIFY(child<QPushButton>(entry, "savePurchaseButton")->isEnabled());
            EXPECT_EQ(page<AddPurchaseScreen>(), entry) << "asked, not saved";
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchases").toInt(), bills);
            press(child<QPushButton>(entry, "savePurchaseButton"));
        }
        QTRY_VERIFY(page<PurchasesListScreen>() && !page<PurchasesListScreen>()->isLoading());
        ++bills;
        QTRY_COMPARE(scalar("SELECT COUNT(*) FROM purchases").toInt(), bills);
        // The newest bill is the one just saved. `rowid` settles the order if two bills carry the
        // same creation time.
        const QString supplier
            = db()->scalar(QStringLiteral("SELECT supplier_id FROM purchases ORDER BY created_at DESC, rowid DESC"), {})
                  .toString();
        // Looks at the first character: an empty id starts with the terminating zero and so takes
        // the other branch.
        if (*c.supplierId) {
            EXPECT_EQ(supplier, QString::fromLatin1(c.supplierId));
        } else {
            // The new vendor's id is not known beforehand, so it is shown to be neither of the
            // saved ones and its contact is then looked up by name.
            EXPECT_NE(supplier, q("v1"));
            EXPECT_NE(supplier, q("v2"));
            EXPECT_EQ(db()->scalar(QStringLiteral("SELECT name FROM contacts WHERE id = ?"), { supplier }).toString(),
                QString::fromUtf8(c.name));
        }
    }
    // The two vendors stored at the start and Gupta Agencies. The other spellings of Navkar and
    // Mehta must not have become contacts.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM contacts WHERE type = 'vendor'").toInt(), 3) << "one new vendor only";
}

TEST_F(MoneyFlowTest, RecordsAnExpenseFromUniversalSearch)
{
    start(QStringLiteral("/"));
    auto *searchBox = app->findChild<QPushButton *>(QStringLiteral("searchBoxButton"));
    ASSERT_NE(searchBox, nullptr);
    press(searchBox);
    UniversalSearchDialog *search = nullptr;
    QTRY_VERIFY((search = app->findChild<UniversalSearchDialog *>()));
    auto *field = child<QLineEdit>(search, "searchLineEdit");
    field->setFocus();
    QTest::keyClicks(field, q("record expense"));
    auto *results = child<QListWidget>(search, "searchResultsList");
    // The results are waited for, as they need not be there when the last key has been sent.
    QTRY_VERIFY(!results->findItems(q("Record Expense"), Qt::MatchContains).isEmpty());
    QListWidgetItem *target = results->findItems(q("Record Expense"), Qt::MatchContains).first();
    results->setFocus();
    // Walks down until the wanted row is current. The bound of one press more than there are rows
    // stops the loop if that row cannot be reached, and the assertion below then reports it.
    for (int i = 0; i <= results->count() && results->currentItem() != target; ++i)
        QTest::keyClick(results, Qt::Key_Down);
    ASSERT_EQ(results->currentItem(), target);
    QTest::keyClick(results, Qt::Key_Return);

    QTRY_VERIFY(page<AddExpenseScreen>());
    auto *entry = page<AddExpenseScreen>();
    // Typed with a thousands comma, which has to be read as grouping: the stored amount is 1250.5.
    typeInto(child<QLineEdit>(entry, "amountLineEdit"), q("1,250.50"));
    auto *description = child<QLineEdit>(entry, "descriptionLineEdit");
    typeInto(description, q("Shop electricity"));
    QTest::keyClick(description, Qt::Key_Return);
    // Leaving the form is the sign that the save went through, so the table is read only after it.
    QTRY_VERIFY(!page<AddExpenseScreen>());
    const std::vector<JsonMap> stored = helper().getExpenses();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_DOUBLE_EQ(readDouble(stored[0], "amount"), 1250.5);
    EXPECT_EQ(readString(stored[0], "description"), q("Shop electricity"));
    // The payment method was never touched, so this is the one the form starts with.
    EXPECT_EQ(readString(stored[0], "payment_method"), q("Cash"));
}

TEST_F(MoneyFlowTest, ARefusedBillLeavesNoSupplierAndARetryNoDuplicate)
{
    addProduct("p1", "Amul Butter", 50, 0);
    // Goes straight to the repository, since the form would not let the test choose the bill's id,
    // and a repeated id is what provokes the refusal.
    std::shared_ptr<PartiesRepository> books = databasePartiesRepository();
    const JsonMap supplier { { "id", "s-new" }, { "name", "Navkar Distributors" }, { "type", "vendor" },
        { "opening_reridar", 0.0 }, { "created_at", "2026-04-01T10:00:00.000" } };
    const std::vector<JsonMap> items { JsonMap { { "product_id", "p1" }, { "item_name_snapshot", "Amul Butter" },
        { "unit", "pcs" }, { "quantity", 2.0 }, { "unit_cost", 50.0 }, { "total", 100.0 } } };
    JsonMap purchase { { "id", "bill-1" }, { "supplier_id", "s-old" }, { "supplier_name", "Old" },
        { "reference_number", "NV-1" }, { "date", "2026-04-01T10:00:00.000" }, { "total_amount", 100.0 },
        { "paid_amount", 0.0 }, { "remaining_amount", 100.0 }, { "status", "unpaid" } };
    // The first bill brings no new supplier, so the only contact that can turn up later is the one
    // sent with the next calls.
    books->insertPurchaseWithItems(purchase, items, std::nullopt);
    // The same bill id again: the books refuse the bill, and its new supplier with it.
    purchase["supplier_id"] = "s-new";
    EXPECT_THROW(books->insertPurchaseWithItems(purchase, items, supplier), std::exception);
    // The supplier must not outlive its refused bill. If it did, the retry below would meet a
    // contact that is already there.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM contacts WHERE id = 's-new'").toInt(), 0);
    // Only the bill's id changes. The retry sends the same supplier row, which must now be stored
    // exactly once.
    purchase["id"] = "bill-2";
    books->insertPurchaseWithItems(purchase, items, supplier);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM contacts WHERE name = 'Navkar Distributors'").toInt(), 1);
    // The first bill and the retried one; the refused attempt adds none.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM purchases").toInt(), 2);
}

TEST_F(MoneyFlowTest, AnOnAccountPaymentBringsTheOpeningDueToZeroInTheDirectory)
{
    JsonMap customer = contactRow("c1", "Kavita Sharma");
    // An opening due with paise, so that a payment rounded to whole rupees could not bring it to
    // zero.
    customer["opening_reridar"] = 1500.40;
    helper().insertContact(customer);
    JsonMap vendor = contactRow("v1", "Navkar Distributors", "vendor");
    vendor["opening_reridar"] = 800.0;
    vendor["opening_reridar_type"] = "cr";
    helper().insertContact(vendor);
    std::shared_ptr<PartiesRepository> books = databasePartiesRepository();
    // Reads the directory anew on each call, so it sees the payment just made. A contact that is
    // not listed gives -1, which no check here expects and which therefore fails.
    const auto dueOf = [&](const char *id) {
        for (const JsonMap &row : books->getContacts()) {
            if (readString(row, "id") == QLatin1String(id))
                return readDouble(row, "pending_due");
        }
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(dueOf("c1"), 1500.40);
    // Two paise more than is owed must be refused, and the due must stay as it was.
    EXPECT_THROW(
        books->recordOnAccountPayment(q("c1"), 1500.42, q("Cash"), std::nullopt, std::nullopt), DatabaseException);
    EXPECT_DOUBLE_EQ(dueOf("c1"), 1500.40);
    const qint64 changesBefore = DatabaseHelper::mutationNotifier().value();
    books->recordOnAccountPayment(q("c1"), 1500.40, q("Cash"), std::nullopt, q("old khata"));
    EXPECT_GT(DatabaseHelper::mutationNotifier().value(), changesBefore);
    EXPECT_DOUBLE_EQ(dueOf("c1"), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT opening_reridar FROM contacts WHERE id = 'c1'").toDouble(), 1500.40)
        << "the opening stays as entered";
    // After full payment even one paisa is too much. The limit is what remains, not the opening
    // amount, which is still stored as 1500.40.
    EXPECT_THROW(books->recordOnAccountPayment(q("c1"), 0.01, q("Cash"), std::nullopt, std::nullopt), DatabaseException)
        << "nothing is left of it";
    // The payment belongs to no invoice, yet it has to be listed among the customer's payments.
    const std::vector<JsonMap> received = books->getInvoicePayments(q("c1"), q("Kavita Sharma"));
    ASSERT_EQ(received.size(), 1U);
    EXPECT_DOUBLE_EQ(readDouble(received[0], "amount"), 1500.40);
    // Only checks that the typed words are contained, so the stored note may hold more than them.
    EXPECT_TRUE(readString(received[0], "note").contains(QLatin1String("old khata")));

    books->recordOnAccountPayment(q("v1"), 300, q("UPI"), q("UTR 99"), std::nullopt);
    // 800 less 300. The vendor's due is positive too, and the payment lowers it just as it does
    // for the customer.
    EXPECT_DOUBLE_EQ(dueOf("v1"), 500);
    EXPECT_DOUBLE_EQ(scalar("SELECT opening_reridar FROM contacts WHERE id = 'v1'").toDouble(), 800);
    EXPECT_THROW(
        books->recordOnAccountPayment(q("v1"), 500.02, q("UPI"), std::nullopt, std::nullopt), DatabaseException);
    // The ledger reads the same balance from the party and its payments.
    Contact navkar;
    for (const JsonMap &row : books->getContacts())
        if (readString(row, "id") == QLatin1String("v1"))
            navkar = Contact::fromMap(row);
    const std::vector<JsonMap> navkarPayments = books->getPurchasePayments(q("v1"), q("Navkar Distributors"));
    // No bills are passed, so the balance comes from the opening amount and what was paid against
    // it: 800 − 300 = 500, the same as the directory shows.
    EXPECT_DOUBLE_EQ(ledger::supplierTotals(navkar, {}, ledger::openingPaid(navkar, navkarPayments)).balance, 500);
    const std::vector<JsonMap> paid = books->getPurchasePayments(q("v1"), q("Navkar Distributors"));
    // One row only: the refused payment of 500.02 must leave none behind.
    ASSERT_EQ(paid.size(), 1U);
    EXPECT_EQ(readString(paid[0], "reference_number"), q("UTR 99"));
}

TEST_F(MoneyFlowTest, ThePurchaseAndExpenseFormsShowOneBackAtEveryWidth)
{
    // On a wide window the top bar carries the back control; a narrow one has no top bar
    // and the form's header carries it.
    for (const char *location : { "/finance/purchases/add", "/finance/expenses/add", "/finance/purchases" }) {
        for (const int width : { 1280, 800 }) {
            // Destroys the old window before the next is built. The assignment alone would create
            // the new one first, and both would exist for a moment.
            app.reset();
            app = openRootViewAt(QString::fromLatin1(location), QSize { width, 860 });
            ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
            QTRY_COMPARE(router()->currentLocation(), QString::fromLatin1(location));
            // Delivers the pending layout requests now, so that what is visible already matches
            // this width when it is counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Counts the visible back controls, not the existing ones: several may exist as long
            // as exactly one shows.
            int shown = 0;
            for (const AppBackButton *back : app->findChildren<AppBackButton *>())
                shown += back->isVisible() ? 1 : 0;
            EXPECT_EQ(shown, 1) << location << " at " << width;
        }
    }
}
