// The card texts of the registers tab, read from loaded sales and purchase rows.
#include "features/reports/domain/sales_purchase_register.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Checks the texts a register card shows for one sale or purchase row, and the labels and
// empty-list texts around the registers. Each case pairs a JSON row and a register kind with the
// expected strings; the parameterised test parses the row, builds the card once and compares it
// with them. The cases hold no shared state, so their order does not matter.
struct CardCase
{
    // The test body never reads the name; it only labels the case, so keep it unique and made of
    // letters and digits, as GoogleTest demands of generated test names.
    std::string name;
    RegisterKind kind;
    // Must be valid JSON, because parse throws on malformed text. The root need not be an object:
    // `notAnObject` passes an array and gets the same card as an empty row.
    const char *row; // JSON text
    const char *title;
    const char *subtitle;
    const char *total;
    const char *status;
    // Not a search for "PAID" inside the status: UNPAID and PARTIALLY_PAID contain it and are
    // still false. A row with no status, or a null one, counts as paid.
    bool paid;
};

class RegisterCards : public ::testing::TestWithParam<CardCase>
{
};

} // namespace

TEST_P(RegisterCards, ShowWhatTheBillCarries)
{
    const CardCase &c = GetParam();
    // The kind picks the keys. Sales read invoice_number and customer_name, purchases
    // reference_number and supplier_name, so a purchase that carries only an invoice_number is
    // still titled "Bill".
    const RegisterCardText card = registerCardText(JsonMap::parse(c.row), c.kind);
    EXPECT_EQ(card.title, q(c.title));
    EXPECT_EQ(card.subtitle, q(c.subtitle));
    // Amounts use Indian grouping with two decimals: 118000 becomes ₹1,18,000.00. A number stored
    // as text, "250", reads as ₹250.00, and a missing one as ₹0.00.
    EXPECT_EQ(card.total, q(c.total));
    EXPECT_EQ(card.status, q(c.status));
    EXPECT_EQ(card.paid, c.paid);
}

INSTANTIATE_TEST_SUITE_P(Rows, RegisterCards,
    ::testing::Values(CardCase { "fullSale", RegisterKind::sales,
                          R"({"invoice_number":"INV-7","customer_name":"Asha","date":"2026-01-05T10:15:00.000",)"
                          R"("tax_amount":1800.5,"total_amount":118000,"status":"paid"})",
                          "INV-7 • Asha", "Date: 05 Jan 2026 • Tax: ₹1,800.50", "₹1,18,000.00", "PAID", true },
        CardCase { "cancelledSaleKeepsItsTotal", RegisterKind::sales,
            R"({"invoice_number":"INV-9","customer_name":"Ravi","date":"2026-02-01","tax_amount":9,)"
            R"("total_amount":59,"status":"cancelled"})",
            "INV-9 • Ravi", "Date: 01 Feb 2026 • Tax: ₹9.00", "₹59.00", "CANCELLED", false },
        CardCase { "partlyPaid", RegisterKind::sales,
            R"({"invoice_number":"INV-3","customer_name":"Meena","date":"2026-03-03","status":"Partially_Paid"})",
            "INV-3 • Meena", "Date: 03 Mar 2026 • Tax: ₹0.00", "₹0.00", "PARTIALLY_PAID", false },
        CardCase { "paidInAnyCase", RegisterKind::sales, R"({"status":"PAID","date":"2026-03-03"})", "Bill • Party",
            "Date: 03 Mar 2026 • Tax: ₹0.00", "₹0.00", "PAID", true },
        // A missing or unreadable date is not replaced by today's.
        CardCase { "nothingKnown", RegisterKind::sales, R"({})", "Bill • Party", "Date: - • Tax: ₹0.00", "₹0.00",
            "PAID", true },
        CardCase { "emptyDate", RegisterKind::sales, R"({"invoice_number":"INV-1","date":""})", "INV-1 • Party",
            "Date: - • Tax: ₹0.00", "₹0.00", "PAID", true },
        CardCase { "malformedDate", RegisterKind::sales, R"({"date":"05/01/2026","total_amount":"250"})",
            "Bill • Party", "Date: - • Tax: ₹0.00", "₹250.00", "PAID", true },
        CardCase { "impossibleDate", RegisterKind::sales, R"({"date":"2026-02-30T10:00:00"})", "Bill • Party",
            "Date: - • Tax: ₹0.00", "₹0.00", "PAID", true },
        CardCase { "nullsAreMissing", RegisterKind::sales,
            R"({"invoice_number":null,"customer_name":"  ","date":null,"tax_amount":null,"status":null})",
            "Bill • Party", "Date: - • Tax: ₹0.00", "₹0.00", "PAID", true },
        CardCase { "purchaseWithoutReference", RegisterKind::purchase,
            R"({"supplier_name":"Metro Pharma","date":"2026-12-02T09:00:00.000","tax_amount":120,)"
            R"("total_amount":1120,"status":"unpaid","invoice_number":"ignored"})",
            "Bill • Metro Pharma", "Date: 02 Dec 2026 • Tax: ₹120.00", "₹1,120.00", "UNPAID", false },
        CardCase { "purchaseWithReference", RegisterKind::purchase,
            R"({"reference_number":"MP/88","supplier_name":"Metro Pharma","customer_name":"ignored",)"
            R"("date":"2026-12-02"})",
            "MP/88 • Metro Pharma", "Date: 02 Dec 2026 • Tax: ₹0.00", "₹0.00", "PAID", true },
        CardCase { "notAnObject", RegisterKind::purchase, R"([1,2])", "Bill • Party", "Date: - • Tax: ₹0.00", "₹0.00",
            "PAID", true }),
    test::CaseNamed {});

TEST(RegisterTexts, ToggleAndEmptyCardName)
{
    EXPECT_EQ(registerToggleLabel(RegisterKind::sales, 0), QStringLiteral("Sales Register (0)"));
    // Counts are written without grouping, unlike the amounts on the cards: 100000 stays 100000.
    EXPECT_EQ(registerToggleLabel(RegisterKind::purchase, 100000), QStringLiteral("Purchase Register (100000)"));
    EXPECT_EQ(emptyRegisterText(RegisterKind::sales), QStringLiteral("No sales invoices recorded."));
    EXPECT_EQ(emptyRegisterText(RegisterKind::purchase), QStringLiteral("No supplier purchases recorded."));
}
