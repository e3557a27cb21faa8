// The supplier return workspace by keyboard, on a fake store; and the whole way from a
// product card's restock to a dispatched return, on a real business database.
#include "core/presentation/widgets/floating_message.h"
#include "database_test_support.h"
#include "fake_inventory_store.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/inventory/presentation/dialogs/quick_restock_dialog.h"
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/pages/supplier_return_lookup_screen.h"
#include "features/inventory/presentation/widgets/product_card.h"
#include "inventory_fixture.h"
#include "support/widget_checks.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace tarvello::test {
namespace {

// Drives the supplier return screens through key presses and then reads the widgets, the fake
// store or the database table. Two fixtures share the helpers below: one hands the screen a store
// whose rows, failures and recorded writes the tests set directly, the other checks stock with
// SQL. A test finds a button by object name, presses it and waits for the modal, message or reload
// that follows. Cards and buttons are looked up again after a reload. This helper asks the active
// modal first, so keys meant for an open dialog do not go to the window behind it.
QWidget *focusedWidget()
{
    // A window's own focusWidget() names the child that holds or would get its focus, so this
    // works even when the application reports no focus widget.
    if (QWidget *top = QApplication::activeModalWidget()) {
        if (QWidget *w = top->focusWidget())
            return w;
    }
    return QApplication::focusWidget();
}

// Sets the focus and sends the key in one go, for tests that care what a button does and not how
// the focus reached it. A null target fails the test but returns from this helper alone; the
// calling test runs on.
void pressOn(QWidget *target, int key)
{
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
}

// Builds one purchase line as the store would list it. The ids follow from the product ("p1" gives
// "pi-p1"), while the bill is the same on every row.
JsonMap source(const char *productId, const char *name, const char *supplierId, const char *batch, double batchStock,
    double productStock)
{
    JsonMap r = JsonMap::object();
    r["purchase_item_id"] = std::string("pi-") + productId;
    r["purchase_id"] = "bill-1";
    r["product_id"] = productId;
    r["item_name_snapshot"] = name;
    r["catalog_product_name"] = name;
    r["supplier_id"] = supplierId;
    // An empty supplierId stands for a purchase without a linked supplier. The pointer is read
    // here, so pass "" and never null.
    r["supplier_name"] = *supplierId ? "Sharma Traders" : "Walk-in Supplier";
    r["batch_number"] = batch;
    r["bill_number"] = "INV-77";
    r["purchase_date"] = "2026-11-02T10:00:00";
    // More was bought than is left in the p1 batch (30 against 25), so a test can tell a limit
    // taken from stock from one taken from the bill.
    r["purchased_quantity"] = 30;
    r["purchase_unit"] = "strip";
    r["catalog_unit"] = "strip";
    r["unit_cost"] = 12.0;
    r["purchase_mrp"] = 18.0;
    r["current_batch_stock"] = batchStock;
    r["product_current_stock"] = productStock;
    return r;
}

class SupplierReturnsScreenTest : public InventoryTest
{
protected:
    // Sets up three different situations: p1 is in the catalogue and has a purchase line with a
    // supplier, p2 has a line but neither supplier nor catalogue entry, and p3 is in the catalogue
    // with stock but on no line. The counts in the tests below rest on this mix.
    void SetUp() override
    {
        InventoryTest::SetUp();
        store = std::make_shared<FakeInventoryStore>();
        add(makeProduct(QStringLiteral("p1"), QStringLiteral("Crocin 500"), 25));
        add(makeProduct(QStringLiteral("p3"), QStringLiteral("Vicks Vaporub"), 6));
        store->sources = { source("p1", "Crocin 500", "s1", "LOT-A", 25, 25), source("p2", "Dolo 650", "", "", 0, 0) };
        // One stored draft of 120.0, so the register is not empty before a test saves its own.
        JsonMap draft = JsonMap::object();
        draft["id"] = "r1";
        draft["return_number"] = "DN-100";
        draft["supplier_name"] = "Sharma Traders";
        draft["supplier_id"] = "s1";
        draft["date"] = "2026-12-10T15:30:00";
        draft["status"] = "draft";
        draft["total_amount"] = 120.0;
        store->registerRows = { draft };
        startHolders();
    }
    // Shows a new screen on the fake store and returns once its first load has ended, well or
    // badly. The window pointer owns the screen, so the result is valid until the next
    // window.reset().
    SupplierReturnLookupScreen *open()
    {
        SupplierReturnLookupScreen::Deps deps;
        deps.products = bloc.get();
        deps.store = store;
        deps.push = [this](const QString &location) { pushed << location; };
        auto *screen = new SupplierReturnLookupScreen(std::move(deps));
        window.reset(screen);
        show(screen, 1280, 800);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method must return
        // the screen.
        EXPECT_TRUE(waitFor([screen] { return !screen->isLoading(); }));
        return screen;
    }

    std::shared_ptr<FakeInventoryStore> store;
    QStringList pushed;
};

// Goes through the chips first and the search afterwards, on the same screen, so each part must
// leave the state the next one needs.
TEST_F(SupplierReturnsScreenTest, FiltersSearchAndSummary)
{
    auto *screen = open();
    const Summary s = screen->summary();
    // Both lines count, but only s1 counts as a linked supplier: the blank id on the Dolo line is
    // left out.
    EXPECT_EQ(s.purchaseLines, 2);
    EXPECT_EQ(s.linkedSuppliers, 1);
    EXPECT_EQ(s.unlinkedProducts, 1); // Vicks: in stock, on no line
    EXPECT_EQ(screen->findChildren<QFrame *>(QStringLiteral("sourceCard")).size(), 2);
    EXPECT_EQ(screen->findChildren<QFrame *>(QStringLiteral("unlinkedCard")).size(), 1);
    // Dolo's product is not in the catalogue: no "Open item" on its card.
    EXPECT_EQ(screen->findChildren<QPushButton *>(QStringLiteral("openItemButton")).size(), 2);
    QTest::qWait(50); // queued shows of rebuilt parts
    saveScreenshot(screen, QStringLiteral("supplier_return_workspace"));

    const auto chips = screen->findChildren<QPushButton *>(QStringLiteral("filterChip"));
    // The chips are used by index below, so a missing one must stop the test here. The list is
    // taken once and pressed three times, so a change of filter must not replace the buttons.
    ASSERT_EQ(chips.size(), 3);
    pressOn(chips[1], Qt::Key_Space); // Supplier linked
    EXPECT_EQ(screen->filter(), ReturnLookupFilter::supplierLinked);
    EXPECT_EQ(screen->visibleSourceRows().size(), 1u);
    EXPECT_TRUE(screen->visibleUnlinkedProducts().isEmpty());
    // Two kinds of card pass this filter: Dolo, whose line has no supplier, and Vicks, which has
    // no line at all.
    pressOn(chips[2], Qt::Key_Space); // Source missing
    EXPECT_EQ(screen->visibleSourceRows().size(), 1u);
    EXPECT_EQ(screen->visibleUnlinkedProducts().size(), 1);
    // Back to the first chip, so that the searches below start from all rows; the count of 2 for a
    // blank search depends on it.
    pressOn(chips[0], Qt::Key_Space);

    auto *search = child<QLineEdit>(screen, QStringLiteral("returnSearchField"));
    search->setFocus();
    // Capitals find "Vicks Vaporub", so matching ignores case. Neither purchase line contains the
    // word, which empties the source list but keeps the unlinked product.
    QTest::keyClicks(search, QStringLiteral("VICKS"));
    EXPECT_TRUE(screen->visibleSourceRows().empty());
    EXPECT_EQ(screen->visibleUnlinkedProducts().size(), 1);
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("historyCount"))->text(), QStringLiteral("0 records"));
    // Selecting the old text makes the next keys replace it; without this they would be appended
    // to "VICKS".
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("   "));
    EXPECT_EQ(screen->visibleSourceRows().size(), 2u); // blanks filter nothing
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("nothing like it"));
    EXPECT_NE(screen->findChild<QFrame *>(QStringLiteral("noMatchPanel")), nullptr);
    // Search and filter leave the figures alone.
    EXPECT_EQ(screen->summary().purchaseLines, 2);
}

// Texts on the cards stay legible when the theme switches with the screen shown, both ways.
TEST_F(SupplierReturnsScreenTest, CardsFollowASwitchOfTheme)
{
    // The light theme is in place before the screen is built, so the first pass of the loop is a
    // real switch to dark and the second a real switch back.
    ScopedAppTheme theme(false);
    auto *screen = open();
    for (const bool dark : { true, false }) {
        theme.use(dark);
        // Drawn at once, as a screenshot is: the rebuilt cards must not wait for the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage shown = screen->grab().toImage();
        int checked = 0;
        for (const char *name : { "sourceTitle", "summaryValue" }) {
            for (QLabel *label : screen->findChildren<QLabel *>(QString::fromLatin1(name))) {
                // A hidden label has no pixels in the picture, so its contrast cannot be measured.
                if (!label->isVisible())
                    continue;
                // 4.5 to 1 is the WCAG AA minimum for normal text. The ratio is taken from the
                // drawn picture, so a label that kept the colours of the other theme shows up
                // here.
                EXPECT_GE(renderedContrast(shown, screen, label), 4.5) << (dark ? "dark " : "light ") << name;
                ++checked;
            }
        }
        // Without this count the loop would pass even if it found no labels, for instance after an
        // object name changed.
        EXPECT_EQ(checked, 5); // two source cards, three summary cards
    }
}

// Tests both sides of two limits. Below 820 the field fills the width, from 900 the chips share
// its row, and between them neither holds.
TEST_F(SupplierReturnsScreenTest, SearchBarFollowsItsWidth)
{
    auto *screen = open();
    struct Case
    {
        int width;
        bool fills;
        bool oneRow;
    };
    for (const Case c : { Case { 819, true, false }, Case { 820, false, false }, Case { 899, false, false },
             Case { 900, false, true } }) {
        // The width is passed straight to the layout method, so the result does not depend on the
        // window size the platform grants.
        screen->layoutSearchBar(c.width);
        EXPECT_EQ(screen->searchFieldFillsWidth(), c.fills) << c.width;
        EXPECT_EQ(screen->chipsShareRow(), c.oneRow) << c.width;
    }
}

// Follows one return of 4 strips at 12.00 from the card to the dispatch message. The steps build
// on each other: the failed save comes before the good one on the same sheet, and the register is
// read only after the good one.
TEST_F(SupplierReturnsScreenTest, PrepareADraftThenDispatchItFromTheRegister)
{
    auto *screen = open();
    // The first card is Crocin's, the first row of the fixture; the saved item is checked for
    // "pi-p1" further down.
    auto *card = screen->findChildren<QFrame *>(QStringLiteral("sourceCard")).first();
    pressOn(card->findChild<QPushButton *>(QStringLiteral("returnToSupplierButton")), Qt::Key_Space);
    // The sheet may open after the key press has returned, so wait for it before taking its
    // pointer.
    QTRY_VERIFY(modal<PrepareSupplierReturnSheet>());
    auto *sheet = modal<PrepareSupplierReturnSheet>();
    auto *quantity = child<QLineEdit>(sheet, QStringLiteral("returnQuantityField"));
    EXPECT_EQ(quantity->text(), QStringLiteral("10")); // 25 available, lowered to 10
    EXPECT_EQ(child<QLineEdit>(sheet, QStringLiteral("returnRateField"))->text(), QStringLiteral("12.00"));
    // The maximum is the 25 in stock, not the 30 on the bill.
    pressOn(child<QPushButton>(sheet, QStringLiteral("maxQuantityButton")), Qt::Key_Space);
    EXPECT_EQ(quantity->text(), QStringLiteral("25"));
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("4"));
    // 4 strips at 12.00 make 48.00, and the label follows the typing without leaving the field.
    EXPECT_EQ(child<QLabel>(sheet, QStringLiteral("estimatedTotal"))->text(), QStringLiteral("₹48.00"));
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("abc"));
    EXPECT_FALSE(child<QPushButton>(sheet, QStringLiteral("saveDraftButton"))->isEnabled());
    // Puts a valid quantity back, as "abc" has just disabled the save button that is pressed next.
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("4"));
    QTest::qWait(50); // queued shows of rebuilt parts
    saveScreenshot(sheet, QStringLiteral("supplier_return_sheet"));

    // A failing save keeps the sheet and what was typed.
    store->failWrites = true;
    pressOn(child<QPushButton>(sheet, QStringLiteral("saveDraftButton")), Qt::Key_Space);
    QTRY_VERIFY(!child<QLabel>(sheet, QStringLiteral("prepareError"))->isHidden());
    // The sheet and quantity pointers are used again for the second try, which works only because
    // the failed save leaves the sheet open.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(quantity->text(), QStringLiteral("4"));
    store->failWrites = false;
    pressOn(child<QPushButton>(sheet, QStringLiteral("saveDraftButton")), Qt::Key_Space);
    // The sheet is gone from here on; its pointers must not be used below.
    QTRY_VERIFY(!modal<PrepareSupplierReturnSheet>());
    // Exactly one entry: the failed try left no record behind.
    ASSERT_EQ(store->created.size(), 1u);
    const auto &[items, record] = store->created.front();
    EXPECT_EQ(readString(record, "status"), QStringLiteral("draft"));
    EXPECT_DOUBLE_EQ(readDouble(record, "total_amount"), 48);
    EXPECT_EQ(readString(items.front(), "purchase_item_id"), QStringLiteral("pi-p1"));
    // A successful save moves the user to the register without a press on its tab.
    QTRY_COMPARE(screen->view(), SupplierReturnLookupScreen::ScreenView::activeReturns);
    // There may be no message yet, so the pointer is checked before its text is read.
    QTRY_VERIFY(FloatingMessage::of(screen)
        && FloatingMessage::of(screen)->text().startsWith(QStringLiteral("Return draft DN-")));

    // The register offers the stored drafts for dispatch.
    QTRY_VERIFY(!screen->isLoading());
    // The stored DN-100 and the draft just saved.
    QTRY_COMPARE(screen->findChildren<QFrame *>(QStringLiteral("returnCard")).size(), 2);
    QTest::qWait(50); // queued shows of rebuilt parts
    saveScreenshot(screen, QStringLiteral("supplier_return_register"));
    auto buttons = screen->findChildren<QPushButton *>(QStringLiteral("markDispatchedButton"));
    ASSERT_EQ(buttons.size(), 2);
    // Set before the dispatch that uses it, and equal to the draft's total, so the question and
    // the closing message name the same sum.
    store->offsetAnswer = 48;
    pressOn(buttons.first(), Qt::Key_Space);
    QTRY_VERIFY(screen->findChild<QMessageBox *>(QStringLiteral("confirmDispatchBox")));
    auto *box = screen->findChild<QMessageBox *>(QStringLiteral("confirmDispatchBox"));
    // ₹48.00 and not the 120.00 of DN-100: the first button in the register belongs to the new
    // draft.
    EXPECT_TRUE(box->text().contains(QStringLiteral("2. Deduct ₹48.00 from Sharma Traders pending dues (Udhar).")));
    // Return presses the default button of the box, so the confirming answer must stay the
    // default.
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(store->dispatched.size(), 1);
    QTRY_VERIFY(FloatingMessage::of(screen)
        && FloatingMessage::of(screen)->text().contains(QStringLiteral("marked as Dispatched")));
    EXPECT_TRUE(FloatingMessage::of(screen)->text().contains(QStringLiteral("₹48.00 taken off supplier dues.")));
}

// The refusal comes from the store after the user has confirmed, so the row, the view and the
// button must all be as they were before.
TEST_F(SupplierReturnsScreenTest, AFailedDispatchStaysADraft)
{
    auto *screen = open();
    pressOn(child<QPushButton>(screen, QStringLiteral("registerViewTab")), Qt::Key_Space);
    QTRY_COMPARE(screen->findChildren<QFrame *>(QStringLiteral("returnCard")).size(), 1);
    // Switched on only now, when the register already shows its draft.
    store->failWrites = true;
    pressOn(child<QPushButton>(screen, QStringLiteral("markDispatchedButton")), Qt::Key_Space);
    QTRY_VERIFY(screen->findChild<QMessageBox *>(QStringLiteral("confirmDispatchBox")));
    QTest::keyClick(screen->findChild<QMessageBox *>(QStringLiteral("confirmDispatchBox")), Qt::Key_Return);
    QTRY_VERIFY(FloatingMessage::of(screen)
        && FloatingMessage::of(screen)->text().startsWith(QStringLiteral("Failed to dispatch DN-100: ")));
    // Wait until the screen has settled, or the rows below might be read in the middle of a
    // reload.
    QTRY_VERIFY(!screen->isLoading());
    EXPECT_EQ(screen->view(), SupplierReturnLookupScreen::ScreenView::activeReturns);
    EXPECT_EQ(readString(screen->registerRows().front(), "status"), QStringLiteral("draft"));
    EXPECT_NE(screen->findChild<QPushButton *>(QStringLiteral("markDispatchedButton")), nullptr);
}

// The failure is set before open(), because the first load runs there.
TEST_F(SupplierReturnsScreenTest, AFailedLoadOffersRetry)
{
    store->failSources = true;
    auto *screen = open();
    auto *retry = child<QPushButton>(screen, QStringLiteral("retryReturnsButton"));
    EXPECT_TRUE(retry->isVisible());
    store->failSources = false;
    // The same button pointer is asked again after the reload, so the screen must hide the button
    // and not delete it.
    pressOn(retry, Qt::Key_Space);
    QTRY_VERIFY(!screen->isLoading());
    EXPECT_FALSE(retry->isVisible());
    EXPECT_EQ(screen->visibleSourceRows().size(), 2u);
}

// From the product card to a dispatched return, on the business database.
class RestockAndReturnFlowTest : public DatabaseTest
{
protected:
    // Stores one product with an opening stock of 2, the base of the later figures, and waits
    // until the bloc has loaded it.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Product p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Crocin 500");
        p.unit = QStringLiteral("strip");
        p.sellingPrice = 30;
        p.mrp = 35;
        p.purchasePrice = 20;
        p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        p.updatedAt = p.createdAt;
        helper().insertProduct(p.toMap(), 2);
        bloc = std::make_unique<ProductBloc>(databaseProductRepository());
        // The spy is attached before the load is requested, so the signal cannot slip past it.
        QSignalSpy idle(bloc.get(), &ProductBloc::idle);
        bloc->add(LoadProducts {});
        QTRY_VERIFY(idle.count() >= 1);
    }
    // The order matters: the screens hold a plain pointer to the bloc, and the bloc's repository
    // works on the database, so each goes before what it uses.
    void TearDown() override
    {
        window.reset();
        bloc.reset();
        DatabaseTest::TearDown();
    }
    // Reads the table itself, so a figure that changed only in the bloc or on a card would not
    // pass.
    double stock()
    {
        return db()->scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p1'")).toDouble();
    }
    // Sends the key to whatever has the focus at that moment. Unlike pressOn it does not move the
    // focus, so it also tests the order in which the fields pass it on.
    static void press(int key)
    {
        QWidget *target = focusedWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key));
    }
    // Makes the window active as well as visible, since widgets get the keyboard focus only in an
    // active window.
    void show(QWidget *w)
    {
        w->resize(1280, 800);
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    }

    std::unique_ptr<ProductBloc> bloc;
    // Declared after bloc so that it is destroyed before it, should TearDown not have emptied
    // both.
    std::unique_ptr<QWidget> window;
};

// Follows the stock through the whole flow: 2 at the start, 14 after a restock of 12, still 14
// with a draft for 5, and 9 once that draft is dispatched.
TEST_F(RestockAndReturnFlowTest, RestockFromTheCardThenReturnPartAndDispatch)
{
    ProductListScreen::Deps deps;
    deps.products = bloc.get();
    deps.openRestock
        = [this](QWidget *context, const Product &product) { QuickRestockDialog::show(context, product, bloc.get()); };
    auto *list = new ProductListScreen(std::move(deps));
    window.reset(list);
    show(list);
    QTRY_COMPARE(list->cards().size(), 1);
    auto *restockButton = list->cards().first()->findChild<QPushButton *>(QStringLiteral("restockButton"));
    ASSERT_NE(restockButton, nullptr);
    restockButton->setFocus();
    QTest::keyClick(restockButton, Qt::Key_Space);
    QTRY_VERIFY(qobject_cast<QuickRestockDialog *>(QApplication::activeModalWidget()));
    auto *dialog = qobject_cast<QuickRestockDialog *>(QApplication::activeModalWidget());
    // The batch number is read two lines below, so let the dialog finish loading its batches
    // first.
    QTRY_VERIFY(!dialog->isLoadingBatches());
    // A QPointer turns null when the dialog is deleted, which is how the test later sees that it
    // has closed. The plain pointer could not tell.
    QPointer<QuickRestockDialog> guard(dialog);
    // Copied now, because the dialog no longer exists when the stored batch is compared.
    const QString batch = dialog->findChild<QLineEdit *>(QStringLiteral("batchNumberField"))->text();
    QTest::keyClicks(focusedWidget(), QStringLiteral("12")); // the quantity, selected on opening
    for (int i = 0; i < 4; ++i) // quantity → batch → MRP → purchase rate → submit
        press(Qt::Key_Return);
    // Checked before the last Return: had the focus stopped one field short, that key would only
    // move it on and the restock would never be sent.
    ASSERT_EQ(focusedWidget()->objectName(), QStringLiteral("submitRestockButton"));
    press(Qt::Key_Return);
    QTRY_VERIFY(!guard);
    QTRY_COMPARE(stock(), 14.0);
    const auto batches = helper().getProductBatches(QStringLiteral("p1"));
    ASSERT_FALSE(batches.empty());
    // The batch number is stored in capitals, whatever the field showed.
    EXPECT_EQ(readString(batches.front(), "batch_number"), batch.toUpper());
    // The new batch holds the 12 restocked; the opening 2 are not added to it.
    EXPECT_DOUBLE_EQ(readDouble(batches.front(), "quantity"), 12);

    // No store is given here, unlike in the other fixture; the screen then works on the business
    // database, as the stock checks below show.
    SupplierReturnLookupScreen::Deps returnDeps;
    returnDeps.products = bloc.get();
    auto *screen = new SupplierReturnLookupScreen(std::move(returnDeps));
    // Deletes the product list. The bloc lives on and serves the new screen.
    window.reset(screen);
    show(screen);
    QTRY_VERIFY(!screen->isLoading());
    // A quick restock raises the stock but gives the product no purchase line to return against,
    // so it appears as an unlinked card.
    QTRY_COMPARE(screen->findChildren<QFrame *>(QStringLiteral("unlinkedCard")).size(), 1);
    pressOn(screen->findChild<QFrame *>(QStringLiteral("unlinkedCard"))
                ->findChild<QPushButton *>(QStringLiteral("returnToSupplierButton")),
        Qt::Key_Space);
    QTRY_VERIFY(qobject_cast<PrepareSupplierReturnSheet *>(QApplication::activeModalWidget()));
    auto *sheet = qobject_cast<PrepareSupplierReturnSheet *>(QApplication::activeModalWidget());
    auto *quantity = sheet->findChild<QLineEdit *>(QStringLiteral("returnQuantityField"));
    // 14 are in stock, and the suggestion is again held at 10.
    EXPECT_EQ(quantity->text(), QStringLiteral("10"));
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("5"));
    pressOn(sheet->findChild<QPushButton *>(QStringLiteral("saveDraftButton")), Qt::Key_Space);
    QTRY_VERIFY(!qobject_cast<PrepareSupplierReturnSheet *>(QApplication::activeModalWidget()));
    EXPECT_DOUBLE_EQ(stock(), 14); // a draft takes nothing
    QTRY_VERIFY(!screen->isLoading());
    QTRY_VERIFY(screen->findChild<QPushButton *>(QStringLiteral("markDispatchedButton")));
    pressOn(screen->findChild<QPushButton *>(QStringLiteral("markDispatchedButton")), Qt::Key_Space);
    QTRY_VERIFY(screen->findChild<QMessageBox *>(QStringLiteral("confirmDispatchBox")));
    QTest::keyClick(screen->findChild<QMessageBox *>(QStringLiteral("confirmDispatchBox")), Qt::Key_Return);
    // Only the dispatch takes the 5 out: 14 - 5 = 9.
    QTRY_COMPARE(stock(), 9.0);
    // The register reloads after the dispatch and no longer offers it.
    QTRY_VERIFY(!screen->registerRows().empty()
        && readString(screen->registerRows().front(), "status") == QLatin1String("dispatched"));
    // A search for the button returns null once the reloaded cards offer no dispatch.
    QTRY_COMPARE(screen->findChild<QPushButton *>(QStringLiteral("markDispatchedButton")), nullptr);
    QTRY_VERIFY(FloatingMessage::of(screen)
        && FloatingMessage::of(screen)->text().contains(QStringLiteral("marked as Dispatched")));
}

} // namespace
} // namespace tarvello::test
