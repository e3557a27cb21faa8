// Rules of quick restock, the batch hub, supplier returns and label text.
#include "core/models/product.h"
#include "core/models/product_batch.h"
#include "features/inventory/domain/barcode_labels.h"
#include "features/inventory/domain/restock_rules.h"
#include "features/inventory/domain/supplier_return_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// The supplier is assigned only when one is given, so a batch built without it keeps the default
// supplierName. The supplierPrefill checks depend on having such a batch.
ProductBatch batch(const QString &number, double quantity, const QString &supplier = {})
{
    ProductBatch b;
    b.batchNumber = number;
    b.quantity = quantity;
    if (!supplier.isEmpty())
        b.supplierName = supplier;
    return b;
}

// Both arguments must be non-null, because assigning a null char pointer to a JSON value would
// build a string from it. Padding and letter case are stored as given, so trimming is left to the
// rule being tested.
JsonMap contact(const char *name, const char *type)
{
    JsonMap c = JsonMap::object();
    c["name"] = name;
    c["type"] = type;
    return c;
}

// The suffix is 100 plus the milliseconds modulo 900, which keeps it at three digits from 100 to
// 999. For 347 that gives 447; 950 leaves 50 and gives 150, the same as 50 does. Different moments
// can therefore produce the same number, which is why the overload with taken keys exists.
TEST(RestockRules, BatchNumberFollowsTheDateAndMillisecond)
{
    struct Case
    {
        int ms;
        const char *expected;
    };
    for (const Case c : { Case { 347, "B-250314-447" }, Case { 950, "B-250314-150" }, Case { 50, "B-250314-150" },
             Case { 899, "B-250314-999" }, Case { 0, "B-250314-100" } }) {
        const QDateTime at(QDate(2025, 3, 14), QTime(10, 15, 30, c.ms));
        EXPECT_EQ(restock::smartBatchNumber(at), QString::fromLatin1(c.expected)) << c.ms;
    }
}

// Starting from the suffix the clock gives, the generator steps up by one until the number is
// free. 447 and 448 are taken here, so 449 comes out.
TEST(RestockRules, GeneratedBatchNumberNeverCollides)
{
    const QDateTime at(QDate(2025, 3, 14), QTime(10, 15, 30, 347));
    // The first number is padded and in lower case, so it only blocks 447 if batchKeys trims and
    // upper-cases. The second batch has quantity 0 and still counts: an emptied batch keeps its
    // number.
    const QSet<QString> taken
        = restock::batchKeys({ batch(QStringLiteral(" b-250314-447 "), 1), batch(QStringLiteral("B-250314-448"), 0) });
    EXPECT_EQ(restock::smartBatchNumber(at, taken), QStringLiteral("B-250314-449"));
    // Wraps from 999 to 100.
    const QDateTime late(QDate(2025, 3, 14), QTime(10, 15, 30, 899));
    EXPECT_EQ(restock::smartBatchNumber(late, { QStringLiteral("B-250314-999") }), QStringLiteral("B-250314-100"));
    // existingBatch compares by the same trimmed, case-blind key, so a number typed with spaces or
    // other capitals finds the batch already stored.
    EXPECT_TRUE(restock::existingBatch({ batch(QStringLiteral("lot-7"), 3) }, QStringLiteral("  LOT-7 ")));
    EXPECT_FALSE(restock::existingBatch({ batch(QStringLiteral("lot-7"), 3) }, QStringLiteral("LOT-8")));
}

// The result of a button press is held between 1 and 99999. "3" with -5 would be -2 and becomes 1;
// "99990" with 100 would be 100090 and becomes 99999. Empty or unreadable text counts as 0 before
// the step is added, so "abc" with 20 gives 20.
TEST(RestockRules, QuickQuantityClampsOnlyTheButtons)
{
    struct Case
    {
        const char *text;
        double delta;
        double expected;
    };
    for (const Case c : { Case { "", -5, 1 }, Case { "3", -5, 1 }, Case { "10", 5, 15 }, Case { "99990", 100, 99999 },
             Case { "99998", 5, 99999 }, Case { "abc", 20, 20 }, Case { " 2.5 ", 5, 7.5 } })
        EXPECT_DOUBLE_EQ(restock::applyQuickQty(QString::fromLatin1(c.text), c.delta), c.expected) << c.text;
    // Quantities drop needless decimals, while prices show either none or exactly two: 2.5 stays
    // "2.5" but 12.5 becomes "12.50".
    EXPECT_EQ(restock::quantityText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(restock::quantityText(10), QStringLiteral("10"));
    EXPECT_EQ(restock::priceText(12.5), QStringLiteral("12.50"));
    EXPECT_EQ(restock::priceText(120), QStringLiteral("120"));
    // The whole text must be a finite number. A numeric start such as the 12 in "12a" is not
    // enough, and "inf" is refused although many number parsers accept it.
    EXPECT_FALSE(restock::readNumber(QStringLiteral("inf")));
    EXPECT_FALSE(restock::readNumber(QStringLiteral("12a")));
}

// With no minimum set, a stock of 3 is low against the default of five. Once the minimum is 20, a
// stock of 8 is low although it is above five, and 30 is not.
TEST(RestockRules, LowStockIsAtMostTheMinimumOrFive)
{
    Product p;
    p.currentStock = 3;
    EXPECT_TRUE(restock::isLowStock(p));
    p.currentStock = 8;
    p.minStock = 20;
    EXPECT_TRUE(restock::isLowStock(p));
    p.currentStock = 30;
    EXPECT_FALSE(restock::isLowStock(p));
}

// Supplier and vendor contacts both qualify, whatever the case of the type; customers and blank
// names are dropped. Names are trimmed before duplicates are removed, so " Beta " from the
// contacts and "Beta" from a batch give one entry, and the second Alpha adds nothing.
TEST(RestockRules, SuggestionsOfferEverySupplierPartyThenBatchSuppliers)
{
    const std::vector<JsonMap> contacts { contact("Alpha", "supplier"), contact(" Beta ", "SUPPLIER"),
        contact("Delta", "vendor"), contact("Cust", "customer"), contact("", "supplier"), contact("Alpha", "vendor") };
    const QList<ProductBatch> batches { batch(QStringLiteral("1"), 1, QStringLiteral("Beta")),
        batch(QStringLiteral("2"), 1, QStringLiteral(" Gamma ")) };
    const QStringList suggestions = restock::supplierSuggestions(contacts, batches);
    EXPECT_EQ(suggestions,
        (QStringList {
            QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Gamma") }));
    // Matching ignores case, and an empty query returns the full list instead of nothing, so an
    // untouched field can still offer every name.
    EXPECT_EQ(restock::matchingSuggestions(suggestions, QStringLiteral("AL")), QStringList { QStringLiteral("Alpha") });
    EXPECT_EQ(restock::matchingSuggestions(suggestions, QString()), suggestions);
    // The first batch that names a supplier fills the field.
    EXPECT_EQ(restock::supplierPrefill(
                  { batch(QStringLiteral("n"), 1), batch(QStringLiteral("o"), 1, QStringLiteral(" Gamma")) }),
        QStringLiteral("Gamma"));
    // Without a named supplier on any batch the result is empty, not an empty string.
    EXPECT_FALSE(restock::supplierPrefill({ batch(QStringLiteral("n"), 1) }));
}

// The fallback runs one way only. A missing or zero MRP takes the selling rate, so "0" and "80"
// give 80 for both, but a missing selling rate stays unset even when the MRP is 100. Zero counts
// as not entered for either price.
TEST(RestockRules, RequestFallsBackFromMrpToTheSellingRate)
{
    Product p;
    p.id = QStringLiteral("p1");
    struct Case
    {
        const char *mrp;
        const char *selling;
        std::optional<double> expectMrp;
        std::optional<double> expectSelling;
    };
    const Case cases[] = {
        { "", "120", 120.0, 120.0 },
        { "100", "", 100.0, std::nullopt },
        { "0", "80", 80.0, 80.0 },
        { "", "", std::nullopt, std::nullopt },
        { "90", "0", 90.0, std::nullopt },
    };
    for (const Case &c : cases) {
        // The initialiser is positional: quantity, batch number, supplier, expiry, MRP, selling
        // rate, purchase price. The last five lines of text and date look alike to the compiler
        // where types match, so reordering fields of the struct would swap values silently.
        restock::RestockInput input { QStringLiteral("2.5"), QStringLiteral("  b-1 "), QStringLiteral("  Sharma "),
            QDate(2027, 1, 31), QString::fromLatin1(c.mrp), QString::fromLatin1(c.selling), QStringLiteral("40") };
        const RestockRequest r = restock::buildRequest(p, input);
        EXPECT_EQ(r.mrp, c.expectMrp) << c.mrp << "/" << c.selling;
        EXPECT_EQ(r.sellingPrice, c.expectSelling) << c.mrp << "/" << c.selling;
        // The batch number is trimmed but keeps its lower case. Upper-casing belongs to
        // comparison, not to what is stored.
        EXPECT_EQ(r.batchNumber, QStringLiteral("b-1"));
        EXPECT_EQ(r.supplierName, QStringLiteral("Sharma"));
        EXPECT_DOUBLE_EQ(r.quantity, 2.5);
        EXPECT_EQ(r.purchasePrice, 40.0);
        // The expiry is a plain date in the form and becomes midnight at the start of that day in
        // the request.
        EXPECT_EQ(r.expiryDate, QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
    }
}

// Prices read as every money field reads them: grouping commas are thousands, and text
// that is not an amount is an error under the field rather than a price left out.
TEST(RestockRules, PricesReadWithGroupingAndRefuseWhatIsNoAmount)
{
    Product p;
    p.id = QStringLiteral("p1");
    restock::RestockInput input { QStringLiteral("3"), QStringLiteral("B-1"), QString(), std::nullopt,
        QStringLiteral("1,500"), QStringLiteral("1,350.50"), QStringLiteral("1,250") };
    const RestockRequest r = restock::buildRequest(p, input);
    EXPECT_EQ(r.purchasePrice, 1250.0);
    EXPECT_EQ(r.sellingPrice, 1350.5);
    EXPECT_EQ(r.mrp, 1500.0);
    const struct
    {
        const char *text;
        bool refused;
    } cases[] = { { "", false }, { "1,250", false }, { "0", false }, { "12,5x", true }, { "-40", true },
        { "1,2,", true }, { "NaN", true } };
    // Empty text and "0" raise no error because a price may be left out. A negative amount,
    // trailing letters, a dangling comma and "NaN" each give a message.
    for (const auto &c : cases)
        EXPECT_EQ(!restock::priceError(QString::fromLatin1(c.text)).isEmpty(), c.refused) << c.text;
}

// The last argument is the number of batches the product has, and it decides who owns records
// without a batch number. With two batches b-1 gets 3 + 2 = 5; with one it also gets the
// unnumbered 4 and 1, making 10. The 7 recorded for B-2 stays out in both cases.
TEST(BatchHubRules, ReturnsMatchTrimmedUpperCaseAndEmptyOnlyForOneBatch)
{
    const auto record = [](const char *number, double qty) {
        JsonMap r = JsonMap::object();
        // A null pointer has to become an explicit JSON null, since assigning it as a char pointer
        // would try to read a string from it. This gives the test both an empty and a null batch
        // number.
        if (number)
            r["batch_number"] = number;
        else
            r["batch_number"] = nullptr;
        r["returned_qty"] = qty;
        return r;
    };
    const std::vector<JsonMap> records { record(" B-1 ", 3), record("b-1", 2), record("", 4), record(nullptr, 1),
        record("B-2", 7) };
    const auto ofB1 = restock::returnRecordsForBatch(records, QStringLiteral("b-1"), 2);
    EXPECT_EQ(ofB1.size(), 2u);
    EXPECT_DOUBLE_EQ(restock::returnedQuantity(ofB1), 5);
    // With a single batch the records without a batch number belong to it.
    EXPECT_DOUBLE_EQ(restock::returnedQuantity(restock::returnRecordsForBatch(records, QStringLiteral("b-1"), 1)), 10);
    // An empty card number never collects them while there are several batches.
    EXPECT_TRUE(restock::returnRecordsForBatch(records, QString(), 2).empty());
}

using namespace supplier_returns;

// Text that is not a number reads as 0, so money shows "₹0.00" instead of failing. Quantities are
// grouped and rounded to two decimals, as 1234.567 shows.
TEST(SupplierReturnRules, FormattingRoutines)
{
    EXPECT_EQ(formatQty(2.5, QStringLiteral("  Kg  ")), QStringLiteral("2.5 Kg"));
    EXPECT_EQ(formatQty(1234.567), QStringLiteral("1,234.57"));
    EXPECT_EQ(formatQty(10, QStringLiteral("pcs")), QStringLiteral("10 pcs"));
    EXPECT_EQ(money(number(JsonMap("abc"))), QStringLiteral("₹0.00"));
    EXPECT_EQ(money(1234.5), QStringLiteral("₹1,234.50"));
    EXPECT_DOUBLE_EQ(number(JsonMap(" 12.5 ")), 12.5);
    const JsonMap blank(" "), nullWord("NULL"), name("  Sharma Traders ");
    // firstText skips blank values and the word NULL stored as text, then returns the first real
    // value trimmed. When nothing is left it returns no value.
    EXPECT_EQ(firstText({ &blank, &nullWord, &name }), QStringLiteral("Sharma Traders"));
    EXPECT_FALSE(firstText({ &blank, &nullWord }));
    EXPECT_FALSE(parseDate(JsonMap("not a date")));
    EXPECT_EQ(parseDate(JsonMap(" 2026-03-01T10:00:00 "))->date(), QDate(2026, 3, 1));
    // The editable field uses two decimals or none, unlike formatQty, which writes the same 2.5 as
    // "2.5".
    EXPECT_EQ(quantityFieldText(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(quantityFieldText(10), QStringLiteral("10"));
}

// Builds one purchase line with fixed product, bill, unit and cost, so each test varies only
// supplier, name, stocks, batch and billed quantity. A null supplierId becomes JSON null, which
// differs from an empty or blank id.
JsonMap sourceRow(const char *supplierId, const char *name, double batchStock, double productStock,
    const char *batchNumber = "", double billQty = 0)
{
    JsonMap r = JsonMap::object();
    r["product_id"] = "p1";
    r["supplier_id"] = supplierId ? JsonMap(supplierId) : JsonMap(nullptr);
    r["supplier_name"] = "Sharma Traders";
    r["supplier_gstin"] = "27AAAAA0000A1Z5";
    r["item_name_snapshot"] = name;
    r["batch_number"] = batchNumber;
    r["bill_number"] = "INV-77";
    r["current_batch_stock"] = batchStock;
    r["product_current_stock"] = productStock;
    r["purchased_quantity"] = billQty;
    r["purchase_unit"] = "strip";
    r["unit_cost"] = 12.0;
    return r;
}

// A blank id and a null id both count as a missing source. The search looks at item name, GSTIN
// and bill number without regard to case, and a query of spaces lets every row through.
TEST(SupplierReturnRules, FilterAndSearch)
{
    const JsonMap linked = sourceRow("s1", "Crocin 500", 0, 40);
    const JsonMap loose = sourceRow("  ", "Dolo 650", 0, 40);
    EXPECT_TRUE(sourcePassesFilter(linked, ReturnLookupFilter::supplierLinked));
    EXPECT_FALSE(sourcePassesFilter(loose, ReturnLookupFilter::supplierLinked));
    EXPECT_TRUE(sourcePassesFilter(loose, ReturnLookupFilter::sourceMissing));
    EXPECT_TRUE(sourcePassesFilter(sourceRow(nullptr, "x", 0, 0), ReturnLookupFilter::sourceMissing));
    EXPECT_TRUE(sourcePassesSearch(linked, normalisedQuery(QStringLiteral("  CROCIN "))));
    EXPECT_TRUE(sourcePassesSearch(linked, normalisedQuery(QStringLiteral("27aaaaa"))));
    EXPECT_TRUE(sourcePassesSearch(linked, normalisedQuery(QStringLiteral("inv-77"))));
    EXPECT_FALSE(sourcePassesSearch(linked, normalisedQuery(QStringLiteral("dolo"))));
    EXPECT_TRUE(sourcePassesSearch(linked, normalisedQuery(QStringLiteral("   "))));
    Product p;
    p.name = QStringLiteral("Vicks");
    p.category = QStringLiteral("Cold");
    // A product without a purchase line can never be supplier-linked, so that filter rejects it
    // even with an empty query. Otherwise its name and category are searched.
    EXPECT_FALSE(unlinkedPasses(p, ReturnLookupFilter::supplierLinked, QString()));
    EXPECT_TRUE(unlinkedPasses(p, ReturnLookupFilter::sourceMissing, QStringLiteral("cold")));
    EXPECT_FALSE(unlinkedPasses(p, ReturnLookupFilter::all, QStringLiteral("crocin")));
}

// Suppliers are counted by distinct non-empty id: s1 twice, s2 once and one blank give 2, while
// all four rows count as lines. p1 is on a line and p3 has no stock, which leaves p2 as the one
// unlinked product.
TEST(SupplierReturnRules, SummaryAndUnlinkedProducts)
{
    Product a, b, c;
    a.id = QStringLiteral("p1");
    a.currentStock = 5;
    b.id = QStringLiteral("p2");
    b.currentStock = 5;
    c.id = QStringLiteral("p3");
    c.currentStock = 0;
    JsonMap other = sourceRow("s2", "x", 0, 0);
    other["product_id"] = "p9";
    const std::vector<JsonMap> rows { sourceRow("s1", "x", 0, 0), sourceRow("s1", "y", 0, 0), other,
        sourceRow("", "z", 0, 0) };
    const Summary s = summarise(rows, { a, b, c });
    EXPECT_EQ(s.purchaseLines, 4);
    EXPECT_EQ(s.linkedSuppliers, 2);
    EXPECT_EQ(s.unlinkedProducts, 1); // p2: in stock and on no line
}

// The opening quantity is 10, or the maximum if that is smaller. Without a batch number the
// maximum is the product stock, so 25 opens at 10 and 2.5 opens at 2.5. A numbered batch with no
// stock uses the billed 12, not the product's 40. With nothing to go on, both values are 1.
TEST(SupplierReturnRules, OpeningQuantitiesAndMaximum)
{
    struct Case
    {
        const char *batch;
        double batchStock;
        double productStock;
        double billQty;
        double first;
        double maximum;
        const char *text;
    };
    const Case cases[] = {
        { "", 0, 25, 30, 10, 25, "10" },
        { "", 0, 2.5, 30, 2.5, 2.5, "2.50" },
        { "L1", 0, 40, 12, 10, 12, "10" }, // batch stock 0: the bill quantity
        { "", 0, 0, 0, 1, 1, "1" },
    };
    for (const Case &c : cases) {
        const Preparation p = prepare(sourceRow("s1", "Item", c.batchStock, c.productStock, c.batch, c.billQty), {});
        EXPECT_DOUBLE_EQ(p.firstQuantity, c.first) << c.productStock;
        EXPECT_DOUBLE_EQ(p.maximum, c.maximum) << c.productStock;
        EXPECT_EQ(quantityFieldText(p.firstQuantity), QString::fromLatin1(c.text));
    }
    const Preparation p = prepare(sourceRow("s1", "", 0, 1, ""), {});
    EXPECT_EQ(p.itemName, QStringLiteral("Item"));
    EXPECT_EQ(p.unit, QStringLiteral("strip"));
}

TEST(SupplierReturnRules, SyntheticRowAndStoredRecord)
{
    Product p;
    p.id = QStringLiteral("p7");
    p.name = QStringLiteral("Vicks");
    p.unit = QStringLiteral("btl");
    p.currentStock = 6;
    p.mrp = 50;
    const JsonMap row = syntheticSourceRow(p);
    const Preparation prep = prepare(row, p);
    EXPECT_EQ(prep.billNumber, QStringLiteral("Manual"));
    EXPECT_FALSE(prep.inward);
    EXPECT_DOUBLE_EQ(prep.unitCost, 50);
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
    const Draft d = buildReturn(
        row, p, prep, QStringLiteral("draft"), 4, 12.5, QStringLiteral("damaged"), QStringLiteral("  courier 9 "), now);
    // The number is the epoch milliseconds without their first five digits. The clock is passed
    // in, so the expected value can be worked out here.
    EXPECT_EQ(
        readString(d.record, "return_number"), QStringLiteral("DN-") + QString::number(now.toMSecsSinceEpoch()).mid(5));
    EXPECT_EQ(readString(d.record, "supplier_id"), QString());
    EXPECT_EQ(readString(d.record, "notes"), QStringLiteral("courier 9"));
    // The total is the entered quantity times the entered rate, 4 × 12.5 = 50. The prepared unit
    // cost, also 50, is only a suggestion and would have given 200.
    EXPECT_DOUBLE_EQ(readDouble(d.record, "total_amount"), 50);
    // The item must carry the id of its own record, as this is what ties the two together once
    // they are stored.
    EXPECT_EQ(readString(d.item, "return_id"), readString(d.record, "id"));
    EXPECT_EQ(readString(d.item, "product_id"), QStringLiteral("p7"));
    EXPECT_EQ(readString(d.item, "reason"), QStringLiteral("damaged"));
    EXPECT_EQ(readString(d.record, "settlement_type"), QStringLiteral("credit_note"));
    JsonMap reg = JsonMap::object();
    reg["status"] = "DISPATCHED";
    EXPECT_TRUE(isDispatched(reg));
    reg["status"] = "sent";
    EXPECT_FALSE(isDispatched(reg));
}

// Known symbols are replaced by plain equivalents; other characters outside the plain set are
// dropped, so Hindi text becomes empty. The rupee sign turns into "Rs. " with its own space, hence
// two spaces before 99. Tabs and line breaks vanish without leaving a space.
TEST(LabelText, CleaningTable)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        { "Cream 50ℓ ★New★", "Cream 50L *New*" },
        { "₹ 99", "Rs.  99" },
        { "“Best” ‘one’", "\"Best\" 'one'" },
        { "A—B–C • D", "A-B-C * D" },
        { "नमस्ते", "" },
        { "Tab\there\n", "Tabhere" },
        { "✂cut", "cut" },
        { "", "" },
    };
    // Both columns are decoded as UTF-8, since Latin-1 would split each symbol into several wrong
    // characters before the cleaning sees it.
    for (const Case &c : cases)
        EXPECT_EQ(barcode_labels::cleanPdfText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The price is rounded to whole units, so 120.5 prints as 121. With true as second argument any
// symbol containing ₹ becomes "Rs.", and "₹ INR" does not leave INR behind; with false the symbol
// is printed as stored.
TEST(LabelText, MrpLineAndJobSuffixes)
{
    EXPECT_EQ(barcode_labels::mrpLine({ {}, {}, 120.5, QStringLiteral("₹") }, true), QStringLiteral("MRP: Rs. 121"));
    EXPECT_EQ(barcode_labels::mrpLine({ {}, {}, 120.0, QStringLiteral("$") }, true), QStringLiteral("MRP: $ 120"));
    EXPECT_EQ(barcode_labels::mrpLine({ {}, {}, 99.0, QStringLiteral("₹ INR") }, true), QStringLiteral("MRP: Rs. 99"));
    EXPECT_EQ(
        barcode_labels::mrpLine({ {}, {}, 99.0, QStringLiteral("₹ INR") }, false), QStringLiteral("MRP: ₹ INR 99"));
    // No price, zero and a negative price all give an empty line, so a label never shows an MRP of
    // 0.
    for (const std::optional<double> none :
        { std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-5.0) })
        EXPECT_TRUE(barcode_labels::mrpLine({ {}, {}, none, QStringLiteral("₹") }, true).isEmpty());
    // Each suffix begins with a space, so it can be joined straight onto a job name.
    EXPECT_EQ(barcode_labels::jobSuffix(BarcodePrintMode::stickerSheet), QStringLiteral(" (Sticker Sheet)"));
    EXPECT_EQ(barcode_labels::jobSuffix(BarcodePrintMode::scissorsCut), QStringLiteral(" (Cut Guides)"));
    EXPECT_EQ(barcode_labels::jobSuffix(BarcodePrintMode::thermalRoll), QStringLiteral(" (Thermal Roll)"));
}

} // namespace
} // namespace tarvello
