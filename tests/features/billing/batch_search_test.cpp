// The counter's search: matching, the batch rows with returns, picking a row.
#include "features/billing/domain/batch_search.h"
#include "features/billing/domain/billing_cart.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::product;

namespace {

// The id joins product id and batch number, so two batches of one product need different numbers
// to stay distinct. Prices are left for the caller to set, and a batch built without a createdDay
// shares its creation time with the others, so such batches cannot be told apart by age.
ProductBatch batch(
    const QString &productId, const QString &number, double quantity, std::optional<QDate> expiry, int createdDay = 1)
{
    ProductBatch b;
    b.id = productId + number;
    b.productId = productId;
    b.batchNumber = number;
    b.quantity = quantity;
    // Without an expiry the field stays untouched, which is how the tests below describe a batch
    // that has no expiry date.
    if (expiry)
        b.expiryDate = QDateTime(*expiry, QTime(0, 0));
    b.createdAt = QDateTime(QDate(2026, 1, createdDay), QTime(10, 0));
    return b;
}

ProductReturnRow returned(const QString &productId, const QString &number, double quantity)
{
    return ProductReturnRow { productId, number, quantity };
}

// Flattens the rows to batch numbers in row order, with "*" after a returned one, so a single list
// comparison checks the order, the row count and the return flag together. A returned batch A
// reads "A*".
QStringList numbers(const QList<ProductBatchSearchEntry> &entries)
{
    QStringList result;
    for (const auto &e : entries)
        result << e.batchNumber + (e.isReturned ? QStringLiteral("*") : QString());
    return result;
}

} // namespace

TEST(BatchSearchTest, MatchesAnyFieldIgnoringCaseInListOrder)
{
    QList<Product> list { product(QStringLiteral("a"), QStringLiteral("Dolo 650"), 30, 5),
        product(QStringLiteral("b"), QStringLiteral("Crocin"), 25, 5),
        product(QStringLiteral("c"), QStringLiteral("Vicks"), 40, 5) };
    list[1].brand = QStringLiteral("GSK");
    list[2].batchNumber = QStringLiteral("GS-9");
    list[0].barcode = QStringLiteral("8901");
    const ProductSearchIndex index(list);
    // The query is trimmed and its case ignored, so "  gs " finds the brand GSK at 1 and the batch
    // number GS-9 at 2. Results are positions in the list given to the index, not product ids.
    EXPECT_EQ(index.match(QStringLiteral("  gs ")), (QList<int> { 1, 2 }));
    EXPECT_EQ(index.match(QStringLiteral("890")), (QList<int> { 0 }));
    // A query of blanks finds nothing, although an empty string is a substring of every field.
    EXPECT_TRUE(index.match(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(index.match(QStringLiteral("zzz")).isEmpty());
}

// Against one plain substring test per product over its lower-cased fields: names, codes,
// Devanagari, case, partial matches, and the cap on how many are returned.
TEST(BatchSearchTest, MatchesWhatAPlainScanOfTheFieldsMatches)
{
    QList<Product> list { product(QStringLiteral("a"), QStringLiteral("Dolo 650"), 30, 5),
        product(QStringLiteral("b"), QStringLiteral("चाय पत्ती"), 25, 5),
        product(QStringLiteral("c"), QStringLiteral("AMUL Taaza दूध"), 40, 5),
        product(QStringLiteral("d"), QStringLiteral("Tata Salt"), 28, 5) };
    list[0].sku = QStringLiteral("DL-650");
    list[0].barcode = QStringLiteral("8901234567890");
    list[1].barcode = QStringLiteral("8906001");
    list[1].category = QStringLiteral("पेय");
    list[2].brand = QStringLiteral("Amul");
    list[3].batchNumber = QStringLiteral("TS-2026-01");
    // These thirty names overlap heavily: "kg" is in all of them, while "sugar 1" is in eleven,
    // namely 1 and 10 to 19. The call without an explicit limit has to return all of them to equal
    // the scan.
    for (int i = 0; i < 30; ++i)
        list.append(product(QStringLiteral("s%1").arg(i), QStringLiteral("Sugar %1 kg").arg(i), 45, 5));
    // The separator keeps a match inside one field. Joined directly, "dolo 650" and "dl-650" would
    // let "50dl" match across the boundary. Unset fields become empty strings.
    QStringList plain;
    for (const Product &p : list)
        plain.append(QStringList { p.name, p.sku.value_or(QString()), p.barcode.value_or(QString()),
            p.brand.value_or(QString()), p.category.value_or(QString()), p.batchNumber.value_or(QString()) }
                         .join(QChar(0x1F))
                         .toLower());
    const ProductSearchIndex index(list);
    for (const QString &query : { QStringLiteral("a"), QStringLiteral("DOLO"), QStringLiteral("lo 6"),
             QStringLiteral("890"), QStringLiteral("8901234567890"), QStringLiteral("चाय"), QStringLiteral("दूध"),
             QStringLiteral("पेय"), QStringLiteral("amul"), QStringLiteral("ts-2026"), QStringLiteral("sugar 1"),
             QStringLiteral("kg"), QStringLiteral("zzz") }) {
        // Filled in ascending position, so the comparison below checks order as well as
        // membership.
        QList<int> expected;
        for (qsizetype i = 0; i < plain.size(); ++i)
            if (plain[i].contains(query.toLower()))
                expected.append(int(i));
        EXPECT_EQ(index.match(query), expected) << query.toStdString();
        // A limit must keep the first matches in list order, not any three. With fewer than three
        // matches, mid returns what there is.
        EXPECT_EQ(index.match(query, 3), expected.mid(0, 3)) << query.toStdString();
    }
    // A limit of 0 means no results, not unlimited results.
    EXPECT_TRUE(index.match(QStringLiteral("a"), 0).isEmpty());
}

TEST(BatchSearchTest, StockedBatchesFirstThenByExpiry)
{
    const Product p = product(QStringLiteral("p"), QStringLiteral("Syrup"), 90, 10);
    // The batches go in as C, B, A so that input order cannot pass by chance. A expires earliest
    // but has no stock, so it comes last; B has a date and goes ahead of C, which has none.
    const QHash<QString, QList<ProductBatch>> batches { { p.id,
        { batch(p.id, QStringLiteral("C"), 5, std::nullopt), batch(p.id, QStringLiteral("B"), 5, QDate(2026, 3, 31)),
            batch(p.id, QStringLiteral("A"), 0, QDate(2025, 12, 31)) } } };
    const auto entries = buildSearchEntries({ &p }, batches, {});
    EXPECT_EQ(numbers(entries), (QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A") }));
    EXPECT_EQ(entries[0].expiryText, std::optional<QString>(QStringLiteral("03/26")));
}

TEST(BatchSearchTest, ReturnWithoutBatchNumberCountsOnlyAgainstAnOnlyBatch)
{
    const Product p = product(QStringLiteral("p"), QStringLiteral("Syrup"), 90, 10);
    // The empty batch number makes this a return that names only the product.
    const QHash<QString, QList<ProductReturnRow>> returns { { p.id, { returned(p.id, QString(), 2) } } };
    const auto one
        = buildSearchEntries({ &p }, { { p.id, { batch(p.id, QStringLiteral("A"), 5, std::nullopt) } } }, returns);
    // With one batch there is no doubt which one the return belongs to, so it is marked.
    EXPECT_EQ(numbers(one), (QStringList { QStringLiteral("A*") }));
    const auto two = buildSearchEntries({ &p },
        { { p.id,
            { batch(p.id, QStringLiteral("A"), 5, std::nullopt),
                batch(p.id, QStringLiteral("B"), 5, std::nullopt) } } },
        returns);
    // With two batches the return could belong to either, so neither is marked, and no extra row
    // appears for it.
    EXPECT_EQ(numbers(two), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
}

TEST(BatchSearchTest, ReturnOfABatchNoLongerHeldIsARowOfItsOwn)
{
    const Product p = product(QStringLiteral("p"), QStringLiteral("Syrup"), 90, 10);
    const auto entries
        = buildSearchEntries({ &p }, { { p.id, { batch(p.id, QStringLiteral("a1"), 5, std::nullopt) } } },
            { { p.id, { returned(p.id, QStringLiteral("A1"), 1), returned(p.id, QStringLiteral("Z9"), 3) } } });
    // "A1" is matched to the held "a1" ignoring case, and the row keeps the held batch's spelling.
    // Z9 matches nothing held, so it gets its own row after the held one.
    EXPECT_EQ(numbers(entries), (QStringList { QStringLiteral("a1*"), QStringLiteral("Z9*") }));
    EXPECT_FALSE(entries[1].batch);
    // The quantity is the stock that can be sold, 0, and not the 3 that were returned.
    EXPECT_DOUBLE_EQ(entries[1].quantity, 0.0);
    BillingCart cart;
    const auto pick = selectBatchSearchEntry(entries[1], cart);
    EXPECT_FALSE(pick.added);
    EXPECT_EQ(pick.refusal,
        QStringLiteral("Batch #Z9 was returned to supplier (0 stock available). Please select an active batch."));
    EXPECT_TRUE(cart.isEmpty());
}

TEST(BatchSearchTest, ProductWithoutBatchesIsOneRow)
{
    Product p = product(QStringLiteral("p"), QStringLiteral("Soap"), 30, 0);
    // The tag alone marks the row as returned here, since the returns passed in are empty.
    p.tags = QStringLiteral("returned_to_supplier");
    const auto entries = buildSearchEntries({ &p }, {}, {});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].isReturned);
    EXPECT_DOUBLE_EQ(entries[0].rate, 30.0);
}

// One batch and product price pair with the rate the search row should offer; a price of 0 stands
// for one that is not set.
struct RateCase
{
    const char *name;
    double batchSelling;
    double batchMrp;
    double productSelling;
    double productMrp;
    double rate;
};

class BatchRateTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(BatchRateTest, RateOffered)
{
    const RateCase &c = GetParam();
    Product p = product(QStringLiteral("p"), QStringLiteral("Syrup"), c.productSelling, 10);
    p.mrp = c.productMrp;
    ProductBatch b = batch(p.id, QStringLiteral("A"), 5, std::nullopt);
    b.sellingPrice = c.batchSelling;
    b.mrp = c.batchMrp;
    const auto entries = buildSearchEntries({ &p }, { { p.id, { b } } }, {});
    EXPECT_DOUBLE_EQ(entries[0].rate, c.rate);
}

// A batch price that differs from the product's wins, 80 over 90. When both are 90 but the batch
// MRP is 110 against 100, the batch MRP is offered instead. With no batch price the batch MRP of
// 105 is used, and with neither the product's 90.
INSTANTIATE_TEST_SUITE_P(Cases, BatchRateTest,
    ::testing::Values(RateCase { "own_price", 80, 100, 90, 100, 80 },
        RateCase { "same_price_same_mrp", 90, 100, 90, 100, 90 },
        RateCase { "same_price_other_mrp", 90, 110, 90, 100, 110 },
        RateCase { "no_price_batch_mrp", 0, 105, 90, 100, 105 }, RateCase { "no_price_no_mrp", 0, 0, 90, 0, 90 }),
    tarvello::test::CaseNamed());

TEST(BatchSearchTest, PickBillsOneWithTheBatchesDetails)
{
    Product p = product(QStringLiteral("p"), QStringLiteral("Syrup"), 90, 10);
    // The product's own batch number and cost differ from the batch's, so the checks below fail if
    // the line takes its details from the product.
    p.batchNumber = QStringLiteral("OWN");
    p.purchasePrice = 50;
    ProductBatch b = batch(p.id, QStringLiteral("B2"), 5, QDate(2027, 2, 28));
    b.mrp = 120;
    b.sellingPrice = 110;
    b.purchasePrice = 70;
    const auto entries = buildSearchEntries({ &p }, { { p.id, { b } } }, {});
    BillingCart cart;
    // The cart already holds 4 of this product. The pick leaves one line with quantity 1, so it
    // replaces the earlier quantity and does not raise it to 5.
    cart.addOrUpdateItem(p, 4);
    ASSERT_TRUE(selectBatchSearchEntry(entries[0], cart).added);
    ASSERT_EQ(cart.size(), 1);
    const CartLine &line = cart.lines()[0];
    EXPECT_DOUBLE_EQ(line.item.quantity, 1.0);
    EXPECT_DOUBLE_EQ(line.item.unitPrice, 110.0);
    EXPECT_EQ(line.batchNumber, QStringLiteral("B2"));
    // The cart line carries the full date, unlike the month and year shown in a search row.
    EXPECT_EQ(line.batchExpiry, QStringLiteral("28/02/2027"));
    EXPECT_DOUBLE_EQ(line.batchMrp.value_or(0), 120.0);
    EXPECT_DOUBLE_EQ(line.batchCost.value_or(0), 70.0);
}

TEST(BatchSearchTest, HighlightWraps)
{
    // The arguments are the current position, the step and the row count: stepping back from 0 of
    // 3 lands on 2, and stepping on from 2 lands on 0.
    EXPECT_EQ(moveSearchHighlight(0, -1, 3), 2);
    EXPECT_EQ(moveSearchHighlight(2, 1, 3), 0);
    EXPECT_EQ(moveSearchHighlight(1, 1, 3), 2);
    // With no rows the highlight stays at 0; a bare remainder by the count would divide by zero.
    EXPECT_EQ(moveSearchHighlight(0, 1, 0), 0);
}

TEST(BatchSearchTest, ReturnRowsReadFromTheDatabaseShape)
{
    const auto row = ProductReturnRow::fromMap(JsonMap {
        { "product_id", "p" }, { "batch_number", " b1 " }, { "returned_qty", 2.5 }, { "reason", "damaged" } });
    ASSERT_TRUE(row);
    // The spaces around the batch number are trimmed on reading.
    EXPECT_EQ(row->batchNumber, QStringLiteral("b1"));
    EXPECT_DOUBLE_EQ(row->returnedQty, 2.5);
    // A product id that is not a string rejects the whole row, whereas a null quantity below keeps
    // the row and reads as 0.
    EXPECT_FALSE(ProductReturnRow::fromMap(JsonMap { { "product_id", 5 } }));
    EXPECT_DOUBLE_EQ(
        ProductReturnRow::fromMap(JsonMap { { "product_id", "p" }, { "returned_qty", nullptr } })->returnedQty, 0.0);
}
