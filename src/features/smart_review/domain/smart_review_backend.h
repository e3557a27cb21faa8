// What the bill review reads and writes beyond itself: the catalogue, the parties, new
// in-house codes, the two postings of a save and the reloads of the shared holders. The
// program gives the database (databaseSmartReviewBackend); tests may give doubles. Every
// call answers through its future; a failed call finishes it with the error (what() is
// the sentence shown).
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/utils/json_map.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace tarvello {

// The records one save writes, as column maps.
struct SmartReviewPurchase
{
    JsonMap header; // purchases columns plus "payment_reference"
    std::vector<JsonMap> lines; // purchase_items rows
    std::vector<JsonMap> newProducts;
    std::optional<JsonMap> newSupplier;
    std::optional<JsonMap> updatedSupplier;
    std::vector<std::pair<QString, QString>> productCodes; // (product id, new code) for uncoded products
};

struct SmartReviewStockIntake
{
    std::vector<JsonMap> newProducts; // "current_stock" is the opening stock
    std::vector<JsonMap> restocks; // "product_id", "quantity", "unit", "unit_cost", "batch_number", "expiry_date"
    std::vector<std::pair<QString, QString>> productCodes; // (product id, new code) for uncoded products
};

struct SmartReviewBackend
{
    // The active catalogue in its stored order (dated expiry first, then by name).
    std::function<QFuture<QList<Product>>()> loadProducts;
    // The trimmed, non-empty barcodes and SKUs of every stored product, active or not:
    // what a new code must not repeat.
    std::function<QFuture<QSet<QString>>()> loadCodesInUse;
    // Every party, customers and vendors, by name.
    std::function<QFuture<QList<Contact>>()> loadParties;
    // Up to `count` new in-house codes, none in `avoid` or on a product (fewer when the
    // numbering runs out of tries).
    std::function<QFuture<QStringList>(int count, const QSet<QString> &avoid)> generateCodes;
    // One transaction each: the supplier bill, or the stock intake without a bill.
    std::function<QFuture<void>(const SmartReviewPurchase &purchase)> postPurchase;
    std::function<QFuture<void>(const SmartReviewStockIntake &intake)> postStockIntake;
    // The shared holders' reloads after a save; may be empty.
    std::function<void()> reloadProducts;
    std::function<void()> reloadContacts;
    // The settings' currency symbol; "₹" when empty.
    std::function<QString()> currencySymbol;
};

} // namespace tarvello
