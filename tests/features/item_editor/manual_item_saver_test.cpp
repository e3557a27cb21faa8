// Saving the item dialog into a real business database: the supplier bill road, the
// plain road, the edit road, the code rules, the supplier section's figures and editor,
// and the keyboard path from typing an item to "Add Another".
#include "app/item_dialog_opener.h"
#include "core/database/database_rows.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/barcode/barcode_service.h"
#include "core/theme/app_theme.h"
#include "database_test_support.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/item_editor/presentation/bill_totals_editor.h"
#include "features/item_editor/presentation/item_save_backend.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "support/memory_settings_storage.h"
#include "support/qtry_gtest.h"
#include "support/screenshots.h"
#include "support/widget_checks.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Spins the event loop until a visible top-level widget of type T turns up, or qWaitFor's default
// timeout runs out. It returns null on a timeout, so a caller that goes on to use the dialog
// should assert it first. When several visible widgets match, the one listed last by
// topLevelWidgets() wins, so a test should close an old dialog before asking for a new one of the
// same type.
template<typename T> T *visibleDialog()
{
    T *found = nullptr;
    static_cast<void>(QTest::qWaitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<T *>(top); candidate && candidate->isVisible())
                found = candidate;
        return found != nullptr;
    }));
    // The result is dropped on purpose: a dialog that is visible but not yet exposed is still
    // handed back.
    if (found)
        static_cast<void>(QTest::qWaitForWindowExposed(found));
    return found;
}

// Looks a form widget up by object name, only inside "itemFramePage" when the dialog has such a
// page, so a widget of the same name elsewhere in the dialog is not picked. There is no second
// search of the whole dialog when the page lacks the name; the result is then null.
template<typename T> T *formWidget(QWidget *dialog, const QString &name)
{
    if (auto *page = dialog->findChild<QWidget *>(QStringLiteral("itemFramePage")))
        return page->findChild<T *>(name);
    return dialog->findChild<T *>(name);
}

// The focus widget of the topmost visible dialog.
QWidget *saverKeyTarget()
{
    QWidget *top = nullptr;
    // A later candidate replaces the current one only when it belongs to it. isAncestorOf() stops
    // at window borders, and these are all top-level windows, so the parentWidget() test is what
    // leads from the item dialog to a dialog opened on top of it.
    for (QWidget *candidate : QApplication::topLevelWidgets())
        if (qobject_cast<OverlayDialog *>(candidate) && candidate->isVisible()
            && (!top || top->isAncestorOf(candidate) || candidate->parentWidget() == top))
            top = candidate;
    // With no dialog, or one where nothing has been focused, the application's own focus widget is
    // used, which can be null.
    if (top && top->focusWidget())
        return top->focusWidget();
    return QApplication::focusWidget();
}

// Sends one key to whatever has the focus now. The target is looked up afresh on each call, so a
// chain of presses follows the focus as each key moves it. The ASSERT leaves only this helper: the
// test is marked failed but its next line still runs.
void pressKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = saverKeyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), mods);
}

// The target is resolved once for the whole text, so every character goes to the field that had
// the focus at the start, even if typing moves the focus on.
void typeText(const QString &text)
{
    QWidget *target = saverKeyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

// Tab (or Shift+Tab) until the widget named `name` has the focus.
bool tabTo(const QString &name, bool backwards = false)
{
    // The name is checked before a Tab is sent, so a widget that already has the focus costs no
    // key press. The limit of 60 ends the walk when the name is not in the tab chain, which would
    // otherwise go round forever.
    for (int i = 0; i < 60; ++i) {
        QWidget *target = saverKeyTarget();
        if (target && target->objectName() == name)
            return true;
        if (!target)
            return false;
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent for the
        // backward walk.
        QTest::keyClick(
            target, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return false;
}

// Joins real blocs and the real save backend to the test database, so a save made in the dialog
// can be checked in the tables. Tests put rows in with the add helpers, open the dialog, set its
// state or type into it, save, and then read the rows back.
class ManualItemSaverTest : public DatabaseTest
{
protected:
    // The base class prepares the database first, because the repositories read from it. The blocs
    // must exist before the backend, which is given plain pointers to them, and the products are
    // loaded so the backend starts with a filled list.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        BarcodeService::resetForTesting();
        products = std::make_unique<ProductBloc>(databaseProductRepository());
        contacts = std::make_unique<ContactBloc>(databasePartiesRepository());
        reloadProducts();
        backend = databaseItemSaveBackend(products.get(), contacts.get());
    }
    void TearDown() override
    {
        // The reverse order matters: the host window goes first, while the blocs that its dialogs
        // reach through the backend still exist. The short wait runs the event loop so pending
        // deletions and queued work finish before the blocs and then the database go.
        host.reset();
        QTest::qWait(20);
        products.reset();
        contacts.reset();
        BarcodeService::resetForTesting();
        DatabaseTest::TearDown();
    }

    // Brings the bloc's product list up to date after rows were written straight to the database.
    // The spy is set up before the event is added, and a state change is required as well as a
    // loaded state, since loaded() may still be holding the list from an earlier load.
    void reloadProducts()
    {
        QSignalSpy changed(products.get(), &ProductBloc::stateChanged);
        products->add(LoadProducts {});
        QTRY_VERIFY(products->loaded() != nullptr && !changed.isEmpty());
    }

    void showHost(bool dark = false, int width = 1280)
    {
        host = std::make_unique<QWidget>();
        host->setPalette(dark ? AppTheme::darkTheme().palette() : AppTheme::lightTheme().palette());
        host->resize(width, 1000);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // Activation is only tried, for up to a second. A platform that never activates the window
        // does not fail the test here, whereas a window that is never exposed does.
        static_cast<void>(QTest::qWaitForWindowActive(host.get(), 1000));
    }

    // Opens the manual dialog, for a new item or, when a product is passed, for editing it. A host
    // is made only when the test has not shown one, so a test can choose theme and width first. It
    // returns after the supplier list has loaded, because the saver compares typed vendor names
    // with it; null means that no dialog appeared.
    AddItemDialog *open(std::optional<Product> product = std::nullopt)
    {
        if (!host)
            showHost();
        AddItemDialog::Deps deps;
        deps.backend = backend;
        // The callback counts closings in `closed`, which is how the tests tell a finished save
        // from one that left the dialog open.
        AddItemDialog::show(host.get(), std::move(deps), AddItemMode::manual, std::move(product), [this] { ++closed; });
        AddItemDialog *dialog = visibleDialog<AddItemDialog>();
        if (dialog)
            static_cast<void>(QTest::qWaitFor([dialog] { return !dialog->state().isLoadingSuppliers; }));
        return dialog;
    }

    // Writes a vendor straight into the contacts table. An empty phone or GSTIN is stored as NULL,
    // not as an empty text. Call it before open(), since the dialog reads its suppliers while
    // opening.
    void addVendor(const QString &id, const QString &name, const QString &phone = {}, const QString &gstin = {})
    {
        db()->execute(QStringLiteral("INSERT INTO contacts (id, user_id, name, type, phone, gstin, created_at) "
                                     "VALUES (?, 'local_default_user', ?, 'vendor', ?, ?, '2026-01-01')"),
            { id, name, phone.isEmpty() ? QVariant() : phone, gstin.isEmpty() ? QVariant() : gstin });
    }

    // Stores an item without going through the dialog or the bloc. The code, when given, becomes
    // both barcode and SKU, and the stock is passed beside the product map and not in it. Call
    // reloadProducts() afterwards when the test needs the bloc to know the item.
    void addStoredProduct(const QString &id, const QString &name, double stock, const QString &code = {})
    {
        Product product;
        product.id = id;
        product.name = name;
        product.purchasePrice = 20;
        product.sellingPrice = 30;
        product.unit = QStringLiteral("pcs");
        if (!code.isEmpty()) {
            product.barcode = code;
            product.sku = code;
        }
        product.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        product.updatedAt = product.createdAt;
        helper().insertProduct(product.toMap(), stock);
    }

    // Reads the item from the database each time and not from the bloc, so it shows what was
    // really written. An unknown id gives a product built from an empty map, not a failure at this
    // point.
    Product storedProduct(const QString &id)
    {
        return Product::fromMap(helper().getProductById(id).value_or(JsonMap::object()));
    }

    // Sets the dialog's state directly and then refreshes the widgets, without any key presses.
    // The selling price is always 30, `rate` is the GST percentage, and `inclusive` says whether
    // the purchase price already contains it. Leaving the supplier out clears the field, which
    // sends a new item down the plain road with no bill. Other fields, such as expiry and
    // category, are left as they were.
    void fillItem(AddItemDialog *dialog, const QString &name, const QString &stock, const QString &price, double rate,
        bool inclusive, const QString &supplier = {})
    {
        AddItemDialogState &state = dialog->state();
        state.nameController = name;
        state.stockController = stock;
        state.purchasePriceController = price;
        state.sellingPriceController = QStringLiteral("30");
        state.gstRate = rate;
        state.isTaxInclusive = inclusive;
        state.supplierNameController = supplier;
        dialog->refreshForm();
    }

    // Saves and waits until the save has ended.
    void save(AddItemDialog *dialog, bool addAnother = false)
    {
        // A successful save can close and delete the dialog, so it is watched through a QPointer;
        // a dialog that is gone counts as a save that has ended. Reading isSaving through the raw
        // pointer would then touch freed memory.
        QPointer<AddItemDialog> guard(dialog);
        dialog->submitManual(addAnother);
        QTRY_VERIFY(!guard || !guard->state().isSaving);
        // Gives queued work, such as the closing callback and the messages, a turn of the event
        // loop before the test looks at the results.
        QTest::qWait(20);
    }

    JsonMap onlyPurchase()
    {
        const auto rows = db::selectMaps(*db(), QStringLiteral("SELECT * FROM purchases"));
        // EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value.
        // With no rows the caller gets an empty object, so its own checks fail too.
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? JsonMap::object() : rows.front();
    }

    // Returns the text of a floating message that is still visible in some top-level window, or an
    // empty string. A message that has already faded is not found, so check soon after the action
    // that shows it.
    QString lastMessage()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (auto *message : top->findChildren<FloatingMessage *>())
                if (message->isVisible())
                    return message->text();
        return {};
    }

    std::unique_ptr<ProductBloc> products;
    std::unique_ptr<ContactBloc> contacts;
    std::shared_ptr<ItemSaveBackend> backend;
    std::unique_ptr<QWidget> host;
    // Counts from zero in each test, since gtest builds a new fixture for every one. A test that
    // saves more than once must compare with the value it had before.
    int closed = 0;
};

// Five pieces at 20 make 100 before tax; 18 % on top is 18, so the bill is 118. Nothing was
// entered as paid, so the whole 118 remains, the bill is unpaid and no payment row is written.
TEST_F(ManualItemSaverTest, SupplierRoadPostsTheItemVendorAndBillTogether)
{
    AddItemDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    fillItem(dialog, QStringLiteral("Sugar 1kg"), QStringLiteral("5"), QStringLiteral("20"), 18, false,
        QStringLiteral("Naya Traders"));
    save(dialog);
    QTRY_COMPARE(closed, 1);
    const JsonMap bill = onlyPurchase();
    // No bill number was typed, so the saver makes one up with the MAN- prefix. The next test
    // shows that a typed number is kept as it is.
    EXPECT_TRUE(QString::fromStdString(bill["reference_number"].get<std::string>()).startsWith(QStringLiteral("MAN-")));
    EXPECT_DOUBLE_EQ(bill["subtotal"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(bill["tax_amount"].get<double>(), 18);
    EXPECT_DOUBLE_EQ(bill["total_amount"].get<double>(), 118);
    EXPECT_DOUBLE_EQ(bill["remaining_amount"].get<double>(), 118);
    EXPECT_EQ(bill["status"], "unpaid");
    EXPECT_EQ(bill["payment_method"], "Credit / Udhar");
    EXPECT_EQ(count(QStringLiteral("purchase_payments")), 0);
    const auto vendors = db::selectMaps(*db(), QStringLiteral("SELECT * FROM contacts"));
    ASSERT_EQ(vendors.size(), 1u);
    EXPECT_EQ(vendors.front()["name"], "Naya Traders");
    EXPECT_EQ(vendors.front()["type"], "vendor");
    const auto line = db::selectOne(*db(), QStringLiteral("SELECT * FROM purchase_items"));
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ((*line)["quantity"].get<double>(), 5);
    const auto product = db::selectOne(*db(), QStringLiteral("SELECT * FROM products"));
    ASSERT_TRUE(product);
    EXPECT_DOUBLE_EQ((*product)["current_stock"].get<double>(), 5);
    // A generated code is both barcode and SKU.
    EXPECT_FALSE((*product)["barcode"].is_null());
    EXPECT_EQ((*product)["barcode"], (*product)["sku"]);
    // One movement, and a stock of 5 above, show that the pieces come in through the bill alone
    // and are not booked a second time as opening stock.
    EXPECT_EQ(count(QStringLiteral("stock_movements")), 1);
}

// Here the 5 x 20 = 100 already contains the 18 %. The taxable part is 100 / 1.18 = 84.745...,
// rounded to 84.75, and the tax is the rest, 15.25, so both still add up to 100. Half of 1525
// paise is 762.5, so the odd paisa goes to CGST: 7.63 and 7.62.
TEST_F(ManualItemSaverTest, InclusiveBillSplitsTheTaxInPaise)
{
    AddItemDialog *dialog = open();
    fillItem(
        dialog, QStringLiteral("Tea"), QStringLiteral("5"), QStringLiteral("20"), 18, true, QStringLiteral("Chai Co"));
    dialog->state().supplierBillNumberController = QStringLiteral("B-17");
    save(dialog);
    const JsonMap bill = onlyPurchase();
    EXPECT_EQ(bill["reference_number"], "B-17");
    EXPECT_DOUBLE_EQ(bill["subtotal"].get<double>(), 84.75);
    EXPECT_DOUBLE_EQ(bill["tax_amount"].get<double>(), 15.25);
    EXPECT_DOUBLE_EQ(bill["cgst_amount"].get<double>(), 7.63);
    EXPECT_DOUBLE_EQ(bill["sgst_amount"].get<double>(), 7.62);
    EXPECT_DOUBLE_EQ(bill["total_amount"].get<double>(), 100);
}

TEST_F(ManualItemSaverTest, PaidUpToAPaisaAboveTheTotalPasses)
{
    AddItemDialog *dialog = open();
    fillItem(
        dialog, QStringLiteral("Salt"), QStringLiteral("5"), QStringLiteral("20"), 18, false, QStringLiteral("Lavan"));
    // The bill is 118.00. Two paise above it is refused with an error under the field and nothing
    // is written, while the 118.01 tried next is within the one paisa allowed and counts as fully
    // paid.
    dialog->state().paidAmountController = QStringLiteral("118.02");
    dialog->refreshForm();
    save(dialog);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(count(QStringLiteral("purchases")), 0);
    auto *paidError = formWidget<QLabel>(dialog, QStringLiteral("paidAmountErrorLabel"));
    ASSERT_NE(paidError, nullptr);
    EXPECT_EQ(paidError->text(), QStringLiteral("Bill total se zyada nahi"));

    // The same dialog is used again, which also shows that the refusal left it open and ready to
    // save. With money paid, the chosen payment mode is stored in place of the credit one and a
    // payment row appears.
    dialog->state().paidAmountController = QStringLiteral("118.01");
    dialog->state().paymentMethod = QStringLiteral("Cash");
    save(dialog);
    QTRY_COMPARE(closed, 1);
    const JsonMap bill = onlyPurchase();
    EXPECT_EQ(bill["status"], "paid");
    EXPECT_EQ(bill["payment_method"], "Cash");
    EXPECT_EQ(count(QStringLiteral("purchase_payments")), 1);
}

TEST_F(ManualItemSaverTest, AFailedPurchaseLeavesNoVendorAndNoItem)
{
    // The trigger makes the database itself refuse the bill, so the failure comes in the middle of
    // a real write. Zero contacts and zero products afterwards mean that the vendor and the item
    // share the bill's transaction; writing either on its own would leave a row behind.
    db()->exec(QStringLiteral("CREATE TRIGGER refuse_bill BEFORE INSERT ON purchases BEGIN SELECT RAISE(ABORT, "
                              "'Exception: bill refused'); END"));
    AddItemDialog *dialog = open();
    fillItem(dialog, QStringLiteral("Oil"), QStringLiteral("2"), QStringLiteral("150"), 5, false,
        QStringLiteral("Tel Bhandar"));
    save(dialog);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(count(QStringLiteral("contacts")), 0);
    EXPECT_EQ(count(QStringLiteral("products")), 0);
    EXPECT_EQ(dialog->state().nameController, QStringLiteral("Oil"));
    EXPECT_EQ(lastMessage(), QStringLiteral("step: bill refused")); // without its "Exception: "
}

// The typed name differs from the saved one in case and outer spaces and still counts as the same
// vendor. Typing it is not enough: the save is refused until the vendor is picked from the list,
// so a second "Mehta Traders" is never made by accident.
TEST_F(ManualItemSaverTest, ASavedVendorMustBePickedAndThenGetsItsBlanksFilled)
{
    addVendor(QStringLiteral("v1"), QStringLiteral("Mehta Traders"), QStringLiteral("98100"));
    AddItemDialog *dialog = open();
    fillItem(dialog, QStringLiteral("Dal"), QStringLiteral("4"), QStringLiteral("90"), 5, false,
        QStringLiteral(" mehta traders "));
    save(dialog);
    EXPECT_EQ(lastMessage(),
        QStringLiteral("Yeh vendor Parties mein pehle se hai. Dropdown se select karein, phir Enter dabayein."));
    EXPECT_EQ(count(QStringLiteral("purchases")), 0);

    // An ASSERT, because constFirst() on an empty list is undefined.
    ASSERT_EQ(dialog->state().supplierContacts.size(), 1);
    dialog->state().pickSupplier(dialog->state().supplierContacts.constFirst());
    // The saved vendor has a phone but no GSTIN, so the GSTIN is the blank to be filled. It is
    // stored just as typed, with its small letters and hyphen, and the contact count stays at one.
    dialog->state().supplierGstinController = QStringLiteral("27aaapl-1234c1zv");
    save(dialog);
    QTRY_COMPARE(closed, 1);
    EXPECT_EQ(onlyPurchase()["supplier_id"], "v1");
    EXPECT_EQ(count(QStringLiteral("contacts")), 1);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT gstin FROM contacts WHERE id = 'v1'")).toString(),
        QStringLiteral("27aaapl-1234c1zv"));
}

TEST_F(ManualItemSaverTest, PlainRoadWaitsForTheHolderAndAFailureKeepsTheForm)
{
    AddItemDialog *dialog = open();
    fillItem(dialog, QStringLiteral("Soap"), QStringLiteral("7"), QStringLiteral("20"), 0, true);
    // The backend is shared with the open dialog, so swapping one of its functions takes effect on
    // the next save. The real function is kept to be put back. The future's text carries the
    // error, which is shown to the user unchanged.
    auto real = backend->addProduct;
    backend->addProduct = [](const Product &, double) {
        return QtFuture::makeReadyFuture(QStringLiteral("Failed to add product: disk full"));
    };
    save(dialog);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(lastMessage(), QStringLiteral("Failed to add product: disk full"));
    // Saving again without filling anything in works only if the failed save left the typed values
    // in place. The item then gets its 7 pieces with no purchase behind them.
    backend->addProduct = real;
    save(dialog);
    QTRY_COMPARE(closed, 1);
    const auto row = db::selectOne(*db(), QStringLiteral("SELECT * FROM products"));
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ((*row)["current_stock"].get<double>(), 7);
    EXPECT_EQ(count(QStringLiteral("purchases")), 0);
    ItemSuccessDialog *success = visibleDialog<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    // Closed by hand so that no success dialog is left open for the rest of the test run.
    success->done(0);
}

// After "add another" the fields that belong to one item, such as name and supplier, are emptied,
// while category, GST rate and expiry stay for the next item of the same kind. The `closed`
// counter must stay at zero, as the dialog is reused and not reopened.
TEST_F(ManualItemSaverTest, SaveAndAddAnotherKeepsTheDialogForTheNextItem)
{
    AddItemDialog *dialog = open();
    fillItem(dialog, QStringLiteral("Chips"), QStringLiteral("3"), QStringLiteral("10"), 5, true,
        QStringLiteral("Snack House"));
    dialog->state().onCategorySelected(QStringLiteral("Beverages"));
    dialog->state().onExpiryTyped(QStringLiteral("12/26"));
    save(dialog, true);
    ItemSuccessDialog *success = visibleDialog<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->state().nameController.isEmpty());
    EXPECT_TRUE(dialog->state().supplierNameController.isEmpty());
    EXPECT_EQ(dialog->state().categoryController, QStringLiteral("Beverages"));
    EXPECT_DOUBLE_EQ(dialog->state().gstRate, 5);
    EXPECT_EQ(dialog->state().expiryController, QStringLiteral("12/26"));
    EXPECT_EQ(formWidget<QLineEdit>(dialog, QStringLiteral("nameLineEdit"))->text(), QString());
    success->done(0);
    QTest::qWait(20);
    // The next item gets the kept expiry.
    fillItem(dialog, QStringLiteral("Cola"), QStringLiteral("2"), QStringLiteral("10"), 5, true);
    save(dialog, true);
    const auto cola = db::selectOne(*db(), QStringLiteral("SELECT expiry_date FROM products WHERE name = 'Cola'"));
    ASSERT_TRUE(cola);
    // fillItem() does not touch the expiry, so this date can only come from the value kept after
    // the first save. A month typed as 12/26 is stored as its last day, 31 December 2026.
    EXPECT_TRUE(QString::fromStdString((*cola)["expiry_date"].get<std::string>()).startsWith(u"2026-12-31"));
    if (ItemSuccessDialog *again = visibleDialog<ItemSuccessDialog>())
        again->done(0);
}

// Goes through openItemDialog(), the call the program itself uses, and not through open(). The
// test hands over no backend, so the backend found on the dialog must have been supplied by the
// opener.
TEST_F(ManualItemSaverTest, TheProgramsOpenerEditsAnItemInTheDialog)
{
    addStoredProduct(QStringLiteral("p"), QStringLiteral("Atta"), 4, QStringLiteral("ATTA"));
    showHost();
    openItemDialog(host.get(), AddItemMode::manual, storedProduct(QStringLiteral("p")));
    AddItemDialog *dialog = visibleDialog<AddItemDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->state().isEditing());
    EXPECT_EQ(dialog->state().nameController, QStringLiteral("Atta"));
    EXPECT_TRUE(dialog->backend());
    dialog->closeSaved();
}

// The typed code matches the stored ABC-1 once case and outer spaces are ignored. The save is not
// refused: the new item gets another code, again as both barcode and SKU. The stock is left empty,
// which the plain road accepts.
TEST_F(ManualItemSaverTest, ACodeInUseIsReplacedWithANotice)
{
    addStoredProduct(QStringLiteral("old"), QStringLiteral("Old"), 1, QStringLiteral("ABC-1"));
    reloadProducts();
    AddItemDialog *dialog = open();
    fillItem(dialog, QStringLiteral("New"), QString(), QStringLiteral("10"), 0, true);
    dialog->state().barcodeController = QStringLiteral("  abc-1 ");
    dialog->refreshForm();
    save(dialog);
    QTRY_COMPARE(closed, 1);
    const auto row = db::selectOne(*db(), QStringLiteral("SELECT * FROM products WHERE id <> 'old'"));
    ASSERT_TRUE(row);
    const QString code = QString::fromStdString((*row)["barcode"].get<std::string>());
    EXPECT_NE(code.toLower(), QStringLiteral("abc-1"));
    EXPECT_EQ((*row)["sku"], (*row)["barcode"]);
    if (ItemSuccessDialog *success = visibleDialog<ItemSuccessDialog>())
        success->done(0);
}

TEST_F(ManualItemSaverTest, ACodeCheckThatFailsStopsTheSave)
{
    AddItemDialog *dialog = open();
    fillItem(dialog, QStringLiteral("Pen"), QStringLiteral("1"), QStringLiteral("5"), 0, true);
    dialog->state().barcodeController = QStringLiteral("PEN-1");
    // The exception is thrown on a worker thread; QtConcurrent keeps it in the future and throws
    // it again where the result is read. A check that cannot answer must stop the save, since
    // treating it as "not taken" could let a duplicate code through.
    backend->isCodeTaken = [](const QString &, const std::optional<QString> &, const QSet<QString> &) {
        return QtConcurrent::run([]() -> bool { throw BarcodeGenerationError("Could not check the code."); });
    };
    save(dialog);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(lastMessage(), QStringLiteral("Could not check the code."));
    EXPECT_EQ(count(QStringLiteral("products")), 0);
}

// The dialog opens with 10 and the user types 12, a change of +2. Meanwhile a sale of 3 has
// brought the stored stock to 7, so the result is 7 + 2 = 9. Writing the typed 12 as the new stock
// would wipe out the sale.
TEST_F(ManualItemSaverTest, EditAddsTheTypedChangeOntoTheStockAsStored)
{
    addStoredProduct(QStringLiteral("p"), QStringLiteral("Biscuit"), 10, QStringLiteral("BIS-1"));
    reloadProducts();
    AddItemDialog *dialog = open(storedProduct(QStringLiteral("p")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->state().stockController, QStringLiteral("10"));
    // A sale takes 3 while the dialog is open.
    helper().insertStockAdjustment(QStringLiteral("p"), QStringLiteral("sale"), -3);
    dialog->state().stockController = QStringLiteral("12");
    dialog->state().barcodeController.clear(); // an emptied field keeps the stored code
    save(dialog);
    QTRY_COMPARE(closed, 1);
    QTRY_COMPARE(storedProduct(QStringLiteral("p")).currentStock, 9.0);
    // The movement must hold 2, the typed change, and not 5, the distance from the stored 7 to the
    // typed 12.
    const auto moves = db::selectMaps(*db(),
        QStringLiteral(
            "SELECT quantity FROM stock_movements WHERE item_id = 'p' AND note = 'Manual Adjustment (Edit)'"));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_DOUBLE_EQ(moves.front()["quantity"].get<double>(), 2);
    EXPECT_EQ(storedProduct(QStringLiteral("p")).barcode, QStringLiteral("BIS-1"));
}

// Without a supplier relink too, the item and its stock change are one write with one
// change signal: a stock change the books refuse leaves the renamed item as it was.
TEST_F(ManualItemSaverTest, AnEditWithoutASupplierWritesItemAndStockTogetherOrNotAtAll)
{
    // `name` and `stock` are the values expected after the save; in the refused case they are the
    // starting values. That case stays last because its dialog remains open, and visibleDialog()
    // in a later round could pick it up instead of the new one.
    const struct
    {
        const char *books;
        bool refuseMovements;
        const char *name;
        double stock;
    } cases[] = {
        { "the books take it", false, "Marie Biscuit", 12 },
        { "the books refuse the movement", true, "Biscuit", 10 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.books);
        // Both cases share one database and the id "p", so each round first removes what the round
        // before left, including the trigger.
        db()->exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_movements; DELETE FROM stock_movements; DELETE FROM "
                                  "products"));
        addStoredProduct(QStringLiteral("p"), QStringLiteral("Biscuit"), 10, QStringLiteral("BIS-1"));
        reloadProducts();
        // The trigger is made only after the item has been stored with its 10 pieces, so that the
        // movement it refuses is the one from the save under test.
        if (c.refuseMovements)
            db()->exec(QStringLiteral("CREATE TRIGGER refuse_movements BEFORE INSERT ON stock_movements "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        const int closedBefore = closed;
        AddItemDialog *dialog = open(storedProduct(QStringLiteral("p")));
        ASSERT_NE(dialog, nullptr);
        dialog->state().nameController = QStringLiteral("Marie Biscuit");
        dialog->state().stockController = QStringLiteral("12");
        // Read just before the save, after all the setup writes. A good save must raise it by
        // exactly one, although item and stock both change, and a refused one must not raise it at
        // all.
        const qint64 changes = DatabaseHelper::mutationNotifier().value();
        save(dialog);
        if (c.refuseMovements) {
            QTRY_VERIFY(lastMessage().contains(QStringLiteral("disk full")));
            EXPECT_EQ(closed, closedBefore);
            EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), changes);
        } else {
            QTRY_COMPARE(closed, closedBefore + 1);
            EXPECT_EQ(DatabaseHelper::mutationNotifier().value(), changes + 1);
        }
        EXPECT_EQ(storedProduct(QStringLiteral("p")).name, QLatin1String(c.name));
        EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("p")).currentStock, c.stock);
    }
}

// Builds an item whose bill brought in 5 pieces that are all sold, so its stock is 0 while the
// supplier fields still fill from that bill. Renaming it must not be taken for a new purchase or a
// stock change: movements, purchases and contacts keep their counts.
TEST_F(ManualItemSaverTest, AnUntouchedEditWritesNoStockAndNoSupplier)
{
    addVendor(QStringLiteral("v1"), QStringLiteral("Mehta"), QStringLiteral("98100"));
    addStoredProduct(QStringLiteral("p"), QStringLiteral("Ghee"), 0, QStringLiteral("GHEE"));
    JsonMap bill = JsonMap::object();
    bill["id"] = "b1";
    bill["supplier_id"] = "v1";
    bill["supplier_name"] = "Mehta";
    bill["reference_number"] = "B-17";
    bill["date"] = "2026-03-10T00:00:00.000";
    bill["total_amount"] = 500.0;
    bill["paid_amount"] = 500.0;
    bill["payment_method"] = "UPI";
    JsonMap line = JsonMap::object();
    line["product_id"] = "p";
    line["quantity"] = 5.0;
    line["unit_cost"] = 100.0;
    helper().insertPurchaseWithItems(bill, { line });
    helper().insertStockAdjustment(QStringLiteral("p"), QStringLiteral("sold out"), -5);
    reloadProducts();
    // Taken after the setup, so the movements made by the bill and the sale are already included.
    const qint64 movements = count(QStringLiteral("stock_movements"));

    AddItemDialog *dialog = open(storedProduct(QStringLiteral("p")));
    ASSERT_NE(dialog, nullptr);
    // The supplier section is filled after the dialog opens, so this waits for the name before the
    // other fields of the bill are read.
    QTRY_COMPARE(dialog->state().supplierNameController, QStringLiteral("Mehta"));
    EXPECT_EQ(dialog->state().supplierBillNumberController, QStringLiteral("B-17"));
    EXPECT_EQ(dialog->state().paidAmountController, QStringLiteral("500.0"));
    EXPECT_EQ(dialog->state().supplierBillDate.date(), QDate(2026, 3, 10));
    dialog->state().nameController = QStringLiteral("Desi Ghee");
    save(dialog);
    QTRY_COMPARE(closed, 1);
    QTRY_COMPARE(storedProduct(QStringLiteral("p")).name, QStringLiteral("Desi Ghee"));
    EXPECT_EQ(count(QStringLiteral("stock_movements")), movements);
    EXPECT_EQ(count(QStringLiteral("purchases")), 1);
    EXPECT_EQ(count(QStringLiteral("contacts")), 1);
}

// Changing the supplier moves the existing bill b1 to the new party and does not work it out
// again. The purchase price typed here, 120, would give 5 x 120 = 600, yet the bill keeps its
// total of 500, its tax of 50 and its line of 5 at 90.
TEST_F(ManualItemSaverTest, AChangedSupplierMovesTheLatestBillWithItsAmounts)
{
    addVendor(QStringLiteral("v1"), QStringLiteral("Mehta"));
    addStoredProduct(QStringLiteral("p"), QStringLiteral("Ghee"), 0);
    JsonMap bill = JsonMap::object();
    bill["id"] = "b1";
    bill["supplier_id"] = "v1";
    bill["supplier_name"] = "Mehta";
    bill["date"] = "2026-03-10T00:00:00.000";
    bill["subtotal"] = 450.0;
    bill["tax_amount"] = 50.0;
    bill["total_amount"] = 500.0;
    bill["paid_amount"] = 200.0;
    JsonMap line = JsonMap::object();
    line["product_id"] = "p";
    line["quantity"] = 5.0;
    line["unit_cost"] = 90.0;
    line["total"] = 500.0;
    helper().insertPurchaseWithItems(bill, { line });
    reloadProducts();

    AddItemDialog *dialog = open(storedProduct(QStringLiteral("p")));
    QTRY_COMPARE(dialog->state().supplierNameController, QStringLiteral("Mehta"));
    // The new name goes through the state's own handler, unlike in fillItem(), which only sets the
    // text.
    dialog->state().onSupplierNameChanged(QStringLiteral("Sharma Dairy"));
    dialog->state().purchasePriceController = QStringLiteral("120");
    save(dialog);
    QTRY_COMPARE(closed, 1);
    const JsonMap moved = onlyPurchase();
    EXPECT_EQ(moved["supplier_name"], "Sharma Dairy");
    EXPECT_NE(moved["supplier_id"], "v1");
    EXPECT_DOUBLE_EQ(moved["total_amount"].get<double>(), 500);
    EXPECT_DOUBLE_EQ(moved["tax_amount"].get<double>(), 50);
    const auto item = db::selectOne(*db(), QStringLiteral("SELECT * FROM purchase_items"));
    EXPECT_DOUBLE_EQ((*item)["quantity"].get<double>(), 5);
    EXPECT_DOUBLE_EQ((*item)["unit_cost"].get<double>(), 90);
    // The bill was stored with 200 paid, so it has a payment row, and that row must carry the new
    // supplier's name as well. The old party is kept beside the new one, which makes two contacts.
    EXPECT_EQ(
        db()->scalar(QStringLiteral("SELECT supplier_name FROM purchase_payments WHERE purchase_id = 'b1'")).toString(),
        QStringLiteral("Sharma Dairy"));
    EXPECT_EQ(count(QStringLiteral("contacts")), 2);
}

// The supplier relink, the item and its stock change are one write: a stock change the
// books refuse leaves the bill on its supplier, makes no party and keeps the item as it was.
TEST_F(ManualItemSaverTest, AnEditWritesItsSupplierItemAndStockTogetherOrNotAtAll)
{
    addVendor(QStringLiteral("v1"), QStringLiteral("Mehta"));
    addStoredProduct(QStringLiteral("p"), QStringLiteral("Ghee"), 4);
    JsonMap bill = JsonMap::object();
    bill["id"] = "b1";
    bill["supplier_id"] = "v1";
    bill["supplier_name"] = "Mehta";
    bill["date"] = "2026-03-10T00:00:00.000";
    bill["total_amount"] = 500.0;
    bill["paid_amount"] = 500.0;
    JsonMap line = JsonMap::object();
    line["product_id"] = "p";
    line["quantity"] = 5.0;
    line["unit_cost"] = 100.0;
    helper().insertPurchaseWithItems(bill, { line });
    reloadProducts();
    const qint64 movements = count(QStringLiteral("stock_movements"));

    // Set up only after the bill is stored, so that the bill's own stock is booked. The edit
    // changes name, supplier and stock together, and the stock movement is the part that fails, so
    // anything written before it has to be rolled back.
    db()->exec(QStringLiteral("CREATE TRIGGER refuse_movements BEFORE INSERT ON stock_movements "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    AddItemDialog *dialog = open(storedProduct(QStringLiteral("p")));
    QTRY_COMPARE(dialog->state().supplierNameController, QStringLiteral("Mehta"));
    dialog->state().nameController = QStringLiteral("Desi Ghee");
    dialog->state().onSupplierNameChanged(QStringLiteral("Sharma Dairy"));
    dialog->state().stockController = QStringLiteral("7");
    save(dialog);
    QTRY_VERIFY(!lastMessage().isEmpty());
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(onlyPurchase()["supplier_id"], "v1");
    EXPECT_EQ(count(QStringLiteral("contacts")), 1);
    EXPECT_EQ(storedProduct(QStringLiteral("p")).name, QStringLiteral("Ghee"));
    EXPECT_EQ(count(QStringLiteral("stock_movements")), movements);
    // The 4 pieces in stock at the start and the 5 from the bill make 9. The typed 7 would have
    // taken off 2.
    EXPECT_DOUBLE_EQ(storedProduct(QStringLiteral("p")).currentStock, 9);
}

// Totals typed by hand replace the computed ones only for the stock they were typed for. The
// editor opens only when a supplier is named, starts from the computed 5 x 20 plus 18 % = 118.00,
// and stays open with an error when given a negative amount.
TEST_F(ManualItemSaverTest, BillTotalsEditorKeysTypedTotalsToTheStock)
{
    AddItemDialog *dialog = open();
    fillItem(dialog, QStringLiteral("Rice"), QStringLiteral("5"), QStringLiteral("20"), 18, false);
    auto *pencil = formWidget<QToolButton>(dialog, QStringLiteral("billTotalsButton"));
    ASSERT_NE(pencil, nullptr);
    pencil->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("Pehle supplier select ya enter karein."));
    dialog->state().supplierNameController = QStringLiteral("Anaj");
    pencil->click();
    BillTotalsEditor *editor = visibleDialog<BillTotalsEditor>();
    ASSERT_NE(editor, nullptr);
    auto *total = editor->findChild<QLineEdit *>(QStringLiteral("totalLineEdit"));
    EXPECT_EQ(total->text(), QStringLiteral("118.00"));
    total->setText(QStringLiteral("-4"));
    editor->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->findChild<QLabel *>(QStringLiteral("totalErrorLabel"))->text(),
        QStringLiteral("Valid non-negative amount enter karein"));
    total->setText(QStringLiteral("117.50"));
    editor->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    QTRY_VERIFY(dialog->state().purchaseSummaryOverride.has_value());
    EXPECT_DOUBLE_EQ(dialog->state().purchaseAmounts(5).total, 117.5);
    EXPECT_EQ(
        formWidget<QLabel>(dialog, QStringLiteral("billTotalLabel"))->text(), QStringLiteral("Bill Total: ₹117.50"));
    // With 6 pieces the typed total no longer applies and the computed one comes back: 6 x 20 =
    // 120, plus 18 % is 141.60. Returning to 5 brings the typed 117.50 back, and that is what gets
    // saved.
    dialog->state().stockController = QStringLiteral("6");
    EXPECT_DOUBLE_EQ(dialog->state().purchaseAmounts(6).total, 141.6);
    dialog->state().stockController = QStringLiteral("5");
    save(dialog);
    QTRY_COMPARE(closed, 1);
    EXPECT_DOUBLE_EQ(onlyPurchase()["total_amount"].get<double>(), 117.5);
}

// Sets no state directly: each value is typed into the widget that has the focus, so a change to
// the tab order or to the Enter chain shows up here.
TEST_F(ManualItemSaverTest, KeyboardOnlyFromTypingToAddAnother)
{
    showHost();
    AddItemDialog::Deps deps;
    deps.backend = backend;
    AddItemDialog::show(host.get(), deps, AddItemMode::manual);
    AddItemDialog *dialog = visibleDialog<AddItemDialog>();
    ASSERT_NE(dialog, nullptr);
    QTRY_COMPARE(saverKeyTarget()->objectName(), QStringLiteral("nameLineEdit"));
    typeText(QStringLiteral("Poha 500g"));
    ASSERT_TRUE(tabTo(QStringLiteral("sellingPriceLineEdit")));
    typeText(QStringLiteral("40"));
    pressKey(Qt::Key_Tab);
    typeText(QStringLiteral("30"));
    ASSERT_TRUE(tabTo(QStringLiteral("stockLineEdit")));
    typeText(QStringLiteral("6"));
    ASSERT_TRUE(tabTo(QStringLiteral("supplierNameLineEdit")));
    typeText(QStringLiteral("Anand Wholesale"));
    // No saved vendor has this name, so the form says that a new one will be made; the single
    // contact counted after the save is that vendor. The total of 180.00 is 6 x 30, so the
    // untouched form adds no tax on top of the price.
    EXPECT_TRUE(formWidget<QLabel>(dialog, QStringLiteral("newVendorNoteLabel"))->isVisible());
    EXPECT_EQ(
        formWidget<QLabel>(dialog, QStringLiteral("billTotalLabel"))->text(), QStringLiteral("Bill Total: ₹180.00"));
    ASSERT_TRUE(tabTo(QStringLiteral("stockLineEdit"), true));
    // The grocery form tracks batches in its details section: Enter goes on to the lot
    // number and the best-before date, whose Enter saves.
    pressKey(Qt::Key_Return);
    ASSERT_EQ(saverKeyTarget()->objectName(), QStringLiteral("groceryBatchLineEdit"));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(saverKeyTarget()->objectName(), QStringLiteral("groceryExpiryLineEdit"));
    pressKey(Qt::Key_Return);
    ItemSuccessDialog *success = visibleDialog<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(count(QStringLiteral("purchases")), 1);
    EXPECT_EQ(count(QStringLiteral("contacts")), 1);
    // The success dialog is now the topmost one, so saverKeyTarget() sends the Tabs there and not
    // to the item dialog beneath it.
    ASSERT_TRUE(tabTo(QStringLiteral("addAnotherButton")));
    pressKey(Qt::Key_Space);
    QTRY_VERIFY(!success->isVisible() || success->isHidden());
    // The item dialog is looked up again by type, so it does not matter whether the old one is
    // reused or a new one is opened. QTRY_VERIFY calls the lambda again on each try.
    QTRY_VERIFY([] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *again = qobject_cast<AddItemDialog *>(top); again && again->isVisible())
                return again->state().currentMode == AddItemMode::manual && again->state().nameController.isEmpty();
        return false;
    }());
}

TEST_F(ManualItemSaverTest, KeyboardOnlyPharmacyItemFromNameToDescription)
{
    auto storage = std::make_shared<MemorySettingsStorage>();
    // The stored business type decides which form the dialog builds. The settings must have
    // finished loading before the dialog is shown, which is why the test waits for the idle
    // signal.
    storage->rows.insert(QStringLiteral("businessType"), QStringLiteral("Pharmacy & Medical"));
    SettingsBloc settings(storage);
    QSignalSpy idle(&settings, &SettingsBloc::idle);
    settings.add(LoadSettings {});
    QTRY_VERIFY(idle.count() >= 1);
    showHost();
    AddItemDialog::Deps deps;
    deps.backend = backend;
    deps.settings = &settings;
    AddItemDialog::show(host.get(), deps, AddItemMode::manual);
    AddItemDialog *dialog = visibleDialog<AddItemDialog>();
    ASSERT_NE(dialog, nullptr);
    AddItemDialogState &state = dialog->state();
    // Gives the name of the focused widget, or an empty string when nothing has the focus, so a
    // lost focus fails a comparison and does not crash.
    auto at = [] { return saverKeyTarget() ? saverKeyTarget()->objectName() : QString(); };
    QTRY_COMPARE(at(), QStringLiteral("nameLineEdit"));
    typeText(QStringLiteral("Dolo 650 Tablet"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("barcodeLineEdit"));
    pressKey(Qt::Key_Down);
    EXPECT_EQ(at(), QStringLiteral("mrpLineEdit"));
    typeText(QStringLiteral("30"));
    pressKey(Qt::Key_Right);
    EXPECT_EQ(at(), QStringLiteral("sellingPriceLineEdit"));
    typeText(QStringLiteral("28"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("purchasePriceLineEdit"));
    typeText(QStringLiteral("20"));
    pressKey(Qt::Key_Right);
    ASSERT_EQ(at(), QStringLiteral("gstComboBox"));
    // Down to 0 % exclusive, then up to 12 % inclusive.
    for (int i = 0; i < 10; ++i)
        pressKey(Qt::Key_Left);
    EXPECT_EQ(state.gstRate, 0);
    EXPECT_FALSE(state.isTaxInclusive);
    // The three steps are counted from the low end just checked, so the form's default rate does
    // not matter here. A new entry between 0 % exclusive and 12 % inclusive would change the
    // count.
    for (int i = 0; i < 3; ++i)
        pressKey(Qt::Key_Right);
    EXPECT_EQ(state.gstRate, 12);
    EXPECT_TRUE(state.isTaxInclusive);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(at(), QStringLiteral("stockLineEdit"));
    typeText(QStringLiteral("10"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("pharmacyBatchLineEdit"));
    typeText(QStringLiteral("DL2607"));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(at(), QStringLiteral("pharmacyExpiryLineEdit"));
    // Typed without the slash; the field puts it in, so 0728 becomes 07/28.
    typeText(QStringLiteral("0728"));
    EXPECT_EQ(state.expiryController, QStringLiteral("07/28"));
    // On along the chain (past the pack quantity when the unit is a pack) to the salt.
    for (int i = 0; i < 3 && at() != QLatin1String("pharmacyDescriptionLineEdit"); ++i)
        pressKey(Qt::Key_Down);
    ASSERT_EQ(at(), QStringLiteral("pharmacyDescriptionLineEdit"));
    typeText(QStringLiteral("Paracetamol 650 mg"));
    // The end of the chain saves.
    pressKey(Qt::Key_Down);
    ItemSuccessDialog *success = visibleDialog<ItemSuccessDialog>();
    ASSERT_NE(success, nullptr);
    // The result is checked in the bloc's freshly loaded list, so the batch, salt, tax rate and
    // stock must survive both writing and reading. The item is found by name because its id is not
    // known to the test.
    reloadProducts();
    const auto &loaded = products->loaded()->products;
    const auto found = std::find_if(loaded.cbegin(), loaded.cend(),
        [](const Product &product) { return product.name == QLatin1String("Dolo 650 Tablet"); });
    ASSERT_NE(found, loaded.cend());
    EXPECT_EQ(found->batchNumber, QStringLiteral("DL2607"));
    EXPECT_EQ(found->description, QStringLiteral("Paracetamol 650 mg"));
    EXPECT_DOUBLE_EQ(found->taxRate, 12);
    EXPECT_DOUBLE_EQ(found->currentStock, 10);
    success->done(0);
}

TEST_F(ManualItemSaverTest, GenerateGivesTwoDifferentCodesFromTheService)
{
    showHost();
    AddItemDialog *dialog = open();
    ASSERT_NE(dialog, nullptr);
    auto *generate = formWidget<QPushButton>(dialog, QStringLiteral("generateBarcodeButton"));
    auto *field = formWidget<QLineEdit>(dialog, QStringLiteral("barcodeLineEdit"));
    generate->click();
    // Waits for the button as well as the text, since a click on a disabled button does nothing
    // and the second request would be lost.
    QTRY_VERIFY(!field->text().isEmpty() && generate->isEnabled());
    const QString first = field->text();
    generate->click();
    // No item is saved between the two clicks, so the first code is not in the products table. The
    // second must differ from it all the same.
    QTRY_VERIFY(field->text() != first && generate->isEnabled());
    EXPECT_EQ(field->text().size(), 13);
    EXPECT_EQ(dialog->state().barcodeController, field->text());
    dialog->done(0);
}

// Takes the supplier section and the totals editor in both themes and checks first that their main
// labels are shown. Each round builds its own host and drops it before the theme object leaves its
// scope, so no widget lives on into the next theme.
TEST_F(ManualItemSaverTest, Screenshots)
{
    addVendor(QStringLiteral("v1"), QStringLiteral("Anand Wholesale"), QStringLiteral("98100 22334"),
        QStringLiteral("27AAAPL1234C1ZV"));
    addVendor(QStringLiteral("v2"), QStringLiteral("Anaj Mandi Traders"));
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        showHost(dark);
        AddItemDialog *dialog = open();
        ASSERT_NE(dialog, nullptr);
        fillItem(dialog, QStringLiteral("Poha 500g"), QStringLiteral("6"), QStringLiteral("30"), 5, false);
        auto *name = formWidget<QLineEdit>(dialog, QStringLiteral("supplierNameLineEdit"));
        name->setFocus();
        // Typed as keys and not set in the state, so the field reacts as it does for a user. Both
        // saved vendors begin with "An", so the two letters fit them both.
        QTest::keyClicks(name, QStringLiteral("an"));
        dialog->state().paidAmountController = QStringLiteral("100");
        dialog->refreshForm();
        auto *section = formWidget<QWidget>(dialog, QStringLiteral("supplierSection"));
        ASSERT_NE(section, nullptr);
        // Carries out the pending layout requests now. Without this the picture could show the
        // section with the sizes it had before the refresh.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        EXPECT_TRUE(showsTexts(section,
            { QStringLiteral("Supplier / Vendor Name"), QStringLiteral("Vendor Phone (Optional)"),
                QStringLiteral("Payment Mode") }));
        saveScreenshotAsShown(section, QStringLiteral("item_supplier_section") + suffix);
        pressKey(Qt::Key_Return);
        formWidget<QToolButton>(dialog, QStringLiteral("billTotalsButton"))->click();
        BillTotalsEditor *editor = visibleDialog<BillTotalsEditor>();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(
            showsTexts(editor->content(), { QStringLiteral("Taxable Amount"), QStringLiteral("Final Bill Total") }));
        saveScreenshotAsShown(editor->content(), QStringLiteral("item_bill_totals_editor") + suffix);
        // The editor is closed before the dialog it was opened from, and the short waits let each
        // closing finish before the next step.
        editor->done(0);
        QTest::qWait(10);
        dialog->closeSaved();
        QTest::qWait(10);
        host.reset();
    }
}

} // namespace
