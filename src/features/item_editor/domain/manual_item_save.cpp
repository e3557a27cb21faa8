// The records one save of the item form writes.
#include "features/item_editor/domain/manual_item_save.h"

#include "core/models/unit_definition.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"

#include <algorithm>

namespace tarvello::manual_item {

namespace {

// Turns the typed state of the item form into the records a save needs, and writes none of them
// itself: ids, the time and the vendor decision all come in as arguments. An add builds a product,
// whose id and name a supplier bill then takes over; an edit builds a changed copy of the stored
// product and reports a stock difference separately. Both roads share the same small reading rules
// for price, minimum stock, batch and wholesale, so a rule changed here changes both. Text that
// cannot be read as a number counts as 0, which is why an unreadable price cannot be told from a
// typed 0 further down.
double numberOf(const QString &text)
{
    return AddItemDialogState::readNumber(text).value_or(0);
}

// Blank text becomes nothing instead of an empty string, so optional fields are either absent or
// hold trimmed, non-empty text.
std::optional<QString> textOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString blankless(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

} // namespace

// A selling price of 0, below 0 or unreadable gives way to the MRP: a blank price with MRP 50
// yields 50. When the MRP cannot be read either, the result is 0.
double sellingPrice(const AddItemDialogState &state)
{
    const double selling = numberOf(state.sellingPriceController);
    return selling > 0 ? selling : numberOf(state.mrpController);
}

qint64 minimumStock(const AddItemDialogState &state)
{
    bool whole = false;
    // Whole numbers only: "12" gives 12 and a typed "0" stays 0, while "2.5" fails to parse and
    // falls back to 5 just as a blank field does.
    const qint64 level = state.minStockController.trimmed().toLongLong(&whole);
    return whole ? level : 5;
}

std::optional<QString> batchOf(const AddItemDialogState &state)
{
    if (std::optional<QString> imei = textOrNone(state.imeiController))
        return imei;
    return textOrNone(state.batchNumberController);
}

// One of three signs is enough: the switch, the grocery category, or text in the wholesale price
// field. Text counts even when it is no number, and the price is then stored as 0.
bool wholesaleOn(const AddItemDialogState &state)
{
    return state.enableWholesale || state.config().category() == BusinessCategory::grocery
        || !state.wholesalePriceController.trimmed().isEmpty();
}

QSet<QString> codesInUse(const QList<Product> &products, const std::optional<QString> &excludedId,
    const std::function<bool(const QString &)> &keep)
{
    QSet<QString> codes;
    for (const Product &product : products) {
        // The excluded product is skipped whole, so an item being edited does not clash with its
        // own codes.
        if (excludedId && product.id == *excludedId)
            continue;
        // Pointers spare a copy of each optional string. `keep` sees the code already trimmed, and
        // the set folds a product whose barcode and SKU are equal into one entry; case is left
        // alone, so "ab1" and "AB1" stay two codes.
        for (const std::optional<QString> *code : { &product.barcode, &product.sku })
            if (const QString trimmed = blankless(*code); !trimmed.isEmpty() && (!keep || keep(trimmed)))
                codes.insert(trimmed);
    }
    return codes;
}

namespace {

std::optional<QString> subUnitOf(const AddItemDialogState &state)
{
    const std::optional<QString> unit = state.secondaryUnit();
    if (!unit)
        return std::nullopt;
    return UnitCatalog::normalize(*unit);
}

// A service (the services variant of the form, or a unit such as a job or a visit) keeps
// no stock: it is never out of stock and its sales move none.
bool keepsStock(const AddItemDialogState &state)
{
    // In pharmacy mode the category is not consulted, so only a unit of the service dimension can
    // turn stock keeping off there. A unit the catalogue does not know counts as a stocked one.
    const bool servicesVariant = !state.isPharmacyMode() && state.config().category() == BusinessCategory::services;
    const UnitDefinition *unit = UnitCatalog::find(state.selectedUnit);
    return !servicesVariant && !(unit && unit->dimension == UnitDimension::service);
}

} // namespace

Product newProduct(
    const AddItemDialogState &state, const QString &code, bool supplierRoad, const QString &id, const QDateTime &now)
{
    Product product;
    product.id = id;
    product.name = state.nameController.trimmed();
    // One code fills both SKU and barcode; a blank code leaves both empty.
    product.sku = textOrNone(code);
    product.barcode = textOrNone(code);
    product.category = textOrNone(state.categoryController);
    product.brand = textOrNone(state.brandController);
    product.description = textOrNone(state.descriptionController);
    product.unit = state.selectedUnit;
    product.tags = state.buildProductTags();
    product.purchasePrice = numberOf(state.purchasePriceController);
    product.sellingPrice = sellingPrice(state);
    product.mrp = numberOf(state.mrpController);
    product.taxRate = state.gstRate;
    if (state.expiryDate)
        product.expiryDate = QDateTime(*state.expiryDate, QTime(0, 0));
    product.minStock = minimumStock(state);
    // On the supplier road the quantity is carried by the bill line, so putting it here as well
    // would state the same stock twice.
    product.currentStock = supplierRoad ? 0 : state.stockQuantity();
    product.createdAt = now;
    product.updatedAt = now;
    const bool wholesale = wholesaleOn(state);
    product.wholesalePrice = wholesale ? numberOf(state.wholesalePriceController) : 0;
    product.minWholesaleQty = wholesale ? numberOf(state.minWholesaleQtyController) : 0;
    const std::optional<QString> subUnit = subUnitOf(state);
    const double conversion = numberOf(state.conversionRateController);
    // A pack needs the switch, a sub unit and a conversion above 1. With 12 typed the product
    // keeps the unit and rate 12; with 1, 0 or unreadable text it gets no secondary unit and rate
    // 1, so the two fields always agree.
    const bool pack = state.enableSecondaryUnit && subUnit && conversion > 1;
    product.secondaryUnit = pack ? subUnit : std::nullopt;
    product.conversionRate = pack ? conversion : 1;
    product.batchNumber = batchOf(state);
    product.trackStock = keepsStock(state);
    return product;
}

Product editedProduct(const AddItemDialogState &state, const QString &code, const QDateTime &now)
{
    // The state must hold a product to edit, since it is dereferenced unchecked; stockChange()
    // tests for it, this function does not.
    const Product &stored = *state.productToEdit();
    ProductChanges changes;
    changes.name = state.nameController.trimmed();
    // The codes are put into the changes only when something was typed, and then both together, as
    // on an add.
    if (const std::optional<QString> typed = textOrNone(code)) {
        changes.sku = typed;
        changes.barcode = typed;
    }
    changes.brand = textOrNone(state.brandController);
    changes.category = textOrNone(state.categoryController);
    changes.description = textOrNone(state.descriptionController);
    changes.unit = state.selectedUnit;
    changes.purchasePrice = numberOf(state.purchasePriceController);
    changes.mrp = numberOf(state.mrpController);
    changes.sellingPrice = sellingPrice(state);
    const bool wholesale = wholesaleOn(state);
    changes.wholesalePrice = wholesale ? numberOf(state.wholesalePriceController) : 0;
    changes.minWholesaleQty = wholesale ? numberOf(state.minWholesaleQtyController) : 0;
    // An edit never changes the pack conversion.
    changes.secondaryUnit = stored.secondaryUnit;
    changes.conversionRate = stored.conversionRate;
    changes.batchNumber = batchOf(state);
    changes.minStock = minimumStock(state);
    if (state.expiryDate)
        changes.expiryDate = QDateTime(*state.expiryDate, QTime(0, 0));
    changes.taxRate = state.gstRate;
    changes.tags = state.buildProductTags();
    Product edited = stored.copyWith(changes, now);
    // Stock keeping is worked out again from the form after the copy, because it is not among the
    // changes handed to copyWith(); switching the unit to a service therefore takes effect on an
    // edit too.
    edited.trackStock = keepsStock(state);
    return edited;
}

std::optional<double> stockChange(const AddItemDialogState &state)
{
    if (!state.productToEdit())
        return std::nullopt;
    const Product &stored = *state.productToEdit();
    // The text is compared before any arithmetic, so an untouched field reports no change even if
    // its displayed text would not read back as exactly the stored number.
    if (state.stockController.trimmed() == AddItemDialogState::priceText(stored.currentStock))
        return std::nullopt;
    // A stored stock below 0 counts as 0 here. With 12 stored and 15 typed the change is 3; with
    // 15 stored and 12 typed it is -3.
    const double change = state.stockQuantity() - std::max(0.0, stored.currentStock);
    if (change == 0)
        return std::nullopt;
    return change;
}

SupplierPurchase supplierPurchase(const AddItemDialogState &state, const Product &product, const VendorDecision &vendor,
    const PurchaseIds &ids, const QDateTime &now)
{
    SupplierPurchase purchase;
    const double quantity = state.stockQuantity();
    const PurchaseAmounts amounts = state.purchaseAmounts(quantity);
    const double paid = state.paidAmount();
    const qint64 totalPaise = rupeesToPaise(amounts.total);
    // The rest is worked out in whole paise to keep floating point residue out of it. The clamp
    // turns an overpayment into 0 and a negative payment into the full total; it needs a total
    // that is not negative, as std::clamp requires ordered bounds.
    const qint64 remainingPaise = std::clamp<qint64>(totalPaise - rupeesToPaise(paid), 0, totalPaise);
    // Either a chosen vendor or a new one must be present: without a chosen one, the new one is
    // dereferenced unchecked.
    const Contact &party = vendor.chosen ? *vendor.chosen : *vendor.newVendor;
    // A bill without a number gets one from the clock in milliseconds, so the reference is never
    // blank.
    const QString reference = state.supplierBillNumberController.trimmed().isEmpty()
        ? QStringLiteral("MAN-") + QString::number(now.toMSecsSinceEpoch())
        : state.supplierBillNumberController.trimmed();

    JsonMap bill = JsonMap::object();
    bill["id"] = ids.purchaseId.toStdString();
    bill["supplier_id"] = party.id.toStdString();
    bill["supplier_name"] = party.name.toStdString();
    bill["reference_number"] = reference.toStdString();
    bill["date"] = isoDateTimeText(state.supplierBillDate).toStdString();
    bill["subtotal"] = amounts.subtotal;
    bill["tax_amount"] = amounts.tax;
    bill["cgst_amount"] = amounts.cgst;
    bill["sgst_amount"] = amounts.sgst;
    bill["total_amount"] = amounts.total;
    bill["paid_amount"] = paid;
    bill["remaining_amount"] = paiseToRupees(remainingPaise);
    // A rest of one paisa still counts as settled. For a total of 100.00, paying 99.99 gives
    // "paid", 40 gives "partial" and 0 gives "unpaid".
    bill["status"] = remainingPaise <= 1 ? "paid" : (paid > 0 ? "partial" : "unpaid");
    bill["payment_method"] = paid > 0 ? state.paymentMethod.toStdString() : std::string("Credit / Udhar");
    bill["payment_reference"] = state.paymentReferenceController.trimmed().toStdString();
    bill["payment_note"] = "Manual item entry supplier payment";
    bill["notes"] = "Manual item entry · initial stock receipt";
    purchase.bill = bill;

    JsonMap line = JsonMap::object();
    line["id"] = ids.lineId.toStdString();
    line["purchase_id"] = ids.purchaseId.toStdString();
    line["product_id"] = product.id.toStdString();
    line["item_name_snapshot"] = product.name.toStdString();
    line["quantity"] = quantity;
    line["unit"] = state.selectedUnit.toStdString();
    line["unit_cost"] = numberOf(state.purchasePriceController);
    line["tax_rate"] = state.gstRate;
    line["total"] = amounts.lineTotal;
    line["batch_number"] = toJson(product.batchNumber);
    line["expiry_date"] = state.expiryDate
        ? JsonMap(isoDateTimeText(QDateTime(*state.expiryDate, QTime(0, 0))).toStdString())
        : JsonMap(nullptr);
    line["mrp"] = numberOf(state.mrpController);
    purchase.line = line;

    JsonMap row = product.toMap();
    // The stock is set to 0 whatever `product` carries, because the quantity is already on the
    // bill line.
    row["current_stock"] = 0.0;
    row["purchase_price"] = numberOf(state.purchasePriceController);
    purchase.product = row;
    if (vendor.newVendor)
        purchase.newSupplier = vendor.newVendor->toMap();
    purchase.updatedSupplier = vendor.update;
    return purchase;
}

// An empty string means the amount is accepted. supplierPurchase() does not call this and copies
// the paid amount into the bill as it is, so the check has to come before it.
QString paidRefusal(const AddItemDialogState &state, double billTotal)
{
    const double paid = state.paidAmount();
    if (paid < 0 || exceedsBill(paid, billTotal))
        return QStringLiteral("Paid Now amount bill total se zyada nahi ho sakta.");
    return {};
}

} // namespace tarvello::manual_item
