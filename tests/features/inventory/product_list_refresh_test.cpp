// The inventory list refreshes in place: a restock, a sale or an edit made while it is
// open changes the cards they touch and nothing else, and the reader keeps their place.
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/widgets/product_card.h"

#include "inventory_fixture.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

using namespace tarvello;
using tarvello::test::makeProduct;

namespace {

// Opens the inventory list over 300 stored products and checks that changes in the store reach the
// cards without disturbing the reader. Events go to the store, the screen follows its states, and
// the tests wait for idle and then for the card itself, since the card can change later than the
// store. Tracked pointers tell a card that was updated from one that was replaced. The second half
// builds single cards without a screen and compares an updated card with one built afresh from the
// same facts. Both halves rest on one rule: new figures go into the card shown, while a change of
// its shape needs a new card.
class ProductListRefreshTest : public test::InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The numbers are padded to three digits, so names sort in number order and product n is
        // row n - 1 in the repository. With 300 products, card 70 has to be scrolled to before it
        // exists.
        for (int i = 1; i <= 300; ++i)
            add(makeProduct(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')), 20, 100));
        startHolders();
    }
    // The window member takes over the screen, so the returned pointer is valid only as long as
    // the window keeps it. The store and settings are passed as plain pointers and stay with the
    // fixture.
    ProductListScreen *open()
    {
        ProductListScreen::Deps deps;
        deps.products = bloc.get();
        deps.settings = settings.get();
        deps.openRestock = [](QWidget *, const Product &) {};
        // Messages are collected and not shown, so that a test can check what the user would have
        // been told.
        deps.showMessage = [this](const QString &text, bool) { messages << text; };
        auto *screen = new ProductListScreen(std::move(deps));
        window.reset(screen);
        show(screen, 1280, 800);
        return screen;
    }
    void settle(ProductListScreen *screen)
    {
        QSignalSpy idle(bloc.get(), &ProductBloc::idle);
        EXPECT_TRUE(waitFor([&] { return idle.count() >= 1 || bloc->loaded(); }));
        QTest::qWait(50); // the batch read of the changed cards, then their layout
        Q_UNUSED(screen);
    }
    // Gives null for a product whose card is not built yet or is not in the list. Look the card up
    // again after a change, because a restock replaces it.
    static ProductCard *cardOf(ProductListScreen *screen, const QString &id)
    {
        for (ProductCard *c : screen->cards())
            if (c->product().id == id)
                return c;
        return nullptr;
    }

    QStringList messages;
};

TEST_F(ProductListRefreshTest, ARestockOfItemSeventyKeepsThePlaceAndChangesOnlyItsCard)
{
    auto *screen = open();
    auto *scroll = child<QScrollArea>(screen, QString()); // the first scroll area: the list
    ASSERT_NE(scroll, nullptr);
    // The reader scrolls down until item 70 is built, and moves the keyboard onto it.
    QScrollBar *bar = scroll->verticalScrollBar();
    // The first cards come only after the load, so the scrolling below must wait for them.
    QTRY_VERIFY(!screen->cards().isEmpty());
    // Cards are built as the reader nears the end of the list, so each jump to the bottom brings
    // in more until number 70 is there.
    while (!cardOf(screen, QStringLiteral("p070"))) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    ProductCard *target = cardOf(screen, QStringLiteral("p070"));
    scroll->ensureWidgetVisible(target);
    target->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Taken after the events have run, because bringing the card into view moves the bar as well.
    const int scrolled = bar->value();
    // At 0 the later comparison would prove nothing, since a list thrown back to the top would
    // pass it too.
    ASSERT_GT(scrolled, 0);
    // Pointers that go null when their card is deleted (a new card may reuse an address).
    QList<QPointer<ProductCard>> before;
    for (ProductCard *c : screen->cards())
        before.append(c);
    const int builtBefore = int(before.size());
    const QPointer<ProductCard> targetAlive(target);

    RestockRequest restock;
    restock.productId = QStringLiteral("p070");
    restock.quantity = 12;
    restock.batchNumber = QStringLiteral("NEW7");
    QSignalSpy idle(bloc.get(), &ProductBloc::idle);
    bloc->add(RestockProductBatchEvent { restock, {} });
    QTRY_VERIFY(idle.count() >= 1);
    // Idle means the store is done, not the card: its batch pill appears once the batches have
    // been read, so the new number is waited for separately.
    QTRY_VERIFY(cardOf(screen, QStringLiteral("p070"))
        && cardOf(screen, QStringLiteral("p070"))->pillTexts().join(u' ').contains(QStringLiteral("NEW7")));
    QTest::qWait(20);

    ProductCard *after = cardOf(screen, QStringLiteral("p070"));
    // The 20 in stock at the start and the 12 restocked.
    EXPECT_DOUBLE_EQ(after->product().currentStock, 32.0);
    // The new batch adds a pill, which changes the card's shape, so the old card is deleted and a
    // new one takes its place. The keyboard focus must pass to the new card.
    EXPECT_TRUE(targetAlive.isNull());
    EXPECT_TRUE(after->hasFocus());
    ASSERT_EQ(screen->cards().size(), builtBefore);
    int replaced = 0;
    // A pointer that has gone null counts as 1, so the sum is the number of cards replaced.
    for (const QPointer<ProductCard> &c : before)
        replaced += c.isNull();
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(bar->value(), scrolled);
    // A loading label would mean that the screen had been rebuilt and not refreshed in place.
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("loadingLabel")), nullptr);

    // A sale of it elsewhere (its stock only) changes the card shown in place: no card is
    // made or dropped, and the focus and the place stay.
    QList<QPointer<ProductCard>> shown;
    for (ProductCard *c : screen->cards())
        shown.append(c);
    const QPointer<ProductCard> restocked(after);
    // Changes the stored row directly, without an event, so the store learns of it only through
    // the load that follows.
    for (JsonMap &row : repo->rows)
        if (row.value("id", std::string()) == "p070")
            row["current_stock"] = 0.0;
    // A new spy is needed, as the earlier one has already counted a signal and would let the wait
    // pass at once.
    QSignalSpy reloaded(bloc.get(), &ProductBloc::idle);
    bloc->add(LoadProducts {});
    QTRY_VERIFY(reloaded.count() >= 1);
    // Checks the pointer first, because a card that was wrongly replaced would leave it null.
    QTRY_VERIFY(!restocked.isNull() && restocked->product().currentStock == 0.0);
    QTest::qWait(20);
    // The same card object must still be in the list, with its stock text changed in place.
    EXPECT_EQ(cardOf(screen, QStringLiteral("p070")), restocked.data());
    EXPECT_TRUE(restocked->pillTexts().join(u' ').contains(QStringLiteral("Out of Stock"), Qt::CaseInsensitive))
        << restocked->pillTexts().join(u' ').toStdString();
    EXPECT_TRUE(restocked->hasFocus());
    for (const QPointer<ProductCard> &c : shown)
        EXPECT_FALSE(c.isNull());
    EXPECT_EQ(screen->cards().size(), builtBefore);
    EXPECT_EQ(bar->value(), scrolled);
}

TEST_F(ProductListRefreshTest, ATypedSearchStaysAndARefusedWriteLeavesTheListShown)
{
    auto *screen = open();
    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Item 07"));
    // "Item 07" matches Item 070 to Item 079 and no other name, which makes ten rows.
    QTRY_COMPARE(screen->rowIds().size(), 10);

    // A sale elsewhere lowers item 71's stock; the store reloads and the search holds.
    repo->rows[70]["current_stock"] = 3.0;
    QSignalSpy idle(bloc.get(), &ProductBloc::idle);
    bloc->add(LoadProducts {});
    QTRY_VERIFY(idle.count() >= 1);
    EXPECT_EQ(search->text(), QStringLiteral("Item 07"));
    EXPECT_TRUE(search->hasFocus());
    // The lower stock must not drop the row or bring others in; the ten matches stay.
    EXPECT_EQ(screen->rowIds().size(), 10);
    // The card is waited for because it can follow the store a little later. It is sure to exist
    // only because the search has cut the list to ten rows.
    QTRY_COMPARE(cardOf(screen, QStringLiteral("p071"))->product().currentStock, 3.0);

    repo->failWrites = true;
    QSignalSpy failed(bloc.get(), &ProductBloc::idle);
    bloc->add(DeleteProduct { QStringLiteral("p071"), {} });
    QTRY_VERIFY(failed.count() >= 1);
    EXPECT_EQ(screen->rowIds().size(), 10);
    EXPECT_NE(cardOf(screen, QStringLiteral("p071")), nullptr);
    // A retry button belongs to a screen without a list. A refused delete keeps the list and
    // reports through the message callback.
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("retryButton")), nullptr);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("Failed to delete product: database is locked"));
}

} // namespace

namespace {

// Every label and button of a card, in order: its name, text and style sheet.
QStringList shownParts(const QWidget *card)
{
    QStringList parts;
    for (const QWidget *w : card->findChildren<QWidget *>()) {
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            text = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            text = button->text();
        else
            continue;
        // The style sheet is part of the entry, so a change of colour alone still counts as a
        // difference.
        parts << w->objectName() + u'|' + text + u'|' + w->styleSheet();
    }
    return parts;
}

struct CardChange
{
    const char *name;
    std::function<void(ProductCard::Facts &)> before; // from the base facts
    std::function<void(ProductCard::Facts &)> after; // from the facts before
    bool inPlace; // the same shape: the card shown takes the change
};

class ProductCardUpdateTest : public test::InventoryTest
{
protected:
    // The starting card has room to change in each direction: stock 20 over a minimum of 5, an
    // expiry 60 days off, and a single batch. Each case then alters one aspect of it.
    ProductCard::Facts base() const
    {
        ProductCard::Facts facts;
        facts.product = makeProduct(QStringLiteral("p1"), QStringLiteral("Tea & Dust 250g"), 20, 100);
        facts.product.minStock = 5;
        facts.product.expiryDate = QDateTime(today.addDays(60), QTime(0, 0));
        ProductBatch batch;
        batch.id = QStringLiteral("b1");
        batch.productId = QStringLiteral("p1");
        batch.batchNumber = QStringLiteral("B1");
        batch.quantity = 20;
        facts.batches = { batch };
        facts.currencySymbol = QStringLiteral("₹");
        facts.today = today;
        return facts;
    }
    // All four actions are set, though they do nothing, because a card built without one of them
    // has another shape.
    static ProductCard::Actions actions()
    {
        ProductCard::Actions a;
        a.open = [] {};
        a.restock = [] {};
        a.history = [] {};
        a.remove = [] {};
        return a;
    }
    // A fixed day, so that the expiry texts are the same whenever the tests run.
    const QDate today { 2026, 6, 15 };
};

} // namespace

// A card given new figures shows exactly what a card built with them shows; one whose
// shape changes refuses the update and stays as it was.
TEST_F(ProductCardUpdateTest, AnUpdatedCardShowsWhatAFreshCardShows)
{
    // The cases that are true change texts and colours only. The last three add a pill, drop the
    // expiry badge or switch to the compact form, and these cannot be done in place.
    const QList<CardChange> changes {
        { "stock to zero", [](auto &) {}, [](auto &f) { f.product.currentStock = 0; }, true },
        { "back in stock", [](auto &f) { f.product.currentStock = 0; }, [](auto &f) { f.product.currentStock = 15; },
            true },
        { "low stock", [](auto &) {}, [](auto &f) { f.product.currentStock = 3; }, true },
        { "price change", [](auto &) {},
            [](auto &f) {
                // Both prices change at once, so everything on the card that is worked out from
                // either must follow.
                f.product.sellingPrice = 125;
                f.product.purchasePrice = 90;
            },
            true },
        { "first sale", [](auto &) {}, [](auto &f) { f.sold = 3; }, true },
        { "expiry near", [](auto &) {},
            [this](auto &f) { f.product.expiryDate = QDateTime(today.addDays(10), QTime(0, 0)); }, true },
        { "expired", [](auto &) {},
            [this](auto &f) { f.product.expiryDate = QDateTime(today.addDays(-1), QTime(0, 0)); }, true },
        { "batch sold down", [](auto &) {}, [](auto &f) { f.batches[0].quantity = 7; }, true },
        { "compact, price", [](auto &f) { f.compact = true; }, [](auto &f) { f.product.sellingPrice = 99; }, true },
        { "a batch more", [](auto &) {},
            [](auto &f) {
                // A copy of the first batch with its own id and number, put in front as the newer
                // one, so the card needs one more pill.
                ProductBatch more = f.batches[0];
                more.id = QStringLiteral("b2");
                more.batchNumber = QStringLiteral("B2");
                f.batches.prepend(more);
            },
            false },
        { "expiry badge gone", [](auto &) {}, [](auto &f) { f.product.expiryDate.reset(); }, false },
        { "another form", [](auto &) {}, [](auto &f) { f.compact = true; }, false },
    };
    for (const CardChange &change : changes) {
        SCOPED_TRACE(change.name);
        // The changes build on each other: base, then the case's starting point, then the new
        // facts. "Back in stock" therefore goes from 0 to 15 and not from 20.
        ProductCard::Facts before = base();
        change.before(before);
        ProductCard::Facts after = before;
        change.after(after);
        ProductCard shown(before, actions());
        // Kept from before the update, to tell later whether a refusal left the card untouched.
        const QStringList wasShown = shownParts(&shown);
        ProductCard fresh(after, actions());
        // Without this, a case whose change is not visible would pass even if update did nothing.
        ASSERT_NE(shownParts(&fresh), wasShown); // the change shows
        // The return value tells the caller whether the card took the facts; on false the caller
        // has to build a new card.
        EXPECT_EQ(shown.update(after, actions()), change.inPlace);
        if (change.inPlace) {
            // Compared part by part with the fresh card, so a label that update forgets to refresh
            // shows up here. The accessible name is checked too, as screen readers would otherwise
            // read old figures.
            EXPECT_EQ(shownParts(&shown), shownParts(&fresh));
            EXPECT_EQ(shown.pillTexts(), fresh.pillTexts());
            EXPECT_EQ(shown.accessibleName(), fresh.accessibleName());
            EXPECT_DOUBLE_EQ(shown.product().currentStock, after.product.currentStock);
        } else {
            // A refusal must come before anything is written, or the card would be left showing a
            // mix of old and new.
            EXPECT_EQ(shownParts(&shown), wasShown);
        }
    }
    // Fewer actions (the rights narrowed) is another shape too.
    ProductCard shown(base(), actions());
    // The facts stay the same here, so the missing restock action alone must cause the refusal.
    ProductCard::Actions fewer = actions();
    fewer.restock = nullptr;
    EXPECT_FALSE(shown.update(base(), fewer));
}
