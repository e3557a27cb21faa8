// The sale records and their map forms.
#include "core/models/invoice.h"

#include "core/services/gst_tax_calculator.h"
#include "core/utils/date_text.h"
#include "core/utils/record_format_error.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>

namespace tarvello {

namespace {

// Reads stored sale rows into invoices and their lines, writes them back as maps, and works out
// the GST split of bills that carry none. Reading insists on the identifying texts and derives
// missing tax, totals and payment figures from the ones present. The lines travel separately: they
// are read first and passed to Invoice::fromMap, and Invoice::toMap does not write them.
// withReconciledTaxBreakdown takes a stored taxable amount on a line as the sign that the split
// exists, and otherwise returns a copy with new line figures.
struct StatusName
{
    InvoiceStatus status;
    // Kept in lower case with underscores, the form to which invoiceStatusFromString brings its
    // input before comparing.
    const char *name;
};

// Declaration order: the first name that matches wins.
constexpr StatusName statusNames[] = {
    { InvoiceStatus::draft, "draft" },
    { InvoiceStatus::pending, "pending" },
    { InvoiceStatus::confirmed, "confirmed" },
    { InvoiceStatus::paid, "paid" },
    { InvoiceStatus::partially_paid, "partially_paid" },
    { InvoiceStatus::unpaid, "unpaid" },
    { InvoiceStatus::overdue, "overdue" },
    { InvoiceStatus::cancelled, "cancelled" },
};

// True even when the key holds null, which lets Invoice::fromMap tell a column that exists from
// one that does not.
bool has(const JsonMap &map, const char *key)
{
    return map.is_object() && map.contains(key);
}

// Treats null like a missing key. The presence test comes first because at() throws for a key that
// is not there.
bool hasValue(const JsonMap &map, const char *key)
{
    return has(map, key) && !map.at(key).is_null();
}

// The flag columns: true for the number 1, true, and (where `textOne` allows) the text "1".
bool isOne(const JsonMap &map, const char *key, bool textOne)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    if (it == map.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // Both 1 and 1.0 count as set; any other number, such as 2, does not.
    if (it->is_number())
        return it->get<double>() == 1.0;
    if (textOne && it->is_string())
        return it->get<std::string>() == "1";
    return false;
}

// A missing date and an unreadable one both come back empty, leaving the fallback to the caller.
std::optional<QDateTime> readDateTime(const JsonMap &map, const char *key)
{
    const auto text = readOptionalString(map, key);
    return text ? parseIsoDateTime(*text) : std::nullopt;
}

// Empty text is accepted; only a missing key or a value of another kind throws. `record` names the
// kind of row in the message.
QString requiredText(const JsonMap &map, const char *key, const char *record)
{
    if (map.is_object()) {
        const auto it = map.find(key);
        if (it != map.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    throw RecordFormatError(std::string(record) + " row has no text under \"" + key + "\"");
}

JsonMap dateOrNull(const std::optional<QDateTime> &value)
{
    return value ? toJson(isoDateTimeText(*value)) : JsonMap(nullptr);
}

// Keeps a stored zero apart from "not given", which becomes null.
JsonMap numberOrNull(const std::optional<double> &value)
{
    return value ? JsonMap(*value) : JsonMap(nullptr);
}

// Returns a reference to one of its arguments, so both must outlive the use of the result. Empty
// text counts as present and wins over `b`.
const std::optional<QString> &firstPresent(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a ? a : b;
}

// A value outside the range of int gives the fallback, not a wrapped number: 3000000000 with
// fallback 1 reads as 1.
int readSmallInt(const JsonMap &map, const char *key, int fallback)
{
    const qint64 value = readInt(map, key, fallback);
    return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : fallback;
}

// quantity × price − line discount: the line's value before the bill discount.
double lineBase(const InvoiceItem &item)
{
    return item.quantity * item.unitPrice - item.discountAmount;
}

// The base without tax: a tax-inclusive price has its tax taken out.
double lineBaseWithoutTax(const InvoiceItem &item)
{
    // Two pieces at 118 with 18% tax included have a base of 236, and 236 / 1.18 = 200 is the
    // value without tax. At rate zero there is nothing to take out.
    const double base = lineBase(item);
    if (item.isTaxInclusive && item.taxRate > 0)
        return base / (1.0 + item.taxRate / 100.0);
    return base;
}

} // namespace

// A status missing from the table is named "pending", the same fallback as in the opposite
// direction.
QString invoiceStatusName(InvoiceStatus status)
{
    for (const StatusName &entry : statusNames) {
        if (entry.status == status)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("pending");
}

QString toString(InvoiceStatus status)
{
    return QStringLiteral("InvoiceStatus.") + invoiceStatusName(status);
}

// Forgives case, surrounding blanks and hyphens: " Partially-Paid " becomes "partially_paid".
// Empty or unknown text reads as pending and raises no error.
InvoiceStatus invoiceStatusFromString(const QString &text)
{
    const QString wanted = text.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const StatusName &entry : statusNames) {
        if (wanted == QLatin1String(entry.name))
            return entry.status;
    }
    return InvoiceStatus::pending;
}

// ---- InvoiceItem ----

double InvoiceItem::taxableAmount() const
{
    // A stored amount wins even when it is zero, because the test is for presence and not for
    // value.
    if (_taxableAmount)
        return *_taxableAmount;
    const double base = lineBaseWithoutTax(*this);
    // A base of 200 with 20 of the bill discount gives 180. A share larger than the base gives 0,
    // so the discount cannot turn the line negative.
    if (invoiceDiscountAllocation > 0)
        return std::max(0.0, base - invoiceDiscountAllocation);
    return base;
}

// Replaces the whole tax split at once, so a part left out of `split` takes that struct's default
// and not the line's old value. The line's tax amount and total are kept.
InvoiceItem InvoiceItem::copyWith(const InvoiceItemTaxSplit &split) const
{
    InvoiceItem copy = *this;
    // Without a given amount, this asks the original line, whose old discount share still applies,
    // and not the copy. Either way the copy ends up with a stored amount, which marks it as
    // already split.
    copy._taxableAmount = split.taxableAmount ? *split.taxableAmount : taxableAmount();
    copy.invoiceDiscountAllocation = split.invoiceDiscountAllocation;
    copy.cgstAmount = split.cgstAmount;
    copy.sgstAmount = split.sgstAmount;
    copy.utgstAmount = split.utgstAmount;
    copy.igstAmount = split.igstAmount;
    copy.reverseChargeTaxAmount = split.reverseChargeTaxAmount;
    return copy;
}

JsonMap InvoiceItem::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["invoice_id"] = toJson(invoiceId);
    map["product_id"] = toJson(productId);
    map["item_name_snapshot"] = toJson(itemNameSnapshot);
    map["quantity"] = quantity;
    map["unit"] = toJson(unit);
    map["unit_price"] = unitPrice;
    map["tax_rate"] = taxRate;
    map["tax_amount"] = taxAmount;
    map["discount_amount"] = discountAmount;
    map["total"] = total;
    // Written as 1 or 0, which isOne reads back.
    map["is_tax_inclusive"] = isTaxInclusive ? 1 : 0;
    map["invoice_discount_allocation"] = invoiceDiscountAllocation;
    // Goes through the method, so the row gets a computed amount even when the line held none.
    // Read back, such a line counts as having a stored one.
    map["taxable_amount"] = taxableAmount();
    map["cgst_amount"] = cgstAmount;
    map["sgst_amount"] = sgstAmount;
    map["utgst_amount"] = utgstAmount;
    map["igst_amount"] = igstAmount;
    map["reverse_charge_tax_amount"] = reverseChargeTaxAmount;
    return map;
}

// Quantity, price, rate and discount are read first, because the tax-inclusive flag, the tax and
// the total may all have to be derived from them, in that order.
InvoiceItem InvoiceItem::fromMap(const JsonMap &map)
{
    InvoiceItem item;
    item.id = requiredText(map, "id", "Invoice line");
    item.invoiceId = requiredText(map, "invoice_id", "Invoice line");
    // Only text under "product_id" is taken; with null or another kind there, "item_id" must
    // supply the text or the row is refused.
    if (map.is_object() && map.contains("product_id") && map.at("product_id").is_string())
        item.productId = requiredText(map, "product_id", "Invoice line");
    else
        item.productId = requiredText(map, "item_id", "Invoice line");

    item.itemNameSnapshot = readString(map, "item_name_snapshot", QStringLiteral("Item"));
    item.quantity = readDouble(map, "quantity");
    item.unit = readString(map, "unit", QStringLiteral("pcs"));
    item.secondaryUnit = readOptionalString(map, "secondary_unit");
    item.conversionRate = readOptionalDouble(map, "conversion_rate");
    item.unitPrice = readDouble(map, "unit_price");
    item.taxRate = readDouble(map, "tax_rate");
    // "discount" is used only when "discount_amount" gives no number; a stored zero in the latter
    // stands.
    item.discountAmount = readOptionalDouble(map, "discount_amount").value_or(readDouble(map, "discount"));

    const double base = lineBase(item);
    const std::optional<double> storedTotal = readOptionalDouble(map, "total");
    const std::optional<double> storedTax = readOptionalDouble(map, "tax_amount");

    // An explicit flag ends the question; the amounts are compared only for rows that lack it.
    if (hasValue(map, "is_tax_inclusive")) {
        item.isTaxInclusive = isOne(map, "is_tax_inclusive", true);
    } else if (item.taxRate > 0 && storedTotal) {
        // Older rows did not say: a total equal to the base means the price held the
        // tax; a total that adds the stored tax to the base means it did not.
        const double tax = storedTax.value_or(0.0);
        // At 18%, 2 × 118 with a total of 236 equals its base, so the price held the tax. For 2 ×
        // 100 with tax 36 and total 236 the gap is 36, and 36 + 200 - 236 = 0 leaves the flag
        // false. The tolerance of 0.05 absorbs rounding.
        if (std::abs(*storedTotal - base) < 0.05)
            item.isTaxInclusive = true;
        else
            item.isTaxInclusive = tax > 0.01 && tax + base - *storedTotal > 0.05;
    }

    // Stored tax is kept as it is. Otherwise 18% on an exclusive base of 200 gives 36, and an
    // inclusive base of 236 gives 236 - 236 / 1.18 = 36.
    if (storedTax)
        item.taxAmount = *storedTax;
    else if (!item.isTaxInclusive)
        item.taxAmount = item.taxRate / 100.0 * base;
    else if (item.taxRate > 0)
        item.taxAmount = base - base / (1.0 + item.taxRate / 100.0);

    // An inclusive base already contains the tax, so adding it again would count it twice.
    item.total = storedTotal ? *storedTotal : (item.isTaxInclusive ? base : base + item.taxAmount);

    item.invoiceDiscountAllocation = readDouble(map, "invoice_discount_allocation");
    // Stays empty when the row has none, so that taxableAmount() computes it and
    // withReconciledTaxBreakdown can tell that the split is missing.
    item._taxableAmount = readOptionalDouble(map, "taxable_amount");
    item.cgstAmount = readDouble(map, "cgst_amount");
    item.sgstAmount = readDouble(map, "sgst_amount");
    item.utgstAmount = readDouble(map, "utgst_amount");
    item.igstAmount = readDouble(map, "igst_amount");
    item.reverseChargeTaxAmount = readDouble(map, "reverse_charge_tax_amount");
    return item;
}

// ---- Invoice ----

Invoice Invoice::create(Invoice fields)
{
    // The copy goes one way: a state name given without a place of supply does not fill the latter
    // here.
    if (!fields.placeOfSupplyStateName)
        fields.placeOfSupplyStateName = fields.placeOfSupply;
    // An explicit choice wins, so a `reverseCharge` of false clears `isReverseCharge`. When
    // neither says yes, the optional stays empty.
    if (fields.reverseCharge)
        fields.isReverseCharge = *fields.reverseCharge;
    else if (fields.isReverseCharge)
        fields.reverseCharge = true;
    return fields;
}

JsonMap Invoice::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["user_id"] = toJson(userId);
    map["invoice_number"] = toJson(invoiceNumber);
    map["date"] = toJson(isoDateTimeText(date));
    map["due_date"] = dateOrNull(dueDate);
    map["contact_id"] = toJson(contactId);
    map["customer_name"] = toJson(customerName);
    map["subtotal"] = subtotal;
    map["subtotal_basis_version"] = subtotalBasisVersion;
    map["tax_amount"] = taxAmount;
    map["discount_amount"] = discountAmount;
    map["discount_type"] = toJson(discountType);
    map["discount_percent"] = numberOrNull(discountPercent);
    map["additional_charges"] = additionalCharges;
    map["round_off"] = roundOff;
    map["total_amount"] = totalAmount;
    map["paid_amount"] = paidAmount;
    map["remaining_amount"] = remainingAmount;
    map["status"] = toJson(invoiceStatusName(status));
    map["payment_method"] = toJson(paymentMethod);
    // A payment status that was never set is derived from the bill's status: only a paid bill
    // gives "paid", so a partially paid one is written as "unpaid".
    map["payment_status"] = toJson(
        paymentStatus.value_or(status == InvoiceStatus::paid ? QStringLiteral("paid") : QStringLiteral("unpaid")));
    map["notes"] = toJson(notes);
    map["doctor_name"] = toJson(doctorName);
    map["doctor_reg_no"] = toJson(doctorRegNo);
    map["doctor_id"] = toJson(doctorId);
    map["custom_field_label"] = toJson(customFieldLabel);
    map["custom_field_value"] = toJson(customFieldValue);
    // The place and the state name stand in for each other, so a bill that knows just one of them
    // fills both columns.
    map["place_of_supply"] = toJson(firstPresent(placeOfSupply, placeOfSupplyStateName));
    map["place_of_supply_state_code"] = toJson(placeOfSupplyStateCode);
    map["place_of_supply_state_name"] = toJson(firstPresent(placeOfSupplyStateName, placeOfSupply));
    map["supplier_state_code"] = toJson(supplierStateCode);
    map["supplier_state_name"] = toJson(supplierStateName);
    map["is_reverse_charge"] = isReverseCharge ? 1 : 0;
    map["reverse_charge"] = reverseCharge.value_or(isReverseCharge) ? 1 : 0;
    map["reverse_charge_tax_amount"] = reverseChargeTaxAmount;
    map["sold_by"] = toJson(soldBy);
    map["salesperson_id"] = toJson(salespersonId);
    map["created_at"] = toJson(isoDateTimeText(createdAt));
    map["updated_at"] = toJson(isoDateTimeText(updatedAt));
    map["sync_status"] = toJson(syncStatus);
    map["sync_version"] = syncVersion;
    map["last_synced_at"] = dateOrNull(lastSyncedAt);
    map["server_updated_at"] = dateOrNull(serverUpdatedAt);
    map["deleted_at"] = dateOrNull(deletedAt);
    return map;
}

Invoice Invoice::fromMap(const JsonMap &map, const QList<InvoiceItem> &items)
{
    // The clock is read once, so a row with neither creation date nor bill date gets the same
    // moment for both.
    const QDateTime now = QDateTime::currentDateTime();
    Invoice invoice;
    invoice.id = requiredText(map, "id", "Invoice");
    invoice.invoiceNumber = requiredText(map, "invoice_number", "Invoice");
    invoice.userId = readString(map, "user_id", QStringLiteral("local_default_user"));

    invoice.createdAt = readDateTime(map, "created_at").value_or(now);
    invoice.date = readDateTime(map, "date").value_or(now);
    // Depends on the creation time set above, which is why that one is read first.
    invoice.updatedAt = readDateTime(map, "updated_at").value_or(invoice.createdAt);
    invoice.dueDate = readDateTime(map, "due_date");
    invoice.lastSyncedAt = readDateTime(map, "last_synced_at");
    invoice.serverUpdatedAt = readDateTime(map, "server_updated_at");
    invoice.deletedAt = readDateTime(map, "deleted_at");

    // Read before the amounts because `paid` decides the fallbacks for the paid, remaining and
    // payment status fields further down.
    invoice.status = invoiceStatusFromString(readString(map, "status"));
    const bool paid = invoice.status == InvoiceStatus::paid;

    invoice.totalAmount = readDouble(map, "total_amount");
    invoice.subtotal = readDouble(map, "subtotal");
    invoice.taxAmount = readDouble(map, "tax_amount");
    invoice.additionalCharges = readDouble(map, "additional_charges");
    invoice.roundOff = readDouble(map, "round_off");
    if (!hasValue(map, "additional_charges")) {
        // Rows from before the column: what the total holds beyond subtotal and tax is
        // a round-off when it is at most half a rupee, else additional charges.
        const double gap = invoice.totalAmount - (invoice.subtotal + invoice.taxAmount);
        // With subtotal 1000 and tax 180, a total of 1200 leaves 20 as additional charges, while
        // 1180.40 leaves 0.40 and 1179.60 leaves -0.40 as round-off, replacing the value read
        // above.
        if (gap > 0.5)
            invoice.additionalCharges = gap;
        else if (std::abs(gap) <= 0.5)
            invoice.roundOff = gap;
    }

    // Either column is enough to set the flag, but the text "1" counts only under
    // "is_reverse_charge".
    const bool reverse = isOne(map, "is_reverse_charge", true) || isOne(map, "reverse_charge", false);
    invoice.isReverseCharge = reverse;
    // Tests for the key and not its value: a column holding null gives a definite false, and only
    // a row without both columns leaves the optional empty.
    if (has(map, "is_reverse_charge") || has(map, "reverse_charge"))
        invoice.reverseCharge = reverse;

    invoice.contactId = readOptionalString(map, "contact_id");
    // "customer_id" is consulted only when "contact_id" gave nothing.
    if (!invoice.contactId)
        invoice.contactId = readOptionalString(map, "customer_id");
    invoice.customerName = readOptionalString(map, "customer_name");
    invoice.discountType = readOptionalString(map, "discount_type");
    invoice.paymentMethod = readOptionalString(map, "payment_method");
    invoice.notes = readOptionalString(map, "notes");
    invoice.doctorName = readOptionalString(map, "doctor_name");
    invoice.doctorRegNo = readOptionalString(map, "doctor_reg_no");
    invoice.doctorId = readOptionalString(map, "doctor_id");
    invoice.customFieldLabel = readOptionalString(map, "custom_field_label");
    invoice.customFieldValue = readOptionalString(map, "custom_field_value");
    invoice.soldBy = readOptionalString(map, "sold_by");
    invoice.salespersonId = readOptionalString(map, "salesperson_id");

    invoice.subtotalBasisVersion = readSmallInt(map, "subtotal_basis_version", 1);
    invoice.syncVersion = readSmallInt(map, "sync_version", 1);
    invoice.discountAmount = readDouble(map, "discount_amount");
    invoice.reverseChargeTaxAmount = readDouble(map, "reverse_charge_tax_amount");
    invoice.discountPercent = readOptionalDouble(map, "discount_percent");

    // Without stored figures, a paid bill of 500 reads as 500 paid and 0 remaining, and a bill in
    // any other status as 0 paid and 500 remaining.
    invoice.paidAmount = readOptionalDouble(map, "paid_amount").value_or(paid ? invoice.totalAmount : 0.0);
    invoice.remainingAmount = readOptionalDouble(map, "remaining_amount").value_or(paid ? 0.0 : invoice.totalAmount);
    invoice.paymentStatus = readOptionalString(map, "payment_status");
    if (!invoice.paymentStatus)
        invoice.paymentStatus = paid ? QStringLiteral("paid") : QStringLiteral("unpaid");

    // Both keys are read before either member is set, so each member prefers its own column and
    // borrows the other only when that is absent.
    const auto placeKey = readOptionalString(map, "place_of_supply");
    const auto placeNameKey = readOptionalString(map, "place_of_supply_state_name");
    invoice.placeOfSupply = firstPresent(placeKey, placeNameKey);
    invoice.placeOfSupplyStateName = firstPresent(placeNameKey, placeKey);
    invoice.placeOfSupplyStateCode = readOptionalString(map, "place_of_supply_state_code");
    invoice.supplierStateCode = readOptionalString(map, "supplier_state_code");
    invoice.supplierStateName = readOptionalString(map, "supplier_state_name");

    invoice.syncStatus = readString(map, "sync_status", QStringLiteral("local_only"));
    // The lines are taken as given; their invoice ids are not compared with this bill's id.
    invoice.items = items;
    return invoice;
}

// Swaps the lines only. The bill's subtotal, tax and total are not recalculated from the new ones.
Invoice Invoice::copyWith(const QList<InvoiceItem> &newItems) const
{
    Invoice copy = *this;
    copy.items = newItems;
    return copy;
}

// A paid status settles the question whatever amount remains; otherwise the amount alone decides,
// with 0.001 allowed for rounding residue.
bool Invoice::isUdhar() const
{
    // Written so that a remaining amount that is not a number counts as owed.
    return status != InvoiceStatus::paid && !(remainingAmount <= 0.001);
}

Invoice Invoice::withReconciledTaxBreakdown() const
{
    if (items.isEmpty())
        return *this;
    // One line with a stored amount or a discount share is enough to leave the whole bill alone;
    // splitting again would spread the bill discount a second time.
    for (const InvoiceItem &item : items) {
        if (item._taxableAmount || item.invoiceDiscountAllocation > 0)
            return *this;
    }

    QList<GstTaxLineInput> inputs;
    inputs.reserve(items.size());
    double gross = 0.0;
    double net = 0.0;
    // Tax applies if the bill or at least one line shows it. A rated, tax-inclusive line is enough
    // even with no tax recorded, since its price contains some.
    bool applyTax = taxAmount > 0.001;
    for (const InvoiceItem &item : items) {
        const double base = lineBaseWithoutTax(item);
        // Appended in the order of the lines, because the results are matched back by position.
        inputs.append({ base, item.taxRate });
        gross += lineBase(item);
        net += base;
        if (item.taxAmount > 0.001 || (item.taxRate > 0 && item.isTaxInclusive))
            applyTax = true;
    }

    // The bill discount was taken off prices that held tax; spread only its share of
    // the values without tax.
    double discount = discountAmount;
    // With a gross of 236, a net of 200 and a discount of 23.60, the share is 23.60 × 200 / 236 =
    // 20. When the two sums agree no price held tax, and the discount is spread whole. The tests
    // for positive sums also rule out a division by zero.
    if (gross > 0 && net > 0 && std::abs(gross - net) > 0.01)
        discount = discountAmount * net / gross;

    // State codes the bill does not have are passed as empty text.
    const GstInvoiceTaxBreakdown breakdown
        = GstInvoiceTaxBreakdown::calculate(inputs, placeOfSupplyStateCode.value_or(QString()),
            reverseCharge.value_or(false), supplierStateCode.value_or(QString()), applyTax, discount);

    QList<InvoiceItem> reconciled;
    reconciled.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The bounds check gives a line without a matching result a default breakdown, so no
        // access runs past the end.
        const GstLineTaxBreakdown line = i < breakdown.lines.size() ? breakdown.lines[i] : GstLineTaxBreakdown {};
        // copyWith stores a taxable amount on each line, so calling this method on the result
        // returns it unchanged.
        reconciled.append(items[i].copyWith({ .taxableAmount = line.taxableAmount,
            .invoiceDiscountAllocation = line.invoiceDiscountAllocation,
            .cgstAmount = line.cgstAmount,
            .sgstAmount = line.sgstAmount,
            .utgstAmount = line.utgstAmount,
            .igstAmount = line.igstAmount,
            .reverseChargeTaxAmount = line.reverseChargeTaxAmount }));
    }
    return copyWith(reconciled);
}

} // namespace tarvello
