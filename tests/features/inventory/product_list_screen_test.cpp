// The inventory list by keyboard: key figures as filters, search, cards and their pills,
// the keys that open the form, and the careful delete.
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/pages/stock_history_dialog.h"
#include "features/inventory/presentation/widgets/product_card.h"

#include "inventory_fixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using tarvello::test::batchRow;
using tarvello::test::makeProduct;
using tarvello::test::q;

namespace {

// Drives the product list with key presses over a test repository that holds three products: one
// well stocked, one low and one out of stock. SetUp stores products, sales and batches before it
// starts the holders; open() then builds the screen on them and waits until the batches have
// arrived. What the screen asks of its surroundings, such as a route, the add dialog or a message,
// goes to callbacks that only record the request. A test therefore presses a key and reads either
// the screen or those records, and nothing navigates away in between.
class ProductListScreenTest : public test::InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        Product atta = makeProduct(QStringLiteral("a"), QStringLiteral("Aashirvaad Atta 5kg"), 24, 260);
        atta.barcode = QStringLiteral("8901063010321");
        atta.category = QStringLiteral("Grocery");
        atta.brand = QStringLiteral("ITC");
        atta.taxRate = 5;
        atta.minStock = 10;
        // The test day is 14 December 2026, so twenty days on is 3 January 2027, the date and the
        // "20d" that the expiry pill must show.
        atta.expiryDate = QDateTime(today().addDays(20), QTime(0, 0));
        Product dal = makeProduct(QStringLiteral("d"), QStringLiteral("Toor Dal 1kg"), 3, 140);
        dal.category = QStringLiteral("Pulses");
        Product ghee = makeProduct(QStringLiteral("g"), QStringLiteral("Amul Ghee 1L"), 0, 610);
        ghee.tags = QStringLiteral("returned_to_supplier");
        add(atta);
        add(dal);
        add(ghee);
        // Product g has no entry here on purpose: a product without sales must count as 0 sold and
        // become the slowest one. The 2.5 of product d checks that a fraction survives into the
        // pill.
        repo->sold.insert(QStringLiteral("a"), 12);
        repo->sold.insert(QStringLiteral("d"), 2.5);
        // The three batches hold 14, 10 and 0, which add up to the stock of 24. The empty B5 is
        // there to show that a used-up batch gets no pill.
        repo->batches.push_back(
            batchRow(QStringLiteral("a"), QStringLiteral("B7"), 14, std::nullopt, QStringLiteral("Ravi Traders")));
        repo->batches.push_back(batchRow(QStringLiteral("a"), QStringLiteral("B6"), 10));
        repo->batches.push_back(batchRow(QStringLiteral("a"), QStringLiteral("B5"), 0));
        startHolders();
    }
    // Builds the screen at the given width and returns it once it is ready to be read. Widths
    // under 600 give the compact cards.
    ProductListScreen *open(int width = 1280)
    {
        ProductListScreen::Deps deps;
        deps.products = bloc.get();
        deps.settings = settings.get();
        deps.push = [this](const QString &location, const QVariant &extra) {
            pushed << location;
            extras << extra;
        };
        deps.openAddItemDialog = [this](QWidget *) { ++addDialogs; };
        deps.showMessage = [this](const QString &text, bool) { messages << text; };
        auto *screen = new ProductListScreen(std::move(deps));
        // The fixture's window owns the screen from here on, so the returned pointer is only
        // borrowed and a test must not delete it.
        window.reset(screen);
        show(screen, width);
        // Batches reach the screen later than the rows, and card pills read before that would lack
        // them. This is an EXPECT because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitFor([screen] { return !screen->batchesByProduct().isEmpty(); }));
        return screen;
    }
    QPushButton *kpi(ProductListScreen *screen, const char *name)
    {
        return child<QPushButton>(screen, QString::fromLatin1(name));
    }
    // Space activates a focused button and also opens a focused card. Enter would not do as the
    // default, since on a card it opens the add dialog.
    void press(QWidget *widget, int key = Qt::Key_Space)
    {
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key(key));
    }
    // Answers null when the id is not among the cards now shown, for example when a filter hides
    // it.
    ProductCard *card(ProductListScreen *screen, const QString &id)
    {
        for (ProductCard *c : screen->cards()) {
            if (c->product().id == id)
                return c;
        }
        return nullptr;
    }

    QStringList pushed;
    QVariantList extras;
    QStringList messages;
    int addDialogs = 0;
};

// The stock alerts figure works as a toggle: the first press filters, the second returns to the
// whole list. Pressing it while another figure is active switches straight over, and the total
// figure clears whatever is set.
TEST_F(ProductListScreenTest, KeyFiguresAndTheirToggles)
{
    auto *screen = open();
    EXPECT_TRUE(kpi(screen, "totalProductsCard")->text().contains(QStringLiteral("3 Items")));
    // The value is stock times purchase rate, and the rates here are 80% of the price: 24 × 208 +
    // 3 × 112 + 0 = 4992 + 336 = 5328.
    EXPECT_TRUE(kpi(screen, "totalProductsCard")->text().contains(QStringLiteral("Value: ₹5,328")));
    EXPECT_TRUE(kpi(screen, "topSellingCard")->text().contains(QStringLiteral("Aashirvaad Atta 5kg")));
    EXPECT_TRUE(kpi(screen, "topSellingCard")->text().contains(q("🔥 12 pcs sold")));
    EXPECT_TRUE(kpi(screen, "lowestSlowCard")->text().contains(q("💤 0 sold (Dead Stock)")));
    // The low count includes the product that is out of stock, so d with 3 and g with 0 give 2,
    // and g alone gives the second figure. Product a has 24 against a minimum of 10.
    EXPECT_TRUE(kpi(screen, "stockAlertsCard")->text().contains(QStringLiteral("2 Low Items")));
    EXPECT_TRUE(kpi(screen, "stockAlertsCard")->text().contains(QStringLiteral("1 out of stock")));

    press(kpi(screen, "stockAlertsCard"));
    EXPECT_EQ(screen->filter(), ListMode::lowStock);
    EXPECT_EQ(screen->rowIds(), (QStringList { QStringLiteral("d"), QStringLiteral("g") }));
    EXPECT_EQ(
        child<QLabel>(screen, QStringLiteral("bannerTitleLabel"))->text(), q("⚠ Stock Alerts: 2 Items Need Restock"));
    // The restock button exists only while the alert filter has rows; the search test checks that
    // it is absent for an empty result.
    EXPECT_NE(screen->findChild<QPushButton *>(QStringLiteral("bulkRestockButton")), nullptr);
    press(kpi(screen, "stockAlertsCard"));
    EXPECT_EQ(screen->filter(), ListMode::all);
    press(kpi(screen, "topSellingCard"));
    EXPECT_EQ(screen->rowIds().first(), QStringLiteral("a"));
    press(kpi(screen, "stockAlertsCard"));
    EXPECT_EQ(screen->filter(), ListMode::lowStock);
    press(kpi(screen, "totalProductsCard"));
    EXPECT_EQ(screen->filter(), ListMode::all);
}

TEST_F(ProductListScreenTest, TheBannerCountsOneRowInTheSingular)
{
    auto *screen = open();
    auto *search = child<QLineEdit>(screen, QStringLiteral("searchLineEdit"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("itc"));
    // The text matches the brand of product a, not its name, and ignores case. The test stops here
    // if the search leaves another number of rows, since the singular wording would then prove
    // nothing.
    ASSERT_EQ(screen->rowIds(), QStringList { QStringLiteral("a") });
    press(kpi(screen, "topSellingCard"));
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("bannerTitleLabel"))->text(),
        q("⚲ Sorted by: Highest Selling First (1 item)"));
}

// Search text and filter narrow the list together, and they are cleared separately: the reset
// button drops the filter only, the clear button the text only.
TEST_F(ProductListScreenTest, SearchFiltersAndAFilterWithNoRowsResetsKeepingTheText)
{
    auto *screen = open();
    auto *search = child<QLineEdit>(screen, QStringLiteral("searchLineEdit"));
    search->setFocus();
    // Blank text counts as no search: the three rows stay and there is nothing to clear.
    QTest::keyClicks(search, QStringLiteral("   "));
    EXPECT_EQ(screen->rowIds().size(), 3);
    EXPECT_FALSE(child<QToolButton>(screen, QStringLiteral("clearSearchButton"))->isVisible());
    search->clear();
    QTest::keyClicks(search, QStringLiteral("itc"));
    EXPECT_EQ(screen->rowIds(), QStringList { QStringLiteral("a") });
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("catalogHeadingLabel"))->text(), QStringLiteral("Catalog List (1)"));
    // Product a is the one match for the text and has enough stock, so adding the alert filter
    // leaves no row.
    press(kpi(screen, "stockAlertsCard"));
    EXPECT_TRUE(screen->rowIds().isEmpty());
    EXPECT_EQ(
        child<QLabel>(screen, QStringLiteral("bannerTitleLabel"))->text(), q("⚠ Stock Alerts: 0 Items Need Restock"));
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("bulkRestockButton")), nullptr);
    EXPECT_TRUE(child<QWidget>(screen, QStringLiteral("noMatchView"))->isVisible());
    press(child<QPushButton>(screen, QStringLiteral("resetFilterButton")));
    EXPECT_EQ(screen->filter(), ListMode::all);
    EXPECT_EQ(screen->searchQuery(), QStringLiteral("itc"));
    press(child<QToolButton>(screen, QStringLiteral("clearSearchButton")));
    EXPECT_EQ(screen->rowIds().size(), 3);
}

TEST_F(ProductListScreenTest, CardsShowTheirPills)
{
    auto *screen = open();
    ProductCard *atta = card(screen, QStringLiteral("a"));
    ASSERT_NE(atta, nullptr);
    // The list is compared whole, so the order of the pills counts too. B6 has no supplier and
    // therefore no brackets, and B5 with 0 pieces is left out.
    EXPECT_EQ(atta->pillTexts(),
        (QStringList { q("▥ 8901063010321"), q("✓ In Stock: 24 pcs"), q("🔥 12 sold"), q("#B7: 14 (Ravi Traders)"),
            q("#B6: 10"), q("Exp: 03/01/2027 (20d)"), q("Purchase: ₹208"), q("GST: 5%") }));
    ProductCard *ghee = card(screen, QStringLiteral("g"));
    EXPECT_TRUE(ghee->pillTexts().contains(q("↩ RETURNED")));
    EXPECT_TRUE(ghee->pillTexts().contains(q("✕ Out of Stock")));
    // A product that never sold shows the plain text, without the flame that a has.
    EXPECT_TRUE(ghee->pillTexts().contains(QStringLiteral("0 sold")));
    test::saveScreenshot(screen, QStringLiteral("inventory_list"));
    test::saveScreenshot(atta, QStringLiteral("inventory_card_all_pills"));
}

TEST_F(ProductListScreenTest, CompactCardsBelow600)
{
    auto *screen = open(560);
    ProductCard *dal = card(screen, QStringLiteral("d"));
    ASSERT_NE(dal, nullptr);
    EXPECT_TRUE(dal->pillTexts().contains(q("🔥 2.5 sold")));
    // The button must still exist at this width, as the test calls it directly; it is hidden, not
    // removed.
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("addItemButton"))->isVisible());
}

TEST_F(ProductListScreenTest, EnterAndInsertOpenTheFormOnlyWithoutTextFocusOrDialog)
{
    auto *screen = open();
    auto *search = child<QLineEdit>(screen, QStringLiteral("searchLineEdit"));
    search->setFocus();
    // Focus may settle only after events have run, so the test waits for it before it sends keys
    // whose effect depends on it.
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QTest::keyClick(search, Qt::Key_Return);
    QTest::keyClick(search, Qt::Key_Insert);
    EXPECT_EQ(addDialogs, 0);
    ProductCard *first = screen->cards().first();
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Insert);
    EXPECT_EQ(addDialogs, 1);
    // The keypad Enter on a focused card adds a new item; it does not open the card the way Space
    // does.
    QTest::keyClick(first, Qt::Key_Enter);
    EXPECT_EQ(addDialogs, 2);
    // A dialog over the list takes its own keys.
    screen->confirmDelete(first->product());
    QTRY_VERIFY(modal<QMessageBox>());
    QTest::keyClick(modal<QMessageBox>(), Qt::Key_Insert);
    EXPECT_EQ(addDialogs, 2);
    QTest::keyClick(modal<QMessageBox>(), Qt::Key_Escape);
    QTRY_VERIFY(!modal<QMessageBox>());
}

// Runs the delete twice, first dismissed with Escape and then confirmed, so that the log shows a
// write for the second run only.
TEST_F(ProductListScreenTest, DeleteAsksFirst)
{
    auto *screen = open();
    ProductCard *dal = card(screen, QStringLiteral("d"));
    QAction *remove = dal->menuButton()->menu()->findChild<QAction *>(QStringLiteral("deleteAction"));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    // Triggering the action returns while the question is still open, which lets the test go on
    // and answer it by key.
    QTRY_VERIFY(modal<QMessageBox>());
    EXPECT_EQ(modal<QMessageBox>()->text(), QStringLiteral("Delete \"Toor Dal 1kg\"?"));
    QTest::keyClick(modal<QMessageBox>(), Qt::Key_Escape);
    QTRY_VERIFY(!modal<QMessageBox>());
    EXPECT_TRUE(repo->log.isEmpty());
    remove->trigger();
    QTRY_VERIFY(modal<QMessageBox>());
    auto *confirm = modal<QMessageBox>()->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton"));
    press(confirm);
    // The write, the shorter list and the message may come some time after the key press, so each
    // is waited for.
    QTRY_COMPARE(repo->log, QStringList { QStringLiteral("delete d") });
    QTRY_COMPARE(screen->rowIds().size(), 2);
    QTRY_COMPARE(messages, QStringList { QStringLiteral("\"Toor Dal 1kg\" deleted") });
}

TEST_F(ProductListScreenTest, OpeningACardGoesToItsForm)
{
    auto *screen = open();
    press(card(screen, QStringLiteral("a")));
    // The recorded list must hold exactly this one route. As the callback does not navigate, the
    // screen is still there for the next press.
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/items/edit?id=a") });
    press(child<QPushButton>(screen, QStringLiteral("expiryTileButton")));
    EXPECT_EQ(pushed.last(), QStringLiteral("/items/expiry"));
}

TEST_F(ProductListScreenTest, StockHistoryListsMovements)
{
    // The movement is added after SetUp without a reload, since the dialog loads the history for
    // itself when it opens.
    repo->movements.insert(
        QStringLiteral("a"), { JsonMap::parse(R"({"type":"sale","quantity":-2,"previous_quantity":10,"new_quantity":8,
            "created_at":"2025-03-05T14:30:00.000"})") });
    auto *screen = open();
    card(screen, QStringLiteral("a"))
        ->menuButton()
        ->menu()
        ->findChild<QAction *>(QStringLiteral("historyAction"))
        ->trigger();
    QTRY_VERIFY(modal<StockHistoryDialog>());
    auto *dialog = modal<StockHistoryDialog>();
    // The labels are read only after loading has ended; before that they may not exist and the
    // lookups would give null.
    QTRY_VERIFY(!dialog->isLoading());
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("movementTitleLabel"))->text(), QStringLiteral("SALE"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("movementAmountLabel"))->text(), QStringLiteral("-2 pcs"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!modal<StockHistoryDialog>());
    card(screen, QStringLiteral("d"))
        ->menuButton()
        ->menu()
        ->findChild<QAction *>(QStringLiteral("historyAction"))
        ->trigger();
    QTRY_VERIFY(modal<StockHistoryDialog>());
    QTRY_VERIFY(modal<StockHistoryDialog>()->findChild<QLabel *>(QStringLiteral("noMovementsLabel")));
    QTest::keyClick(modal<StockHistoryDialog>(), Qt::Key_Escape);
}

// Walks one screen through three states in turn: empty, failed and filled again by the retry
// button.
TEST_F(ProductListScreenTest, AnEmptyCatalogueOffersTheFirstProductAndAnErrorOffersRetry)
{
    repo->rows.clear();
    reload();
    // Settings, routes and messages are left unset, because these states are reached and left
    // without them.
    ProductListScreen::Deps deps;
    deps.products = bloc.get();
    deps.openAddItemDialog = [this](QWidget *) { ++addDialogs; };
    auto *screen = new ProductListScreen(std::move(deps));
    window.reset(screen);
    show(screen);
    press(child<QPushButton>(screen, QStringLiteral("addFirstProductButton")));
    EXPECT_EQ(addDialogs, 1);
    test::saveScreenshot(screen, QStringLiteral("inventory_empty"));
    repo->failLoad = true;
    reload();
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("errorMessageLabel")));
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("errorMessageLabel"))->text(),
        QStringLiteral("Failed to load products: disk I/O error"));
    repo->failLoad = false;
    // The new product is stored before the retry, so its row on the screen proves that the button
    // really loaded again.
    add(makeProduct(QStringLiteral("n"), QStringLiteral("Namak"), 9));
    press(child<QPushButton>(screen, QStringLiteral("retryButton")));
    QTRY_COMPARE(screen->rowIds(), QStringList { QStringLiteral("n") });
}

} // namespace
