// The product store: the states each event leads to, failures and overlapping loads.
#include "features/inventory/presentation/bloc/product_bloc.h"

#include "core/database/data_change.h"

#include "fake_product_repository.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <thread>

using namespace tarvello;

namespace {

// Sends events to a ProductBloc over a fake repository and compares the states it emits and the
// writes the repository logged. The fixture stores one product, records each state from then on,
// and its run method adds an event and waits for the idle signal, so that a write's reload is over
// before anything is checked. A table covers the writes with and without failure. The tests after
// it handle loads that overlap, changes announced from outside through a notifier, and failures
// over a loaded list. Those that look at a second step clear the recorded states first.
Product item(const QString &id, const QString &name, double stock = 0)
{
    Product p;
    p.id = id;
    p.name = name;
    p.currentStock = stock;
    p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    p.updatedAt = p.createdAt;
    return p;
}

// One letter per state: I(nitial), L(oading), D (loaded, with the product count), E(rror).
QString trace(const QList<ProductState> &states)
{
    QStringList parts;
    // The last branch takes what is left to be an error, so a new kind of ProductState needs its
    // own branch here, or std::get throws.
    for (const ProductState &state : states) {
        if (std::holds_alternative<ProductInitial>(state))
            parts << QStringLiteral("I");
        else if (std::holds_alternative<ProductLoading>(state))
            parts << QStringLiteral("L");
        else if (const auto *loaded = std::get_if<ProductsLoaded>(&state))
            parts << QStringLiteral("D%1").arg(loaded->products.size());
        else
            parts << QStringLiteral("E:") + std::get<ProductError>(state).message;
    }
    return parts.join(QLatin1Char(' '));
}

// Each test gets a new repository, store and state list, with "Atta 5kg" under the id "a" and a
// stock of 12 already stored. The counts and stock figures in the tests start from that row.
class ProductBlocTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        repo = std::make_shared<test::FakeProductRepository>();
        // The row is stored as a map, the form the store reads products from, so each load goes
        // through the conversion as well.
        repo->rows.push_back(item(QStringLiteral("a"), QStringLiteral("Atta 5kg"), 12).toMap());
        bloc = std::make_unique<ProductBloc>(repo);
        // Connected before any event is added, so no state is missed. The initial state comes
        // before the connection and therefore does not appear in the traces.
        QObject::connect(bloc.get(), &ProductBloc::stateChanged, [this](const ProductState &s) { states << s; });
    }
    // Sends the event and waits until every handler, the reload of a write included, is done.
    void run(ProductEvent event)
    {
        // The spy has to exist before the event is added, or an idle signal sent early would be
        // missed and the wait would time out.
        QSignalSpy idle(bloc.get(), &ProductBloc::idle);
        bloc->add(std::move(event));
        // Keeps the event loop running while it waits, and fails the test if idle does not come in
        // time.
        QTRY_VERIFY(idle.count() >= 1);
    }

    std::shared_ptr<test::FakeProductRepository> repo;
    std::unique_ptr<ProductBloc> bloc;
    QList<ProductState> states;
};

// Before the first load, loaded() gives null and not an empty list.
TEST_F(ProductBlocTest, StartsInitial)
{
    EXPECT_TRUE(std::holds_alternative<ProductInitial>(bloc->state()));
    EXPECT_EQ(bloc->loaded(), nullptr);
}

struct EventCase
{
    // Also becomes the name of the generated test, so it must be unique in the table.
    const char *name;
    // A function and not a ready event, because run takes the event by value and moves it on into
    // the store.
    std::function<ProductEvent()> event;
    bool failWrites;
    const char *expectedTrace;
    // The repository's writes in order, joined by a bar; empty when the write failed.
    const char *expectedLog;
};

// Takes the parameter through WithParamInterface, because the fixture already brings the test base
// class and TestWithParam would add a second one.
class ProductBlocEvents : public ProductBlocTest, public ::testing::WithParamInterface<EventCase>
{
};

// A write that succeeds is followed by a reload, hence "L D" and the new count. One that fails
// emits its error alone, with no loading state and no reload.
TEST_P(ProductBlocEvents, EmitTheirStates)
{
    const EventCase &c = GetParam();
    repo->failWrites = c.failWrites;
    run(c.event());
    EXPECT_EQ(trace(states), QString::fromUtf8(c.expectedTrace)) << c.name;
    EXPECT_EQ(repo->log.join(QLatin1Char('|')), QString::fromUtf8(c.expectedLog)) << c.name;
}

RestockRequest restock()
{
    RestockRequest r;
    r.productId = QStringLiteral("a");
    r.quantity = 10;
    r.batchNumber = QStringLiteral("B7");
    return r;
}

INSTANTIATE_TEST_SUITE_P(Events, ProductBlocEvents,
    ::testing::Values(EventCase { "load", [] { return ProductEvent(LoadProducts {}); }, false, "L D1", "" },
        EventCase { "add",
            [] {
                // The opening stock of 4 travels beside the product and reaches the repository as
                // its own figure. D2 counts the stored product and the new one.
                return ProductEvent(AddProduct { item(QStringLiteral("n"), QStringLiteral("Dal")), 4, {} });
            },
            false, "L D2", "insert n 4" },
        EventCase { "add fails",
            [] {
                return ProductEvent(AddProduct { item(QStringLiteral("n"), QStringLiteral("Dal")), 4, {} });
            },
            true, "E:Failed to add product: database is locked", "" },
        EventCase { "batch",
            [] {
                // The quantities form a second list, matched to the products by position. The
                // batch goes to the repository as one write.
                return ProductEvent(AddProductsBatch {
                    { item(QStringLiteral("x"), QStringLiteral("X")), item(QStringLiteral("y"), QStringLiteral("Y")) },
                    { 1, 2 }, {} });
            },
            false, "L D3", "batch 2" },
        EventCase { "batch fails",
            [] {
                return ProductEvent(AddProductsBatch { { item(QStringLiteral("x"), QStringLiteral("X")) }, { 1 }, {} });
            },
            true, "E:Failed to add products batch: database is locked", "" },
        EventCase { "update",
            [] {
                // With no stock target the update stays a single write and no adjustment is
                // logged.
                return ProductEvent(UpdateProduct { item(QStringLiteral("a"), QStringLiteral("Atta")), {}, {}, {} });
            },
            false, "L D1", "update a" },
        EventCase { "update fails",
            [] {
                return ProductEvent(UpdateProduct { item(QStringLiteral("a"), QStringLiteral("Atta")), {}, {}, {} });
            },
            true, "E:Failed to update product: database is locked", "" },
        EventCase { "update with stock target",
            [] {
                // The target is a level and not a change: 15 against the stored 12 gives an
                // adjustment of 3, written after the product itself.
                return ProductEvent(UpdateProduct { item(QStringLiteral("a"), QStringLiteral("Atta")), 15.0,
                    QStringLiteral("Manual Adjustment (Edit)"), {} });
            },
            false, "L D1", "update a|adjust a 3 Manual Adjustment (Edit)" },
        EventCase { "delete",
            [] {
                return ProductEvent(DeleteProduct { QStringLiteral("a"), {} });
            },
            false, "L D0", "delete a" },
        EventCase { "delete fails",
            [] {
                return ProductEvent(DeleteProduct { QStringLiteral("a"), {} });
            },
            true, "E:Failed to delete product: database is locked", "" },
        EventCase { "adjust down",
            [] {
                // The change is passed on as it is, although 20 is more than the 12 in stock.
                return ProductEvent(AddStockAdjustment { QStringLiteral("a"), -20, QStringLiteral("Damaged"), {} });
            },
            false, "L D1", "adjust a -20 Damaged" },
        EventCase { "adjust fails",
            [] {
                return ProductEvent(AddStockAdjustment { QStringLiteral("a"), 1, QStringLiteral("x"), {} });
            },
            true, "E:Failed to adjust stock: database is locked", "" },
        EventCase { "restock",
            [] {
                return ProductEvent(RestockProductBatchEvent { restock(), {} });
            },
            false, "L D1", "restock a 10 B7" },
        EventCase { "restock fails",
            [] {
                return ProductEvent(RestockProductBatchEvent { restock(), {} });
            },
            true, "E:Failed to restock batch: database is locked", "" }),
    [](const auto &row) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the blanks
        // are replaced.
        QString name = QString::fromUtf8(row.param.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

// Products are essential to a load and sales figures are not: without the first there is an error,
// without the second the list still loads, with no sold quantities.
TEST_F(ProductBlocTest, AFailingProductsQueryIsAnErrorAndAFailingSalesQueryIsNot)
{
    repo->failLoad = true;
    run(LoadProducts {});
    EXPECT_EQ(trace(states), QStringLiteral("L E:Failed to load products: disk I/O error"));
    states.clear();
    repo->failLoad = false;
    repo->failSales = true;
    // There is a sale to be found, so the empty result below comes from the failed query and not
    // from a lack of data.
    repo->sold.insert(QStringLiteral("a"), 3);
    run(LoadProducts {});
    EXPECT_EQ(trace(states), QStringLiteral("L D1"));
    EXPECT_TRUE(bloc->loaded()->soldQuantities.isEmpty());
}

// Compares the addresses of the characters, not just the text. Equal addresses mean that the
// strings share one block of memory.
TEST_F(ProductBlocTest, ProductsReadWithTheSameTextHoldOneCopyOfIt)
{
    repo->rows.clear();
    for (int i = 0; i < 3; ++i) {
        Product p = item(QStringLiteral("p%1").arg(i), QStringLiteral("Tablet %1").arg(i));
        p.unit = QStringLiteral("strip");
        p.brand = QStringLiteral("Cipla");
        // Two products share a category and the third differs, which checks that sharing goes by
        // the text and not by the field alone.
        p.category = i < 2 ? QStringLiteral("Pharmacy") : QStringLiteral("Grocery");
        p.secondaryUnit = QStringLiteral("tablet");
        p.userId = QStringLiteral("shop-1");
        p.syncStatus = QStringLiteral("synced");
        repo->rows.push_back(p.toMap());
    }
    run(LoadProducts {});
    ASSERT_NE(bloc->loaded(), nullptr);
    const QList<Product> &loaded = bloc->loaded()->products;
    ASSERT_EQ(loaded.size(), 3);
    // The shared texts must not change what is read, so each product is first compared with a
    // plain conversion of its row.
    for (qsizetype i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i], Product::fromMap(repo->rows[size_t(i)])) << "product " << i << " reads as before";
    const Product &first = loaded[0];
    // The loop copies the products, but copying a QString keeps its data shared, so the addresses
    // still tell the same.
    for (const Product &p : { loaded[1], loaded[2] }) {
        EXPECT_EQ(p.unit.constData(), first.unit.constData());
        EXPECT_EQ(p.brand->constData(), first.brand->constData());
        EXPECT_EQ(p.secondaryUnit->constData(), first.secondaryUnit->constData());
        EXPECT_EQ(p.userId.constData(), first.userId.constData());
        EXPECT_EQ(p.syncStatus.constData(), first.syncStatus.constData());
    }
    EXPECT_EQ(loaded[1].category->constData(), first.category->constData());
    EXPECT_EQ(*loaded[2].category, QStringLiteral("Grocery"));
    // The names differ, so they must not end up at one address.
    EXPECT_NE(loaded[1].name.constData(), first.name.constData());

    // A shared text changed on one product's copy changes that product alone.
    Product edited = loaded[1];
    // QString copies its data before a write when others share it, so the append moves this copy
    // to a block of its own.
    edited.unit.append(QStringLiteral("s"));
    EXPECT_EQ(edited.unit, QStringLiteral("strips"));
    EXPECT_EQ(loaded[0].unit, QStringLiteral("strip"));
    EXPECT_EQ(loaded[1].unit, QStringLiteral("strip"));
}

TEST_F(ProductBlocTest, AnEmptyCatalogueLoadsEmpty)
{
    repo->rows.clear();
    run(LoadProducts {});
    // An empty shop is still a loaded state; a null here would mean that nothing was loaded.
    ASSERT_NE(bloc->loaded(), nullptr);
    EXPECT_TRUE(bloc->loaded()->products.isEmpty());
    EXPECT_TRUE(bloc->loaded()->soldQuantities.isEmpty());
}

TEST_F(ProductBlocTest, TheStockTargetCountsSalesMadeSinceTheFormOpened)
{
    // The form loaded 12 and the user typed 15; a sale of 2 happened meanwhile.
    repo->rows.front()["current_stock"] = 10.0;
    // The difference is taken from the stored 10 and not from the 12 the form carried: 15 - 10 =
    // 5. With 12 the adjustment would be 3 and the stock would end at 13.
    run(UpdateProduct {
        item(QStringLiteral("a"), QStringLiteral("Atta"), 12), 15.0, QStringLiteral("Manual Adjustment (Edit)"), {} });
    EXPECT_EQ(repo->log.last(), QStringLiteral("adjust a 5 Manual Adjustment (Edit)"));
    EXPECT_DOUBLE_EQ(bloc->loaded()->products.first().currentStock, 15.0);
}

TEST_F(ProductBlocTest, AnOlderLoadThatFinishesLastIsDropped)
{
    // Holds back the first load, number 0, until the gate is released.
    repo->holdLoad = 0;
    bloc->add(LoadProducts {});
    // Waits until the first load has really begun; otherwise the second could become the one that
    // is held.
    QTRY_COMPARE(repo->loads.load(), 1);
    repo->rows.push_back(item(QStringLiteral("b"), QStringLiteral("Besan")).toMap());
    // Set up while the first load still hangs. One idle signal at the end shows that the store
    // counts itself busy until both loads are done.
    QSignalSpy idle(bloc.get(), &ProductBloc::idle);
    bloc->add(LoadProducts {});
    QTRY_VERIFY(bloc->loaded() != nullptr);
    EXPECT_EQ(bloc->loaded()->products.size(), 2);
    repo->gate.release(); // the first load now answers, with the same rows
    QTRY_COMPARE(idle.count(), 1);
    // Both loads announce themselves, as nothing is loaded yet, but only the second one's result
    // is emitted.
    EXPECT_EQ(trace(states), QStringLiteral("L L D2"));
}

TEST_F(ProductBlocTest, CompletionHandlesHearTheOutcome)
{
    QStringList outcomes;
    // The handle gets an empty text on success and otherwise the same message as the error state.
    const auto record
        = [&outcomes](const QString &error) { outcomes << (error.isEmpty() ? QStringLiteral("ok") : error); };
    run(AddProduct { item(QStringLiteral("n"), QStringLiteral("Dal")), 0, record });
    repo->failWrites = true;
    run(DeleteProduct { QStringLiteral("n"), record });
    EXPECT_EQ(outcomes,
        (QStringList { QStringLiteral("ok"), QStringLiteral("Failed to delete product: database is locked") }));
}

TEST_F(ProductBlocTest, SoldQuantitiesComeWithTheProducts)
{
    repo->sold.insert(QStringLiteral("a"), 2.5);
    run(LoadProducts {});
    EXPECT_DOUBLE_EQ(bloc->loaded()->soldOf(QStringLiteral("a")), 2.5);
    // An id without sales reads as 0, so callers need not check for it first.
    EXPECT_DOUBLE_EQ(bloc->loaded()->soldOf(QStringLiteral("none")), 0.0);
}

TEST_F(ProductBlocTest, AStockChangeMadeElsewhereReloadsInPlace)
{
    MutationNotifier changes;
    bloc->followChanges(changes);
    run(LoadProducts {});
    states.clear();
    // The count before the change is the baseline, as the first load has already been counted.
    const int loadsBefore = repo->loads.load();
    // A purchase saved on another screen restocks the item, and its posting, on a
    // worker thread, says so.
    repo->rows.front()["current_stock"] = 40.0;
    QSignalSpy idle(bloc.get(), &ProductBloc::idle);
    // The change is announced away from the test's own thread, so the store has to cope with a
    // signal from another thread.
    std::thread posting([&changes] {
        changes.bump({ QStringLiteral("product_batches"), QStringLiteral("products") });
    });
    // The thread uses the local notifier by reference and must end before that goes out of scope.
    posting.join();
    QTRY_COMPARE(idle.count(), 1);
    // The loaded list stays until the new one replaces it: no Loading in between.
    EXPECT_EQ(trace(states), QStringLiteral("D1"));
    EXPECT_DOUBLE_EQ(bloc->loaded()->products.first().currentStock, 40.0);
    // One announcement that names two tables leads to one reload, not two.
    EXPECT_EQ(repo->loads.load(), loadsBefore + 1);
}

TEST_F(ProductBlocTest, ChangesToOtherBooksLeaveTheCatalogueAlone)
{
    MutationNotifier changes;
    bloc->followChanges(changes);
    run(LoadProducts {});
    const int loadsBefore = repo->loads.load();
    changes.bump({ QStringLiteral("expenses") });
    changes.bump({ QStringLiteral("quotations"), QStringLiteral("settings") });
    // A load that does not happen sends no signal to wait for, so the test allows 30 ms for a
    // wrong one to start.
    QTest::qWait(30);
    EXPECT_EQ(repo->loads.load(), loadsBefore);
}

TEST_F(ProductBlocTest, AWriteThroughTheStoreReloadsOnceForItsOwnChange)
{
    MutationNotifier changes;
    bloc->followChanges(changes);
    run(LoadProducts {});
    states.clear();
    const int loadsBefore = repo->loads.load();
    // The repository's write raises the change signal after its commit, as the books do.
    repo->afterWrite = [&changes] { changes.bump({ QStringLiteral("products") }); };
    // Two things now ask for a reload, the finished write and the signal raised inside it. They
    // must come to one load.
    run(AddProduct { item(QStringLiteral("n"), QStringLiteral("Dal")), 4, {} });
    // Leaves time for a second reload, which could start after the first idle signal.
    QTest::qWait(30);
    EXPECT_EQ(repo->loads.load(), loadsBefore + 1);
    // No loading state, because a list is already shown when the write begins.
    EXPECT_EQ(trace(states), QStringLiteral("D2"));
}

TEST_F(ProductBlocTest, AFailureOverALoadedCatalogueTellsTheErrorAndKeepsIt)
{
    run(LoadProducts {});
    states.clear();
    repo->failWrites = true;
    run(DeleteProduct { QStringLiteral("a"), {} });
    // The error is followed by the loaded state again, so a listener that follows the latest state
    // ends up on the list and not on the error.
    EXPECT_EQ(trace(states), QStringLiteral("E:Failed to delete product: database is locked D1"));
    ASSERT_NE(bloc->loaded(), nullptr);
    states.clear();
    repo->failLoad = true;
    run(LoadProducts {});
    // A failed reload behaves the same way, and unlike the very first load it shows no loading
    // state before the error.
    EXPECT_EQ(trace(states), QStringLiteral("E:Failed to load products: disk I/O error D1"));
    EXPECT_NE(bloc->loaded(), nullptr);
}

} // namespace
