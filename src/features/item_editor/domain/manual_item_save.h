// What saving one typed item writes: the item record, its changes on edit, the vendor
// checks of a supplier bill and the bill with its one line. Widget-free and without I/O:
// the dialog's saver gathers the answers of the database and hands them in.
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/models/vendor_decision.h"
#include "core/utils/json_map.h"
#include "features/item_editor/domain/add_item_dialog_state.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QString>

// The records carry whole maps.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tarvello::manual_item {

// Reading rules of one save.
double sellingPrice(const AddItemDialogState &state); // selling price, else MRP
qint64 minimumStock(const AddItemDialogState &state); // 5 when blank or unreadable
std::optional<QString> batchOf(const AddItemDialogState &state); // IMEI, else batch number
bool wholesaleOn(const AddItemDialogState &state);

// The trimmed barcodes and SKUs of `products` but the one with `excludedId`, as written;
// only those `keep` accepts when it is given (a catalogue holds many codes, and a check
// needs only the few that can clash with its code).
QSet<QString> codesInUse(const QList<Product> &products, const std::optional<QString> &excludedId,
    const std::function<bool(const QString &)> &keep = {});

// The new item of an add: stock 0 on the supplier road (it comes in through the bill),
// else the typed stock.
Product newProduct(
    const AddItemDialogState &state, const QString &code, bool supplierRoad, const QString &id, const QDateTime &now);
// The stored item with the form's changes. Never the pack conversion and never the stock
// (a change of stock is posted as an adjustment, see stockChange).
Product editedProduct(const AddItemDialogState &state, const QString &code, const QDateTime &now);
// The change of stock the user typed on an edit (typed - loaded), or none when the stock
// field still shows what it was filled with.
std::optional<double> stockChange(const AddItemDialogState &state);

// A supplier bill of the adding road, ready for the database.
struct SupplierPurchase
{
    JsonMap bill;
    JsonMap line;
    JsonMap product;
    std::optional<JsonMap> newSupplier;
    std::optional<JsonMap> updatedSupplier;
};

struct PurchaseIds
{
    QString purchaseId;
    QString lineId;
};

SupplierPurchase supplierPurchase(const AddItemDialogState &state, const Product &product, const VendorDecision &vendor,
    const PurchaseIds &ids, const QDateTime &now);

// The refusal of a paid amount below 0 or more than a paisa above the bill total.
QString paidRefusal(const AddItemDialogState &state, double billTotal);

} // namespace tarvello::manual_item
