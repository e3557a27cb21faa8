// The counter's product search by keyboard on a real database: one drawn row per batch
// with its badges, prices and stock, returned batches, the no-match panel, the note when
// more products match than are listed, and the keys and buttons of the search bar.
#include "counter_screen_fixture.h"

#include "core/presentation/scanner/barcode_scanner_sheet.h"
#include "features/billing/presentation/dialogs/quick_add_product_dialog.h"
#include "support/widget_checks.h"

#include <QtWidgets/QLabel>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Fills the database with products whose batches differ in stock, expiry and price, types into the
// counter's search field and compares the drawn rows as plain text. Data is inserted first, then
// loaded into the holders, and only then is the screen opened and searched. Results can arrive
// after the last key, so the tests wait for the expected rows before they press a key that acts on
// them. Since search() adds to whatever the field holds, each query has to start from an empty
// field.
class CounterSearchTest : public CounterScreenTest
{
protected:
    void addBatch(const QString &number, double quantity, const QString &expiry, double mrp, double selling,
        const QString &supplier = {}, const QString &created = QStringLiteral("2026-01-01T10:00:00.000"))
    {
        // The product is fixed to calpol, so addShelf() must insert that id. An empty expiry or
        // supplier is stored as NULL, and the id comes from the batch number, so use each number
        // once in a test.
        db()->execute(QStringLiteral("INSERT INTO product_batches (id, product_id, batch_number, quantity, "
                                     "expiry_date, mrp, selling_price, supplier_name, created_at) VALUES (?, "
                                     "'calpol', ?, ?, ?, ?, ?, ?, ?)"),
            { QString(QStringLiteral("b-") + number), number, quantity, expiry.isEmpty() ? QVariant() : expiry, mrp,
                selling, supplier.isEmpty() ? QVariant() : supplier, created });
    }

    // Writes a return and its single item with ids made from the batch: B2 gives ret-B2, PR-B2 and
    // ret-B2-1, so one return per batch. The batch row is not touched; its quantity stays as
    // addBatch() wrote it.
    void addDispatchedReturn(const QString &batch, double quantity)
    {
        const QString id = QString(QStringLiteral("ret-") + batch);
        db()->execute(QStringLiteral("INSERT INTO purchase_returns (id, return_number, date, status, created_at) "
                                     "VALUES (?, ?, '2026-02-01', 'dispatched', '2026-02-01')"),
            { id, QString(QStringLiteral("PR-") + batch) });
        db()->execute(QStringLiteral("INSERT INTO purchase_return_items (id, return_id, product_id, batch_number, "
                                     "quantity, unit_cost, total) VALUES (?, ?, 'calpol', ?, ?, 20, 40)"),
            { QString(id + QStringLiteral("-1")), id, batch, quantity });
    }

    // A medicine with three batches and two returns, and a plain product without batches.
    void addShelf()
    {
        JsonMap row = JsonMap::object();
        row["id"] = "calpol";
        row["name"] = "Calpol 650";
        row["brand"] = "GSK";
        row["category"] = "Fever";
        row["selling_price"] = 30.0;
        row["mrp"] = 32.0;
        row["purchase_price"] = 20.0;
        row["unit"] = "strip";
        row["created_at"] = "2026-01-01T10:00:00.000";
        row["updated_at"] = "2026-01-01T10:00:00.000";
        // The product's own stock of 10 appears in none of the expected rows, which show the
        // quantity of each batch.
        helper().insertProduct(row, 10);
        // Each batch stands for one case. A1 is empty but has the earliest expiry, B2 has stock, a
        // supplier and prices unlike the product's 32 and 30, and C3 has no expiry and zero
        // prices, so its row falls back to the product's MRP of 32 and shows no rate.
        addBatch(QStringLiteral("A1"), 0, QStringLiteral("2027-01-31"), 32, 30);
        addBatch(QStringLiteral("B2"), 5, QStringLiteral("2027-03-31"), 35, 33, QStringLiteral("Zenith Pharma"));
        addBatch(QStringLiteral("C3"), 4.5, {}, 0, 0);
        // One is returned while the batch still holds 5, which makes it partly returned and still
        // sellable.
        addDispatchedReturn(QStringLiteral("B2"), 1);
        addDispatchedReturn(QStringLiteral("R9"), 2); // a batch the product no longer has
        addProduct(QStringLiteral("soap"), QStringLiteral("Plain Soap"), 25, 50);
        loadHolders();
    }

    // A service: it keeps no stock, so its 0 is no shortage.
    void addService(const QString &id, const QString &name, double price)
    {
        JsonMap row = JsonMap::object();
        row["id"] = id.toStdString();
        row["name"] = name.toStdString();
        row["selling_price"] = price;
        row["unit"] = "visit";
        // This flag, and not the stock of 0 passed below, sets a service apart from a product that
        // is sold out.
        row["track_stock"] = 0;
        row["created_at"] = "2026-01-01T10:00:00.000";
        row["updated_at"] = "2026-01-01T10:00:00.000";
        helper().insertProduct(row, 0);
    }

    // One text per drawn row, top to bottom, so comparing the list checks order, missing rows and
    // extra rows at once.
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < searchPanel()->rowCount(); ++i)
            texts << searchPanel()->rowText(i);
        return texts;
    }

    void search(const QString &text)
    {
        // F2 is pressed only when the panel is hidden, so a search can go on in a panel that is
        // already open.
        if (!searchPanel()->isVisible())
            key(Qt::Key_F2);
        ASSERT_EQ(focusedName(), QStringLiteral("productSearchLineEdit"));
        type(text);
    }

    // Gives null when no child has both this name and this type; the callers use the result
    // directly, so the two must match the screen.
    template<typename T> T *child(const char *name) const { return screen->findChild<T *>(QLatin1String(name)); }
};

TEST_F(CounterSearchTest, EachBatchIsARowWithItsBadgesPricesAndStock)
{
    addShelf();
    open();
    // A1 expires in January 2027, before B2 in March, yet comes later because it is empty. C3 has
    // stock but no expiry, so it follows B2.
    const QStringList calpol {
        // Stocked batches first, earliest expiry first; a batch whose own prices differ
        // shows its MRP struck beside its rate; a returned batch no longer stocked last.
        QStringLiteral("Calpol 650 | GSK • Fever | #B2 | Exp: 03/27 | Zenith Pharma | MRP ₹35 | Rate ₹33 | ↩ 5 in "
                       "stock (Partially Returned)"),
        QStringLiteral("Calpol 650 | GSK • Fever | #C3 | MRP ₹32 | 4.5 in stock"),
        QStringLiteral("Calpol 650 | GSK • Fever | #A1 | Exp: 01/27 | MRP ₹32 | Rate ₹30 | Out of Stock"),
        QStringLiteral("Calpol 650 | GSK • Fever | #R9 | MRP ₹32 | Rate ₹30 | ↩ Returned to Supplier"),
    };
    struct Case
    {
        const char *query;
        QStringList rows;
    };
    // The queries differ from the stored names in case, and one has spaces around it; neither may
    // change what is found.
    const Case cases[] = {
        { "calpol", calpol }, { "gsk", calpol }, // the brand finds it too
        { "  soap ", { QStringLiteral("Plain Soap | MRP ₹25 | 50 in stock") } }, // no batches: one row
    };
    for (const Case &c : cases) {
        search(QString::fromUtf8(c.query));
        QTRY_COMPARE(rows(), c.rows);
        // Closing the panel makes the next search() open it again with F2 and start from an empty
        // field.
        key(Qt::Key_Escape);
    }
}

TEST_F(CounterSearchTest, AServiceShowsNoStockAndIsBilledFromTheSearch)
{
    addService(QStringLiteral("visit"), QStringLiteral("Home Visit"), 300);
    loadHolders();
    open();
    search(QStringLiteral("home visit"));
    QTRY_COMPARE(rows(), QStringList { QStringLiteral("Home Visit | MRP ₹300") });
    key(Qt::Key_Return);
    QTRY_COMPARE(screen->bill().cart.size(), 1);
    EXPECT_DOUBLE_EQ(screen->bill().cart.lines().at(0).item.quantity, 1);
    // The right quantity in the cart would not reveal a stock warning raised along the way, so the
    // message is checked too.
    EXPECT_FALSE(screen->lastMessage().text.contains(QStringLiteral("Stock")))
        << screen->lastMessage().text.toStdString();
}

// One long walk in which each step starts from the focus, highlight and text the step before it
// left, so the steps cannot be reordered freely.
TEST_F(CounterSearchTest, KeysAndButtonsOfTheSearchBar)
{
    addShelf();
    bool createAsked = false;
    open();
    screen.reset();
    // open() always takes its dependencies from makeDeps(), so the screen is built by hand here to
    // add the createProduct hook.
    AddInvoiceScreen::Deps deps = makeDeps();
    deps.createProduct = [&createAsked](QWidget *) { createAsked = true; };
    screen = std::make_unique<AddInvoiceScreen>(std::move(deps), AddInvoiceScreen::Args {});
    screen->resize(1280, 860);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    QTRY_VERIFY(!screen->bill().invoiceNumber.isEmpty());

    // Up from the first row is the last: the returned batch, refused with its message.
    search(QStringLiteral("calpol"));
    // Up wraps to the last row of the list as it stands, so all four rows must be there first:
    // three batches and the returned R9.
    QTRY_COMPARE(searchPanel()->rowCount(), 4);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_EQ(screen->lastMessage().text,
        QStringLiteral("Batch #R9 was returned to supplier (0 stock available). Please select an active batch."));
    EXPECT_TRUE(screen->bill().cart.isEmpty());

    // Down from the last row is the first: B2, at its own rate; the search stays open and empty.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(screen->bill().cart.size(), 1);
    // 33 is the batch's own rate; the product's price of 30 here would mean the batch was ignored.
    EXPECT_DOUBLE_EQ(screen->bill().cart.lines().at(0).item.unitPrice, 33);
    EXPECT_EQ(screen->bill().cart.lines().at(0).batchNumber, QStringLiteral("B2"));
    EXPECT_TRUE(child<QLineEdit>("productSearchLineEdit")->text().isEmpty());
    EXPECT_EQ(focusedName(), QStringLiteral("productSearchLineEdit"));

    // No match: the message and "+ Create Product"; Enter takes the text as a code.
    search(QStringLiteral(" NEW-77 "));
    QTRY_VERIFY(child<QWidget>("searchNoMatchPanel")->isVisible());
    // The label shows the text trimmed but in the case it was typed, while the dialog opened by
    // Enter shows the code in lower case.
    EXPECT_EQ(child<QLabel>("searchNoMatchLabel")->text(), QStringLiteral("No product matches \"NEW-77\"."));
    child<QPushButton>("searchCreateProductButton")->click();
    // The hook just sets a flag and opens nothing, so the search still holds its text for the
    // Enter that follows.
    EXPECT_TRUE(createAsked);
    key(Qt::Key_Return);
    QuickAddProductDialog *quickAdd = nullptr;
    // The lookup is inside the condition so that each retry searches again, and the null check
    // comes before the dialog is used.
    QTRY_VERIFY((quickAdd = screen->findChild<QuickAddProductDialog *>()) != nullptr && quickAdd->isVisible());
    EXPECT_EQ(quickAdd->findChild<QLabel *>(QStringLiteral("codeLabel"))->text(), QStringLiteral("▥  new-77"));
    quickAdd->reject();
    QTRY_VERIFY(!quickAdd->isVisible());

    // Clear empties the field and keeps the search open.
    QApplication::setActiveWindow(screen.get());
    // The dialog had taken the focus, and search() does not press F2 while the panel is visible,
    // so the field is focused by hand.
    child<QLineEdit>("productSearchLineEdit")->setFocus();
    search(QStringLiteral("soap"));
    QTRY_VERIFY(child<QToolButton>("clearSearchButton")->isVisible());
    child<QToolButton>("clearSearchButton")->click();
    EXPECT_TRUE(child<QLineEdit>("productSearchLineEdit")->text().isEmpty());
    EXPECT_TRUE(searchPanel()->isVisible());
    // The button shows while there is text to clear and hides again with the empty field.
    EXPECT_FALSE(child<QToolButton>("clearSearchButton")->isVisible());

    // Right in the empty field goes on to the bill discount; Escape and "Done (Esc)" close.
    key(Qt::Key_Right);
    EXPECT_FALSE(searchPanel()->isVisible());
    EXPECT_EQ(focusedName(), QStringLiteral("discountLineEdit"));
    key(Qt::Key_F2);
    key(Qt::Key_Escape);
    EXPECT_FALSE(searchPanel()->isVisible());
    // The way out decides the focus: Right leads to the discount field, Escape to the add button.
    EXPECT_EQ(focusedName(), QStringLiteral("addItemButton"));
    key(Qt::Key_F2);
    child<QPushButton>("searchDoneButton")->click();
    EXPECT_FALSE(searchPanel()->isVisible());
}

TEST_F(CounterSearchTest, MoreMatchesThanListedAreSaid)
{
    // Products without batches take one row each, so 60 matches are ten more than the list shows.
    for (int i = 1; i <= 60; ++i)
        addProduct(QStringLiteral("item%1").arg(i), QStringLiteral("Notebook %1").arg(i), 40, 10);
    loadHolders();
    open();
    search(QStringLiteral("notebook"));
    QTRY_COMPARE(searchPanel()->rowCount(), 50);
    EXPECT_EQ(child<QLabel>("searchCapLabel")->text(),
        QStringLiteral("Showing the first 50 of 60 matching products. Type more to narrow the list."));
    EXPECT_TRUE(child<QLabel>("searchCapLabel")->isVisible());
    // The keys are added to the text already there, giving "notebook 60", which fits one product;
    // the note must then go away.
    type(QStringLiteral(" 60"));
    QTRY_COMPARE(searchPanel()->rowCount(), 1);
    EXPECT_FALSE(child<QLabel>("searchCapLabel")->isVisible());
}

// A restock and a new price reach the holder while the counter is still indexing the
// reloaded catalogue: a scan or a pick made at that moment is judged against the new one.
TEST_F(CounterSearchTest, AScanOrAPickWhileTheCatalogueIsReindexedSeesTheNewStock)
{
    // Both start with no stock at a price of 25, so a line billed at 30 can only come from the
    // reloaded catalogue. Each pass uses its own product, because the first is already restocked
    // when the second begins.
    addProduct(QStringLiteral("lux"), QStringLiteral("Lux Soap"), 25, 0, QStringLiteral("8901030"));
    addProduct(QStringLiteral("pears"), QStringLiteral("Pears Soap"), 25, 0, QStringLiteral("8901031"));
    loadHolders();
    for (const bool pick : { false, true }) {
        SCOPED_TRACE(pick ? "pick" : "scan");
        const QString id = pick ? QStringLiteral("pears") : QStringLiteral("lux");
        const QString code = pick ? QStringLiteral("8901031") : QStringLiteral("8901030");
        open();
        if (pick) {
            search(QStringLiteral("pears"));
            // The row on screen is now drawn from the old catalogue, which is what makes the later
            // pick a test.
            QTRY_COMPARE(searchPanel()->rowCount(), 1);
        }
        db()->execute(
            QStringLiteral("UPDATE products SET current_stock = 24, selling_price = 30 WHERE id = ?"), { id });
        bool acted = false;
        // Noted inside the handler, since the indexing may be over by the time the wait below
        // returns.
        bool wasPending = false;
        // Connected after the counter, so it runs as soon as the counter has seen the reload.
        const QMetaObject::Connection once = QObject::connect(products.get(), &ProductBloc::stateChanged, [&] {
            const ProductsLoaded *loaded = products->loaded();
            const bool restocked = loaded
                && std::any_of(loaded->products.cbegin(), loaded->products.cend(),
                    [&](const Product &p) { return p.id == id && p.currentStock == 24; });
            // The holder can change state more than once; states without products or with the old
            // stock are passed over, and so is anything after the first action.
            if (acted || !restocked)
                return;
            // Set before acting, so that a state change caused by the action itself does not act a
            // second time.
            acted = true;
            wasPending = screen->isReindexing();
            clock->advanceMs(200);
            // The key goes straight to the field and not through key(), whose focus check may
            // process events and let the indexing move on first.
            if (pick)
                QTest::keyClick(child<QLineEdit>("productSearchLineEdit"), Qt::Key_Return);
            else
                screen->processScannedCode(code);
        });
        products->add(LoadProducts {});
        QTRY_VERIFY(acted);
        // The handler refers to variables of this pass, so it must be gone before they are.
        QObject::disconnect(once);
        EXPECT_TRUE(wasPending);
        // There is no further wait: once the action has run, the item must be in the cart and the
        // indexing finished.
        ASSERT_EQ(screen->bill().cart.size(), 1) << screen->lastMessage().text.toStdString();
        EXPECT_DOUBLE_EQ(screen->bill().cart.lines().at(0).item.unitPrice, 30);
        EXPECT_FALSE(screen->isReindexing());
        screen.reset();
    }
}

TEST_F(CounterSearchTest, Screenshots)
{
    addShelf();
    for (const bool dark : { false, true }) {
        ScopedAppTheme theme(dark);
        settingsBloc->add(ToggleTheme { dark });
        // The setting must have arrived before the screen is built, so that it agrees with the
        // theme set above.
        QTRY_COMPARE(settingsBloc->state().isDark(), dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        open();
        search(QStringLiteral("calpol"));
        QTRY_COMPARE(searchPanel()->rowCount(), 4);
        // The first row starts out highlighted, so the picture shows the highlight on the second.
        key(Qt::Key_Down);
        // Delivers the pending layout requests now, so the picture is not taken with sizes that
        // are out of date.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(screen.get(), { QStringLiteral("calpol") }));
        saveScreenshotAsShown(screen.get(), QStringLiteral("counter_search_rows") + suffix);
        // Without this the next text would be added to the first query.
        child<QToolButton>("clearSearchButton")->click();
        type(QStringLiteral("NEW-77"));
        QTRY_VERIFY(child<QWidget>("searchNoMatchPanel")->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(searchPanel(), { QStringLiteral("NEW-77") }));
        saveScreenshotAsShown(searchPanel(), QStringLiteral("counter_search_no_match") + suffix);
        key(Qt::Key_Escape);
        child<QPushButton>("scanBarcodeButton")->click();
        BarcodeScannerSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = screen->findChild<BarcodeScannerSheet *>()) != nullptr && sheet->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(showsTexts(sheet, { QStringLiteral("Scan") }));
        saveScreenshotAsShown(sheet, QStringLiteral("counter_scanner_sheet") + suffix);
        sheet->reject();
        // findChild also finds hidden widgets, so this waits until the sheet is deleted and not
        // merely closed.
        QTRY_VERIFY(screen->findChild<BarcodeScannerSheet *>() == nullptr);
    }
}

} // namespace
