// The inventory branch end to end through the router, by keyboard: open Inventory, search,
// open an item, change its price, save; Insert opens the form; a saved product is found
// by universal search; a restore reloads the list.
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/barcode/barcode_service.h"
#include "core/services/router_service.h"
#include "core/services/universal_search_index.h"
#include "features/inventory/presentation/dialogs/product_batch_hub_dialog.h"
#include "features/inventory/presentation/pages/add_product_screen.h"
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/widgets/product_card.h"
#include "features/item_editor/presentation/add_item_dialog.h"

#include "inventory_fixture.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace tarvello;
using tarvello::test::makeProduct;

namespace {

// Drives the whole app window by keyboard, with a fake catalogue and an in-memory barcode store
// beneath it. SetUp fills the catalogue, registers the screens and builds a TarvelloApp whose
// content is a real RouterService starting at /items, so key presses pass through the real pages,
// dialogs and shared product store. The tests then follow the effects by polling the current page,
// the active modal, the router location, the store's loaded state and the fake's records. Most
// waits are retried, because pages open and the store reloads some time after the key press.
class MemoryBarcodeStore final : public BarcodeStore
{
public:
    std::optional<QString> storedSequence() override { return sequence; }
    void saveSequence(const QString &text) override { sequence = text; }
    QStringList productCodes() override { return {}; }
    bool isCodeOnProduct(const QString &, const std::optional<QString> &) override { return false; }
    std::optional<QString> sequence;
};

// Uses the base fixture's repository, storage and clock but not startHolders, so its settings and
// bloc members stay null here. The live holders belong to the app and are reached through app.
class InventoryFlowTest : public test::InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The barcode service is shared state, so it is reset and given an empty store before the
        // app is built.
        BarcodeService::resetForTesting();
        BarcodeService::setStore(std::make_shared<MemoryBarcodeStore>());
        Product atta = makeProduct(QStringLiteral("a"), QStringLiteral("Aashirvaad Atta 5kg"), 24, 260);
        Product dal = makeProduct(QStringLiteral("d"), QStringLiteral("Toor Dal 1kg"), 30, 140);
        // Added before the app exists, so its first load finds both products.
        add(atta);
        add(dal);
        registerScreens();
        TarvelloApp::Deps deps;
        deps.settingsStorage = storage;
        deps.createSharedHolders = [this](TarvelloApp &root) { createProductStore(root, repo); };
        // The router is looked up when the action runs, not captured, because it is created only
        // later, in buildContent. Adding an item is turned into a visit to /items/add, so tests
        // can check it by location.
        deps.openAddItemDialog
            = [](QWidget *, std::function<void()>) { RouterService::router()->push(QStringLiteral("/items/add")); };
        deps.buildContent = [](TarvelloApp &shell) -> QWidget * {
            RouterService::Deps routes;
            routes.settings = &shell.settingsBloc();
            routes.products = shell.productBloc();
            routes.initialLocation = QStringLiteral("/items");
            routes.openAddItemDialog
                = [](QWidget *, std::function<void()>) { RouterService::router()->push(QStringLiteral("/items/add")); };
            routes.searchSource = [&shell] { return shell.searchData(); };
            routes.reloadAfterRestore = [&shell] { shell.reloadSharedHolders(); };
            // The shell is the router's parent and so deletes it; only the view is handed back as
            // content.
            auto *router = new RouterService(std::move(routes), &shell);
            return router->view();
        };
        auto *root = new TarvelloApp(std::move(deps));
        // A plain pointer for access to the app; window owns it, so app must not be used once
        // window is reset.
        app = root;
        window.reset(root);
        show(root);
        QTRY_VERIFY(app->productBloc()->loaded());
    }
    void TearDown() override
    {
        // The app goes before the barcode service is reset, so no screen is left using it. The
        // base TearDown resets window again, which does nothing on an empty pointer.
        window.reset();
        BarcodeService::resetForTesting();
        InventoryTest::TearDown();
    }
    RouterService *router() const { return RouterService::router(); }
    // Null while another page is shown, so waiting for page<T>() is also a check that the
    // navigation happened.
    template<typename T> T *page() const { return qobject_cast<T *>(router()->currentPage()); }

    TarvelloApp *app = nullptr;
};

TEST_F(InventoryFlowTest, SearchOpenChangeThePriceAndSave)
{
    QTRY_VERIFY(page<ProductListScreen>());
    auto *list = page<ProductListScreen>();
    QTRY_COMPARE(list->rowIds().size(), 2);
    auto *search = list->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("toor"));
    // Checked without a retry, so the filter has to be applied by the time the typing returns.
    ASSERT_EQ(list->rowIds(), QStringList { QStringLiteral("d") });
    ProductCard *card = list->cards().first();
    card->setFocus();
    // The key press below is meant for a focused card, so the test first waits until focus has
    // really arrived.
    QTRY_COMPARE(QApplication::focusWidget(), card);
    QTest::keyClick(card, Qt::Key_Space);
    // The card opens the product's batch hub; its first action edits the item itself.
    QTRY_VERIFY(modal<ProductBatchHubDialog>());
    auto *hub = modal<ProductBatchHubDialog>();
    QTRY_VERIFY(!hub->isLoading());
    QPushButton *editMaster = nullptr;
    // Assigned inside the retried condition, so the search is repeated until the hub has built the
    // button.
    QTRY_VERIFY((editMaster = hub->findChild<QPushButton *>(QStringLiteral("editMasterButton"))));
    editMaster->setFocus();
    QTest::keyClick(editMaster, Qt::Key_Space);
    // The item dialog opens on the product, in edit mode.
    AddItemDialog *form = nullptr;
    QTRY_VERIFY((form = modal<AddItemDialog>()) && form->isVisible());
    EXPECT_TRUE(form->state().isEditing());
    EXPECT_EQ(form->state().productToEdit()->id, QStringLiteral("d"));
    auto *price = form->findChild<QLineEdit *>(QStringLiteral("sellingPriceLineEdit"));
    price->setFocus();
    // The old price is selected so that typing replaces it; otherwise 150 would be added to the
    // text already there.
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("150"));
    auto *save = form->findChild<QPushButton *>(QStringLiteral("primaryButton"));
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Space);
    QTRY_VERIFY(page<ProductListScreen>());
    QTRY_VERIFY(!repo->updates.empty());
    EXPECT_DOUBLE_EQ(Product::fromMap(repo->updates.back()).sellingPrice, 150);
    // The holder reloads after the update.
    QTRY_VERIFY(app->productBloc()->loaded() && app->productBloc()->loaded()->products[1].sellingPrice == 150);
}

TEST_F(InventoryFlowTest, InsertOpensTheFormAndTheSavedProductIsFoundBySearch)
{
    QTRY_VERIFY(page<ProductListScreen>());
    auto *list = page<ProductListScreen>();
    QTRY_COMPARE(list->cards().size(), 2);
    ProductCard *first = list->cards().first();
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Insert);
    // Insert leads to the full page at /items/add, not to the item dialog that the first test
    // edits in.
    QTRY_VERIFY(page<AddProductScreen>());
    auto *form = page<AddProductScreen>();
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/items/add"));
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Kesar Elaichi Shrikhand"));
    auto *add = form->findChild<QPushButton *>(QStringLiteral("addProductButton"));
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Space);
    QTRY_VERIFY(page<ProductListScreen>());
    // Nothing may be loaded for a moment during the reload; that counts as 0, so the comparison
    // retries and no null is followed.
    QTRY_COMPARE(app->productBloc()->loaded() ? app->productBloc()->loaded()->products.size() : 0, 3);
    // Built only after the third product has reached the store, so the index includes it.
    const UniversalSearchIndex index(router()->searchData());
    const SearchResults found = index.search(QStringLiteral("shrikhand"), SearchCategory::all);
    ASSERT_EQ(found.products.total, 1);
    // The shown entries are positions in the index's product list, not product ids.
    const SearchProduct &hit = index.data().products->at(found.products.shown.first());
    // No barcode was typed, so this one was generated on saving, and the number is fixed because
    // the barcode store starts with no saved sequence.
    EXPECT_EQ(hit.barcode, QStringLiteral("8900000000001"));
}

TEST_F(InventoryFlowTest, ARestoreReloadsTheList)
{
    QTRY_VERIFY(page<ProductListScreen>());
    auto *list = page<ProductListScreen>();
    QTRY_COMPARE(list->rowIds().size(), 2);
    // Puts the row into the repository behind the store's back, as a restore would, so the list
    // cannot show it until something reloads.
    add(makeProduct(QStringLiteral("n"), QStringLiteral("Namak"), 4));
    // The app must have registered the callback before it is called on the next line. Calling it
    // has to reach the shared product store and through it the open list.
    ASSERT_TRUE(dataReloadedCallback());
    dataReloadedCallback()();
    QTRY_COMPARE(list->rowIds().size(), 3);
}

} // namespace

TEST_F(InventoryFlowTest, AWedgeScanOnTheListOpensTheCounterWithTheCodeAndEnterStillAddsAnItem)
{
    QTRY_VERIFY(page<ProductListScreen>());
    auto *list = page<ProductListScreen>();
    QTRY_COMPARE(list->cards().size(), 2);
    // With a card focused, and then with nothing focused: the scanner types the code and
    // its Return; the list must leave that Return to the shell's scanner capture.
    for (const bool onCard : { true, false }) {
        // The first pass starts on the list already; the second has to come back from
        // /finance/add, where the first scan led.
        if (!router()->currentLocation().startsWith(QLatin1String("/items")))
            router()->go(QStringLiteral("/items"));
        QTRY_VERIFY(page<ProductListScreen>());
        // Fetched again on each pass, since the navigation may have built a new page and left the
        // old pointer invalid.
        list = page<ProductListScreen>();
        QTRY_COMPARE(list->cards().size(), 2);
        QWidget *target = list->window();
        if (onCard) {
            target = list->cards().first();
            target->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), target);
        } else {
            // With no focused widget, the keys are sent to the window itself.
            if (QWidget *focus = QApplication::focusWidget())
                focus->clearFocus();
            QTRY_VERIFY(QApplication::focusWidget() == nullptr);
        }
        // The test clock moves only when told to, so this gap sets the scan apart from earlier
        // keys, and the keys that follow arrive with no time between them.
        clock->advanceMs(500); // a pause before the scan
        QTest::keyClicks(target, QStringLiteral("8901063010"));
        // Goes to whatever has focus by now, because typing the code may have moved it, and to the
        // original target when nothing has.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key_Return);
        // The scanned digits must arrive complete and in order in the barcode parameter.
        QTRY_COMPARE(router()->currentLocation(), QStringLiteral("/finance/add?barcode=8901063010"));
        EXPECT_EQ(modal<AddItemDialog>(), nullptr) << (onCard ? "on a card" : "with nothing focused");
    }

    // A person's Enter on a card, with no scan before it, still opens the form.
    router()->go(QStringLiteral("/items"));
    QTRY_VERIFY(page<ProductListScreen>());
    list = page<ProductListScreen>();
    QTRY_COMPARE(list->cards().size(), 2);
    ProductCard *card = list->cards().first();
    card->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), card);
    // Separates this Enter from the last scan, so that it is not taken as the end of one.
    clock->advanceMs(500);
    QTest::keyClick(card, Qt::Key_Return);
    // The same key that finished a scan above now leads to the add form, so the capture must tell
    // the two apart by what came before it.
    QTRY_COMPARE(router()->currentLocation(), QStringLiteral("/items/add"));
}
