// Invoices: map form, lenient reads of older rows, statuses, udhar and the reconciled tax split.
#include "core/models/invoice.h"

#include "core/utils/record_format_error.h"

#include "invoice_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace tarvello;
using tarvello::test::keyList;

namespace {

// Checks an invoice on its way between fields, map form and back, and the tax split worked out
// from its lines. Invoice::create fills in derived fields, toMap writes the columns, and fromMap
// reads rows leniently, falling back from key to key and throwing only when the row or its
// identity keys are malformed. The row tests lay their keys over a minimal valid row, while the
// tax tests build bills from lines in memory and compare amounts in whole paise. Lines are not a
// column of the row, so fromMap takes them as a separate argument.
JsonMap invoiceRow(JsonMap extra)
{
    JsonMap row = { { "id", "inv-1" }, { "invoice_number", "INV-0001" } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

// The text carries no zone, so the result is in local time, as are the values it is compared with.
// Text that is not an ISO date gives an invalid QDateTime rather than an error, so a typing slip
// here shows up only in a later comparison.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// The amounts agree with each other: 200 + 36 - 10 + 20 - 0.4 = 245.6, and less the 100 paid that
// leaves 145.6. Keep them in step when changing one. Only reverseCharge is set, so the
// is_reverse_charge column gets its 1 through create.
Invoice fullInvoice()
{
    Invoice fields;
    fields.id = QStringLiteral("inv-1");
    fields.userId = QStringLiteral("uid-42");
    fields.invoiceNumber = QStringLiteral("INV-0042");
    fields.date = at("2026-04-01T09:05:07.123");
    fields.dueDate = at("2026-04-15T00:00:00.000");
    fields.contactId = QStringLiteral("c-7");
    fields.customerName = QStringLiteral("Sharma Traders");
    fields.subtotal = 200;
    fields.subtotalBasisVersion = 2;
    fields.taxAmount = 36;
    fields.discountAmount = 10;
    fields.discountType = QStringLiteral("amount");
    fields.discountPercent = 5;
    fields.additionalCharges = 20;
    fields.roundOff = -0.4;
    fields.totalAmount = 245.6;
    fields.paidAmount = 100;
    fields.remainingAmount = 145.6;
    fields.status = InvoiceStatus::partially_paid;
    fields.paymentMethod = QStringLiteral("UPI");
    fields.paymentStatus = QStringLiteral("partial");
    fields.notes = QStringLiteral("Deliver by Monday\nबाकी कल");
    fields.createdAt = at("2026-04-01T09:05:07.123");
    fields.updatedAt = at("2026-04-02T10:00:00.000");
    fields.doctorName = QStringLiteral("Dr. Rao");
    fields.doctorRegNo = QStringLiteral("KMC-1234");
    fields.doctorId = QStringLiteral("d-1");
    fields.customFieldLabel = QStringLiteral("Vehicle");
    fields.customFieldValue = QStringLiteral("MH12AB1234");
    fields.placeOfSupply = QStringLiteral("29 - Karnataka");
    fields.placeOfSupplyStateCode = QStringLiteral("29");
    fields.placeOfSupplyStateName = QStringLiteral("Karnataka");
    fields.supplierStateCode = QStringLiteral("27");
    fields.supplierStateName = QStringLiteral("Maharashtra");
    fields.reverseCharge = true;
    fields.reverseChargeTaxAmount = 36;
    fields.soldBy = QStringLiteral("Asha");
    fields.salespersonId = QStringLiteral("tm-3");
    fields.syncStatus = QStringLiteral("synced");
    fields.syncVersion = 4;
    fields.lastSyncedAt = at("2026-04-02T11:00:00.000");
    fields.serverUpdatedAt = at("2026-04-02T11:00:01.000");
    return Invoice::create(fields);
}

// Pins both the names and the order of the columns. A new column must be added here at its place
// and in the count of 44 that the test of mistyped values checks.
TEST(Invoice, MapHasThe44ColumnsInOrderAndRoundTrips)
{
    const Invoice invoice = fullInvoice();
    const JsonMap map = invoice.toMap();
    const std::vector<std::string> expected = { "id", "user_id", "invoice_number", "date", "due_date", "contact_id",
        "customer_name", "subtotal", "subtotal_basis_version", "tax_amount", "discount_amount", "discount_type",
        "discount_percent", "additional_charges", "round_off", "total_amount", "paid_amount", "remaining_amount",
        "status", "payment_method", "payment_status", "notes", "doctor_name", "doctor_reg_no", "doctor_id",
        "custom_field_label", "custom_field_value", "place_of_supply", "place_of_supply_state_code",
        "place_of_supply_state_name", "supplier_state_code", "supplier_state_name", "is_reverse_charge",
        "reverse_charge", "reverse_charge_tax_amount", "sold_by", "salesperson_id", "created_at", "updated_at",
        "sync_status", "sync_version", "last_synced_at", "server_updated_at", "deleted_at" };
    EXPECT_EQ(keyList(map), expected);
    EXPECT_EQ(map["date"], "2026-04-01T09:05:07.123");
    EXPECT_EQ(map["status"], "partially_paid");
    EXPECT_EQ(map["is_reverse_charge"], 1);
    // JSON numbers compare by value, so 1.0 would equal 1. The type is checked on its own to make
    // sure that a whole number is written as an integer.
    EXPECT_TRUE(map["reverse_charge"].is_number_integer());
    EXPECT_TRUE(map["subtotal_basis_version"].is_number_integer());
    EXPECT_TRUE(map["deleted_at"].is_null());

    const InvoiceItem line = InvoiceItem::fromMap({ { "id", "l" }, { "invoice_id", "inv-1" }, { "product_id", "p" } });
    // The line is handed over beside the map and must come back in items. The comparison of maps
    // cannot show a lost line, because toMap has no column for lines.
    const Invoice read = Invoice::fromMap(map, { line });
    EXPECT_EQ(read.toMap(), map);
    ASSERT_EQ(read.items.size(), 1);
    EXPECT_EQ(read.items.first().id, QStringLiteral("l"));
    EXPECT_EQ(read.dueDate, invoice.dueDate);
    EXPECT_EQ(read.reverseCharge, std::optional<bool>(true));
}

// Unset optional fields become null columns instead of being left out, so the row keeps its full
// shape. The fields with a default are written as values, such as "unpaid" and "local_only", and
// reading the result back must not turn a null into something else.
TEST(Invoice, MinimalInvoiceWritesNullsAndRoundTrips)
{
    Invoice fields;
    fields.id = QStringLiteral("i");
    fields.invoiceNumber = QStringLiteral("1");
    fields.date = fields.createdAt = fields.updatedAt = at("2026-01-01T00:00:00.000");
    const Invoice invoice = Invoice::create(fields);
    const JsonMap map = invoice.toMap();
    for (const char *key : { "due_date", "contact_id", "customer_name", "discount_type", "discount_percent", "notes",
             "place_of_supply", "place_of_supply_state_name", "sold_by", "last_synced_at" })
        EXPECT_TRUE(map[key].is_null()) << key;
    EXPECT_EQ(map["payment_status"], "unpaid");
    EXPECT_EQ(map["reverse_charge"], 0);
    EXPECT_EQ(map["sync_status"], "local_only");
    EXPECT_EQ(Invoice::fromMap(map, {}).toMap(), map);
}

TEST(Invoice, CreateDerivesPlaceNameAndReverseChargeFlags)
{
    Invoice fields;
    // Without a state name of its own, the invoice takes over the whole place text, code included:
    // "30 - Goa" is not cut down to "Goa".
    fields.placeOfSupply = QStringLiteral("30 - Goa");
    fields.isReverseCharge = true;
    Invoice invoice = Invoice::create(fields);
    EXPECT_EQ(invoice.placeOfSupplyStateName, QStringLiteral("30 - Goa"));
    EXPECT_EQ(invoice.reverseCharge, std::optional<bool>(true));

    // When the two flags disagree, an explicitly set reverseCharge wins, even when it is false.
    // isReverseCharge only fills the gap when reverseCharge is unset.
    fields = Invoice();
    fields.isReverseCharge = true;
    fields.reverseCharge = false;
    invoice = Invoice::create(fields);
    EXPECT_FALSE(invoice.isReverseCharge);
    EXPECT_EQ(invoice.reverseCharge, std::optional<bool>(false));

    invoice = Invoice::create(Invoice());
    EXPECT_FALSE(invoice.isReverseCharge);
    // With neither flag given, reverseCharge stays unset. That keeps "never stated" apart from a
    // stated false, which the case above must preserve.
    EXPECT_FALSE(invoice.reverseCharge);
    EXPECT_FALSE(invoice.placeOfSupplyStateName);
}

// Covers the fallbacks in both directions: toMap fills a missing payment status from the invoice
// status, and each of the two place columns stands in for the other when writing and when reading.
TEST(Invoice, PaymentStatusAndPlaceKeysFallBackOnEachOther)
{
    Invoice fields;
    fields.status = InvoiceStatus::paid;
    EXPECT_EQ(Invoice::create(fields).toMap()["payment_status"], "paid");
    fields.status = InvoiceStatus::partially_paid;
    // Only a paid invoice yields "paid". A partially paid one without a payment status is written
    // as "unpaid", not as "partial", so a caller that wants "partial" has to set it.
    EXPECT_EQ(Invoice::create(fields).toMap()["payment_status"], "unpaid");

    fields = Invoice();
    fields.placeOfSupplyStateName = QStringLiteral("Goa");
    const JsonMap map = Invoice::create(fields).toMap();
    EXPECT_EQ(map["place_of_supply"], "Goa");
    EXPECT_EQ(map["place_of_supply_state_name"], "Goa");

    const Invoice read = Invoice::fromMap(invoiceRow({ { "place_of_supply_state_name", "Goa" } }), {});
    EXPECT_EQ(read.placeOfSupply, QStringLiteral("Goa"));
    const Invoice readOld = Invoice::fromMap(invoiceRow({ { "place_of_supply", "30 - Goa" },
                                                 { "place_of_supply_state_code", 30 }, { "supplier_state_code", 27 } }),
        {});
    // The row has only the older single place column, so its full text also serves as the state
    // name. The numeric state codes are read as text, 30 becoming "30".
    EXPECT_EQ(readOld.placeOfSupplyStateName, QStringLiteral("30 - Goa"));
    EXPECT_EQ(readOld.placeOfSupplyStateCode, QStringLiteral("30"));
    EXPECT_EQ(readOld.supplierStateCode, QStringLiteral("27"));
}

// A row without paid and remaining amounts gets them from its status and total. With a total of
// 250, a paid invoice reads as 250 paid and 0 remaining, and a draft as 0 paid and 250 remaining.
TEST(Invoice, PaidAndRemainingFollowTheStatusWhenAbsent)
{
    const Invoice paid = Invoice::fromMap(invoiceRow({ { "status", " Paid " }, { "total_amount", 250 } }), {});
    EXPECT_EQ(paid.status, InvoiceStatus::paid);
    EXPECT_EQ(paid.paidAmount, 250);
    EXPECT_EQ(paid.remainingAmount, 0);
    EXPECT_EQ(paid.paymentStatus, QStringLiteral("paid"));

    const Invoice draft = Invoice::fromMap(invoiceRow({ { "status", "draft" }, { "total_amount", 250 } }), {});
    EXPECT_EQ(draft.paidAmount, 0);
    EXPECT_EQ(draft.remainingAmount, 250);
    EXPECT_EQ(draft.paymentStatus, QStringLiteral("unpaid"));

    // Stored amounts win over the status. The row says paid but has 200 paid and 50 remaining, and
    // both figures are kept instead of being corrected to 250 and 0.
    const Invoice stored = Invoice::fromMap(invoiceRow({ { "status", "paid" }, { "total_amount", 250 },
                                                { "paid_amount", 200 }, { "remaining_amount", 50 } }),
        {});
    EXPECT_EQ(stored.paidAmount, 200);
    EXPECT_EQ(stored.remainingAmount, 50);
}

// customer_id is read only when contact_id is absent. If both are present contact_id decides, and
// with neither the invoice has no contact at all.
TEST(Invoice, ContactIdFallsBackOnCustomerId)
{
    EXPECT_EQ(Invoice::fromMap(invoiceRow({ { "customer_id", "c-old" } }), {}).contactId, QStringLiteral("c-old"));
    EXPECT_EQ(Invoice::fromMap(invoiceRow({ { "customer_id", "c-old" }, { "contact_id", "c-new" } }), {}).contactId,
        QStringLiteral("c-new"));
    EXPECT_FALSE(Invoice::fromMap(invoiceRow({}), {}).contactId);
}

// The two keys are not read alike: the text "1" counts as true under is_reverse_charge but not
// under reverse_charge. Either key alone can switch the charge on, even against a zero in the
// other. A key that is present but null still gives a stated false, and only the absence of both
// leaves reverseCharge unset.
TEST(Invoice, ReverseChargeFlagsFromEitherKey)
{
    const struct
    {
        const char *name;
        JsonMap row;
        bool isReverseCharge;
        std::optional<bool> reverseCharge;
    } cases[] = {
        { "is text one", { { "is_reverse_charge", "1" } }, true, true },
        { "is integer one", { { "is_reverse_charge", 1 } }, true, true },
        { "is true", { { "is_reverse_charge", true } }, true, true },
        { "is real one", { { "is_reverse_charge", 1.0 } }, true, true },
        { "reverse text one only", { { "reverse_charge", "1" } }, false, false },
        { "reverse one only", { { "reverse_charge", 1 } }, true, true },
        { "reverse true, is zero", { { "is_reverse_charge", 0 }, { "reverse_charge", true } }, true, true },
        { "is null", { { "is_reverse_charge", nullptr } }, false, false },
        { "neither key", JsonMap::object(), false, std::nullopt },
        { "is two", { { "is_reverse_charge", 2 } }, false, false },
    };
    for (const auto &c : cases) {
        const Invoice invoice = Invoice::fromMap(invoiceRow(c.row), {});
        EXPECT_EQ(invoice.isReverseCharge, c.isReverseCharge) << c.name;
        EXPECT_EQ(invoice.reverseCharge, c.reverseCharge) << c.name;
    }
}

// When a row has no additional_charges, the gap between the total and subtotal plus tax is sorted
// by size. Up to 0.50 either way it is round-off: 118.50 - 118 gives 0.50, while 118.51 leaves
// 0.51 as charges.
TEST(Invoice, LegacyRowsSplitTheGapIntoRoundOffOrCharges)
{
    const struct
    {
        // total, subtotal, tax and storedRoundOff go into the row, and the second line holds what
        // must come out. At 117.60 the gap of -0.40 replaces the stored 0.9. At 150 the gap of 32
        // becomes charges in full, beside the stored 0.25. At 110 the gap of -8 is too large for
        // round-off and cannot be a charge, so only the stored 0.3 remains.
        double total, subtotal, tax, storedRoundOff;
        double additionalCharges, roundOff;
    } cases[] = {
        { 118.50, 100, 18, 0, 0, 0.50 },
        { 118.51, 100, 18, 0, 0.51, 0 },
        { 150, 100, 18, 0.25, 32, 0.25 },
        { 110, 100, 18, 0.3, 0, 0.3 },
        { 117.60, 100, 18, 0.9, 0, -0.40 },
        { 117.50, 100, 18, 0, 0, -0.50 },
    };
    for (const auto &c : cases) {
        const Invoice invoice = Invoice::fromMap(invoiceRow({ { "total_amount", c.total }, { "subtotal", c.subtotal },
                                                     { "tax_amount", c.tax }, { "round_off", c.storedRoundOff } }),
            {});
        // The gap comes from subtracting binary fractions, so 118.51 - 118 is not exactly 0.51 and
        // the comparison needs a tolerance.
        EXPECT_NEAR(invoice.additionalCharges, c.additionalCharges, 1e-9) << c.total;
        EXPECT_NEAR(invoice.roundOff, c.roundOff, 1e-9) << c.total;
    }
    // A row that has the column keeps what it says.
    const Invoice current
        = Invoice::fromMap(invoiceRow({ { "total_amount", 150 }, { "subtotal", 100 }, { "tax_amount", 18 },
                               { "additional_charges", 0 }, { "round_off", 0 } }),
            {});
    EXPECT_EQ(current.additionalCharges, 0);
    EXPECT_EQ(current.roundOff, 0);
    const Invoice nullColumn = Invoice::fromMap(invoiceRow({ { "total_amount", 150 }, { "subtotal", 100 },
                                                    { "tax_amount", 18 }, { "additional_charges", nullptr } }),
        {});
    // A null column counts as an absent one, so the gap of 150 - 118 is read as charges of 32. A
    // stored 0, as in the row before, is an answer and suppresses the split.
    EXPECT_NEAR(nullColumn.additionalCharges, 32, 1e-9);
}

TEST(Invoice, DatesFallBackWhenMissingOrUnparsable)
{
    // Invoice::fromMap takes no clock argument, so the fallback time can only be pinned between
    // two readings taken around the call.
    const QDateTime before = QDateTime::currentDateTime();
    const Invoice invoice
        = Invoice::fromMap(invoiceRow({ { "created_at", "yesterday" }, { "date", 20260401 },
                               { "due_date", "2026-02-30" }, { "last_synced_at", "2026-04-02 10:30" } }),
            {});
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(invoice.createdAt, before);
    EXPECT_LE(invoice.createdAt, after);
    EXPECT_GE(invoice.date, before);
    // The missing updated_at copies created_at, here itself a fallback to the current time, so
    // both fields must hold the same instant.
    EXPECT_EQ(invoice.updatedAt, invoice.createdAt);
    // A due date is optional, so 30 February leaves it empty instead of falling back to today,
    // which would make up a deadline.
    EXPECT_FALSE(invoice.dueDate);
    // A space instead of the T and missing seconds are both accepted, unlike the impossible or
    // free-text dates in the same row.
    EXPECT_EQ(invoice.lastSyncedAt, at("2026-04-02T10:30:00.000"));

    const Invoice updated
        = Invoice::fromMap(invoiceRow({ { "created_at", "2026-04-01T09:00:00" }, { "updated_at", "garbage" } }), {});
    EXPECT_EQ(updated.updatedAt, at("2026-04-01T09:00:00.000"));
}

// The id and the invoice number are the exceptions to lenient reading: missing, null or numeric
// values throw, and so does a row that is not an object. The number 12 is refused here even though
// other text fields turn numbers into text.
TEST(Invoice, IdentityKeysMustBeTexts)
{
    EXPECT_THROW(Invoice::fromMap(JsonMap::array(), {}), RecordFormatError);
    EXPECT_THROW(Invoice::fromMap(JsonMap("text"), {}), RecordFormatError);
    EXPECT_THROW(Invoice::fromMap(JsonMap { { "id", "x" } }, {}), RecordFormatError);
    EXPECT_THROW(Invoice::fromMap(JsonMap { { "id", 12 }, { "invoice_number", "1" } }, {}), RecordFormatError);
    EXPECT_THROW(Invoice::fromMap(JsonMap { { "id", "x" }, { "invoice_number", nullptr } }, {}), RecordFormatError);
}

// Puts a wrong type or value in many columns of one row and expects each to fall back on its own,
// without failing the read or disturbing its neighbours. Usable values still count: " 118.5 " is
// trimmed to 118.5, and the number 42 in notes becomes "42".
TEST(Invoice, MistypedAndNonFiniteValuesReadAsFallbacks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Invoice invoice = Invoice::fromMap(
        invoiceRow({ { "user_id", nullptr }, { "total_amount", "abc" }, { "subtotal", " 118.5 " },
            { "tax_amount", nan }, { "discount_amount", JsonMap::object() }, { "discount_percent", "n/a" },
            { "subtotal_basis_version", "2" }, { "sync_version", 1e30 }, { "status", 5 },
            { "customer_name", JsonMap::array() }, { "notes", 42 }, { "sync_status", JsonMap::object() },
            { "paid_amount", "x" }, { "place_of_supply_state_code", JsonMap::object() } }),
        {});
    EXPECT_EQ(invoice.userId, QStringLiteral("local_default_user"));
    EXPECT_EQ(invoice.totalAmount, 0);
    EXPECT_EQ(invoice.subtotal, 118.5);
    EXPECT_EQ(invoice.taxAmount, 0);
    EXPECT_EQ(invoice.discountAmount, 0);
    // An unreadable optional number becomes unset, while the plain amounts above become 0.
    EXPECT_FALSE(invoice.discountPercent);
    EXPECT_EQ(invoice.subtotalBasisVersion, 2);
    // 1e30 does not fit a 64-bit integer, so the version falls back to its default of 1 instead of
    // being converted, which C++ leaves undefined for values out of range.
    EXPECT_EQ(invoice.syncVersion, 1);
    EXPECT_EQ(invoice.status, InvoiceStatus::pending);
    EXPECT_FALSE(invoice.customerName);
    EXPECT_EQ(invoice.notes, QStringLiteral("42"));
    EXPECT_EQ(invoice.syncStatus, QStringLiteral("local_only"));
    EXPECT_EQ(invoice.paidAmount, 0);
    EXPECT_FALSE(invoice.placeOfSupplyStateCode);
    // The map it writes back is whole and finite.
    const JsonMap map = invoice.toMap();
    EXPECT_EQ(map.size(), 44u);
    // The row has no additional_charges, so this value comes out of the split from total, subtotal
    // and tax. A NaN tax that reached that sum would spread into the column.
    EXPECT_TRUE(std::isfinite(map["additional_charges"].get<double>()));
}

// Case and surrounding white space are ignored and a hyphen counts as an underscore. Any other
// spelling reads as pending: "canceled" with one l does not match cancelled, so a new spelling in
// stored rows would quietly become a pending invoice.
TEST(InvoiceStatus, ReadsByNameTrimmedAndFolded)
{
    const struct
    {
        const char *text;
        InvoiceStatus status;
    } cases[] = {
        { "draft", InvoiceStatus::draft },
        { " PAID", InvoiceStatus::paid },
        { "Partially-Paid", InvoiceStatus::partially_paid },
        { "partially_paid", InvoiceStatus::partially_paid },
        { "unpaid", InvoiceStatus::unpaid },
        { "OVERDUE\t", InvoiceStatus::overdue },
        { "cancelled", InvoiceStatus::cancelled },
        { "confirmed", InvoiceStatus::confirmed },
        { "canceled", InvoiceStatus::pending },
        { "settled", InvoiceStatus::pending },
        { "", InvoiceStatus::pending },
    };
    for (const auto &c : cases)
        EXPECT_EQ(invoiceStatusFromString(QString::fromUtf8(c.text)), c.status) << c.text;
    EXPECT_EQ(invoiceStatusFromString(QString()), InvoiceStatus::pending);
    // The two text forms differ: invoiceStatusName gives the bare name that the status column
    // stores, and toString puts the type name in front.
    EXPECT_EQ(invoiceStatusName(InvoiceStatus::partially_paid), QStringLiteral("partially_paid"));
    EXPECT_EQ(toString(InvoiceStatus::paid), QStringLiteral("InvoiceStatus.paid"));
}

// An amount of 0.001 is still treated as nothing owed, and 0.002 is owed. A paid invoice is not
// udhar whatever remains, and an overpaid one with -5 is not either.
TEST(Invoice, UdharIsAnUnpaidBillWithMoneyOwed)
{
    const struct
    {
        InvoiceStatus status;
        double remaining;
        bool udhar;
    } cases[] = {
        { InvoiceStatus::unpaid, 0.001, false },
        { InvoiceStatus::unpaid, 0.002, true },
        { InvoiceStatus::paid, 40, false },
        { InvoiceStatus::partially_paid, 40, true },
        { InvoiceStatus::pending, -5, false },
        { InvoiceStatus::pending, std::numeric_limits<double>::quiet_NaN(), true },
    };
    for (const auto &c : cases) {
        Invoice invoice;
        invoice.status = c.status;
        invoice.remainingAmount = c.remaining;
        EXPECT_EQ(invoice.isUdhar(), c.udhar) << toString(c.status).toStdString() << ' ' << c.remaining;
    }
}

// Builds a line without a tax breakdown: taxable amount, split taxes and discount share keep their
// defaults. Reconciling depends on that, because a single line with such values makes it leave the
// bill alone. The rate is in percent, and inclusive means that the price already contains the tax.
InvoiceItem line(const char *id, double quantity, double price, double rate, bool inclusive, double taxAmount = 0)
{
    InvoiceItem item;
    item.id = QString::fromLatin1(id);
    item.invoiceId = QStringLiteral("inv-1");
    item.productId = QStringLiteral("p");
    item.quantity = quantity;
    item.unitPrice = price;
    item.taxRate = rate;
    item.isTaxInclusive = inclusive;
    item.taxAmount = taxAmount;
    return item;
}

// The total of 999 bears no relation to the lines, so a reconcile step that recalculated the
// invoice's own totals would be noticed.
Invoice billOf(QList<InvoiceItem> items, const char *placeOfSupply, const char *supplier, double discount)
{
    Invoice fields;
    fields.id = QStringLiteral("inv-1");
    fields.invoiceNumber = QStringLiteral("1");
    fields.items = std::move(items);
    fields.placeOfSupplyStateCode = QString::fromLatin1(placeOfSupply);
    fields.supplierStateCode = QString::fromLatin1(supplier);
    fields.discountAmount = discount;
    fields.totalAmount = 999;
    return Invoice::create(fields);
}

// Rounds to whole paise, so that split amounts such as 8.10 can be compared exactly as 810 without
// binary remainders.
qint64 paise(double rupees)
{
    return std::llround(rupees * 100.0);
}

// Reconciling is all or nothing. One line that already has a taxable amount or a discount share is
// enough to leave every line as it is.
TEST(Invoice, ReconciledBreakdownLeavesInvoicesThatHaveOne)
{
    const Invoice empty = billOf({}, "27", "27", 0);
    EXPECT_EQ(empty.withReconciledTaxBreakdown().toMap(), empty.toMap());

    InvoiceItem stored = line("a", 1, 100, 18, false, 18);
    stored._taxableAmount = 100;
    const Invoice withStored = billOf({ stored, line("b", 1, 50, 18, false, 9) }, "27", "27", 0);
    const Invoice same = withStored.withReconciledTaxBreakdown();
    // Line b alone would get 4.50 of CGST on its 50 at 18 percent. It stays at 0 because line a
    // already has a stored taxable amount.
    EXPECT_EQ(same.items[1].cgstAmount, 0);
    EXPECT_FALSE(same.items[1]._taxableAmount);

    InvoiceItem allocated = line("a", 1, 100, 18, false, 18);
    allocated.invoiceDiscountAllocation = 5;
    const Invoice withAllocation = billOf({ allocated }, "27", "27", 5);
    EXPECT_EQ(withAllocation.withReconciledTaxBreakdown().items[0].cgstAmount, 0);
}

TEST(Invoice, ReconciledBreakdownSpreadsTheDiscountOverValuesWithoutTax)
{
    // 2 × 50 without tax and 1 × 118 with tax held: gross 218, net 200, so a bill
    // discount of 21.80 spreads 20.00 over the values without tax.
    const Invoice bill = billOf({ line("a", 2, 50, 18, false), line("b", 1, 118, 18, true) }, "27", "27", 21.80);
    // Neither line has a stored tax amount; the tax inside line b's price is the only sign of tax
    // on this bill, yet both lines are split.
    const Invoice reconciled = bill.withReconciledTaxBreakdown();
    ASSERT_EQ(reconciled.items.size(), 2);
    for (const InvoiceItem &item : reconciled.items) {
        // The 20.00 falls equally on two net values of 100, which leaves 90 taxable per line. Half
        // of 18 percent on 90 is 8.10 each for CGST and SGST.
        EXPECT_EQ(paise(item.invoiceDiscountAllocation), 1000);
        EXPECT_EQ(paise(item.taxableAmount()), 9000);
        EXPECT_EQ(paise(item.cgstAmount), 810);
        EXPECT_EQ(paise(item.sgstAmount), 810);
        EXPECT_EQ(item.igstAmount, 0);
    }
    EXPECT_EQ(reconciled.totalAmount, 999); // the invoice's own totals stay
    EXPECT_EQ(reconciled.discountAmount, 21.80);
    // The line's price stays at 118 with its tax inside. Only the breakdown fields are filled in.
    EXPECT_EQ(reconciled.items[1].unitPrice, 118);
}

TEST(Invoice, ReconciledBreakdownFollowsStatesAndReverseCharge)
{
    const QList<InvoiceItem> lines = { line("a", 1, 100, 18, false, 18) };

    // Place 29 and supplier 27 differ, so the whole 18 on a value of 100 goes to IGST.
    const Invoice inter = billOf(lines, "29", "27", 0).withReconciledTaxBreakdown();
    EXPECT_EQ(paise(inter.items[0].igstAmount), 1800);

    const Invoice territory = billOf(lines, "04", "04", 0).withReconciledTaxBreakdown();
    // With code 04 on both sides, a union territory, the state half goes to UTGST instead of SGST,
    // and CGST keeps its 9.
    EXPECT_EQ(paise(territory.items[0].utgstAmount), 900);
    EXPECT_EQ(paise(territory.items[0].cgstAmount), 900);

    Invoice reverse = billOf(lines, "27", "27", 0);
    // The flag is set after create, so isReverseCharge is not brought into line with it. The split
    // must go by reverseCharge, and the 18 moves out of the ordinary tax fields.
    reverse.reverseCharge = true;
    reverse = reverse.withReconciledTaxBreakdown();
    EXPECT_EQ(paise(reverse.items[0].reverseChargeTaxAmount), 1800);
    EXPECT_EQ(reverse.items[0].cgstAmount, 0);

    // Unknown states: taxable values and discount shares, but no tax.
    const Invoice unknown = billOf(lines, "", "25", 10).withReconciledTaxBreakdown();
    EXPECT_EQ(paise(unknown.items[0].taxableAmount()), 9000);
    EXPECT_EQ(paise(unknown.items[0].invoiceDiscountAllocation), 1000);
    EXPECT_EQ(unknown.items[0].cgstAmount + unknown.items[0].igstAmount, 0);

    // No tax anywhere on the bill: nothing is taxed although the rate is set.
    const Invoice untaxed = billOf({ line("a", 1, 100, 18, false, 0) }, "27", "27", 0).withReconciledTaxBreakdown();
    EXPECT_EQ(untaxed.items[0].cgstAmount, 0);
    // Stops the test before the next line dereferences an empty optional. The taxable value is
    // recorded even when no tax is due.
    ASSERT_TRUE(untaxed.items[0]._taxableAmount);
    EXPECT_EQ(paise(*untaxed.items[0]._taxableAmount), 10000);
}

TEST(Invoice, ReconciledBreakdownSurvivesUnusualLines)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Line a multiplies to infinity, since 1e308 squared exceeds a double, line b has a negative
    // quantity, line c an infinite rate and line d a negative one. The discount of 1e9 goes on
    // top. Sharing it out by ratios of such values could give NaN, for instance from infinity
    // divided by infinity.
    const Invoice bill = billOf({ line("a", 1e308, 1e308, 18, false, 1), line("b", -3, 10, 18, false, 1),
                                    line("c", 0, 0, inf, true, 0), line("d", 1, 5, -18, false, 0) },
        "27", "27", 1e9);
    const Invoice reconciled = bill.withReconciledTaxBreakdown();
    ASSERT_EQ(reconciled.items.size(), 4);
    for (const InvoiceItem &item : reconciled.items) {
        EXPECT_TRUE(std::isfinite(item.cgstAmount));
        EXPECT_TRUE(std::isfinite(item.invoiceDiscountAllocation));
    }
}

} // namespace
