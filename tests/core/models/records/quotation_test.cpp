// Quotation records: the row and its lines JSON, lenient line reads, expiry and the
// conversion into an unsaved invoice.
#include "core/models/quotation.h"

#include "core/models/record_fields.h"

#include "record_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace tarvello;
using tarvello::test::fixedNow;
using tarvello::test::keysOf;
using tarvello::test::q;

namespace {

// Checks quotations from stored row to sale: the row's map, the lines kept as JSON text inside it,
// status and expiry, and the conversion into an invoice. line() and fullQuotation() build a record
// whose sums agree, and rowWithLines() swaps only the lines text so that damaged lines can be
// tested in an otherwise good row. The row and its lines fail differently: a wrong type under a
// money key of the row throws, while the same fault in a line leaves the quotation without lines.
// Conversion takes the invoice number and time as arguments, so its results can be compared
// exactly.
QuotationItem line(const char *id, double quantity, double price, std::optional<const char *> hsn = std::nullopt)
{
    QuotationItem item;
    item.id = q(id);
    item.productId = q("prod_") + q(id);
    item.itemName = q("Basmati Rice 5 kg");
    item.quantity = quantity;
    item.unit = q("bag");
    item.unitPrice = price;
    item.purchasePrice = price * 0.8;
    item.taxRate = 5;
    item.taxAmount = quantity * price * 0.05;
    item.discountAmount = 10;
    // For two bags at 450 the tax is 45 and the total is 900 × 1.05 − 10 = 935.
    item.total = quantity * price * 1.05 - 10;
    if (hsn)
        item.hsnCode = q(*hsn);
    return item;
}

Quotation fullQuotation()
{
    Quotation quotation;
    quotation.id = q("quo_1");
    quotation.userId = q("uid_9");
    quotation.quotationNumber = q("QUO-2401-007");
    quotation.date = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    quotation.validUntil = QDateTime(QDate(2026, 3, 15), QTime(23, 59, 59));
    quotation.contactId = q("con_1");
    quotation.customerName = q("Anita Desai");
    quotation.customerPhone = q("9876500000");
    quotation.customerEmail = q("anita@example.com");
    quotation.customerAddress = q("Flat 3, Lake View, Bhopal");
    // The sums match the lines below: 900 + 100 = 1000 before tax, 45 + 5 = 50 tax, 10 + 10 = 20
    // discount, and 1000 + 50 − 20 + 0.4 = 1030.4.
    quotation.subtotal = 1000;
    quotation.taxAmount = 50;
    quotation.discountAmount = 20;
    quotation.roundOff = 0.4;
    quotation.totalAmount = 1030.4;
    quotation.status = QuotationStatus::open;
    // The invoice id is set but the invoice number is not, so the map test sees one filled and one
    // null column of the pair.
    quotation.convertedInvoiceId = q("inv_77");
    quotation.notes = q("Delivery by Friday");
    quotation.items = { line("l1", 2, 450, "1006"), line("l2", 1, 100) };
    quotation.createdAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 1));
    quotation.updatedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    return quotation;
}

// Stores the argument as text, not as parsed JSON, because that is how the column holds the lines.
// The other columns stay valid, so a failure can only come from the lines.
JsonMap rowWithLines(const char *itemsJson)
{
    JsonMap row = fullQuotation().toMap();
    row["items_json"] = itemsJson;
    return row;
}

} // namespace

TEST(Quotation, MapFormHasItsColumnsAndLinesInOrder)
{
    const JsonMap map = fullQuotation().toMap();
    EXPECT_EQ(keysOf(map),
        test::words("id user_id quotation_number date valid_until contact_id customer_name "
                    "customer_phone customer_email customer_address subtotal tax_amount "
                    "discount_amount round_off total_amount status converted_invoice_id "
                    "converted_invoice_number notes items_json created_at updated_at"));
    EXPECT_EQ(map["status"], "open");
    EXPECT_TRUE(map["converted_invoice_number"].is_null());
    // Must stop here if this fails, since reading the value as a string below would throw. The
    // lines are JSON inside a JSON string and need a second parse.
    ASSERT_TRUE(map["items_json"].is_string());

    const std::string itemsJson = map["items_json"].get<std::string>();
    const JsonMap lines = JsonMap::parse(itemsJson);
    ASSERT_EQ(lines.size(), 2u);
    // Line keys are in camel case, unlike the row's own columns. isTaxInclusive is missing from
    // the list because it is written only for lines priced with tax.
    EXPECT_EQ(keysOf(lines[0]),
        test::words("id productId itemName quantity unit unitPrice purchasePrice taxRate "
                    "taxAmount discountAmount total hsnCode"));
    // A line without an HSN code still writes the key, holding null.
    EXPECT_TRUE(lines[1]["hsnCode"].is_null());
    // Numbers are written in shortest form, whole values with ".0".
    EXPECT_NE(itemsJson.find("\"quantity\":2.0,"), std::string::npos) << itemsJson;
    EXPECT_NE(itemsJson.find("\"unitPrice\":450.0,"), std::string::npos) << itemsJson;
    EXPECT_NE(itemsJson.find("\"taxRate\":5.0,"), std::string::npos) << itemsJson;

    Quotation bare;
    bare.date = bare.createdAt = fixedNow();
    const JsonMap bareMap = bare.toMap();
    EXPECT_TRUE(bareMap["valid_until"].is_null());
    EXPECT_TRUE(bareMap["updated_at"].is_null());
    // No lines are stored as the text of an empty array, not as null.
    EXPECT_EQ(bareMap["items_json"], "[]");
}

TEST(Quotation, RoundTripsThroughItsMap)
{
    const Quotation original = fullQuotation();
    EXPECT_EQ(Quotation::fromMap(original.toMap(), fixedNow()), original);
    EXPECT_EQ(Quotation::fromMap(JsonMap::parse(original.toMap().dump()), fixedNow()), original);

    Quotation converted = original;
    converted.status = QuotationStatus::converted;
    converted.convertedInvoiceNumber = q("INV-0042");
    // Also sends an empty line list through "[]" and back, together with the invoice number that
    // the full record leaves unset.
    converted.items.clear();
    EXPECT_EQ(Quotation::fromMap(converted.toMap(), fixedNow()), converted);
}

// One bad entry discards the whole list, including good lines before it, but the rest of the row
// is still read and nothing is thrown.
TEST(Quotation, UnreadableLinesGiveNoLines)
{
    // Covers broken JSON, valid JSON that is not a list, list entries that are not objects, and
    // wrong types under numeric keys. 1e400 is too large for a double and cannot be read as a
    // number.
    for (const char *itemsJson : { "", "not json", "{\"id\": \"l1\"}", "[1]", "[{\"id\": \"l1\"}, 2]",
             "[{\"quantity\": \"2\"}]", "[{\"unitPrice\": true}]", "[{\"total\": {}}]",
             "[{\"id\": \"l1\"}, {\"taxRate\": \"5\"}]", "[{\"id\": \"l1\"", "null", "[{\"quantity\": 1e400}]" }) {
        const Quotation quotation = Quotation::fromMap(rowWithLines(itemsJson), fixedNow());
        EXPECT_TRUE(quotation.items.isEmpty()) << itemsJson;
        EXPECT_EQ(quotation.quotationNumber, q("QUO-2401-007")) << itemsJson;
    }
    JsonMap notText = fullQuotation().toMap();
    // A real JSON array in the column is not accepted either; only text is parsed for lines.
    notText["items_json"] = JsonMap::array({ JsonMap::object() });
    EXPECT_TRUE(Quotation::fromMap(notText, fixedNow()).items.isEmpty());
    notText["items_json"] = nullptr;
    EXPECT_TRUE(Quotation::fromMap(notText, fixedNow()).items.isEmpty());
    notText.erase("items_json");
    EXPECT_TRUE(Quotation::fromMap(notText, fixedNow()).items.isEmpty());
}

TEST(Quotation, ReadsLineObjectsWithTheirFallbacks)
{
    // The empty object still makes a line, unlike the broken entries above. In the second line the
    // numeric id and hsnCode become text and the null taxRate reads as 0.
    const Quotation quotation = Quotation::fromMap(
        rowWithLines(R"([{}, {"id": 5, "itemName": "Ghee", "quantity": 2, "unit": "jar", "unitPrice": 550,
                          "hsnCode": 405, "taxRate": null, "total": 1100.5}])"),
        fixedNow());
    // Stops the test before at() is called with an index the list does not have.
    ASSERT_EQ(quotation.items.size(), 2);
    const QuotationItem &empty = quotation.items.at(0);
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.productId, QString());
    EXPECT_EQ(empty.itemName, q("Item"));
    // A missing quantity means one piece, while a missing price means 0.
    EXPECT_EQ(empty.quantity, 1);
    EXPECT_EQ(empty.unit, q("pcs"));
    EXPECT_EQ(empty.unitPrice, 0);
    EXPECT_FALSE(empty.hsnCode.has_value());

    const QuotationItem &ghee = quotation.items.at(1);
    EXPECT_EQ(ghee.id, q("5"));
    EXPECT_EQ(ghee.itemName, q("Ghee"));
    EXPECT_EQ(ghee.quantity, 2);
    EXPECT_EQ(ghee.unit, q("jar"));
    EXPECT_EQ(ghee.unitPrice, 550);
    EXPECT_EQ(ghee.hsnCode, q("405"));
    EXPECT_EQ(ghee.taxRate, 0);
    EXPECT_EQ(ghee.total, 1100.5);

    // Calls the line reader directly, because infinity and NaN cannot be written in the JSON text
    // that the row holds.
    JsonMap nonFinite = JsonMap::object();
    nonFinite["quantity"] = std::numeric_limits<double>::infinity();
    nonFinite["unitPrice"] = std::numeric_limits<double>::quiet_NaN();
    const QuotationItem item = QuotationItem::fromMap(nonFinite);
    // An infinite quantity is treated as missing and so becomes 1, not 0.
    EXPECT_EQ(item.quantity, 1);
    EXPECT_EQ(item.unitPrice, 0);
}

TEST(Quotation, ReadsTheRowLeniently)
{
    const Quotation empty = Quotation::fromMap(JsonMap::object(), fixedNow());
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.userId, q("local_default_user"));
    // The quotation date and the creation time are required and fall back on the passed time;
    // validUntil and updatedAt simply stay unset.
    EXPECT_EQ(empty.date, fixedNow());
    EXPECT_EQ(empty.createdAt, fixedNow());
    EXPECT_FALSE(empty.validUntil.has_value());
    EXPECT_FALSE(empty.updatedAt.has_value());
    EXPECT_EQ(empty.status, QuotationStatus::open);
    EXPECT_EQ(empty.totalAmount, 0);

    JsonMap row = fullQuotation().toMap();
    row["id"] = 12;
    // Too large for 32 bits, so the number has to be read at full width for all ten digits to
    // reach the text.
    row["customer_phone"] = 9876500000LL;
    // A real day, but this field does not take the typed day-first form that a product's expiry
    // date accepts, so it falls back on the passed time.
    row["date"] = "31/03/2026";
    // February has no 30th, and the date is dropped instead of being moved into March.
    row["valid_until"] = "2026-02-30T00:00:00";
    row["created_at"] = "2026-13-01";
    row["updated_at"] = 7;
    row["subtotal"] = 900; // integers read as reals
    row["round_off"] = std::numeric_limits<double>::quiet_NaN();
    const Quotation odd = Quotation::fromMap(row, fixedNow());
    EXPECT_EQ(odd.id, q("12"));
    EXPECT_EQ(odd.customerPhone, q("9876500000"));
    EXPECT_EQ(odd.date, fixedNow());
    EXPECT_FALSE(odd.validUntil.has_value());
    EXPECT_EQ(odd.createdAt, fixedNow());
    EXPECT_FALSE(odd.updatedAt.has_value());
    EXPECT_EQ(odd.subtotal, 900);
    EXPECT_EQ(odd.roundOff, 0);
}

TEST(Quotation, RefusesATextUnderAMoneyKey)
{
    // Each row starts out complete and gets one bad value, so each key has to raise the error by
    // itself.
    for (const char *key : { "subtotal", "tax_amount", "discount_amount", "round_off", "total_amount" }) {
        JsonMap row = fullQuotation().toMap();
        row[key] = "100";
        EXPECT_THROW(Quotation::fromMap(row, fixedNow()), RecordFormatError) << key;
    }
}

TEST(Quotation, ReadsStatusTexts)
{
    const struct
    {
        // No value stands for a missing status and is passed on as an unset optional, which reads
        // as open.
        std::optional<const char *> text;
        // Case and outer spaces are ignored. Unknown words, including the spelling with one l,
        // read as open and are not refused.
        QuotationStatus expected;
    } cases[] = {
        { " Converted ", QuotationStatus::converted },
        { "EXPIRED", QuotationStatus::expired },
        { "cancelled", QuotationStatus::cancelled },
        { "open", QuotationStatus::open },
        { "draft", QuotationStatus::open },
        { "", QuotationStatus::open },
        { "canceled", QuotationStatus::open },
        { std::nullopt, QuotationStatus::open },
    };
    for (const auto &c : cases) {
        const auto text = c.text ? std::optional<QString>(q(*c.text)) : std::nullopt;
        EXPECT_EQ(quotationStatusFromString(text), c.expected) << c.text.value_or("null");
    }
    // This text carries the type name in front, unlike the bare word that toMap writes into the
    // status column.
    EXPECT_EQ(quotationStatusText(QuotationStatus::expired), q("QuotationStatus.expired"));
    JsonMap row = fullQuotation().toMap();
    row["status"] = " Converted ";
    EXPECT_EQ(Quotation::fromMap(row, fixedNow()).status, QuotationStatus::converted);
}

TEST(Quotation, ExpiresOnlyWhileStillOpen)
{
    const QDateTime now = fixedNow();
    const struct
    {
        QuotationStatus status;
        std::optional<QDateTime> validUntil;
        // Expiry needs a validUntil strictly before now, so a quotation valid until this very
        // moment still stands. Converted and cancelled quotations do not expire, however old the
        // date is.
        bool expired;
    } cases[] = {
        { QuotationStatus::open, now.addDays(-1), true },
        { QuotationStatus::open, now.addSecs(-1), true },
        { QuotationStatus::open, now, false },
        { QuotationStatus::open, now.addDays(1), false },
        { QuotationStatus::open, std::nullopt, false },
        { QuotationStatus::expired, now.addDays(1), false }, // the stored status plays no part
        { QuotationStatus::expired, now.addDays(-1), true },
        { QuotationStatus::converted, now.addDays(-1), false },
        { QuotationStatus::cancelled, now.addDays(-1), false },
    };
    for (const auto &c : cases) {
        Quotation quotation;
        quotation.status = c.status;
        quotation.validUntil = c.validUntil;
        EXPECT_EQ(quotation.isExpired(now), c.expired) << quotationStatusName(c.status).toStdString();
    }
}

TEST(Quotation, CopyWithMarksItConverted)
{
    const Quotation original = fullQuotation();
    const QDateTime later = fixedNow();
    // Here the update time is one of the replaceable fields, not a separate argument as in
    // Product::copyWith.
    const Quotation converted = original.copyWith(
        { .status = QuotationStatus::converted, .convertedInvoiceNumber = q("INV-0042"), .updatedAt = later });
    EXPECT_EQ(converted.status, QuotationStatus::converted);
    EXPECT_EQ(converted.convertedInvoiceNumber, q("INV-0042"));
    EXPECT_EQ(converted.updatedAt, later);
    // The id was not given, so the old one has to remain next to the new number.
    EXPECT_EQ(converted.convertedInvoiceId, original.convertedInvoiceId);
    Quotation rest = converted;
    rest.status = original.status;
    rest.convertedInvoiceNumber = original.convertedInvoiceNumber;
    rest.updatedAt = original.updatedAt;
    EXPECT_EQ(rest, original);
    // With nothing given even updatedAt stays the same, so the caller has to pass a new time when
    // it wants one.
    EXPECT_EQ(original.copyWith({}), original);
}

TEST(Quotation, ConvertsIntoAnUnsavedPaidInvoice)
{
    Quotation quotation = fullQuotation();
    // Removes the notes first to see the converted text alone; they are set again at the end of
    // the test.
    quotation.notes.reset();
    const QDateTime now = fixedNow();
    const Invoice invoice = quotation.toInvoice(q("INV-0042"), now);

    // The id is built from the passed time in milliseconds, which is why a fixed time gives a
    // predictable id.
    EXPECT_EQ(invoice.id, q("inv_") + QString::number(now.toMSecsSinceEpoch()));
    EXPECT_EQ(invoice.userId, q("uid_9"));
    EXPECT_EQ(invoice.invoiceNumber, q("INV-0042"));
    EXPECT_EQ(invoice.date, now);
    EXPECT_EQ(invoice.createdAt, now);
    EXPECT_EQ(invoice.updatedAt, now);
    // The end of the quotation's validity becomes the due date of the invoice.
    EXPECT_EQ(invoice.dueDate, quotation.validUntil);
    EXPECT_EQ(invoice.contactId, q("con_1"));
    EXPECT_EQ(invoice.customerName, q("Anita Desai"));
    // Sums are carried over as stored, round-off included.
    EXPECT_EQ(invoice.subtotal, 1000);
    EXPECT_EQ(invoice.taxAmount, 50);
    EXPECT_EQ(invoice.discountAmount, 20);
    EXPECT_EQ(invoice.roundOff, 0.4);
    EXPECT_EQ(invoice.totalAmount, 1030.4);
    EXPECT_EQ(invoice.subtotalBasisVersion, 2);
    EXPECT_EQ(invoice.additionalCharges, 0);
    EXPECT_EQ(invoice.reverseChargeTaxAmount, 0);
    EXPECT_EQ(invoice.status, InvoiceStatus::paid);
    EXPECT_EQ(invoice.paymentMethod, q("Cash"));
    // The sale counts as settled at once: the full 1030.4 is paid and 0 remains.
    EXPECT_EQ(invoice.paidAmount, 1030.4);
    EXPECT_EQ(invoice.remainingAmount, 0);
    // The line break after the quotation number is there even when no notes follow it.
    EXPECT_EQ(invoice.notes, q("Converted from Quotation QUO-2401-007\n"));
    EXPECT_FALSE(invoice.isReverseCharge);
    EXPECT_FALSE(invoice.reverseCharge.has_value());
    EXPECT_EQ(invoice.syncStatus, q("local_only"));
    EXPECT_EQ(invoice.syncVersion, 1);
    // The quotation has no source for these optional texts, so they must be unset and not merely
    // empty.
    for (const auto &none : { invoice.paymentStatus, invoice.discountType, invoice.doctorName, invoice.doctorRegNo,
             invoice.doctorId, invoice.customFieldLabel, invoice.customFieldValue, invoice.placeOfSupply,
             invoice.placeOfSupplyStateCode, invoice.placeOfSupplyStateName, invoice.supplierStateCode,
             invoice.supplierStateName, invoice.soldBy, invoice.salespersonId })
        EXPECT_FALSE(none.has_value());
    EXPECT_FALSE(invoice.discountPercent.has_value());
    EXPECT_FALSE(invoice.lastSyncedAt.has_value());
    EXPECT_FALSE(invoice.serverUpdatedAt.has_value());
    EXPECT_FALSE(invoice.deletedAt.has_value());

    // The loop below indexes both lists with one counter, so the sizes have to match before it
    // starts.
    ASSERT_EQ(invoice.items.size(), 2);
    for (qsizetype i = 0; i < invoice.items.size(); ++i) {
        const QuotationItem &from = quotation.items.at(i);
        const InvoiceItem &to = invoice.items.at(i);
        EXPECT_EQ(to.id, from.id);
        // Lines carry this fixed text and not the id of the new invoice.
        EXPECT_EQ(to.invoiceId, q("temp_id"));
        EXPECT_EQ(to.productId, from.productId);
        EXPECT_EQ(to.itemNameSnapshot, from.itemName);
        EXPECT_EQ(to.quantity, from.quantity);
        EXPECT_EQ(to.unit, from.unit);
        EXPECT_EQ(to.unitPrice, from.unitPrice);
        EXPECT_EQ(to.taxRate, from.taxRate);
        EXPECT_EQ(to.taxAmount, from.taxAmount);
        EXPECT_EQ(to.discountAmount, from.discountAmount);
        EXPECT_EQ(to.total, from.total);
        EXPECT_FALSE(to.isTaxInclusive);
        EXPECT_EQ(to.invoiceDiscountAllocation, 0);
        // No taxable amount or tax split is worked out during conversion; the line keeps just its
        // overall taxAmount, and the parts summed below are 0.
        EXPECT_FALSE(to._taxableAmount.has_value());
        EXPECT_EQ(to.cgstAmount + to.sgstAmount + to.utgstAmount + to.igstAmount + to.reverseChargeTaxAmount, 0);
        EXPECT_FALSE(to.secondaryUnit.has_value());
        EXPECT_FALSE(to.conversionRate.has_value());
    }

    // With notes present, they follow the line that names the quotation.
    quotation.notes = q("Delivery by Friday");
    EXPECT_EQ(quotation.toInvoice(q("QUO-2401-007"), now).notes,
        q("Converted from Quotation QUO-2401-007\nDelivery by Friday"));
    // The number passed in is used unchanged, even when it equals the quotation's own number.
    EXPECT_EQ(quotation.toInvoice(q("QUO-2401-007"), now).invoiceNumber, q("QUO-2401-007"));
}

TEST(Quotation, ATaxInclusiveLineKeepsItsBasisIntoTheSale)
{
    // At 18 percent with tax included, a price of 118 holds 100 before tax and 18 tax. Losing the
    // flag would make the sale treat 118 as the price before tax.
    QuotationItem inclusive = line("l1", 1, 118);
    inclusive.taxRate = 18;
    inclusive.isTaxInclusive = true;
    const JsonMap stored = inclusive.toMap();
    // Stored as the number 1, in the same way as the product's flags.
    EXPECT_EQ(stored.at("isTaxInclusive"), 1);
    EXPECT_TRUE(QuotationItem::fromMap(stored).isTaxInclusive);
    EXPECT_TRUE(inclusive.toInvoiceItem().isTaxInclusive);

    // Lines stored without the key, and exclusive ones, stay priced before tax.
    const QuotationItem exclusive = line("l2", 1, 100);
    // The key is left out and not written as 0, so new exclusive lines look the same as lines
    // stored without it, and both read as priced before tax.
    EXPECT_FALSE(exclusive.toMap().contains("isTaxInclusive"));
    JsonMap old = exclusive.toMap();
    EXPECT_FALSE(QuotationItem::fromMap(old).isTaxInclusive);
    EXPECT_FALSE(exclusive.toInvoiceItem().isTaxInclusive);
}
