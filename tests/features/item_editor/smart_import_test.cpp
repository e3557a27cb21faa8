// The extracted bill in the item dialog's state: codes, bill figures, the review's texts,
// picks and the write-back of a corrected line.
#include "features/item_editor/domain/add_item_dialog_state.h"
#include "features/item_editor/domain/smart_import.h"

#include "support/test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// These tests drive the smart import end to end on hand-made bill lines. The first ones pass lists
// of lines to the smart_import functions, which release and give codes, sum the bill, choose its
// header and write the row texts. The later ones work on an AddItemDialogState, where a picked
// file is followed by applyExtraction, and a line goes through startEditingExtractedItem, changed
// form fields and saveEditedExtractedItem. The code functions change the list they are given, so
// those checks depend on the order of the calls.
SmartExtractedItem extractedLine(const QString &name, std::optional<QString> code = std::nullopt, double quantity = 1,
    std::optional<double> price = std::nullopt, std::optional<double> rate = std::nullopt)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    input.unit = QStringLiteral("pcs");
    // The code goes in as the barcode alone, so an SKU found on a line later was put there by the
    // code under test or by SmartExtractedItem itself.
    input.barcode = code;
    input.purchasePrice = price;
    input.taxRate = rate;
    // Lines start as tax inclusive. A test that needs the opposite sets the flag on the finished
    // item, or lets the state stamp its own answer over it.
    input.isTaxInclusive = true;
    return SmartExtractedItem(std::move(input));
}

// The name doubles as the id, so give products different names when a test has to tell them apart
// by id.
Product catalogueProduct(const QString &name, const QString &barcode)
{
    Product item;
    item.id = name;
    item.name = name;
    item.barcode = barcode;
    return item;
}

AddItemDialogState newSmartState()
{
    return AddItemDialogState(StoreAdaptiveConfig::fromType(QStringLiteral("Retail & Grocery")), AddItemMode::smart);
}

} // namespace

TEST(SmartImportCodesTest, ABillKeepsTheFirstOfARepeatedCodeAndFreesTheLaterOnes)
{
    // Shampoo's code differs from Soap's by outer blanks and letter case alone, and it must still
    // count as a repeat. Oil has no code and Salt has one of its own.
    QList<SmartExtractedItem> items { extractedLine(q("Soap"), q("ABC-1")), extractedLine(q("Shampoo"), q(" abc-1 ")),
        extractedLine(q("Oil")), extractedLine(q("Salt"), q("890123")) };
    // Without a catalogue, codes can clash only within the bill.
    const smart_import::CodeRelease release = smart_import::releaseConflictingCodes(items, std::nullopt);
    // The two are Shampoo, whose repeated code was taken away, and Oil, which came without one.
    EXPECT_EQ(release.missing, 2);
    EXPECT_EQ(items[0].barcode, q("ABC-1"));
    EXPECT_EQ(items[1].barcode, std::nullopt);
    EXPECT_EQ(items[1].sku, std::nullopt);
    EXPECT_EQ(release.used, (QSet<QString> { q("ABC-1"), q("890123") }));

    // Fewer new codes than asked: the lines after the last one stay without.
    EXPECT_EQ(smart_import::giveNewCodes(items, { q("2000001") }), 1);
    // New codes are handed out in line order to lines that lack one. The single code goes to
    // Shampoo, as barcode and SKU alike, and Oil is left as the one line still without.
    EXPECT_EQ(items[1].barcode, q("2000001"));
    EXPECT_EQ(items[1].sku, q("2000001"));
    EXPECT_EQ(smart_import::itemCode(items[2]), std::nullopt);
    EXPECT_EQ(smart_import::countWithoutCode(items), 1);
}

TEST(SmartImportCodesTest, ACatalogueCodeStaysOnlyWithTheSameProductName)
{
    const QList<Product> catalogue { catalogueProduct(q("Tata Salt 1kg"), q("8901")),
        catalogueProduct(q("Dove Soap"), q("8902")) };
    // The first line's name matches "Tata Salt 1kg" once outer blanks and letter case are ignored,
    // so 8901 is the same product and stays. The second carries 8902, which the catalogue holds
    // under Dove Soap, so Lux Soap must lose it.
    QList<SmartExtractedItem> items { extractedLine(q("  TATA salt 1KG "), q("8901")),
        extractedLine(q("Lux Soap"), q("8902")) };
    const smart_import::CodeRelease release = smart_import::releaseConflictingCodes(items, catalogue);
    EXPECT_EQ(items[0].barcode, q("8901"));
    EXPECT_EQ(items[1].barcode, std::nullopt);
    EXPECT_EQ(release.missing, 1);
    EXPECT_TRUE(release.used.contains(q("8902"))); // the catalogue's codes are avoided too
}

struct FigureCase
{
    const char *name;
    bool inclusive;
    double quantity, price, rate;
    // The expected figures. In each row taxable, cgst and sgst add up to total, and a new row
    // should keep to that.
    double taxable, cgst, sgst, total;
};

class BillFiguresTest : public ::testing::TestWithParam<FigureCase>
{
};

TEST_P(BillFiguresTest, SumsTheLines)
{
    const FigureCase &row = GetParam();
    SmartExtractedItem item = extractedLine(q("Soap"), std::nullopt, row.quantity, row.price, row.rate);
    // extractedLine makes an inclusive line, so the row's own flag has to be set before the
    // figures are taken.
    item.isTaxInclusive = row.inclusive;
    const smart_import::BillFigures figures = smart_import::billFigures({ item }, std::nullopt);
    // The figures come from divisions and percentages in floating point, so they are compared
    // within a small tolerance.
    EXPECT_NEAR(figures.taxable, row.taxable, 1e-9);
    EXPECT_NEAR(figures.cgst, row.cgst, 1e-9);
    EXPECT_NEAR(figures.sgst, row.sgst, 1e-9);
    EXPECT_NEAR(figures.total, row.total, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Lines, BillFiguresTest,
    ::testing::Values(FigureCase { "inclusive", true, 2, 59, 18, 100, 9, 9, 118 },
        FigureCase { "exclusive", false, 2, 59, 18, 118, 10.62, 10.62, 139.24 },
        FigureCase { "zeroQuantityCountsAsOne", false, 0, 50, 0, 50, 0, 0, 50 },
        FigureCase { "inclusiveWithoutRate", true, 3, 10, 0, 30, 0, 0, 30 }),
    CaseNamed {});

TEST(SmartImportFiguresTest, HeaderFiguresReplaceTheSumsAndPercentsFollowThem)
{
    // Summed alone, this line would give taxable 100, cgst 9, sgst 9 and total 118.
    const QList<SmartExtractedItem> items { extractedLine(q("Soap"), std::nullopt, 2, 59, 18) };
    DocxInvoiceMetadata header;
    header.cgstAmount = 45;
    header.taxableAmount = 500;
    header.sgstAmount = 0; // a printed 0 replaces the sum too
    smart_import::BillFigures figures = smart_import::billFigures(items, header);
    EXPECT_EQ(figures.taxable, 500);
    EXPECT_EQ(figures.cgst, 45);
    EXPECT_EQ(figures.sgst, 0);
    // The header names no total, so the lines' 118 stays. It is not rebuilt from the header's 500
    // and 45.
    EXPECT_NEAR(figures.total, 118, 1e-9);
    // The percent comes from the figures in force after the header is applied: 45 / 500 = 9%.
    EXPECT_EQ(figures.cgstPercent, q("9"));
    EXPECT_EQ(figures.sgstPercent, q("0"));
    // 12.5 / 500 = 2.5%, so a fraction must survive in the text.
    header.cgstAmount = 12.5;
    EXPECT_EQ(smart_import::billFigures(items, header).cgstPercent, q("2.5"));
    // With a taxable amount of 0 no percent can be worked out, and both fall back to 6, whatever
    // the tax amounts are.
    header.taxableAmount = 0;
    figures = smart_import::billFigures(items, header);
    EXPECT_EQ(figures.cgstPercent, q("6"));
    EXPECT_EQ(figures.sgstPercent, q("6"));
}

TEST(SmartImportFiguresTest, TheHeaderShownFollowsWhatTheBillNames)
{
    // A GSTIN is enough for the supplier card, even with no supplier name and no figures.
    DocxInvoiceMetadata gstinOnly;
    gstinOnly.supplierGstin = q("27ABCDE1234F1Z5");
    EXPECT_EQ(smart_import::billHeader(gstinOnly, {}), smart_import::BillHeader::supplierCard);
    // An empty header names no supplier, so a total of 10 brings up the bar instead.
    smart_import::BillFigures priced;
    priced.total = 10;
    EXPECT_EQ(smart_import::billHeader(DocxInvoiceMetadata {}, priced), smart_import::BillHeader::totalsBar);
    EXPECT_EQ(smart_import::billHeader(std::nullopt, {}), smart_import::BillHeader::none);
}

TEST(SmartImportTextsTest, RowSubtitleShowsOnlyWhatTheLineHas)
{
    SmartExtractedItemInput input;
    input.name = q("Dolo 650");
    input.quantity = 2.5;
    input.unit = q("strip");
    input.secondaryUnit = q("tab");
    input.conversionRate = 15;
    input.purchasePrice = 28;
    input.sellingPrice = 32;
    input.mrp = 32;
    // The line gets its two halves and no taxRate, yet the subtitle must also print their sum, 6 +
    // 6 = 12.
    input.cgstRate = 6;
    input.sgstRate = 6;
    input.batchNumber = q("DL-22");
    input.brand = q("Micro Labs");
    const SmartExtractedItem item(std::move(input));
    EXPECT_EQ(smart_import::rowTitle(item), q("Dolo 650 [Micro Labs]"));
    EXPECT_EQ(smart_import::rowSubtitle(item, q("₹")),
        q("Qty: 2.5 strip · Pack: 1 strip = 15 tab · Cost: ₹28 · Sell: ₹32 · CGST: 6% + SGST: 6% (12% GST) · B: "
          "DL-22"));
    // The subtitle prints the quantity as read, 0, although billFigures prices such a line as one
    // piece. Cost and pack are left out when missing, while the selling price still appears as ₹0.
    EXPECT_EQ(smart_import::rowSubtitle(extractedLine(q("Salt"), std::nullopt, 0), q("₹")), q("Qty: 0 pcs · Sell: ₹0"));
    // 1536 / 1024 = 1.5.
    EXPECT_EQ(smart_import::selectedFileSizeText(1536), q("1.5 KB · Ready to scan"));
    EXPECT_EQ(smart_import::amountText(q("₹"), 118), q("₹ 118.00"));
}

TEST(SmartImportStateTest, APickStartsANewBillAndTheCardCloseKeepsTheLines)
{
    AddItemDialogState state = newSmartState();
    // The old bill is put straight into the state's fields, so the pick below has lines, a header
    // and an open review to clear.
    state.extractedItems = { extractedLine(q("Soap")) };
    state.extractedMetadata = DocxInvoiceMetadata {};
    state.extractedMetadata->supplierName = q("Old Supplier");
    state.showExtractedReview = true;
    state.applyPickedFile(SmartImportKind::excel, q("stock.csv"), QByteArray("a,b"), q("text/csv"));
    EXPECT_TRUE(state.extractedItems.isEmpty());
    EXPECT_FALSE(state.showExtractedReview);
    EXPECT_FALSE(state.extractedMetadata.has_value());
    EXPECT_EQ(state.selectedMimeType, q("text/csv"));

    // applyExtraction stamps the state's tax answer on the incoming lines: both arrive inclusive
    // from extractedLine and end up exclusive.
    state.isTaxInclusive = false;
    state.applyExtraction({ extractedLine(q("Soap")), extractedLine(q("Oil")) }, std::nullopt);
    EXPECT_FALSE(state.extractedItems[0].isTaxInclusive);
    EXPECT_FALSE(state.extractedItems[1].isTaxInclusive);
    // Closing the card drops the file's bytes but, unlike a new pick, leaves the MIME type, the
    // lines and the review in place.
    state.clearSelectedFile();
    EXPECT_FALSE(state.selectedFileBytes.has_value());
    EXPECT_EQ(state.selectedMimeType, q("text/csv"));
    EXPECT_EQ(state.extractedItems.size(), 2);
    EXPECT_TRUE(state.showExtractedReview);
}

TEST(SmartImportStateTest, AppliedTotalsMakeAHeaderOfTheirOwn)
{
    // The state starts without a header, so setExtractedTotals has to create one. Fields that the
    // totals do not cover, such as the supplier's name, stay unset.
    AddItemDialogState state = newSmartState();
    state.setExtractedTotals({ { q("subtotal"), 100 }, { q("cgst"), 9 }, { q("sgst"), 9 }, { q("total"), 118 } });
    ASSERT_TRUE(state.extractedMetadata.has_value());
    EXPECT_EQ(state.extractedMetadata->totalAmount, 118);
    EXPECT_EQ(state.extractedMetadata->supplierName, std::nullopt);
}

TEST(SmartImportStateTest, ACorrectedLineIsWrittenBackAndEmptiedFieldsClearIt)
{
    AddItemDialogState state = newSmartState();
    SmartExtractedItemInput input;
    input.name = q("Benadryl Syrup");
    input.quantity = 3;
    input.unit = q("BOTTLE");
    input.barcode = q("8904");
    input.brand = q("J&J");
    input.category = q("Syrups");
    input.purchasePrice = 92;
    input.mrp = 120;
    input.batchNumber = q("BN-1");
    input.hsnCode = q("3004");
    // The line is exclusive while the form's toggle is later set to inclusive, so the check after
    // saving can tell which of the two was kept.
    input.isTaxInclusive = false;
    state.extractedItems = { extractedLine(q("Soap")), SmartExtractedItem(std::move(input)) };
    state.showExtractedReview = true;

    // There are two lines, so index 5 is out of range and is refused.
    EXPECT_FALSE(state.startEditingExtractedItem(5));
    ASSERT_TRUE(state.startEditingExtractedItem(1));
    EXPECT_EQ(state.currentMode, AddItemMode::manual);
    EXPECT_EQ(state.editingExtractedIndex, 1);
    // A medicine category turns packaging and batches on.
    EXPECT_TRUE(state.enableSecondaryUnit);
    EXPECT_TRUE(state.trackBatchExpiry);
    // The bill line names no secondary unit or minimum stock. The "tablet" here and the "5" below
    // are filled in by the dialog.
    EXPECT_EQ(state.secondaryUnitController, q("tablet"));
    EXPECT_EQ(state.purchasePriceController, q("92"));
    // The bill's "BOTTLE" is lower-cased on its way into the form.
    EXPECT_EQ(state.selectedUnit, q("bottle"));
    EXPECT_EQ(state.minStockController, q("5"));

    // An emptied barcode must clear the barcode and the SKU. A brand of blanks counts as empty as
    // well.
    state.barcodeController.clear();
    state.brandController = q("  ");
    state.purchasePriceController.clear();
    state.batchNumberController.clear();
    // Text that is no number gives a quantity of 1; the bill's earlier 3 is not restored.
    state.stockController = q("lots");
    state.isTaxInclusive = true; // the form's toggle is the bill's, not the line's
    const std::optional<SmartExtractedItem> updated
        = state.saveEditedExtractedItem(StoreAdaptiveConfig::fromType(q("Retail & Grocery")));
    ASSERT_TRUE(updated.has_value());
    // This refers to the entry inside the state's list, so read it before anything changes that
    // list.
    const SmartExtractedItem &saved = state.extractedItems.at(1);
    EXPECT_EQ(saved.barcode, std::nullopt);
    EXPECT_EQ(saved.sku, std::nullopt);
    EXPECT_EQ(saved.brand, std::nullopt);
    EXPECT_EQ(saved.purchasePrice, std::nullopt);
    EXPECT_EQ(saved.batchNumber, std::nullopt);
    EXPECT_EQ(saved.quantity, 1);
    // MRP and HSN were not touched in the form, so they must come through the round trip
    // unchanged.
    EXPECT_EQ(saved.mrp, 120);
    EXPECT_EQ(saved.hsnCode, q("3004"));
    EXPECT_FALSE(saved.isTaxInclusive);
    EXPECT_EQ(saved.id, updated->id);
    EXPECT_EQ(state.currentMode, AddItemMode::smart);
    EXPECT_FALSE(state.editingExtractedIndex.has_value());
    EXPECT_TRUE(state.nameController.isEmpty());
    // Clearing the form after the correction keeps the bill's tax answer.
    EXPECT_TRUE(state.isTaxInclusive);
    // The first save ended the editing, so a second has no line to write to and returns nothing.
    EXPECT_FALSE(state.saveEditedExtractedItem(StoreAdaptiveConfig::fromType(q("Retail & Grocery"))).has_value());
}

TEST(SmartImportStateTest, RescanAndRemovingTheLastLineEndTheReview)
{
    AddItemDialogState state = newSmartState();
    state.applyPickedFile(SmartImportKind::docx, q("bill.docx"), QByteArray("x"), std::nullopt);
    state.applyExtraction({ extractedLine(q("Soap")) }, std::nullopt);
    // One line means index 0 is the last valid one; index 1 is refused and removes nothing.
    EXPECT_FALSE(state.removeExtractedItem(1));
    EXPECT_TRUE(state.removeExtractedItem(0));
    EXPECT_TRUE(state.extractedItems.isEmpty());
    // Removing the last line leaves the picked file selected, and a new extraction can follow
    // without another pick.
    EXPECT_EQ(state.selectedFileName, q("bill.docx"));
    state.applyExtraction({ extractedLine(q("Soap")) }, std::nullopt);
    // A rescan drops the lines and closes the review but keeps the file's bytes, which the next
    // scan needs.
    state.rescan();
    EXPECT_FALSE(state.showExtractedReview);
    EXPECT_TRUE(state.extractedItems.isEmpty());
    EXPECT_TRUE(state.selectedFileBytes.has_value());
}
