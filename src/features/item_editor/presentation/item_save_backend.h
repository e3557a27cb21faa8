// What the item dialog reads and writes beyond itself: the saved parties, the item's last
// purchase, the code checks and the writes of a save. The program gives the database
// and the shared holders; tests give doubles. Every call answers through its future on
// the caller's thread; a failed call finishes its future with the error (what() is the
// sentence shown).
#pragma once

#include "core/database/supplier_relink.h"
#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/utils/json_map.h"
#include "features/item_editor/domain/extracted_import.h"
#include "features/item_editor/domain/manual_item_save.h"

#include <QtCore/QDate>
#include <QtCore/QFuture>
#include <QtCore/QSet>

#include <functional>
#include <optional>

namespace tarvello {

// One edit of a stored item, written as one whole: the changed item, the change of stock
// the user typed (added onto the stock as stored) and, when the supplier section changed,
// the item's supplier relink.
struct ItemEdit
{
    Product product;
    std::optional<double> stockChange;
    std::optional<SupplierRelink> supplier;
};

struct ItemSaveBackend
{
    // The saved suppliers (the dialog keeps the vendors of what it is given).
    std::function<QFuture<QList<Contact>>()> loadContacts;
    // The latest purchase of an item with its supplier, or nothing.
    std::function<QFuture<std::optional<JsonMap>>(const QString &productId)> supplierForProduct;
    // Posts the new item, its vendor and the bill with its first payment as one write.
    std::function<QFuture<void>(const manual_item::SupplierPurchase &purchase)> postSupplierPurchase;
    // Writes an edit with a stock change or a supplier relink in one transaction; fails,
    // having written nothing, with the sentence to show.
    std::function<QFuture<void>(const ItemEdit &edit)> saveEdit;
    // Whether a code is on another item; fails when that cannot be known.
    std::function<QFuture<bool>(
        const QString &code, const std::optional<QString> &excludedProductId, const QSet<QString> &reservedCodes)>
        isCodeTaken;
    std::function<QFuture<QString>(const QSet<QString> &existingCodes)> generateCode;
    // Up to `count` new codes from one generation (fewer when the numbering runs out).
    std::function<QFuture<QStringList>(int count, const QSet<QString> &existingCodes)> generateCodes;
    // The items the product holder has loaded, or nothing while none are loaded.
    std::function<std::optional<QList<Product>>()> loadedProducts;
    // The holder's writes; each future gives the error text, empty on success.
    std::function<QFuture<QString>(const Product &product, double initialStock)> addProduct;
    std::function<QFuture<QString>(const Product &product)> updateProduct;
    // Writes a reviewed bill's import as one posting; fails, having written nothing, with
    // the sentence to show.
    std::function<QFuture<void>(const extracted_import::Posting &posting)> importStock;
    std::function<void()> reloadProducts;
    std::function<void()> reloadContacts;
};

} // namespace tarvello
