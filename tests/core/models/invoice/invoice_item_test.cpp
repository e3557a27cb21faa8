// Invoice lines: map form, lenient reads, inferred values and the taxable value.
#include "core/models/invoice.h"

#include "core/utils/record_format_error.h"

#include "invoice_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace tarvello;
using tarvello::test::keyList;

namespace {

// Supplies the three identity texts a line can't be read without, so each test names only the
// columns it is about.
JsonMap lineRow(JsonMap extra)
{
    JsonMap row = { { "id", "l1" }, { "invoice_id", "i1" }, { "product_id", "p1" } };
    // Extra columns are copied last, so one with the same key replaces the default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

// A line with consistent figures: 2.5 × 40 is 100, less 5 discount is 95, and 12% of that is 11.4,
// giving a total of 106.4. The invoice discount share of 1.5 then lowers the taxable value to
// 93.5, and 6% of that is 5.61 for each half.
InvoiceItem fullLine()
{
    InvoiceItem item;
    item.id = QStringLiteral("line-1");
    item.invoiceId = QStringLiteral("inv-1");
    item.productId = QStringLiteral("prod-1");
    item.itemNameSnapshot = QStringLiteral("Paracetamol 500 [Batch: B12, Exp: 2027-03]");
    item.quantity = 2.5;
    item.unit = QStringLiteral("strip");
    item.unitPrice = 40;
    item.taxRate = 12;
    item.discountAmount = 5;
    item.taxAmount = 11.4;
    item.total = 106.4;
    item.isTaxInclusive = false;
    item.invoiceDiscountAllocation = 1.5;
    item._taxableAmount = 93.5;
    item.cgstAmount = 5.61;
    item.sgstAmount = 5.61;
    item.reverseChargeTaxAmount = 0;
    return item;
}

TEST(InvoiceItem, MapHasTheNineteenColumnsInOrderAndRoundTrips)
{
    const InvoiceItem item = fullLine();
    const JsonMap map = item.toMap();
    const std::vector<std::string> expected = { "id", "invoice_id", "product_id", "item_name_snapshot", "quantity",
        "unit", "unit_price", "tax_rate", "tax_amount", "discount_amount", "total", "is_tax_inclusive",
        "invoice_discount_allocation", "taxable_amount", "cgst_amount", "sgst_amount", "utgst_amount", "igst_amount",
        "reverse_charge_tax_amount" };
    // UTGST and IGST aren't set in fullLine but must still appear, since the row has a fixed set
    // of columns.
    EXPECT_EQ(keyList(map), expected);
    EXPECT_EQ(map["is_tax_inclusive"], 0);
    // The JSON library treats 0 and 0.0 as equal, so the value check alone would let a
    // floating-point column through.
    EXPECT_TRUE(map["is_tax_inclusive"].is_number_integer());
    // Comparing the two maps covers each written column without listing them again.
    EXPECT_EQ(InvoiceItem::fromMap(map).toMap(), map);
}

// These two keys are accepted on reading but aren't line columns, so writing them would add to the
// fixed set of nineteen.
TEST(InvoiceItem, SecondaryUnitIsReadButNeverWritten)
{
    const InvoiceItem item
        = InvoiceItem::fromMap(lineRow({ { "secondary_unit", "strip" }, { "conversion_rate", 10 } }));
    EXPECT_EQ(item.secondaryUnit, QStringLiteral("strip"));
    EXPECT_EQ(item.conversionRate, 10.0);
    EXPECT_FALSE(item.toMap().contains("secondary_unit"));
    EXPECT_FALSE(item.toMap().contains("conversion_rate"));
}

TEST(InvoiceItem, TaxableAmountIsWrittenEvenWhenNotStored)
{
    const InvoiceItem item = InvoiceItem::fromMap(lineRow({ { "quantity", 2 }, { "unit_price", 50 } }));
    // Reading doesn't store a computed value. An empty _taxableAmount keeps "worked out" apart
    // from "stored".
    EXPECT_FALSE(item._taxableAmount);
    // 2 × 50 with no discount gives 100, worked out at the time of writing.
    EXPECT_DOUBLE_EQ(item.toMap()["taxable_amount"].get<double>(), 100.0);
}

// One older row and what must be read from it. The row is laid over lineRow, so it holds only the
// columns that matter to the case.
struct InferenceCase
{
    const char *name;
    JsonMap row;
    bool inclusive;
    double taxAmount;
    double total;
    double taxable;
};

// GoogleTest finds this by argument type and uses it to print a parameter. It has to stay in the
// same namespace as InferenceCase to be found.
void PrintTo(const InferenceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Has no state of its own; it ties the parameter type to the suite.
class LineInference : public ::testing::TestWithParam<InferenceCase>
{
};

TEST_P(LineInference, ReadsOlderRows)
{
    const InferenceCase &c = GetParam();
    const InvoiceItem item = InvoiceItem::fromMap(lineRow(c.row));
    EXPECT_EQ(item.isTaxInclusive, c.inclusive);
    // The expected values involve divisions such as 118 / 1.18, which aren't exact in binary,
    // hence the small tolerance.
    EXPECT_NEAR(item.taxAmount, c.taxAmount, 1e-9);
    EXPECT_NEAR(item.total, c.total, 1e-9);
    EXPECT_NEAR(item.taxableAmount(), c.taxable, 1e-9);
}

// With no flag, the stored total decides: a total of 118 on a base of 118 means the tax is inside,
// so 118 − 18 leaves 100; on a base of 100 it means the tax was added. A stored flag beats this,
// and null counts as no flag. A stored 0 with price 118 gives a tax of 118 × 0.18 = 21.24 but
// keeps the stored total of 118. A discount share larger than the base stops at 0 (50 less 60),
// while a base that is already negative stays so (5 less 10 is −5).
INSTANTIATE_TEST_SUITE_P(InvoiceItem, LineInference,
    ::testing::Values(
        InferenceCase { "TotalEqualToBaseMeansInclusive",
            { { "quantity", 1 }, { "unit_price", 118 }, { "tax_rate", 18 }, { "total", 118 }, { "tax_amount", 18 } },
            true, 18, 118, 100 },
        InferenceCase { "TotalAddingTaxMeansExclusive",
            { { "quantity", 1 }, { "unit_price", 100 }, { "tax_rate", 18 }, { "total", 118 }, { "tax_amount", 18 } },
            false, 18, 118, 100 },
        InferenceCase { "RateZeroIsExclusive",
            { { "quantity", 1 }, { "unit_price", 118 }, { "tax_rate", 0 }, { "total", 118 } }, false, 0, 118, 118 },
        InferenceCase {
            "NoTotalIsExclusive", { { "quantity", 4 }, { "unit_price", 50 }, { "tax_rate", 5 } }, false, 10, 210, 200 },
        InferenceCase { "OldDiscountKey",
            { { "quantity", 2 }, { "unit_price", 50 }, { "discount", 10 }, { "tax_rate", 0 } }, false, 0, 90, 90 },
        InferenceCase { "NewDiscountKeyWins",
            { { "quantity", 2 }, { "unit_price", 50 }, { "discount", 10 }, { "discount_amount", 4 } }, false, 0, 96,
            96 },
        InferenceCase { "StoredFlagTextOne",
            { { "quantity", 1 }, { "unit_price", 118 }, { "tax_rate", 18 }, { "is_tax_inclusive", "1" } }, true,
            118 - 118 / 1.18, 118, 100 },
        InferenceCase { "StoredFlagTrue",
            { { "quantity", 1 }, { "unit_price", 118 }, { "tax_rate", 18 }, { "is_tax_inclusive", true } }, true,
            118 - 118 / 1.18, 118, 100 },
        InferenceCase { "StoredFlagZeroBeatsInference",
            { { "quantity", 1 }, { "unit_price", 118 }, { "tax_rate", 18 }, { "total", 118 },
                { "is_tax_inclusive", 0 } },
            false, 118 * 0.18, 118, 118 },
        InferenceCase { "StoredFlagOtherTextIsFalse",
            { { "quantity", 1 }, { "unit_price", 100 }, { "tax_rate", 18 }, { "is_tax_inclusive", "yes" } }, false, 18,
            118, 100 },
        InferenceCase { "NullFlagIsInferred",
            { { "quantity", 1 }, { "unit_price", 118 }, { "tax_rate", 18 }, { "total", 118 },
                { "is_tax_inclusive", nullptr } },
            true, 118 - 118 / 1.18, 118, 100 },
        InferenceCase { "AllocationComesOffTheTaxable",
            { { "quantity", 1 }, { "unit_price", 50 }, { "invoice_discount_allocation", 60 } }, false, 0, 50, 0 },
        InferenceCase { "NegativeBaseStaysNegative",
            { { "quantity", 1 }, { "unit_price", 5 }, { "discount_amount", 10 } }, false, 0, -5, -5 },
        InferenceCase { "StoredTaxableWins",
            { { "quantity", 1 }, { "unit_price", 50 }, { "taxable_amount", 12.34 },
                { "invoice_discount_allocation", 3 } },
            false, 0, 50, 12.34 }),
    [](const ::testing::TestParamInfo<InferenceCase> &row) { return std::string(row.param.name); });

TEST(InvoiceItem, CopyWithReplacesTheTaxFiguresAndAlwaysStoresTaxable)
{
    InvoiceItem item = InvoiceItem::fromMap(
        lineRow({ { "quantity", 1 }, { "unit_price", 118 }, { "tax_rate", 18 }, { "is_tax_inclusive", 1 } }));
    // No taxable amount is passed, so copyWith stores the computed one: 118 / 1.18 is 100.
    const InvoiceItem kept = item.copyWith({ .cgstAmount = 9, .sgstAmount = 9 });
    // Guards the dereference on the next line.
    ASSERT_TRUE(kept._taxableAmount);
    EXPECT_NEAR(*kept._taxableAmount, 100, 1e-9);
    EXPECT_EQ(kept.cgstAmount, 9);
    EXPECT_EQ(kept.sgstAmount, 9);
    EXPECT_EQ(kept.unitPrice, 118);

    // The figures fit together: 100 less the share of 10 is 90, and 18% of 90 is 16.2. Halves that
    // aren't named come out as 0.
    const InvoiceItem given
        = item.copyWith({ .taxableAmount = 90.0, .invoiceDiscountAllocation = 10, .igstAmount = 16.2 });
    EXPECT_EQ(given._taxableAmount, 90.0);
    EXPECT_EQ(given.invoiceDiscountAllocation, 10);
    EXPECT_EQ(given.igstAmount, 16.2);
    EXPECT_EQ(given.cgstAmount, 0);
}

// Without its own id, its invoice and its product a line can't be stored or matched, so these fail
// with RecordFormatError, unlike the other columns, which fall back.
TEST(InvoiceItem, IdentityKeysMustBeTexts)
{
    EXPECT_THROW(InvoiceItem::fromMap(JsonMap::array()), RecordFormatError);
    EXPECT_THROW(InvoiceItem::fromMap(JsonMap { { "invoice_id", "i" }, { "product_id", "p" } }), RecordFormatError);
    EXPECT_THROW(
        InvoiceItem::fromMap(JsonMap { { "id", 5 }, { "invoice_id", "i" }, { "product_id", "p" } }), RecordFormatError);
    EXPECT_THROW(InvoiceItem::fromMap(JsonMap { { "id", "l" }, { "invoice_id", "i" } }), RecordFormatError);
    EXPECT_THROW(InvoiceItem::fromMap(JsonMap { { "id", "l" }, { "invoice_id", nullptr }, { "product_id", "p" } }),
        RecordFormatError);

    // Older rows name the product item_id, which is read when product_id is missing.
    const InvoiceItem legacy
        = InvoiceItem::fromMap(JsonMap { { "id", "l" }, { "invoice_id", "i" }, { "item_id", "old" } });
    EXPECT_EQ(legacy.productId, QStringLiteral("old"));
    // A product_id that isn't text is passed over rather than refused, as long as item_id holds a
    // text.
    const InvoiceItem numberProduct = InvoiceItem::fromMap(
        JsonMap { { "id", "l" }, { "invoice_id", "i" }, { "product_id", 7 }, { "item_id", "old" } });
    EXPECT_EQ(numberProduct.productId, QStringLiteral("old"));
}

// One damaged column must not cost the whole line, so each bad value gets its fallback and the
// rest is still read.
TEST(InvoiceItem, MistypedAndNonFiniteValuesReadAsFallbacks)
{
    const double inf = std::numeric_limits<double>::infinity();
    const InvoiceItem item = InvoiceItem::fromMap(lineRow({ { "quantity", "abc" }, { "unit_price", " 12.5 " },
        { "tax_rate", inf }, { "discount_amount", std::nan("") }, { "item_name_snapshot", JsonMap::object() },
        { "unit", JsonMap::array() }, { "total", "lots" }, { "tax_amount", true }, { "taxable_amount", "x" },
        { "cgst_amount", JsonMap::object() }, { "is_tax_inclusive", JsonMap::array() } }));
    EXPECT_EQ(item.quantity, 0);
    // Numeric text is accepted with spaces around it, so this one column keeps its real value
    // among the fallbacks.
    EXPECT_EQ(item.unitPrice, 12.5);
    EXPECT_EQ(item.taxRate, 0);
    EXPECT_EQ(item.discountAmount, 0);
    EXPECT_EQ(item.itemNameSnapshot, QStringLiteral("Item"));
    EXPECT_EQ(item.unit, QStringLiteral("pcs"));
    EXPECT_FALSE(item._taxableAmount);
    EXPECT_EQ(item.cgstAmount, 0);
    EXPECT_FALSE(item.isTaxInclusive);
    // "lots" can't be read as a total, and the base of 0 × 12.5 leaves 0 to work one out from.
    EXPECT_EQ(item.total, 0);
}

} // namespace
