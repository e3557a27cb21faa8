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

class ProductListRefreshTest : public test::InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        for (int i = 1; i <= 300; ++i)
            add(makeProduct(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')), 20, 100));
        startHolders();
    }
    ProductListScreen *open()
    {
        ProductListScreen::Deps deps;
        deps.products = bloc.get();
        deps.settings = settings.get();
        deps.openRestock = [](QWidget *, const Product &) {};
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
    QTRY_VERIFY(!screen->cards().isEmpty());
    while (!cardOf(screen, QStringLiteral("p070"))) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    ProductCard *target = cardOf(screen, QStringLiteral("p070"));
    scroll->ensureWidgetVisible(target);
    target->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const int scrolled = bar->value();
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
    QTRY_VERIFY(cardOf(screen, QStringLiteral("p070"))
        && cardOf(screen, QStringLiteral("p070"))->pillTexts().join(u' ').contains(QStringLiteral("NEW7")));
    QTest::qWait(20);

    ProductCard *after = cardOf(screen, QStringLiteral("p070"));
    EXPECT_DOUBLE_EQ(after->product().currentStock, 32.0);
    EXPECT_TRUE(targetAlive.isNull());
    EXPECT_TRUE(after->hasFocus());
    ASSERT_EQ(screen->cards().size(), builtBefore);
    int replaced = 0;
    for (const QPointer<ProductCard> &c : before)
        replaced += c.isNull();
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("loadingLabel")), nullptr);
}

TEST_F(ProductListRefreshTest, ATypedSearchStaysAndARefusedWriteLeavesTheListShown)
{
    auto *screen = open();
    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Item 07"));
    QTRY_COMPARE(screen->rowIds().size(), 10);

    // A sale elsewhere lowers item 71's stock; the store reloads and the search holds.
    repo->rows[70]["current_stock"] = 3.0;
    QSignalSpy idle(bloc.get(), &ProductBloc::idle);
    bloc->add(LoadProducts {});
    QTRY_VERIFY(idle.count() >= 1);
    EXPECT_EQ(search->text(), QStringLiteral("Item 07"));
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(screen->rowIds().size(), 10);
    QTRY_COMPARE(cardOf(screen, QStringLiteral("p071"))->product().currentStock, 3.0);

    repo->failWrites = true;
    QSignalSpy failed(bloc.get(), &ProductBloc::idle);
    bloc->add(DeleteProduct { QStringLiteral("p071"), {} });
    QTRY_VERIFY(failed.count() >= 1);
    EXPECT_EQ(screen->rowIds().size(), 10);
    EXPECT_NE(cardOf(screen, QStringLiteral("p071")), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("retryButton")), nullptr);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("Failed to delete product: database is locked"));
}

} // namespace
