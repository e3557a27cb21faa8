// The list, card, stock-history and expiry rules, as tables of cases.
#include "features/inventory/domain/expiry_rules.h"
#include "features/inventory/domain/product_list_rules.h"
#include "features/inventory/domain/stock_history_rules.h"
#include "features/inventory/presentation/form/product_form_rules.h"

#include "inventory_fixture.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::makeProduct;
using tarvello::test::q;

namespace {

// Runs the inventory rule functions on small hand-built products, batches and JSON rows and
// compares what they return with fixed figures and texts. The list tests build an index from
// products and sold quantities, then read its key figures and its rows, which are positions in the
// loaded list and not ids. The card, movement and form tests call plain functions that turn one
// record into text, tones or flags. The expiry tests pass this one day in as today, so their day
// counts do not depend on the clock.
const QDate kToday(2026, 12, 14);

// Puts the expiry at midnight of the given day. Without a date the field stays as makeProduct left
// it. The default stock of 10 keeps a product out of the low-stock list, so a test that needs a
// low one passes its own figure.
Product dated(const QString &id, const QString &name, const std::optional<QDate> &expiry, double stock = 10)
{
    Product p = makeProduct(id, name, stock);
    if (expiry)
        p.expiryDate = QDateTime(*expiry, QTime(0, 0));
    return p;
}

// The list and the card judge low stock differently. With a minimum of 0 or none, the list still
// calls 3 or 4 low, while the card does not call it low until the stock is at or below zero.
TEST(ProductListRules, StockRulesOfTheListAndTheCard)
{
    struct Case
    {
        double stock;
        std::optional<qint64> min;
        bool listLow, out, cardLow;
        bool tracked = true;
    };
    // Stock 8 under a minimum of 10 is low in both places, and 6 over a minimum of 5 is low in
    // neither. A negative stock such as -2 counts as out, just like 0.
    for (const Case &c : { Case { 3, 0, true, false, false }, Case { 8, 10, true, false, true },
             Case { 6, 5, false, false, false }, Case { 0, 0, true, true, true },
             Case { 4, std::nullopt, true, false, false }, Case { -2, 0, true, true, true },
             // A service keeps no stock: never low, never out.
             Case { 0, 0, false, false, false, false }, Case { -3, 10, false, false, false, false } }) {
        Product p = makeProduct(QStringLiteral("p"), QStringLiteral("P"), c.stock);
        p.minStock = c.min;
        p.trackStock = c.tracked;
        // Each check prints the stock, since one loop runs all the cases and a failure would
        // otherwise not tell which one broke.
        EXPECT_EQ(isListLowStock(p), c.listLow) << c.stock;
        EXPECT_EQ(isOutOfStock(p), c.out) << c.stock;
        EXPECT_EQ(isCardLowStock(p), c.cardLow) << c.stock;
    }
}

// QList shares its data until someone writes to it, so isSharedWith is true only while both lists
// point at the same block. Any non-const access to the index's list while it is being built would
// detach it and fail here.
TEST(ProductListRules, TheIndexKeepsTheHoldersListWithoutACopy)
{
    const QList<Product> held { dated(QStringLiteral("a"), QStringLiteral("Atta"), QDate(2027, 1, 1)),
        dated(QStringLiteral("b"), QStringLiteral("Besan"), std::nullopt) };
    const ProductListIndex index(held, {});
    EXPECT_TRUE(index.products().isSharedWith(held));
}

TEST(ProductListRules, KeyFiguresWithoutSales)
{
    ProductListIndex index({ makeProduct(QStringLiteral("a"), QStringLiteral("Atta"), 10, 50),
                               makeProduct(QStringLiteral("b"), QStringLiteral("Besan"), -2, 10),
                               makeProduct(QStringLiteral("c"), QStringLiteral("Chana"), 0, 10) },
        {});
    const InventoryKpis &k = index.kpis();
    EXPECT_EQ(k.total, 3);
    // The value is counted at 40 and 8 a piece, not at the 50 and 10 given to makeProduct. Stock
    // below zero is subtracted and not cut off at zero: 400 - 16 + 0 = 384.
    EXPECT_DOUBLE_EQ(k.stockValue, 10 * 40 - 2 * 8);
    // With nothing sold there is no top seller, and -1 says so. A reader of topIndex must check
    // for it before using it as a position.
    EXPECT_EQ(k.topIndex, -1);
    EXPECT_EQ(k.slowIndex, 0); // the first of the loaded list
    // Besan at -2 and Chana at 0 are both low and out, so one product can be counted in both
    // figures.
    EXPECT_EQ(k.lowCount, 2);
    EXPECT_EQ(k.outCount, 2);
}

TEST(ProductListRules, AServiceIsLeftOutOfTheStockCountsAndTheLowStockList)
{
    Product visit = makeProduct(QStringLiteral("v"), QStringLiteral("Home visit"), 0, 300);
    // The stock of 0 would make this product low and out if it were tracked, so the counts below
    // show that the flag decides.
    visit.trackStock = false;
    ProductListIndex index({ makeProduct(QStringLiteral("a"), QStringLiteral("Atta"), 0, 50), visit }, {});
    // The service still belongs to the total. Only Atta, tracked and at 0, reaches the low and out
    // counts.
    EXPECT_EQ(index.kpis().total, 2);
    EXPECT_EQ(index.kpis().lowCount, 1);
    EXPECT_EQ(index.kpis().outCount, 1);
    EXPECT_EQ(card_rules::stockTone(visit), PillTone::green);
    EXPECT_EQ(card_rules::stockText(visit), QString()); // no "In Stock: 0", no "Out of Stock"
}

TEST(ProductListRules, KeyFiguresWithSales)
{
    // Sold quantities come as a map from product id to amount, apart from the products themselves.
    ProductListIndex index({ makeProduct(QStringLiteral("a"), QStringLiteral("A"), 10),
                               makeProduct(QStringLiteral("b"), QStringLiteral("B"), 10),
                               makeProduct(QStringLiteral("c"), QStringLiteral("C"), 10) },
        { { QStringLiteral("a"), 4 }, { QStringLiteral("b"), 9 }, { QStringLiteral("c"), 9 } });
    EXPECT_EQ(index.kpis().topIndex, 1); // the first of equal maxima
    EXPECT_EQ(index.kpis().slowIndex, 0);
    // The slow seller carries its amount along with its position: product a with 4 against 9 and
    // 9.
    EXPECT_DOUBLE_EQ(index.kpis().slowSold, 4);
}

// The four products are loaded in an order that matches none of the expected ones, so a mode that
// forgot to sort would show.
TEST(ProductListRules, ModesOrderAndSearch)
{
    Product x = dated(QStringLiteral("x"), QStringLiteral("Zeera"), QDate(2027, 3, 5));
    Product y = dated(QStringLiteral("y"), QStringLiteral("Yogurt"), QDate(2027, 3, 1));
    Product apple = dated(QStringLiteral("apple"), QStringLiteral("apple"), std::nullopt, 3);
    Product banana = dated(QStringLiteral("banana"), QStringLiteral("Banana"), std::nullopt);
    banana.brand = QStringLiteral("DELMONTE");
    banana.sku = QStringLiteral("XABC-1");
    ProductListIndex index({ banana, x, apple, y }, { { QStringLiteral("x"), 5 }, { QStringLiteral("banana"), 1 } });
    // Turns row positions back into ids, so that the expected orders can be read as text.
    const auto ids = [&index](const QList<int> &rows) {
        QStringList out;
        for (const int i : rows)
            out << index.products()[i].id;
        return out.join(QLatin1Char(','));
    };
    // Dated products come first, the earliest expiry leading: 1 March before 5 March. The undated
    // ones follow by name without regard to case, as a plain character comparison would put
    // "Banana" before "apple".
    EXPECT_EQ(ids(index.rows(ListMode::all, {})), QStringLiteral("y,x,apple,banana"));
    // Only the first two are compared, because apple and y have no sales and their order among
    // themselves is left open.
    EXPECT_EQ(ids(index.rows(ListMode::top, {})).section(QLatin1Char(','), 0, 1), QStringLiteral("x,banana"));
    // The unsold pair comes first here, again in no fixed order, so the check takes the last two:
    // banana with 1, then x with 5.
    EXPECT_EQ(ids(index.rows(ListMode::lowSales, {})).section(QLatin1Char(','), 2, 3), QStringLiteral("banana,x"));
    EXPECT_EQ(ids(index.rows(ListMode::lowStock, {})), QStringLiteral("apple"));
    // The search reads the brand and ignores case. The next one finds "abc" in the middle of the
    // SKU "XABC-1".
    EXPECT_EQ(ids(index.rows(ListMode::all, QStringLiteral("delmonte"))), QStringLiteral("banana"));
    EXPECT_EQ(ids(index.rows(ListMode::all, QStringLiteral("abc"))), QStringLiteral("banana"));
    // A search of blanks counts as no search and keeps the full list.
    EXPECT_EQ(ids(index.rows(ListMode::all, QStringLiteral("   "))), QStringLiteral("y,x,apple,banana"));
    // The search narrows the mode's own rows, so a text that matches nothing gives an empty list
    // even though apple is low.
    EXPECT_EQ(ids(index.rows(ListMode::lowStock, QStringLiteral("zzz"))), QString());
}

struct ExpiryPillCase
{
    // Days from today to the expiry; a negative number means the date has passed.
    int days;
    const char *text;
    PillTone tone;
};

class ExpiryPills : public ::testing::TestWithParam<ExpiryPillCase>
{
};

TEST_P(ExpiryPills, ByDaysLeft)
{
    const ExpiryPillCase &c = GetParam();
    const Product p = dated(QStringLiteral("p"), QStringLiteral("P"), kToday.addDays(c.days));
    const auto pill = card_rules::expiryPill(p, kToday);
    // Stops the test here when no pill comes back, since the lines below dereference the optional.
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text, q(c.text));
    EXPECT_EQ(pill->tone, c.tone);
}

// The cases sit on both sides of each limit. The expiry day itself is not yet expired, days 0 to
// 30 are orange and show the count, 31 to 90 are amber without it, and 91 is green.
INSTANTIATE_TEST_SUITE_P(Days, ExpiryPills,
    ::testing::Values(ExpiryPillCase { -1, "EXPIRED (13/12/2026)", PillTone::red },
        ExpiryPillCase { 0, "Exp: 14/12/2026 (0d)", PillTone::orange },
        ExpiryPillCase { 30, "Exp: 13/01/2027 (30d)", PillTone::orange },
        ExpiryPillCase { 31, "Exp: 14/01/2027", PillTone::amber },
        ExpiryPillCase { 90, "Exp: 14/03/2027", PillTone::amber },
        ExpiryPillCase { 91, "Exp: 15/03/2027", PillTone::green }));

// A name of blanks counts as missing: the title falls back to the SKU, and without a SKU to a
// fixed text.
TEST(CardRules, TitleStockAndTax)
{
    Product p = makeProduct(QStringLiteral("p"), QStringLiteral("  "), 2.5);
    p.sku = QStringLiteral("SKU-9");
    EXPECT_EQ(card_rules::title(p), QStringLiteral("Item #SKU-9"));
    EXPECT_EQ(card_rules::stockText(p), QStringLiteral("In Stock: 2.50 pcs"));
    p.unit = QStringLiteral("  ");
    // The stock of 0 set here also serves the showsReturned check further down, which needs a
    // product that is out of stock.
    p.currentStock = 0;
    EXPECT_EQ(card_rules::stockText(p), QStringLiteral("Out of Stock"));
    EXPECT_EQ(card_rules::unitText(p), QStringLiteral("pc"));
    p.sku.reset();
    EXPECT_EQ(card_rules::title(p), QStringLiteral("Unnamed Item"));
    EXPECT_EQ(quantityOneDecimal(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(quantityOneDecimal(3), QStringLiteral("3"));
    // A rate above zero is not enough to be shown: 28 and 5 are, but 40 is hidden just like 0.
    for (const auto &[rate, shown] : { std::pair { 0.0, false }, { 40.0, false }, { 28.0, true }, { 5.0, true } }) {
        p.taxRate = rate;
        EXPECT_EQ(card_rules::showsTax(p), shown) << rate;
    }
    p.tags = QStringLiteral("returned_to_supplier");
    EXPECT_TRUE(card_rules::showsReturned(p));
    // The same tag no longer shows once a single piece is in stock.
    p.currentStock = 1;
    EXPECT_FALSE(card_rules::showsReturned(p));
}

// batchPills takes the batches in the order given and skips those with no quantity. B2 is empty,
// so B3 and B1 fill the two places and B0 is left out.
TEST(CardRules, BatchPillsShowTheTwoNewestInStock)
{
    Product p = makeProduct(QStringLiteral("p"), QStringLiteral("P"), 7);
    QList<ProductBatch> batches;
    for (const auto &[number, quantity, supplier] :
        { std::tuple { "B3", 5.0, " Ravi Traders " }, { "B2", 0.0, "" }, { "B1", 2.0, "" }, { "B0", 4.0, "" } }) {
        ProductBatch b;
        b.batchNumber = QString::fromUtf8(number);
        b.quantity = quantity;
        // An empty text leaves the supplier unset, so that batch gets no name after its quantity.
        if (*supplier)
            b.supplierName = QString::fromUtf8(supplier);
        batches << b;
    }
    EXPECT_EQ(card_rules::batchPills(p, batches, false),
        (QStringList { QStringLiteral("#B3: 5 (Ravi Traders)"), QStringLiteral("#B1: 2") }));
    // The last argument changes how the supplier is joined on: a bullet in place of the brackets.
    // The blanks around the name are trimmed in both forms.
    EXPECT_EQ(card_rules::batchPills(p, batches, true).first(), q("#B3: 5 • Ravi Traders"));
    // With all four batches at zero, the pill falls back to the batch number kept on the product
    // itself.
    batches[0].quantity = 0;
    batches[2].quantity = 0;
    batches[3].quantity = 0;
    p.batchNumber = QStringLiteral("B12");
    EXPECT_EQ(card_rules::batchPills(p, batches, false), QStringList { QStringLiteral("#B12") });
}

TEST(StockHistoryRules, RowsReadAsTheLedgerShowsThem)
{
    const auto row = [](const char *json) { return JsonMap::parse(json); };
    MovementRow sale = describeMovement(row(R"({"type":"sale","quantity":-2,"previous_quantity":10,"new_quantity":8,
        "created_at":"2025-03-05T14:30:00.000","note":"INV-1"})"),
        QStringLiteral("pcs"));
    EXPECT_EQ(sale.title, QStringLiteral("SALE"));
    EXPECT_EQ(sale.tone, MovementTone::sale);
    EXPECT_EQ(sale.amount, QStringLiteral("-2 pcs"));
    EXPECT_TRUE(sale.amountIsRed);
    // The stock line shows one decimal even for whole numbers, while the amount above drops it.
    EXPECT_EQ(sale.stockLine, QStringLiteral("Stock: 10.0 -> 8.0 pcs"));
    EXPECT_EQ(sale.time, QStringLiteral("05 Mar 2025, 02:30 PM"));
    EXPECT_EQ(sale.note, QStringLiteral("INV-1"));
    MovementRow purchase = describeMovement(row(R"({"type":"purchase","quantity":1.5})"), QStringLiteral("pcs"));
    // The plus sign is added for a purchase, since the stored quantity has none, and a fraction is
    // written with two decimals.
    EXPECT_EQ(purchase.amount, QStringLiteral("+1.50 pcs"));
    EXPECT_EQ(purchase.tone, MovementTone::inward);
    EXPECT_FALSE(purchase.amountIsRed);
    MovementRow reversal = describeMovement(row(R"({"type":"sale_reversal","quantity":2})"), QStringLiteral("pcs"));
    EXPECT_EQ(reversal.tone, MovementTone::reversal);
    // A reversal gets no plus sign, although its quantity is positive like that of the purchase.
    EXPECT_EQ(reversal.amount, QStringLiteral("2 pcs"));
    EXPECT_FALSE(reversal.amountIsRed);
    // A row without a type reads as an adjustment, and a time that cannot be parsed is shown as it
    // was stored.
    MovementRow untyped = describeMovement(row(R"({"created_at":"not a date"})"), QStringLiteral("kg"));
    EXPECT_EQ(untyped.title, QStringLiteral("ADJUSTMENT"));
    EXPECT_EQ(untyped.tone, MovementTone::other);
    EXPECT_EQ(untyped.time, QStringLiteral("not a date"));
}

TEST(ExpiryRules, EntriesCountsAndFilters)
{
    Product twoBatches = dated(QStringLiteral("a"), QStringLiteral("Amoxicillin"), std::nullopt);
    // Has an expiry date of its own and 10 in stock, yet must give no entry, because its only
    // batch is empty.
    Product emptyBatches = dated(QStringLiteral("b"), QStringLiteral("Benadryl"), kToday.addDays(10));
    Product noBatches = dated(QStringLiteral("c"), QStringLiteral("Crocin"), kToday.addDays(-1), 5);
    noBatches.category = QStringLiteral("Fever");
    Product farOff = dated(QStringLiteral("d"), QStringLiteral("Dolo"), kToday.addDays(61), 3);
    Product today = dated(QStringLiteral("e"), QStringLiteral("Eno"), kToday, 1);
    QHash<QString, QList<ProductBatch>> batches;
    ProductBatch dated1;
    dated1.productId = QStringLiteral("a");
    dated1.batchNumber = QStringLiteral("AMX-7");
    dated1.quantity = 4;
    dated1.expiryDate = QDateTime(kToday.addDays(20), QTime(0, 0));
    // Differs from the first batch in the missing date alone, so the date must be what keeps it
    // out.
    ProductBatch undated = dated1;
    undated.expiryDate.reset();
    batches[QStringLiteral("a")] = { dated1, undated };
    ProductBatch zero = dated1;
    zero.productId = QStringLiteral("b");
    zero.quantity = 0;
    batches[QStringLiteral("b")] = { zero };
    // A product with batches gives one entry for each dated batch in stock; one without batches
    // gives an entry from its own date and stock. The entries are sorted by expiry: c at -1 day, e
    // at 0, a at 20, d at 61.
    const auto entries = expiry_rules::buildEntries({ twoBatches, emptyBatches, noBatches, farOff, today }, batches);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].product.id, QStringLiteral("c"));
    EXPECT_DOUBLE_EQ(entries[0].quantity, 5);
    EXPECT_EQ(entries[1].product.id, QStringLiteral("e"));
    EXPECT_EQ(entries[2].batchNumber, QStringLiteral("AMX-7"));
    // Without a range, e and a are near and d at 61 days is too far. The range to day 70 below
    // takes the place of that limit and brings d in.
    EXPECT_EQ(expiry_rules::nearCount(entries, kToday, std::nullopt), 2);
    EXPECT_EQ(expiry_rules::expiredCount(entries, kToday, std::nullopt), 1);
    const ExpiryDateRange covering { kToday, kToday.addDays(70) };
    EXPECT_EQ(expiry_rules::nearCount(entries, kToday, covering), 3);
    EXPECT_EQ(expiry_rules::visible(entries, kToday, ExpiryFilter::near, covering, {}).size(), 3);
    // The result holds positions in entries, so 0 is Crocin, which expired yesterday.
    EXPECT_EQ(expiry_rules::visible(entries, kToday, ExpiryFilter::expired, std::nullopt, {}), QList<int> { 0 });
    // Only the batch number AMX-7 can match here, since "Amoxicillin" does not contain "amx". The
    // next search matches the category of Crocin.
    EXPECT_EQ(expiry_rules::visible(entries, kToday, ExpiryFilter::all, std::nullopt, QStringLiteral("amx")),
        QList<int> { 2 });
    EXPECT_EQ(expiry_rules::visible(entries, kToday, ExpiryFilter::all, std::nullopt, QStringLiteral("fever")),
        QList<int> { 0 });
    EXPECT_EQ(expiry_rules::recordCount(1), QStringLiteral("1 record"));
    EXPECT_EQ(expiry_rules::recordCount(2), QStringLiteral("2 records"));
    EXPECT_EQ(expiry_rules::daysText(-2), QStringLiteral("Expired 2 days ago"));
    EXPECT_EQ(expiry_rules::daysText(-1), QStringLiteral("Expired 1 day ago"));
    EXPECT_EQ(expiry_rules::daysText(0), QStringLiteral("Expires today"));
    EXPECT_EQ(expiry_rules::daysText(1), QStringLiteral("1 day left"));
    EXPECT_EQ(expiry_rules::daysText(12), QStringLiteral("12 days left"));
    // A change of stock alone, 3 to 2, must give another signature.
    Product changed = farOff;
    changed.currentStock = 2;
    EXPECT_NE(expiry_rules::productsSignature({ farOff }), expiry_rules::productsSignature({ changed }));
}

TEST(ProductFormRules, TagsRoundTrip)
{
    // Blanks before a key are ignored, but those after the colon stay in the value, as " Red"
    // shows. The second, empty imei does not wipe out the first.
    const auto read = product_form::readTags(QStringLiteral("imei:3569, size:XL,color: Red,imei:,warranty:1y"));
    EXPECT_EQ(read.imei, QStringLiteral("3569"));
    EXPECT_EQ(read.size, QStringLiteral("XL"));
    EXPECT_EQ(read.color, QStringLiteral(" Red"));
    EXPECT_EQ(read.warranty, QStringLiteral("1y"));
    EXPECT_EQ(product_form::readTags(QStringLiteral("imei:")).imei, QString());
    // Tags that the form has no field for are kept, and empty pieces are dropped. The old imei is
    // replaced by the new one, and size goes because its field is empty.
    EXPECT_EQ(product_form::buildTags(
                  QStringLiteral("tax_inclusive, imei:old,,size:S"), { QStringLiteral("999"), {}, {}, {} }),
        QStringLiteral("tax_inclusive,imei:999"));
    // No tags and no fields give no value at all, not an empty text.
    EXPECT_EQ(product_form::buildTags(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(product_form::shortestDecimal(45), QStringLiteral("45.0"));
    EXPECT_EQ(product_form::stockText(12.5), QStringLiteral("12.50"));
    EXPECT_EQ(product_form::stockText(2.345), QStringLiteral("2.35"));
    EXPECT_EQ(product_form::stockText(12), QStringLiteral("12"));
}

} // namespace
