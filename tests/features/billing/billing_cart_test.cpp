// Cart lines: one per product, units and packs, stock limits, line discounts, rates and
// the first-expiry batch choice against a database that answers later.
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/billing/domain/batch_name_tag.h"
#include "features/billing/domain/billing_cart.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

#include <map>

using namespace tarvello;
using tarvello::test::product;
using tarvello::test::strip;

namespace {

// Batch reads that answer only when the test says so, as the database does from its worker.
struct FakeBatchReads
{
    // Callbacks wait here by product id. A second read for the same product replaces the first
    // callback, so only the latest one can be answered.
    std::map<QString, std::function<void(std::optional<std::vector<ProductBatch>>)>> pending;
    // Counts the reads asked for, whether or not they are ever answered.
    int reads = 0;

    // The returned function holds a pointer to this object, so the object must outlive any cart
    // that may still ask for batches.
    BillingCart::BatchReader reader()
    {
        return [this](const QString &id, std::function<void(std::optional<std::vector<ProductBatch>>)> done) {
            ++reads;
            pending[id] = std::move(done);
        };
    }
    void answer(const QString &id, std::optional<std::vector<ProductBatch>> batches)
    {
        // The callback is moved out and its entry erased before it runs, so a new read it starts
        // for the same product is not erased with the old one. Answering a product with no pending
        // read throws from at().
        auto done = std::move(pending.at(id));
        pending.erase(id);
        done(std::move(batches));
    }
};

ProductBatch batch(
    const QString &number, double quantity, std::optional<QDate> expiry, double sellingPrice = 0, int createdDay = 1)
{
    // The number doubles as the batch's id, and the product is p1 in each case, whatever product
    // the test is about.
    ProductBatch b;
    b.id = number;
    b.productId = QStringLiteral("p1");
    b.batchNumber = number;
    b.quantity = quantity;
    // An expiry falls at midnight at the start of its day, so a batch dated today is already over
    // at noon. Without a date the field is left unset.
    if (expiry)
        b.expiryDate = QDateTime(*expiry, QTime(0, 0));
    b.sellingPrice = sellingPrice;
    // The created day is a day of January 2026, so it must lie within 1 to 31. It gives undated
    // batches an order.
    b.createdAt = QDateTime(QDate(2026, 1, createdDay), QTime(10, 0));
    return b;
}

class BillingCartTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that nothing it installs can replace the manual clock set
        // below.
        PlatformTest::SetUp();
        // The expiry dates in the tests are chosen around this fixed moment, noon on 15 June 2026.
        // Moving it changes which batches count as expired.
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
        platform::setClock(clock);
        cart.changed = [this] { ++changes; };
    }

    std::shared_ptr<ManualClock> clock;
    // Must stay declared before the cart: members are built in this order and destroyed in
    // reverse, and the cart's reader points into this object.
    FakeBatchReads reads;
    BillingCart cart { reads.reader() };
    int changes = 0;
};

} // namespace

TEST_F(BillingCartTest, AddingAgainUpdatesTheOneLine)
{
    const Product atta = product(QStringLiteral("p1"), QStringLiteral("Atta"), 55, 10);
    ASSERT_TRUE(cart.addOrUpdateItem(atta, 1));
    // The quantity given is the new one, not an addition: the line ends at 2, not 3, and its total
    // is 2 × 55 = 110.
    ASSERT_TRUE(cart.addOrUpdateItem(atta, 2));
    ASSERT_EQ(cart.size(), 1);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.quantity, 2.0);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.total, 110.0);
    EXPECT_EQ(reads.reads, 1); // only the line's creation starts a batch choice
}

TEST_F(BillingCartTest, AddingKeepsAHandChangedRate)
{
    const Product atta = product(QStringLiteral("p1"), QStringLiteral("Atta"), 55, 10);
    cart.addOrUpdateItem(atta, 1);
    // The product still says 55, so adding it again would reset the rate if the line did not keep
    // its own.
    cart.changeRate(atta.id, &atta, 50);
    cart.addOrUpdateItem(atta, 2);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.unitPrice, 50.0);
    cart.changeRate(atta.id, &atta, -1); // refused
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.unitPrice, 50.0);
}

TEST_F(BillingCartTest, StripToTabletAtTheConvertedRate)
{
    const Product p = strip(35, 20);
    cart.addOrUpdateItem(p, 3);
    // One strip holds 10 tablets, so 35 per strip becomes 3.50 per tablet. The quantity starts
    // again at 1; the 3 strips do not become 30 tablets.
    cart.changeSaleUnit(p, QStringLiteral("tablet"));
    ASSERT_EQ(cart.size(), 1);
    EXPECT_EQ(cart.lines()[0].item.unit, QStringLiteral("tablet"));
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.quantity, 1.0);
    EXPECT_NEAR(cart.lines()[0].item.unitPrice, 3.50, 1e-9);
}

TEST_F(BillingCartTest, HalfATabletInStockSwitchesToHalfATablet)
{
    cart.addOrUpdateItem(strip(35, 20), 1);
    // The stock is taken from the product passed here, not from the one first added: 0.05 strip ×
    // 10 = 0.5 tablet. That is less than one, so the line takes all that is left.
    cart.changeSaleUnit(strip(35, 0.05), QStringLiteral("tablet"));
    EXPECT_NEAR(cart.lines()[0].item.quantity, 0.5, 1e-9);

    // A cart built without a batch reader still accepts lines.
    BillingCart other;
    other.addOrUpdateItem(strip(35, 20), 1);
    other.changeSaleUnit(strip(35, 0), QStringLiteral("tablet")); // no stock: nothing happens
    EXPECT_EQ(other.lines()[0].item.unit, QStringLiteral("strip"));
}

TEST_F(BillingCartTest, AUnitThatDoesNotConvertAddsNothing)
{
    const Product atta = product(QStringLiteral("p1"), QStringLiteral("Atta"), 55, 10);
    BillingCart::AddOptions litres;
    litres.unit = QStringLiteral("ltr");
    // The refusal must leave no trace: no line is made and the change callback does not run.
    EXPECT_FALSE(cart.addOrUpdateItem(atta, 1, litres));
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(changes, 0);
}

// One quantity tried against a stock of 10, and whether the cart takes it.
struct StockCase
{
    const char *name;
    double quantity;
    bool accepted;
};

// The parameter comes in through WithParamInterface because the fixture is already a GoogleTest
// class; TestWithParam would bring in a second Test base.
class CartStockSlackTest : public BillingCartTest, public ::testing::WithParamInterface<StockCase>
{
};

TEST_P(CartStockSlackTest, QuantityWithinStockAndItsSlack)
{
    const Product soap = product(QStringLiteral("p1"), QStringLiteral("Soap"), 30, 10);
    cart.addOrUpdateItem(soap, 1);
    // The result is the refusal text, and an empty one means the quantity was taken.
    const auto refusal = cart.setItemQuantity(soap.id, &soap, GetParam().quantity);
    if (GetParam().accepted) {
        EXPECT_FALSE(refusal);
        // A quantity within the slack is kept as given, not cut back to 10.
        EXPECT_DOUBLE_EQ(cart.lines()[0].item.quantity, GetParam().quantity);
    } else {
        EXPECT_EQ(refusal.value_or(QString()), QStringLiteral("Cannot exceed stock of 10 pcs"));
        EXPECT_DOUBLE_EQ(cart.lines()[0].item.quantity, 1.0);
    }
}

// The slack lies between these cases: 0.0000005 over the stock is accepted and 0.00001 over is
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, CartStockSlackTest,
    ::testing::Values(StockCase { "all_of_it", 10, true }, StockCase { "within_slack", 10.0000005, true },
        StockCase { "beyond_slack", 10.00001, false }, StockCase { "twelve", 12, false }),
    tarvello::test::CaseNamed());

TEST_F(BillingCartTest, MinusLowersThenRemovesWithTheLinesDetails)
{
    const Product soap = product(QStringLiteral("p1"), QStringLiteral("Soap"), 30, 10);
    cart.addOrUpdateItem(soap, 1.5);
    // The discount and the batch are set so that the line added at the end has something it could
    // wrongly inherit.
    cart.updateItemDiscount(soap.id, true, 10);
    cart.setBatch(soap.id, QStringLiteral("B1"), QStringLiteral("31/12/2026"), 40, 20);
    // One press takes off a whole unit, 1.5 to 0.5. The next would go below zero, so it removes
    // the line instead.
    cart.decrementOrRemoveItem(soap.id, &soap);
    EXPECT_NEAR(cart.lines()[0].item.quantity, 0.5, 1e-9);
    cart.decrementOrRemoveItem(soap.id, &soap);
    EXPECT_TRUE(cart.isEmpty());
    // Added again (this bill or the next), the line starts clean: no discount, no old batch MRP.
    cart.addOrUpdateItem(soap, 1);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.discountAmount, 0.0);
    EXPECT_FALSE(cart.lines()[0].batchMrp);
    EXPECT_TRUE(cart.lines()[0].batchNumber.isEmpty());
}

TEST_F(BillingCartTest, ItemDiscountFollowsTheGross)
{
    const Product p = product(QStringLiteral("p1"), QStringLiteral("Tea"), 100, 50);
    cart.addOrUpdateItem(p, 2);
    cart.updateItemDiscount(p.id, true, 10);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.discountAmount, 20.0);
    // The percentage is kept and worked out again on the new gross: 10 % of 200 is 20, and of 300
    // it is 30.
    cart.setItemQuantity(p.id, &p, 3);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.discountAmount, 30.0);
    // A flat discount above the gross is cut to it, here 3 × 100 = 300.
    cart.updateItemDiscount(p.id, false, 500);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.discountAmount, 300.0);
}

TEST_F(BillingCartTest, LineTaxAndInclusiveFlag)
{
    Product p = product(QStringLiteral("p1"), QStringLiteral("Shampoo"), 100, 5);
    p.taxRate = 18;
    cart.addOrUpdateItem(p, 1);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.taxAmount, 18.0);
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.total, 118.0);
    // A new id is needed to get a second line; with p1 the existing line would be updated.
    p.id = QStringLiteral("p2");
    p.mrp = 100; // priced at its MRP: the price includes the tax
    cart.addOrUpdateItem(p, 1);
    EXPECT_TRUE(cart.lines()[1].item.isTaxInclusive);
    EXPECT_DOUBLE_EQ(cart.lines()[1].item.total, 100.0);
    // The tax contained in 100 at 18 % is 100 - 100 / 1.18, about 15.25.
    EXPECT_NEAR(cart.lines()[1].item.taxAmount, 100 - 100 / 1.18, 1e-12);
}

TEST_F(BillingCartTest, PlusControlStaysWithinStock)
{
    // With less than one piece in stock, the plus control adds the 0.4 that is there. The second
    // press finds nothing left and reports it.
    const Product bit = product(QStringLiteral("p1"), QStringLiteral("Saffron"), 300, 0.4);
    auto outcome = cart.quickAddProduct(bit);
    EXPECT_TRUE(outcome.added);
    EXPECT_NEAR(cart.lines()[0].item.quantity, 0.4, 1e-12);
    outcome = cart.quickAddProduct(bit);
    EXPECT_FALSE(outcome.added);
    EXPECT_EQ(outcome.message, QStringLiteral("Cannot add more: Only 0.4 pcs available!"));
    const Product five = product(QStringLiteral("p2"), QStringLiteral("Rice"), 60, 5);
    cart.addOrUpdateItem(five, 5);
    // The message shows the stock with one decimal even when it is whole, hence 5.0.
    EXPECT_EQ(cart.quickAddProduct(five).message, QStringLiteral("Cannot add more: Only 5.0 pcs available!"));
    // A product with no stock at all gets its own wording and is marked as an error.
    const auto none = cart.quickAddProduct(product(QStringLiteral("p3"), QStringLiteral("Dal"), 90, 0));
    EXPECT_TRUE(none.isError);
    EXPECT_EQ(none.message, QStringLiteral("Dal is Out of Stock!"));
}

TEST_F(BillingCartTest, FirstExpiryBatchIsChosenWhenTheReadArrives)
{
    Product p = product(QStringLiteral("p1"), QStringLiteral("Syrup"), 90, 30);
    p.batchNumber = QStringLiteral("OWN");
    cart.addOrUpdateItem(p, 1);
    EXPECT_EQ(cart.lines()[0].batchNumber, QStringLiteral("OWN"));
    // EMPTY has no quantity and EXPIRED ended at midnight today, so both are passed over. Of the
    // rest, TOMORROW comes before NEXTMONTH, and the undated batch gives way to a dated one. The
    // chosen batch also brings its own price, 95 in place of 90.
    reads.answer(p.id,
        std::vector<ProductBatch> { batch(QStringLiteral("UNDATED"), 5, std::nullopt, 0, 3),
            batch(QStringLiteral("NEXTMONTH"), 5, QDate(2026, 7, 15)),
            batch(QStringLiteral("EMPTY"), 0, QDate(2026, 6, 16)),
            batch(QStringLiteral("EXPIRED"), 5, QDate(2026, 6, 15)),
            batch(QStringLiteral("TOMORROW"), 5, QDate(2026, 6, 16), 95) });
    EXPECT_EQ(cart.lines()[0].batchNumber, QStringLiteral("TOMORROW"));
    EXPECT_EQ(cart.lines()[0].batchExpiry, QStringLiteral("16/06/2026"));
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.unitPrice, 95.0);
}

TEST_F(BillingCartTest, FirstExpiryOrder)
{
    // The moment is passed in directly, so these checks do not depend on the fixture's clock.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    // Neither batch has an expiry, so the older one is chosen: created on 2 January, before 5
    // January.
    EXPECT_EQ(firstExpiryBatch({ batch(QStringLiteral("NEW"), 1, std::nullopt, 0, 5),
                                   batch(QStringLiteral("OLD"), 1, std::nullopt, 0, 2) },
                  now)
                  ->batchNumber,
        QStringLiteral("OLD"));
    EXPECT_FALSE(firstExpiryBatch({ batch(QStringLiteral("X"), 0, std::nullopt) }, now));
    // Expiring today at midnight has already expired at noon.
    EXPECT_FALSE(firstExpiryBatch({ batch(QStringLiteral("T"), 3, QDate(2026, 6, 15)) }, now));
}

TEST_F(BillingCartTest, AllBatchesUnusableKeepsTheProductsOwn)
{
    Product p = product(QStringLiteral("p1"), QStringLiteral("Syrup"), 90, 30);
    p.batchNumber = QStringLiteral("OWN");
    cart.addOrUpdateItem(p, 1);
    // The only batch is long expired, so the answer changes neither the line's batch nor its
    // price.
    reads.answer(p.id, std::vector<ProductBatch> { batch(QStringLiteral("EXPIRED"), 5, QDate(2026, 1, 1)) });
    EXPECT_EQ(cart.lines()[0].batchNumber, QStringLiteral("OWN"));
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.unitPrice, 90.0);
}

TEST_F(BillingCartTest, LineRemovedWhileTheBatchesAreReadStaysRemoved)
{
    const Product p = product(QStringLiteral("p1"), QStringLiteral("Syrup"), 90, 30);
    cart.addOrUpdateItem(p, 1);
    cart.removeItem(p.id);
    // Counted after the removal, so that only a notification caused by the late answer would show.
    const int before = changes;
    reads.answer(p.id, std::vector<ProductBatch> { batch(QStringLiteral("B"), 5, QDate(2026, 9, 1), 80) });
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(changes, before);
    // Added again, the line takes no batch of that older read.
    cart.addOrUpdateItem(p, 1);
    // The new line's own read is not answered here, so a batch could only have come from the
    // earlier one.
    EXPECT_TRUE(cart.lines()[0].batchNumber.isEmpty());
}

TEST_F(BillingCartTest, ReadAnsweredAfterTheCartIsGoneDoesNothing)
{
    // Held by pointer so that the cart can be destroyed while its callback still waits in the fake
    // reads.
    auto gone = std::make_unique<BillingCart>(reads.reader());
    gone->addOrUpdateItem(product(QStringLiteral("p9"), QStringLiteral("Gone"), 1, 1), 1);
    gone.reset();
    reads.answer(QStringLiteral("p9"), std::vector<ProductBatch> { batch(QStringLiteral("B"), 5, std::nullopt, 2) });
    // There is no cart left to look at; the test passes if running the late callback does not
    // crash.
    SUCCEED();
}

TEST(BatchNameTagTest, WrittenOnceAndReadBack)
{
    BatchNameTag tag;
    tag.name = QStringLiteral("Paracip 500");
    tag.batchNumber = QStringLiteral("B1");
    tag.expiry = QStringLiteral("31/12/2026");
    tag.mrp = 120;
    EXPECT_EQ(tag.compose(), QStringLiteral("Paracip 500 [Batch: B1, Exp: 31/12/2026, MRP: 120]"));
    // An MRP with paise is written with two decimals, 99.50, while the whole 120 above has none.
    tag.mrp = 99.5;
    EXPECT_EQ(tag.compose(), QStringLiteral("Paracip 500 [Batch: B1, Exp: 31/12/2026, MRP: 99.50]"));
    const BatchNameTag back = BatchNameTag::parse(tag.compose());
    EXPECT_EQ(back.name, QStringLiteral("Paracip 500"));
    EXPECT_EQ(back.batchNumber, QStringLiteral("B1"));
    EXPECT_EQ(back.expiry, QStringLiteral("31/12/2026"));
    // The fallback 0 makes a missing MRP fail the comparison instead of reading an empty optional.
    EXPECT_DOUBLE_EQ(back.mrp.value_or(0), 99.5);
    // A bracket that is no tag is part of the name.
    EXPECT_EQ(BatchNameTag::parse(QStringLiteral("Tea [Assam]")).name, QStringLiteral("Tea [Assam]"));
    // Older doubled tags collapse into one, the last written winning.
    const BatchNameTag doubled = BatchNameTag::parse(QStringLiteral("Syrup [Batch: A] [Batch: B, MRP: 50]"));
    EXPECT_EQ(doubled.name, QStringLiteral("Syrup"));
    EXPECT_EQ(doubled.batchNumber, QStringLiteral("B"));
}

TEST_F(BillingCartTest, EditedSaleKeepsItsBatchOnceAndDoesNotDoubleIt)
{
    Invoice invoice;
    invoice.id = QStringLiteral("inv1");
    InvoiceItem stored = test::line(50, 2);
    // This is the name as a saved sale holds it, with the batch details inside the text.
    stored.itemNameSnapshot = QStringLiteral("Item p1 [Batch: B7, Exp: 01/2027, MRP: 60]");
    invoice.items = { stored };
    cart.loadFromInvoice(invoice, {});
    ASSERT_EQ(cart.size(), 1);
    // Loading splits the tag from the name and savedName puts it back. If the tag stayed in the
    // name, saving again would append a second one.
    EXPECT_EQ(cart.lines()[0].item.itemNameSnapshot, QStringLiteral("Item p1"));
    EXPECT_EQ(cart.lines()[0].batchNumber, QStringLiteral("B7"));
    EXPECT_EQ(cart.lines()[0].savedName(), stored.itemNameSnapshot);
    // Only the batch number is given. The empty expiry and the absent MRP leave the old 01/2027
    // and 60 in place.
    cart.setBatch(QStringLiteral("p1"), QStringLiteral("B8"), QString(), std::nullopt, std::nullopt);
    EXPECT_EQ(cart.lines()[0].savedName(), QStringLiteral("Item p1 [Batch: B8, Exp: 01/2027, MRP: 60]"));
    // Without its product loaded, a quantity change rebuilds the line from itself.
    EXPECT_FALSE(cart.setItemQuantity(QStringLiteral("p1"), nullptr, 3));
    EXPECT_DOUBLE_EQ(cart.lines()[0].item.total, 150.0);
}
