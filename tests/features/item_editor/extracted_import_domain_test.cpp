// A reviewed bill against the catalogue without widgets: matching, codes, the answers'
// effect on what is written, the quantity check and the question's numbers.
#include "features/item_editor/domain/extracted_import.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarvello;
using namespace tarvello::extracted_import;

namespace {

// Runs the import rules on products and bill lines built in memory, with no store or window behind
// them. domainLine() makes the lines and catalogued() the products; an ImportRun made from a
// product list answers match(), and addNew(), addStock() and addSeparate() change what its later
// answers and lists hold. The order of calls within a test therefore matters wherever a run is
// changed. Rules with several inputs are kept as tables whose rows are named in the failure
// output.
SmartExtractedItem domainLine(const QString &name, double quantity = 2, const QString &unit = QStringLiteral("pcs"),
    std::optional<QString> barcode = std::nullopt, std::optional<QString> sku = std::nullopt)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    input.unit = unit;
    input.barcode = std::move(barcode);
    input.sku = std::move(sku);
    input.sellingPrice = 40;
    SmartExtractedItem line(std::move(input));
    // The constructor fills a missing code from the other; the tests say exactly which.
    return line;
}

// Sets the fields directly, so a product given just a barcode has no SKU, unlike a line from
// domainLine(). The default stock of 10 is the base of later sums, such as 10 + 3 = 13 for sugar.
Product catalogued(const QString &id, const QString &name, std::optional<QString> barcode = std::nullopt,
    std::optional<QString> sku = std::nullopt, const QString &unit = QStringLiteral("pcs"), double stock = 10)
{
    Product product;
    product.id = id;
    product.name = name;
    product.barcode = std::move(barcode);
    product.sku = std::move(sku);
    product.unit = unit;
    product.currentStock = stock;
    return product;
}

// A fixed moment for addNew() and addSeparate(), so that no result depends on the clock of the
// machine.
const QDateTime kImportNow(QDate(2026, 3, 10), QTime(9, 0));

TEST(ExtractedImportTest, MatchingByCodeIgnoringCaseThenByName)
{
    // Each product can be reached in its own way: rice by barcode, tea by SKU, and dal, which has
    // no code, by name alone. A wrong route therefore shows up as a wrong id.
    const QList<Product> catalogue = {
        catalogued(QStringLiteral("rice"), QStringLiteral("Basmati Rice"), QStringLiteral("RICE-01")),
        catalogued(QStringLiteral("tea"), QStringLiteral("Tea Leaf"), std::nullopt, QStringLiteral("TEA-SKU")),
        catalogued(QStringLiteral("dal"), QStringLiteral("Toor Dal")),
    };
    struct Case
    {
        const char *name;
        SmartExtractedItem line;
        QString matched; // empty: none
    };
    // The first row also has blanks around its code, so it passes only if the code is trimmed as
    // well as compared without case. Its name fits no product, so the name cannot rescue it.
    const Case cases[] = {
        { "barcodeOtherCase",
            domainLine(QStringLiteral("Anything"), 1, QStringLiteral("pcs"), QStringLiteral(" rice-01 ")),
            QStringLiteral("rice") },
        { "skuOtherCase",
            domainLine(QStringLiteral("Other"), 1, QStringLiteral("pcs"), std::nullopt, QStringLiteral("tea-sku")),
            QStringLiteral("tea") },
        // The code wins over the name of another product.
        { "codeBeforeName", domainLine(QStringLiteral("Toor Dal"), 1, QStringLiteral("pcs"), QStringLiteral("RICE-01")),
            QStringLiteral("rice") },
        // An unknown code falls back to the name.
        { "nameAfterUnknownCode",
            domainLine(QStringLiteral("  toor DAL "), 1, QStringLiteral("pcs"), QStringLiteral("NEW-9")),
            QStringLiteral("dal") },
        { "blankCodeUsesName", domainLine(QStringLiteral("tea leaf"), 1, QStringLiteral("pcs"), QStringLiteral("   ")),
            QStringLiteral("tea") },
        { "nothing", domainLine(QStringLiteral("Ghee"), 1, QStringLiteral("pcs"), QStringLiteral("GH-1")), QString() },
    };
    const ImportRun run(catalogue);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Product> found = run.match(c.line);
        // No match is turned into an empty string, which no product here has as its id, so hits
        // and misses compare in one line.
        EXPECT_EQ(found ? found->id : QString(), c.matched);
    }
}

TEST(ExtractedImportTest, OfTwoProductsUnderOneKeyTheLaterIsFound)
{
    // Both the codes (S1, s1) and the names (Salt, salt) become equal once case is ignored, so the
    // second product takes over both keys. Building the lookup in another order would change which
    // product a bill updates.
    const ImportRun run(QList<Product> { catalogued(QStringLiteral("a"), QStringLiteral("Salt"), QStringLiteral("S1")),
        catalogued(QStringLiteral("b"), QStringLiteral("salt"), QStringLiteral("s1")) });
    EXPECT_EQ(run.match(domainLine(QStringLiteral("x"), 1, QStringLiteral("pcs"), QStringLiteral("S1")))->id,
        QStringLiteral("b"));
    EXPECT_EQ(run.match(domainLine(QStringLiteral("SALT")))->id, QStringLiteral("b"));
}

TEST(ExtractedImportTest, TheCatalogueCodesAreTrimmedKeepTheirCaseAndFeedTheSameRun)
{
    const QList<Product> catalogue = {
        catalogued(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral(" AB-1 "), QStringLiteral("ab-1")),
        catalogued(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("   "), QStringLiteral("S-2")),
        catalogued(QStringLiteral("c"), QStringLiteral("C")),
        // A SKU equal to its barcode but for blanks, then a later product under it in
        // another case: the later one is found.
        catalogued(QStringLiteral("d"), QStringLiteral("D"), QStringLiteral("Q1"), QStringLiteral(" Q1")),
        catalogued(QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("Z"), QStringLiteral("q1")),
    };
    const QSet<QString> codes = catalogueCodes(catalogue);
    // Six texts remain: AB-1 and ab-1 from a, as case is kept; S-2 from b, whose blank barcode is
    // dropped; nothing from c; Q1 once from d, where trimming makes both codes equal; Z and q1
    // from e.
    EXPECT_EQ(codes,
        (QSet<QString> { QStringLiteral("AB-1"), QStringLiteral("ab-1"), QStringLiteral("S-2"), QStringLiteral("Q1"),
            QStringLiteral("Z"), QStringLiteral("q1") }));
    EXPECT_TRUE(catalogueCodes(std::nullopt).isEmpty());

    // One run is handed the finished set and the other works it out from the catalogue. Both must
    // end with the same used codes and the same matches, so a caller may pass the set in without
    // changing the result.
    const ImportRun given(catalogue, codes);
    const ImportRun worked(catalogue);
    EXPECT_EQ(given.usedCodes(), worked.usedCodes());
    const QList<SmartExtractedItem> lines = {
        domainLine(QStringLiteral("x"), 1, QStringLiteral("pcs"), QStringLiteral("Ab-1")),
        domainLine(QStringLiteral("x"), 1, QStringLiteral("pcs"), std::nullopt, QStringLiteral("s-2")),
        domainLine(QStringLiteral("x"), 1, QStringLiteral("pcs"), QStringLiteral("Q1")),
        domainLine(QStringLiteral("c")),
        domainLine(QStringLiteral("new"), 1, QStringLiteral("pcs"), QStringLiteral("S-2")),
    };
    // Ab-1 finds a although neither of its codes is spelled so. Q1 finds e, not d, because e's SKU
    // q1 falls under the same key and comes later. S-2 finds b both as a SKU and as a barcode.
    const QStringList found
        = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("b") };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(given.match(lines.at(i))->id, found.at(i)) << i;
        EXPECT_EQ(worked.match(lines.at(i))->id, found.at(i)) << i;
    }
    // Matching ignores case but this count does not. Q1 and S-2 are in the set as written and line
    // c has no code, which makes three; Ab-1 and s-2 differ in case from the stored texts and are
    // not counted.
    EXPECT_EQ(codesNeeded(lines, codes), 3);
    EXPECT_EQ(given.codesNeeded(lines), 3);
}

TEST(ExtractedImportTest, WithoutALoadedListNothingMatchesAndNoCodeIsUsed)
{
    // A list that is not loaded is passed as nullopt, and the run then answers like one over an
    // empty catalogue instead of failing.
    const ImportRun run(std::nullopt);
    EXPECT_FALSE(run.match(domainLine(QStringLiteral("Basmati Rice"))).has_value());
    EXPECT_TRUE(run.usedCodes().isEmpty());
}

TEST(ExtractedImportTest, ANewProductTakesTheBarcodeAsItsSkuAndIsFoundByTheNextLine)
{
    ImportRun run(QList<Product> {});
    SmartExtractedItem first = domainLine(
        QStringLiteral("Toor Dal"), 2, QStringLiteral("kg"), QStringLiteral("8901"), QStringLiteral("DAL-1"));
    // The line has two different codes and the barcode is the one chosen, since nothing in the
    // empty catalogue uses it yet. The test passes it on to addNew() itself, because freeOwnCode()
    // only proposes a code.
    ASSERT_EQ(run.freeOwnCode(first), QStringLiteral("8901"));
    // addNew() changes the line it is given, so the line must be a variable that is not const.
    const Product made = run.addNew(first, QStringLiteral("8901"), kImportNow);
    run.markImported(0);
    EXPECT_EQ(made.sku, QStringLiteral("8901"));
    EXPECT_EQ(made.barcode, QStringLiteral("8901"));
    EXPECT_EQ(first.sku, QStringLiteral("8901")); // written back into the line
    EXPECT_TRUE(run.usedCodes().contains(QStringLiteral("8901")));

    // A second line of the same name meets the product just made, with its opening stock.
    const std::optional<Product> again = run.match(domainLine(QStringLiteral("toor dal"), 1, QStringLiteral("kg")));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->id, made.id);
    // Still 2, the quantity of the first line: matching the second line does not add its quantity
    // of 1. That takes a call of addStock().
    EXPECT_DOUBLE_EQ(again->currentStock, 2);
    // The old SKU no longer finds it; the code it was given does.
    EXPECT_FALSE(run.match(domainLine(QStringLiteral("x"), 1, QStringLiteral("pcs"), QStringLiteral("DAL-1"))));
    EXPECT_TRUE(run.match(domainLine(QStringLiteral("x"), 1, QStringLiteral("pcs"), QStringLiteral("8901"))));
    // A used code cannot be kept by a later new product.
    EXPECT_FALSE(run.freeOwnCode(domainLine(QStringLiteral("y"), 1, QStringLiteral("pcs"), QStringLiteral("8901"))));
}

TEST(ExtractedImportTest, AnUpdateOfAProductMadeInTheRunAddsToItsOpeningStock)
{
    ImportRun run(QList<Product> { catalogued(QStringLiteral("old"), QStringLiteral("Sugar"), QStringLiteral("SU")) });
    SmartExtractedItem line = domainLine(QStringLiteral("Jeera"), 500, QStringLiteral("g"));
    const Product made = run.addNew(line, QStringLiteral("C1"), kImportNow);
    // The product was opened with 500 g, so 1 kg is added as 1000 g and gives 1500. addStock()
    // returns a text only when it refuses; no value means the stock was taken.
    EXPECT_FALSE(run.addStock(made, domainLine(QStringLiteral("Jeera"), 1, QStringLiteral("kg"))).has_value());
    EXPECT_FALSE(run.addStock(*run.match(domainLine(QStringLiteral("sugar"))), domainLine(QStringLiteral("Sugar"), 3)));
    // Still one entry, since the second line raised the first opening stock instead of adding
    // another. It is an ASSERT because first() below needs a list that is not empty.
    ASSERT_EQ(run.initialStocks().size(), 1);
    EXPECT_DOUBLE_EQ(run.initialStocks().first(), 1500);
    // The opening stock is held both in initialStocks() and in the new product itself, and the two
    // must stay in step.
    EXPECT_DOUBLE_EQ(run.newProducts().first().currentStock, 1500);
    // Only the catalogued product gets an addition of its own.
    EXPECT_EQ(run.additions(), (QList<Addition> { { QStringLiteral("old"), 3 } }));
    // A later question about either shows the stock after the answers so far.
    EXPECT_DOUBLE_EQ(run.match(domainLine(QStringLiteral("jeera")))->currentStock, 1500);
    // The catalogue's 10 plus the 3 just added. The product handed out by match() carries the sum,
    // while additions() keeps only the 3.
    EXPECT_DOUBLE_EQ(run.match(domainLine(QStringLiteral("sugar")))->currentStock, 13);
}

TEST(ExtractedImportTest, UpdateConvertsIntoTheStockUnitOrRefuses)
{
    struct Case
    {
        const char *name;
        QString productUnit;
        QString lineUnit;
        double quantity;
        std::optional<double> added; // nothing: refused
    };
    // Kilograms and grams differ by 1000, so 2 kg become 2000 g and 250 g become 0.25 kg. Between
    // pieces and kilograms there is no factor, so that line is refused and not added as it stands.
    const Case cases[] = {
        { "kgOntoGrams", QStringLiteral("g"), QStringLiteral("kg"), 2, 2000 },
        { "gramsOntoKg", QStringLiteral("kg"), QStringLiteral("g"), 250, 0.25 },
        { "sameUnit", QStringLiteral("pcs"), QStringLiteral("pcs"), 4, 4 },
        { "noFactor", QStringLiteral("pcs"), QStringLiteral("kg"), 1, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Product product
            = catalogued(QStringLiteral("p"), QStringLiteral("Jeera"), std::nullopt, std::nullopt, c.productUnit, 0);
        ImportRun run(QList<Product> { product });
        const std::optional<QString> refusal
            = run.addStock(product, domainLine(QStringLiteral("Jeera"), c.quantity, c.lineUnit));
        if (!c.added) {
            EXPECT_EQ(refusal,
                QStringLiteral("Cannot add %1 to %2 stock for Jeera. Review the item unit.")
                    .arg(c.lineUnit, c.productUnit));
            // A refused line must leave no addition behind, or stock would be written in the wrong
            // unit.
            EXPECT_TRUE(run.additions().isEmpty());
            continue;
        }
        EXPECT_FALSE(refusal.has_value());
        ASSERT_EQ(run.additions().size(), 1);
        // Compared with a tolerance because the converted quantity is a floating point result.
        EXPECT_NEAR(run.additions().first().quantity, *c.added, 1e-9);
    }
}

TEST(ExtractedImportTest, ASeparateItemHasItsOwnIdNameAndCodeWhileTheLineKeepsItsCode)
{
    ImportRun run(
        QList<Product> { catalogued(QStringLiteral("ghee"), QStringLiteral("Ghee"), QStringLiteral("GHEE-1")) });
    const SmartExtractedItem line
        = domainLine(QStringLiteral("Ghee"), 3, QStringLiteral("pcs"), QStringLiteral("GHEE-1"));
    // The caller supplies both the id and the code here, while addNew() is given only the code.
    // The line is const, so unlike with addNew() the code cannot be written back into it.
    const Product separate = run.addSeparate(line, QStringLiteral("new-id"), QStringLiteral("2000017"), kImportNow);
    EXPECT_EQ(separate.id, QStringLiteral("new-id"));
    // The suffix keeps the new product from sharing a name with the catalogued Ghee, which is what
    // match() falls back to.
    EXPECT_EQ(separate.name, QStringLiteral("Ghee (Imported)"));
    EXPECT_EQ(separate.barcode, QStringLiteral("2000017"));
    EXPECT_EQ(separate.sku, QStringLiteral("2000017"));
    EXPECT_EQ(line.barcode, QStringLiteral("GHEE-1"));
    EXPECT_EQ(run.initialStocks(), (QList<double> { 3 }));
    // A code given to a separate item counts as used from then on, so a later new product cannot
    // keep it.
    EXPECT_TRUE(run.usedCodes().contains(QStringLiteral("2000017")));
}

TEST(ExtractedImportTest, CodesNeededCountsLinesWithoutACodeOrWithAUsedOne)
{
    const ImportRun run(QList<Product> { catalogued(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("A-1")) });
    const QList<SmartExtractedItem> lines = {
        domainLine(QStringLiteral("no code")),
        domainLine(QStringLiteral("blank"), 1, QStringLiteral("pcs"), QStringLiteral("  ")),
        domainLine(QStringLiteral("used"), 1, QStringLiteral("pcs"), QStringLiteral("A-1")),
        // Exact text: another case is not counted (it still matches the product).
        domainLine(QStringLiteral("case"), 1, QStringLiteral("pcs"), QStringLiteral("a-1")),
        domainLine(QStringLiteral("own"), 1, QStringLiteral("pcs"), QStringLiteral("OWN")),
    };
    // The first three lines count: one has no code, one has only blanks, and A-1 belongs to the
    // catalogue. OWN is free, so its line can keep it.
    EXPECT_EQ(run.codesNeeded(lines), 3);
}

TEST(ExtractedImportTest, ThePoolHandsOutInOrderSkippingTakenCodesUntilItIsUsedUp)
{
    ImportRun run(QList<Product> {});
    run.setPool({ QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3") });
    EXPECT_EQ(run.takePooledCode(), QStringLiteral("P1"));
    run.useCode(QStringLiteral("P2")); // a line's own code equal to a pooled one
    // P2 is still in the pool but was marked as used in between, so it is passed over. Each code
    // is checked when it is taken, not only when the pool is set.
    EXPECT_EQ(run.takePooledCode(), QStringLiteral("P3"));
    EXPECT_FALSE(run.takePooledCode().has_value());
    // Taking a code marks it as used without a call of useCode().
    EXPECT_TRUE(run.usedCodes().contains(QStringLiteral("P1")));
}

TEST(ExtractedImportTest, QuantitiesMustBeFiniteAndAboveZero)
{
    struct Case
    {
        const char *name;
        double quantity;
        bool refused;
    };
    // Not-a-number fails every comparison, so a test for "zero or less" alone would let it
    // through, and infinity is above zero. Both need the check for a finite value.
    const Case cases[] = {
        { "zero", 0, true },
        { "negative", -3, true },
        { "notANumber", std::nan(""), true },
        { "infinite", std::numeric_limits<double>::infinity(), true },
        { "tiny", 0.001, false },
        { "whole", 5, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmartExtractedItem bad = domainLine(QStringLiteral("Sugar"));
        // Set on the finished line, so the constructor has no part in the value under test.
        bad.quantity = c.quantity;
        // The first line is valid, so the check has to go on past it and name the line that fails.
        const std::optional<QString> refusal = quantityRefusal({ domainLine(QStringLiteral("Tea")), bad });
        if (c.refused)
            EXPECT_EQ(
                refusal, QStringLiteral("Quantity of Sugar must be above 0. Correct it before saving the stock."));
        else
            EXPECT_FALSE(refusal.has_value());
    }
    SmartExtractedItem unnamed = domainLine(QStringLiteral("  "));
    unnamed.quantity = 0;
    EXPECT_EQ(quantityRefusal({ domainLine(QStringLiteral("Tea")), unnamed }),
        QStringLiteral("Quantity of Line 2 must be above 0. Correct it before saving the stock."));
}

TEST(ExtractedImportTest, DecimalTextIsTheShortestFormWithOneDecimalForWholeNumbers)
{
    // The sum 0.1 + 0.2 is a slightly different double from 0.3, and the shortest text that reads
    // back to it needs all those digits. The million shows that large whole numbers are not
    // written with an exponent.
    const std::pair<double, const char *> cases[] = {
        { 12, "12.0" },
        { 1500, "1500.0" },
        { 1000000, "1000000.0" },
        { 2.5, "2.5" },
        { 0.125, "0.125" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { -4, "-4.0" },
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(decimalText(value), QString::fromLatin1(text)) << value;
}

} // namespace
