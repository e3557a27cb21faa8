// The item dialog's state without widgets: loading an item, store-type rules, tax note,
// margin, expiry mask and validation.
#include "features/item_editor/domain/add_item_dialog_state.h"

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// The tests share these configs read-only. They are built during static initialisation, ahead of
// the tests, so fromType has to work before a fixture or an application object exists.
const StoreAdaptiveConfig kGrocery = StoreAdaptiveConfig::fromType(QStringLiteral("Retail & Grocery"));
const StoreAdaptiveConfig kPharmacy = StoreAdaptiveConfig::fromType(QStringLiteral("Pharmacy & Medical"));
const StoreAdaptiveConfig kElectronics = StoreAdaptiveConfig::fromType(QStringLiteral("Electronics & Mobile"));
const StoreAdaptiveConfig kServices = StoreAdaptiveConfig::fromType(QStringLiteral("General Services"));
const StoreAdaptiveConfig kApparel = StoreAdaptiveConfig::fromType(QStringLiteral("Apparel & Garments"));

// Passes no product, which makes the state an add. The default mode goes straight to the form, so
// a test that needs the chooser has to ask for AddItemMode::select.
AddItemDialogState adding(const StoreAdaptiveConfig &config, AddItemMode mode = AddItemMode::manual)
{
    return AddItemDialogState(config, mode);
}

// Asks for smart mode although an edit belongs in the manual form, so the edits built here also go
// through the rule that a product overrides the requested mode.
AddItemDialogState editing(const StoreAdaptiveConfig &config, const Product &product)
{
    return AddItemDialogState(config, AddItemMode::smart, product);
}

// The amounts are picked for the prefill rules: a whole price, a price with a fraction, and zeros
// that have to become empty text or a default. Category, tags and batch number are left for the
// tests to set.
Product sampleProduct()
{
    Product product;
    product.id = QStringLiteral("p1");
    product.name = QStringLiteral("Basmati Rice");
    product.sellingPrice = 120.0;
    product.purchasePrice = 12.5;
    product.mrp = 0;
    product.currentStock = 0;
    product.minStock = 0;
    // The padding and capitals are deliberate: loading has to turn this into "kg" before it can
    // match a unit code.
    product.unit = QStringLiteral(" KG ");
    return product;
}

} // namespace

TEST(AddItemDialogStateTest, AnEditOpensTheManualFormWithoutBackOrAddAnother)
{
    const AddItemDialogState state = editing(kGrocery, sampleProduct());
    EXPECT_EQ(state.currentMode, AddItemMode::manual);
    EXPECT_EQ(state.title(), QStringLiteral("Edit Item"));
    EXPECT_FALSE(state.hasBackButton());
    // The same argument gives true for an add in the next test, so the false here comes from
    // editing and not from the layout.
    EXPECT_FALSE(state.showsSaveAndAddAnother(true));
    EXPECT_FALSE(state.showsBillTotals());
    EXPECT_EQ(state.primaryLabel(), QStringLiteral("✓ Update Item"));
    // Prefilled values must not count as changes. Otherwise closing an untouched edit would bring
    // up the discard question.
    EXPECT_FALSE(state.hasChanges());
}

TEST(AddItemDialogStateTest, TheChooserOffersBackAndSwitchesKeepTypedFields)
{
    AddItemDialogState state = adding(kGrocery, AddItemMode::select);
    EXPECT_EQ(state.currentMode, AddItemMode::select);
    state.switchMode(AddItemMode::manual);
    EXPECT_TRUE(state.hasBackButton());
    EXPECT_EQ(state.backTooltip(), QStringLiteral("Back to choices"));
    state.onNameChanged(QStringLiteral("Sugar"));
    // Goes through smart mode and the chooser before returning to the form. The name has to
    // survive both, so a mode switch may change the view but not the typed fields.
    state.switchMode(AddItemMode::smart);
    state.switchMode(AddItemMode::select);
    state.switchMode(AddItemMode::manual);
    EXPECT_EQ(state.nameController, QStringLiteral("Sugar"));
    EXPECT_TRUE(state.isTaxInclusive);
    EXPECT_TRUE(state.hasChanges());
    EXPECT_TRUE(state.showsSaveAndAddAnother(true));
    EXPECT_FALSE(state.showsSaveAndAddAnother(false));
    // Opened directly in manual mode there is no chooser behind the form, so nothing to go back
    // to.
    EXPECT_FALSE(adding(kGrocery).hasBackButton());
}

TEST(AddItemDialogStateTest, PrefillFollowsThePriceTextRule)
{
    const AddItemDialogState state = editing(kGrocery, sampleProduct());
    EXPECT_EQ(state.sellingPriceController, QStringLiteral("120"));
    EXPECT_EQ(state.purchasePriceController, QStringLiteral("12.5"));
    EXPECT_EQ(state.mrpController, QString());
    EXPECT_EQ(state.stockController, QString());
    // Minimum stock is the exception among the zeros: 0 becomes the default "5", while a zero MRP
    // and a zero stock become empty text.
    EXPECT_EQ(state.minStockController, QStringLiteral("5"));
    EXPECT_EQ(state.selectedUnit, QStringLiteral("kg"));

    // Text is shown just for finite amounts above zero. Whole numbers lose their decimals (120.0
    // gives "120"), and zero, negative, NaN and infinite values give an empty field instead of odd
    // text.
    struct Case
    {
        double value;
        const char *text;
    } cases[] = { { 120.0, "120" }, { 12.5, "12.5" }, { 0.1, "0.1" }, { 0, "" }, { -3, "" },
        { std::numeric_limits<double>::quiet_NaN(), "" }, { std::numeric_limits<double>::infinity(), "" } };
    for (const Case &c : cases)
        EXPECT_EQ(AddItemDialogState::priceText(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(AddItemDialogStateTest, AnUnknownCategoryIsAddedForThisDialogOnly)
{
    Product product = sampleProduct();
    product.category = QStringLiteral("  Dry Fruits ");
    const AddItemDialogState first = editing(kGrocery, product);
    // The built-in list has 36 entries, so the trimmed "Dry Fruits" appended at the end makes 37.
    EXPECT_EQ(first.categories.size(), 37);
    EXPECT_EQ(first.categories.constLast(), QStringLiteral("Dry Fruits"));
    EXPECT_EQ(first.shownCategory(), QStringLiteral("Dry Fruits"));
    // A new state is back at 36, which shows that the extra entry went into the first dialog's own
    // list and not into a shared one.
    EXPECT_EQ(adding(kGrocery).categories.size(), 36);
}

TEST(AddItemDialogStateTest, TagsFillTheDetailFieldsAndAnImeiTagBeatsTheBatch)
{
    Product product = sampleProduct();
    product.batchNumber = QStringLiteral("B-77");
    // The order matters here. The empty imei tag must not block the filled one after it, the later
    // size wins (XL over M), and "Color:x" leaves Red in place because keys are matched with their
    // case.
    product.tags = QStringLiteral("imei:, size:M, imei:356938035643809, warranty:1 Year, size:XL, color:Red, Color:x");
    const AddItemDialogState electronics = editing(kElectronics, product);
    EXPECT_EQ(electronics.imeiController, QStringLiteral("356938035643809"));
    EXPECT_EQ(electronics.sizeController, QStringLiteral("XL"));
    EXPECT_EQ(electronics.warrantyController, QStringLiteral("1 Year"));
    EXPECT_EQ(electronics.colorController, QStringLiteral("Red"));
    // The product does carry batch "B-77", but with an IMEI tag present it must not turn up in the
    // batch field as well.
    EXPECT_TRUE(electronics.batchNumberController.isEmpty());

    // With the tags gone, the same batch number fills the batch field and the IMEI field stays
    // empty.
    product.tags.reset();
    const AddItemDialogState grocery = editing(kGrocery, product);
    EXPECT_EQ(grocery.batchNumberController, QStringLiteral("B-77"));
    EXPECT_TRUE(grocery.trackBatchExpiry);
    EXPECT_TRUE(grocery.imeiController.isEmpty());
}

TEST(AddItemDialogStateTest, AMedicinePackItemGetsItsSubUnit)
{
    Product product = sampleProduct();
    product.category = QStringLiteral("Capsules");
    product.unit = QStringLiteral("strip");
    // The store is a grocery, so pharmacy mode and the sub-unit can come only from the product:
    // category Capsules with the unit strip gives "capsule".
    const AddItemDialogState state = editing(kGrocery, product);
    EXPECT_TRUE(state.trackBatchExpiry);
    EXPECT_TRUE(state.enableSecondaryUnit);
    EXPECT_EQ(state.secondaryUnit(), QStringLiteral("capsule"));
    EXPECT_TRUE(state.isPharmacyMode());
}

TEST(AddItemDialogStateTest, StoreTypesOpenWithTheirDefaults)
{
    const AddItemDialogState grocery = adding(kGrocery);
    EXPECT_EQ(grocery.selectedUnit, QStringLiteral("pcs"));
    EXPECT_EQ(grocery.categoryController, QStringLiteral("Grocery"));
    EXPECT_TRUE(grocery.trackBatchExpiry);
    EXPECT_TRUE(grocery.enableWholesale);
    EXPECT_FALSE(grocery.enableSecondaryUnit);
    EXPECT_EQ(grocery.gstRate, 0);
    // The preset unit, category and switches are the starting point that changes are measured
    // from, so a fresh form can be closed without a question.
    EXPECT_FALSE(grocery.hasChanges());

    const AddItemDialogState pharmacy = adding(kPharmacy);
    EXPECT_EQ(pharmacy.selectedUnit, QStringLiteral("strip"));
    EXPECT_EQ(pharmacy.categoryController, QStringLiteral("Medicine"));
    // The sub-unit belongs to the preset pack: a strip is counted in tablets before a name or
    // category has been entered.
    EXPECT_EQ(pharmacy.secondaryUnit(), QStringLiteral("tablet"));
    EXPECT_TRUE(pharmacy.enableSecondaryUnit);
    EXPECT_TRUE(pharmacy.trackBatchExpiry);

    const AddItemDialogState services = adding(kServices);
    EXPECT_EQ(services.selectedUnit, QStringLiteral("job"));
    EXPECT_EQ(services.categoryController, QStringLiteral("Repair"));
    EXPECT_FALSE(services.showsBatchSwitch());

    const AddItemDialogState apparel = adding(kApparel);
    EXPECT_EQ(apparel.categoryController, QStringLiteral("Clothing"));
    EXPECT_TRUE(apparel.showsBatchSwitch());
}

TEST(AddItemDialogStateTest, ElectronicsCategoryChoicesMoveUnitAndPackaging)
{
    AddItemDialogState state = adding(kElectronics);
    // In an electronics store this category still means medicine: it brings the strip, the tablet
    // sub-unit and pharmacy mode with it.
    state.onCategorySelected(QStringLiteral("Tablets"));
    EXPECT_TRUE(state.trackBatchExpiry);
    EXPECT_EQ(state.selectedUnit, QStringLiteral("strip"));
    EXPECT_TRUE(state.enableSecondaryUnit);
    EXPECT_EQ(state.secondaryUnit(), QStringLiteral("tablet"));
    EXPECT_TRUE(state.isPharmacyMode());

    // A copy by value, taken while Tablets is chosen, so two different next choices can start from
    // the same state. It still holds the electronics config, despite its name.
    AddItemDialogState grocery = state;
    // Filled so that the clearing below can be seen. A rate left behind without a sub-unit would
    // describe a pack that no longer exists.
    state.conversionRateController = QStringLiteral("10");
    state.onCategorySelected(QStringLiteral("Mobiles"));
    EXPECT_EQ(state.selectedUnit, QStringLiteral("pcs"));
    EXPECT_FALSE(state.enableSecondaryUnit);
    EXPECT_FALSE(state.secondaryUnit());
    EXPECT_TRUE(state.conversionRateController.isEmpty());
    // Leaving the medicine category undoes the packaging but leaves batch tracking switched on.
    EXPECT_TRUE(state.trackBatchExpiry);

    grocery.onCategorySelected(QStringLiteral("Grocery"));
    EXPECT_EQ(grocery.selectedUnit, QStringLiteral("kg"));
}

TEST(AddItemDialogStateTest, UnitFollowsNameUntilTheUserPicksOne)
{
    AddItemDialogState state = adding(kGrocery);
    state.onCategorySelected(QStringLiteral("Medicine"));
    state.onNameChanged(QStringLiteral("Cough Syrup"));
    // The word Syrup in the name moves the unit from a pack to a bottle, and a bottle has no
    // sub-unit to count.
    EXPECT_EQ(state.selectedUnit, QStringLiteral("bottle"));
    EXPECT_FALSE(state.enableSecondaryUnit);

    // A choice by hand sets unitChosenByUser, and from then on the name no longer moves the unit.
    state.onUnitChosen(QStringLiteral("dozen"));
    state.onNameChanged(QStringLiteral("Cough Syrup 100ml"));
    EXPECT_EQ(state.selectedUnit, QStringLiteral("dozen"));
    // A new category outranks the hand-picked unit: it sets a fresh one and clears the flag, so
    // the name can steer the unit again.
    state.onCategorySelected(QStringLiteral("Grocery"));
    EXPECT_NE(state.selectedUnit, QStringLiteral("dozen"));
    EXPECT_FALSE(state.unitChosenByUser);
}

TEST(AddItemDialogStateTest, ATypedSubUnitSurvivesAPackChange)
{
    AddItemDialogState state = adding(kPharmacy);
    state.secondaryUnitController = QStringLiteral("capsule");
    state.onUnitChosen(QStringLiteral("box"));
    EXPECT_EQ(state.secondaryUnit(), QStringLiteral("capsule"));
    // "pcs" is not kept as a typed sub-unit in the way "capsule" was. The change to a strip
    // replaces it.
    state.secondaryUnitController = QStringLiteral("pcs");
    state.onUnitChosen(QStringLiteral("strip"));
    EXPECT_NE(state.secondaryUnit(), QStringLiteral("pcs"));
}

TEST(AddItemDialogStateTest, EditingKeepsTheUnitOnACategoryChoice)
{
    Product product = sampleProduct();
    product.unit = QStringLiteral("pcs");
    AddItemDialogState state = editing(kGrocery, product);
    state.onCategorySelected(QStringLiteral("Tablets"));
    // When adding, Tablets would have set the unit to strip. An edit keeps the stored unit,
    // because existing stock is counted in it, while category and batch tracking still follow the
    // choice.
    EXPECT_EQ(state.selectedUnit, QStringLiteral("pcs"));
    EXPECT_EQ(state.categoryController, QStringLiteral("Tablets"));
    EXPECT_TRUE(state.trackBatchExpiry);
}

TEST(AddItemDialogStateTest, TheCategoryPickerWrapsAndStartsOnTheCurrentChoice)
{
    AddItemDialogState state = adding(kGrocery);
    // Snacks is not in the list, and choosing it does not append it as loading a product would.
    // There is no shown category then, and the picker starts at row 0.
    state.onCategorySelected(QStringLiteral("Snacks"));
    EXPECT_EQ(state.categoryPickerStart(), 0);
    EXPECT_FALSE(state.shownCategory());
    // With 36 rows, one step up from row 0 lands on row 35, "Other", and one step down from row 35
    // returns to 0.
    EXPECT_EQ(state.categories.at(state.categoryPickerStep(0, -1)), QStringLiteral("Other"));
    EXPECT_EQ(state.categoryPickerStep(35, 1), 0);
    state.onCategorySelected(QStringLiteral("Repair"));
    EXPECT_EQ(state.categories.at(state.categoryPickerStart()), QStringLiteral("Repair"));
}

TEST(AddItemDialogStateTest, TaxNoteForAnInclusivePrice)
{
    AddItemDialogState state = adding(kGrocery);
    state.gstRate = 18;
    // The padding checks that the text is trimmed before it is read. At 18% the base is 118 / 1.18
    // = 100, the tax 18, split evenly into 9 CGST and 9 SGST.
    state.sellingPriceController = QStringLiteral(" 118 ");
    TaxNote note = state.taxNote();
    EXPECT_EQ(note.kind, TaxNote::Kind::inclusiveBreakdown);
    EXPECT_EQ(note.heading, QStringLiteral("With GST (Inclusive) Breakdown (18.0% Slab):"));
    ASSERT_EQ(note.lines.size(), 1);
    EXPECT_EQ(note.lines.at(0),
        QStringLiteral("• Sticker/MRP ₹118.00 = Base Goods Price ₹100.00 + GST (18.0%) ₹18.00 "
                       "(CGST ₹9.00 + SGST ₹9.00)"));

    // The second line appears once there is a purchase price: 59 / 1.18 = 50, which leaves 9 as
    // input tax credit.
    state.purchasePriceController = QStringLiteral("59");
    note = state.taxNote();
    ASSERT_EQ(note.lines.size(), 2);
    EXPECT_EQ(note.lines.at(1), QStringLiteral("• Purchase ₹59.00 = Base Cost ₹50.00 + Input Tax Credit ₹9.00"));

    // With no readable selling price and no MRP to fall back on, the first line becomes a prompt
    // instead of a calculation from zero.
    state.sellingPriceController = QStringLiteral("abc");
    state.mrpController = QString();
    EXPECT_EQ(state.taxNote().lines.at(0),
        QStringLiteral("• Enter Selling Price or MRP above to see exact GST back-calculation & base price."));

    state.gstRate = 0;
    EXPECT_EQ(state.taxNote().kind, TaxNote::Kind::inclusiveNil);

    // Exclusive prices are already base prices, so the note has nothing to calculate back and
    // names just the rate to be added.
    state.isTaxInclusive = false;
    state.gstRate = 12;
    note = state.taxNote();
    EXPECT_EQ(note.kind, TaxNote::Kind::exclusive);
    EXPECT_EQ(note.lines.at(0),
        QStringLiteral("Without GST: Entered prices are base prices. 12.0% GST will be added on top during billing."));
}

TEST(AddItemDialogStateTest, AStoredRateOffTheSlabsShowsZeroButKeepsTheRate)
{
    Product product = sampleProduct();
    product.taxRate = 3;
    product.tags = QStringLiteral("tax_inclusive");
    const AddItemDialogState state = editing(kGrocery, product);
    // The slab list cannot show 3%, so it falls back to its first entry. The stored rate must stay
    // 3, or opening and saving the item would quietly change its tax.
    EXPECT_EQ(state.gstSlabIndex(), 0);
    EXPECT_EQ(state.gstRate, 3);
    EXPECT_EQ(state.taxNote().heading, QStringLiteral("With GST (Inclusive) Breakdown (3.0% Slab):"));
}

TEST(AddItemDialogStateTest, ProfitMargin)
{
    AddItemDialogState state = adding(kGrocery);
    state.mrpController = QStringLiteral("50");
    state.purchasePriceController = QStringLiteral("40");
    ProfitMargin margin = state.profitMargin(QStringLiteral("₹"));
    // With no selling price the MRP stands in: (50 - 40) / 50 = 20%, and a whole profit is written
    // without decimals.
    EXPECT_TRUE(margin.positive);
    EXPECT_EQ(margin.text, QStringLiteral("20.0% (+₹10)"));
    state.sellingPriceController = QStringLiteral("45.5");
    // A selling price takes over from the MRP: 5.5 / 45.5 is about 12.1%, and a profit with a
    // fraction gets two decimals.
    EXPECT_EQ(state.profitMargin(QStringLiteral("₹")).text, QStringLiteral("12.1% (+₹5.50)"));
    state.sellingPriceController.clear();
    state.purchasePriceController = QStringLiteral("50");
    margin = state.profitMargin(QStringLiteral("₹"));
    // Cost equal to price is not a profit, so the margin is not positive and the amount is left
    // out of the text.
    EXPECT_FALSE(margin.positive);
    EXPECT_EQ(margin.text, QStringLiteral("0%"));
}

TEST(AddItemDialogStateTest, ExpiryMask)
{
    // Types one key at a time and feeds the masked result back in, because the mask compares the
    // old text with the new one and its own slashes are part of both.
    auto type = [](const QString &keys) {
        QString text;
        for (const QChar key : keys)
            text = AddItemDialogState::formatExpiryEdit(text, text + key).text;
        return text;
    };
    EXPECT_EQ(type(QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(type(QStringLiteral("12")), QStringLiteral("12/"));
    EXPECT_EQ(type(QStringLiteral("122")), QStringLiteral("12/2"));
    EXPECT_EQ(type(QStringLiteral("1226")), QStringLiteral("12/26"));
    EXPECT_EQ(type(QStringLiteral("12262027")), QStringLiteral("12/26/2027"));
    // A ninth digit is dropped, since the mask is full at two, two and four digits.
    EXPECT_EQ(type(QStringLiteral("122620279")), QStringLiteral("12/26/2027"));

    // Backspace over the slash leaves "12", which the mask would complete to "12/" again. It
    // therefore removes the digit before the slash too, or the user could not delete past it.
    const ExpiryEdit back = AddItemDialogState::formatExpiryEdit(QStringLiteral("12/"), QStringLiteral("12"));
    EXPECT_EQ(back.text, QStringLiteral("1"));
    EXPECT_EQ(back.cursor, 1);
    // Pasted text is reduced to its digits and cut into 2, 2 and 4. The parts are not reordered,
    // so a year-first date does not become a valid day-first one.
    EXPECT_EQ(
        AddItemDialogState::formatExpiryEdit({}, QStringLiteral("2026-12-31abc")).text, QStringLiteral("20/26/1231"));
    EXPECT_EQ(AddItemDialogState::formatExpiryEdit(QStringLiteral("1"), QString()).text, QString());
}

TEST(AddItemDialogStateTest, TypedExpiryBecomesADate)
{
    AddItemDialogState state = adding(kGrocery);
    // Two parts are read as month and year, and the date becomes that month's last day: 12/26
    // gives 31 December 2026.
    state.onExpiryTyped(QStringLiteral("12/26"));
    EXPECT_EQ(state.expiryDate, QDate(2026, 12, 31));
    state.onExpiryTyped(QStringLiteral("05/03/2027"));
    EXPECT_EQ(state.expiryDate, QDate(2027, 3, 5));
    EXPECT_EQ(state.expiryHint(), QStringLiteral("05/03/2027"));
    // A day past the month's end is its last day; a text that is no date has none.
    state.onExpiryTyped(QStringLiteral("31/02/2027"));
    EXPECT_EQ(state.expiryDate, QDate(2027, 2, 28));
    // The state still holds a date from the line before, so an unfinished text has to clear it and
    // not leave the old expiry behind.
    state.onExpiryTyped(QStringLiteral("31/02/"));
    EXPECT_FALSE(state.expiryDate);
    state.onExpiryTyped(QString());
    EXPECT_FALSE(state.expiryDate);
}

TEST(AddItemDialogStateTest, PharmacyLabelsNameTheUnit)
{
    AddItemDialogState state = adding(kPharmacy);
    // Written straight into the field, past onUnitChosen, so the labels are checked without the
    // packaging rules taking part.
    state.selectedUnit = QStringLiteral("pcs");
    EXPECT_EQ(state.mrpLabel(), QStringLiteral("MRP per Piece (Max Retail)"));
    EXPECT_EQ(state.sellingPriceLabel(), QStringLiteral("Selling Price per Piece"));
    EXPECT_EQ(state.purchasePriceLabel(), QStringLiteral("Purchase Price per Piece"));
    EXPECT_EQ(state.stockLabel(), QStringLiteral("Initial Stock (Piece)"));
    // A unit with no known display name is shown as it was stored.
    state.selectedUnit = QStringLiteral("sachetful");
    EXPECT_EQ(state.stockLabel(), QStringLiteral("Initial Stock (sachetful)"));
    EXPECT_EQ(adding(kGrocery).mrpLabel(), QStringLiteral("MRP (Max Retail)"));
    EXPECT_EQ(state.modeBanner(), QStringLiteral("Pharmacy & Medical Mode Active"));
}

TEST(AddItemDialogStateTest, NumbersAreCheckedAsNumbers)
{
    struct Case
    {
        const char *mrp;
        const char *selling;
        const char *stock;
        const char *minStock;
        QStringList fields;
    } cases[] = {
        { "", "", "", "", {} },
        { "50", "45.5", "10", "5", {} },
        { "abc", "", "", "", { QStringLiteral("mrp") } },
        { "NaN", "Infinity", "", "", { QStringLiteral("mrp"), QStringLiteral("sellingPrice") } },
        { "", "-5", "-1", "", { QStringLiteral("sellingPrice"), QStringLiteral("stock") } },
        { "", "", "inf", "2.5", { QStringLiteral("stock"), QStringLiteral("minStock") } },
        { "", "", "", "-3", { QStringLiteral("minStock") } },
    };
    for (const Case &c : cases) {
        AddItemDialogState state = adding(kGrocery);
        // A name is set so that the required-name error does not join the errors of each row.
        state.nameController = QStringLiteral("Tea");
        state.mrpController = QString::fromUtf8(c.mrp);
        state.sellingPriceController = QString::fromUtf8(c.selling);
        state.stockController = QString::fromUtf8(c.stock);
        state.minStockController = QString::fromUtf8(c.minStock);
        QStringList fields;
        for (const FieldError &error : state.validate())
            fields << error.field;
        // Compares the order as well as the fields, so errors have to come in the order listed in
        // the table.
        EXPECT_EQ(fields, c.fields) << c.mrp << " " << c.selling << " " << c.stock << " " << c.minStock;
    }

    AddItemDialogState wholesale = adding(kApparel);
    // A name of spaces counts as missing.
    wholesale.nameController = QStringLiteral("   ");
    wholesale.enableWholesale = true;
    wholesale.wholesalePriceController = QStringLiteral("NaN");
    wholesale.minWholesaleQtyController = QStringLiteral("ten");
    const QList<FieldError> errors = wholesale.validate();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors.at(0), (FieldError { QStringLiteral("name"), QStringLiteral("Product name is required") }));
    EXPECT_EQ(errors.at(1), (FieldError { QStringLiteral("wholesalePrice"), QStringLiteral("Invalid price") }));
    EXPECT_EQ(errors.at(2), (FieldError { QStringLiteral("minWholesaleQty"), QStringLiteral("Invalid number") }));
}
