// Invoice and line maps of any shape read without crashing and write back whole.
#include "core/models/invoice.h"

#include "core/utils/record_format_error.h"

#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <random>

using namespace tarvello;

namespace {

// Includes alternative keys for one value, such as contact_id with customer_id, so both may turn
// up together with conflicting contents. A key that isn't listed here is not exercised.
const char *const invoiceKeys[] = { "id", "user_id", "invoice_number", "date", "due_date", "contact_id", "customer_id",
    "customer_name", "subtotal", "subtotal_basis_version", "tax_amount", "discount_amount", "discount_type",
    "discount_percent", "additional_charges", "round_off", "total_amount", "paid_amount", "remaining_amount", "status",
    "payment_method", "payment_status", "notes", "doctor_name", "place_of_supply", "place_of_supply_state_code",
    "place_of_supply_state_name", "supplier_state_code", "is_reverse_charge", "reverse_charge",
    "reverse_charge_tax_amount", "created_at", "updated_at", "sync_status", "sync_version", "last_synced_at",
    "deleted_at" };

// Holds more keys than a line writes, because item_id, discount and the secondary unit pair are
// only read.
const char *const lineKeys[] = { "id", "invoice_id", "product_id", "item_id", "item_name_snapshot", "quantity", "unit",
    "secondary_unit", "conversion_rate", "unit_price", "tax_rate", "discount_amount", "discount", "tax_amount", "total",
    "is_tax_inclusive", "invoice_discount_allocation", "taxable_amount", "cgst_amount", "sgst_amount", "utgst_amount",
    "igst_amount", "reverse_charge_tax_amount" };

// A value of any kind a damaged row or backup file might hold.
JsonMap anyValue(std::mt19937 &random)
{
    // Both bounds are inclusive and the default branch takes 16, so a new case also needs a higher
    // upper bound.
    switch (std::uniform_int_distribution<int>(0, 16)(random)) {
    case 0:
        return nullptr;
    case 1:
        return true;
    case 2:
        return 1;
    case 3:
        return -7;
    case 4:
        return std::numeric_limits<qint64>::max();
    case 5:
        // Larger than a signed 64-bit integer can hold, so a careless conversion would wrap.
        return std::numeric_limits<std::uint64_t>::max();
    case 6:
        return 118.5;
    case 7:
        // Finite by itself, but a product or sum with it can overflow to infinity.
        return -1e308;
    case 8:
        return std::numeric_limits<double>::quiet_NaN();
    case 9:
        return std::numeric_limits<double>::infinity();
    case 10:
        return "1";
    case 11:
        return " 27 ";
    case 12:
        return "2026-04-01T09:00:00";
    case 13:
        return "Partially-Paid";
    case 14:
        return JsonMap::object({ { "nested", 1 } });
    case 15:
        return JsonMap::array({ 1, "a" });
    default:
        // Non-ASCII UTF-8 text followed by a number beyond the range of a double.
        return "\xe0\xa4\xac\xe0\xa4\xbe\xe0\xa4\x95\xe0\xa5\x80 1e400";
    }
}

template<std::size_t N> JsonMap anyMap(std::mt19937 &random, const char *const (&keys)[N])
{
    JsonMap map = JsonMap::object();
    for (const char *key : keys) {
        // Leaves out about one key in four, so missing columns are mixed with damaged ones.
        if (std::uniform_int_distribution<int>(0, 3)(random) != 0)
            map[key] = anyValue(random);
    }
    return map;
}

bool isText(const JsonMap &map, const char *key)
{
    // The contains check has to come first, because at() throws for a missing key.
    return map.contains(key) && map.at(key).is_string();
}

TEST(InvoiceMaps, AnyShapeReadsOrFailsWithTheRecordError)
{
    // The fixed seed repeats the same maps on each run, so a failure can be reproduced.
    std::mt19937 random(101);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        QList<InvoiceItem> lines;
        for (int i = 0; i < 4; ++i) {
            const JsonMap lineMap = anyMap(random, lineKeys);
            // Worked out from the map before reading. Both outcomes are checked against it: a line
            // must be read exactly when its identity texts are there.
            const bool identified = isText(lineMap, "id") && isText(lineMap, "invoice_id")
                && (isText(lineMap, "product_id") || isText(lineMap, "item_id"));
            try {
                const InvoiceItem line = InvoiceItem::fromMap(lineMap);
                EXPECT_TRUE(identified);
                EXPECT_EQ(line.toMap().size(), 19u);
                // Only lines that could be read go on, so an invoice gets between none and four of
                // them.
                lines.append(line);
            } catch (const RecordFormatError &) {
                EXPECT_FALSE(identified);
            }
        }
        const JsonMap invoiceMap = anyMap(random, invoiceKeys);
        const bool identified = isText(invoiceMap, "id") && isText(invoiceMap, "invoice_number");
        try {
            const Invoice invoice = Invoice::fromMap(invoiceMap, lines);
            EXPECT_TRUE(identified);
            const Invoice reconciled = invoice.withReconciledTaxBreakdown();
            // Reconciling may change tax figures but must not drop or add a line.
            EXPECT_EQ(reconciled.items.size(), lines.size());
            EXPECT_EQ(reconciled.toMap().size(), 44u);
            // A NaN in any of the three amounts makes the sum NaN, so one check covers them all.
            for (const InvoiceItem &line : reconciled.items)
                EXPECT_FALSE(std::isnan(line.cgstAmount + line.sgstAmount + line.igstAmount));
            // Five of the 17 kinds are text and three keys in four are present, so about 22% of
            // ids are text and about 5% of invoices have both texts. That is roughly 146 of 3000,
            // above the limit of 100 below.
            ++read;
        } catch (const RecordFormatError &) {
            EXPECT_FALSE(identified);
        }
    }
    EXPECT_GT(read, 100); // the loop does reach the readers' lenient paths
}

} // namespace
