// The counter's product search: which loaded products match a query, and the rows it
// offers for them, one per batch, with returned batches marked.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"
#include "core/utils/folded_text_index.h"
#include "core/utils/json_map.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello {

class BillingCart;

// One result row. Made afresh for each drawing, never stored.
struct ProductBatchSearchEntry
{
    Product product;
    std::optional<ProductBatch> batch; // none: a product without batches, or a returned batch no longer stocked
    QString batchNumber;
    std::optional<QString> expiryText; // "MM/yy"
    double quantity = 0; // stock units
    double rate = 0;
    double mrp = 0;
    double costPrice = 0;
    std::optional<QString> supplierName;
    bool isReturned = false;
};

// A supplier-return row as the search reads it.
struct ProductReturnRow
{
    QString productId;
    QString batchNumber; // trimmed; empty when the return named none
    double returnedQty = 0;

    // From a row of DatabaseHelper::getProductReturnsForProducts; none without a text product id.
    static std::optional<ProductReturnRow> fromMap(const JsonMap &row);
};

// The lower-cased search fields of a product list, packed once per list so that a
// keystroke is one pass over a few bytes per product.
class ProductSearchIndex
{
public:
    ProductSearchIndex() = default;
    explicit ProductSearchIndex(const QList<Product> &products);

    // Indices of the products whose name, SKU, barcode, brand, category or batch number
    // contains the trimmed query, ignoring case, in list order, at most `limit` of them. An
    // empty query matches none.
    QList<int> match(const QString &query, int limit = -1) const;

private:
    FoldedTextIndex _fields; // per product: its fields lower-cased, joined by a separator no query holds
};

// The rows for the matching products, in their order, from the cached batches and returns
// (a product without a cached list counts as having none).
QList<ProductBatchSearchEntry> buildSearchEntries(const QList<const Product *> &matches,
    const QHash<QString, QList<ProductBatch>> &batchesByProduct,
    const QHash<QString, QList<ProductReturnRow>> &returnsByProduct);

// Puts a picked row into the cart: quantity 1 at the row's rate with its batch, expiry,
// MRP and cost. A returned row without stock is refused with the message to show.
struct SearchPickOutcome
{
    bool added = false;
    QString refusal;
};
SearchPickOutcome selectBatchSearchEntry(const ProductBatchSearchEntry &entry, BillingCart &cart);

// The next highlighted row for Down (+1) or Up (-1), wrapping; 0 without rows.
int moveSearchHighlight(int index, int step, int count);

} // namespace tarvello
