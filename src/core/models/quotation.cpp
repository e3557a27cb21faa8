// The quotation records.
#include "core/models/quotation.h"

#include "core/models/record_fields.h"

#include <QtCore/QLoggingCategory>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Reads and writes quotations with their lines, translates status names and turns a quotation into
// an invoice. Quotation::fromMap lets linesFrom unpack the JSON text of the lines, each object
// going through QuotationItem::fromMap; Quotation::toMap packs them back into one text column.
// Faults have two outcomes: a bad line costs the quotation its lines and leaves a debug message,
// while a bad number in the header raises RecordFormatError to the caller. Quotation::toInvoice
// copies the header, converts each line with toInvoiceItem and hands the result to
// Invoice::create.
Q_LOGGING_CATEGORY(lcQuotation, "tarvello.records.quotation")

constexpr const char *lineRecord = "quotation line";
constexpr const char *quotationRecord = "quotation";

// Pairs a status with its stored name, so that one table serves both directions of the lookup.
struct StatusName
{
    QuotationStatus status;
    const char *name;
};

// Names here must be lower case, because quotationStatusFromString lower-cases its input before
// comparing. A status added to the enum without an entry here would be written as "open" and so
// lose its meaning on the next read.
constexpr StatusName statusNames[] = {
    { QuotationStatus::open, "open" },
    { QuotationStatus::converted, "converted" },
    { QuotationStatus::expired, "expired" },
    { QuotationStatus::cancelled, "cancelled" },
};

// The lines under `items_json`; any fault in them gives no lines.
QList<QuotationItem> linesFrom(const JsonMap &map)
{
    const JsonMap *stored = fields::valueOf(map, "items_json");
    if (!stored)
        return {};
    // The column holds JSON as text, so even a genuine JSON array stored directly under the key is
    // turned away here.
    if (!stored->is_string()) {
        qCDebug(lcQuotation) << "Quotation::fromMap: items_json is not text; the quotation reads without lines";
        return {};
    }
    // The last argument switches parse exceptions off: malformed text comes back as a discarded
    // value, which the next test catches together with valid JSON that is not an array.
    const JsonMap parsed = JsonMap::parse(stored->get_ref<const std::string &>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) {
        qCDebug(lcQuotation) << "Quotation::fromMap: items_json is not a JSON array; the quotation reads without lines";
        return {};
    }
    QList<QuotationItem> lines;
    // Reading is all or nothing. If the third of five lines is faulty, the two already appended
    // are dropped with the list, so a quotation never shows a partial set of lines beside totals
    // that cover all of them.
    try {
        for (const JsonMap &element : parsed) {
            if (!element.is_object())
                throw RecordFormatError("a quotation line is not an object");
            lines.append(QuotationItem::fromMap(element));
        }
    } catch (const RecordFormatError &error) {
        qCDebug(lcQuotation) << "Quotation::fromMap: unreadable line:" << error.what()
                             << "; the quotation reads without lines";
        return {};
    }
    return lines;
}

} // namespace

QString quotationStatusName(QuotationStatus status)
{
    for (const StatusName &entry : statusNames) {
        if (entry.status == status)
            return QLatin1String(entry.name);
    }
    // Reached only for a value missing from the table; "open" matches the fallback used when
    // reading.
    return QStringLiteral("open");
}

QString quotationStatusText(QuotationStatus status)
{
    return QStringLiteral("QuotationStatus.") + quotationStatusName(status);
}

// Only the bare name is recognised. The prefixed form that quotationStatusText builds matches no
// entry and would read as open, so it must not be what gets stored.
QuotationStatus quotationStatusFromString(const std::optional<QString> &text)
{
    if (!text)
        return QuotationStatus::open;
    const QString name = text->trimmed().toLower();
    for (const StatusName &entry : statusNames) {
        if (name == QLatin1String(entry.name))
            return entry.status;
    }
    return QuotationStatus::open;
}

// Line keys are camelCase, unlike the snake_case columns of the quotation row. A thrown
// RecordFormatError is caught in linesFrom when the line is read as part of a quotation; a direct
// caller has to handle it.
QuotationItem QuotationItem::fromMap(const JsonMap &map)
{
    QuotationItem item;
    item.id = fields::text(map, "id", QString());
    item.productId = fields::text(map, "productId", QString());
    item.itemName = fields::text(map, "itemName", QStringLiteral("Item"));
    // The default of 1 applies only to a missing, null or non-finite quantity; a stored 0 stays 0.
    item.quantity = fields::strictNumber(map, "quantity", lineRecord).value_or(1);
    item.unit = fields::text(map, "unit", QStringLiteral("pcs"));
    item.unitPrice = fields::strictNumber(map, "unitPrice", lineRecord).value_or(0);
    item.purchasePrice = fields::strictNumber(map, "purchasePrice", lineRecord).value_or(0);
    item.taxRate = fields::strictNumber(map, "taxRate", lineRecord).value_or(0);
    item.taxAmount = fields::strictNumber(map, "taxAmount", lineRecord).value_or(0);
    item.discountAmount = fields::strictNumber(map, "discountAmount", lineRecord).value_or(0);
    item.total = fields::strictNumber(map, "total", lineRecord).value_or(0);
    item.hsnCode = fields::text(map, "hsnCode");
    // Only the number 1 sets the flag. A JSON true or the text "1" reads as false, without an
    // error.
    item.isTaxInclusive = fields::isNumberOne(map, "isTaxInclusive");
    return item;
}

JsonMap QuotationItem::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["productId"] = toJson(productId);
    map["itemName"] = toJson(itemName);
    map["quantity"] = fields::numberJson(quantity);
    map["unit"] = toJson(unit);
    map["unitPrice"] = fields::numberJson(unitPrice);
    map["purchasePrice"] = fields::numberJson(purchasePrice);
    map["taxRate"] = fields::numberJson(taxRate);
    map["taxAmount"] = fields::numberJson(taxAmount);
    map["discountAmount"] = fields::numberJson(discountAmount);
    map["total"] = fields::numberJson(total);
    map["hsnCode"] = toJson(hsnCode);
    // Leaving the key out loses nothing, since isNumberOne gives false for an absent key and the
    // line reads back equal.
    if (isTaxInclusive)
        map["isTaxInclusive"] = fields::flagJson(true);
    return map;
}

// The amounts are copied and not worked out again, so the invoice line shows the figures that were
// quoted.
InvoiceItem QuotationItem::toInvoiceItem() const
{
    InvoiceItem line;
    line.id = id;
    line.invoiceId = QStringLiteral("temp_id");
    line.productId = productId;
    line.itemNameSnapshot = itemName;
    line.quantity = quantity;
    line.unit = unit;
    line.unitPrice = unitPrice;
    line.taxRate = taxRate;
    line.taxAmount = taxAmount;
    line.discountAmount = discountAmount;
    line.total = total;
    // This flag has to travel with unitPrice: it tells whether that price already contains the
    // tax, and the same number means something else without it.
    line.isTaxInclusive = isTaxInclusive;
    return line;
}

// One `now` serves as the fallback for both date and created_at, so a row lacking both gets two
// identical times.
Quotation Quotation::fromMap(const JsonMap &map, const QDateTime &now)
{
    Quotation quotation;
    quotation.items = linesFrom(map);
    quotation.id = fields::text(map, "id", QString());
    quotation.userId = fields::text(map, "user_id", QStringLiteral("local_default_user"));
    quotation.quotationNumber = fields::text(map, "quotation_number", QString());
    quotation.date = fields::isoDateTime(map, "date").value_or(now);
    quotation.validUntil = fields::isoDateTime(map, "valid_until");
    quotation.contactId = fields::text(map, "contact_id");
    quotation.customerName = fields::text(map, "customer_name");
    quotation.customerPhone = fields::text(map, "customer_phone");
    quotation.customerEmail = fields::text(map, "customer_email");
    quotation.customerAddress = fields::text(map, "customer_address");
    quotation.subtotal = fields::strictNumber(map, "subtotal", quotationRecord).value_or(0);
    quotation.taxAmount = fields::strictNumber(map, "tax_amount", quotationRecord).value_or(0);
    quotation.discountAmount = fields::strictNumber(map, "discount_amount", quotationRecord).value_or(0);
    quotation.roundOff = fields::strictNumber(map, "round_off", quotationRecord).value_or(0);
    quotation.totalAmount = fields::strictNumber(map, "total_amount", quotationRecord).value_or(0);
    // An absent status needs no default here, because the optional goes straight into
    // quotationStatusFromString, which gives open for nothing.
    quotation.status = quotationStatusFromString(fields::text(map, "status"));
    quotation.convertedInvoiceId = fields::text(map, "converted_invoice_id");
    quotation.convertedInvoiceNumber = fields::text(map, "converted_invoice_number");
    quotation.notes = fields::text(map, "notes");
    quotation.createdAt = fields::isoDateTime(map, "created_at").value_or(now);
    quotation.updatedAt = fields::isoDateTime(map, "updated_at");
    return quotation;
}

JsonMap Quotation::toMap() const
{
    JsonMap lines = JsonMap::array();
    for (const QuotationItem &item : items)
        lines.push_back(item.toMap());

    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["user_id"] = toJson(userId);
    map["quotation_number"] = toJson(quotationNumber);
    map["date"] = fields::dateTimeJson(date);
    map["valid_until"] = fields::dateTimeJson(validUntil);
    map["contact_id"] = toJson(contactId);
    map["customer_name"] = toJson(customerName);
    map["customer_phone"] = toJson(customerPhone);
    map["customer_email"] = toJson(customerEmail);
    map["customer_address"] = toJson(customerAddress);
    map["subtotal"] = fields::numberJson(subtotal);
    map["tax_amount"] = fields::numberJson(taxAmount);
    map["discount_amount"] = fields::numberJson(discountAmount);
    map["round_off"] = fields::numberJson(roundOff);
    map["total_amount"] = fields::numberJson(totalAmount);
    map["status"] = toJson(quotationStatusName(status));
    map["converted_invoice_id"] = toJson(convertedInvoiceId);
    map["converted_invoice_number"] = toJson(convertedInvoiceNumber);
    map["notes"] = toJson(notes);
    // The arguments ask for compact output on one line, non-ASCII characters kept as they are, and
    // malformed UTF-8 replaced. With the default error handler a single bad byte in an item name
    // would make dump throw and the quotation could not be written.
    map["items_json"] = lines.dump(-1, ' ', false, JsonMap::error_handler_t::replace);
    map["created_at"] = fields::dateTimeJson(createdAt);
    map["updated_at"] = fields::dateTimeJson(updatedAt);
    return map;
}

// An unset change means "keep", so this method can set or replace a field but cannot clear the
// invoice number or the update time.
Quotation Quotation::copyWith(const QuotationChanges &changes) const
{
    Quotation copy = *this;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.convertedInvoiceNumber)
        copy.convertedInvoiceNumber = changes.convertedInvoiceNumber;
    if (changes.updatedAt)
        copy.updatedAt = changes.updatedAt;
    return copy;
}

bool Quotation::isExpired(const QDateTime &now) const
{
    // Converted and cancelled quotations are settled and cannot lapse, and one without a validity
    // date stays good indefinitely.
    if (status == QuotationStatus::converted || status == QuotationStatus::cancelled || !validUntil)
        return false;
    // At exactly validUntil the quotation still stands; it lapses just after.
    return now > *validUntil;
}

// The quotation itself is left untouched; marking it converted is a separate step through
// copyWith. Of the party only the contact id and the name are carried over, not phone, email or
// address.
Invoice Quotation::toInvoice(const QString &invoiceNumber, const QDateTime &now) const
{
    Invoice invoice;
    // The id depends on `now` alone: midnight UTC on 1 January 2024 gives inv_1704067200000.
    // Passing a fixed time therefore makes the result repeatable.
    invoice.id = QStringLiteral("inv_") + QString::number(now.toMSecsSinceEpoch());
    invoice.userId = userId;
    invoice.invoiceNumber = invoiceNumber;
    invoice.date = now;
    invoice.createdAt = now;
    invoice.updatedAt = now;
    invoice.dueDate = validUntil;
    invoice.contactId = contactId;
    invoice.customerName = customerName;
    invoice.subtotal = subtotal;
    invoice.taxAmount = taxAmount;
    invoice.discountAmount = discountAmount;
    invoice.roundOff = roundOff;
    invoice.totalAmount = totalAmount;
    invoice.subtotalBasisVersion = 2;
    invoice.additionalCharges = 0;
    invoice.reverseChargeTaxAmount = 0;
    // Status, paidAmount and remainingAmount describe one fact together. A change that lets the
    // invoice start unpaid has to alter all three, or the balance contradicts the status.
    invoice.status = InvoiceStatus::paid;
    invoice.paymentMethod = QStringLiteral("Cash");
    invoice.paidAmount = totalAmount;
    invoice.remainingAmount = 0;
    // The line break is written even when the quotation has no notes, so the text then ends with
    // it.
    invoice.notes
        = QStringLiteral("Converted from Quotation ") + quotationNumber + QLatin1Char('\n') + notes.value_or(QString());
    for (const QuotationItem &item : items)
        invoice.items.append(item.toInvoiceItem());
    invoice.isReverseCharge = false;
    invoice.syncStatus = QStringLiteral("local_only");
    invoice.syncVersion = 1;
    // This comes last because create is given the finished draft, lines included, and what it
    // returns is the result.
    return Invoice::create(invoice);
}

} // namespace tarvello
