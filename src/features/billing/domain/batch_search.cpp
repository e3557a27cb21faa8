// Matching products and building the batch rows of the counter's search.
#include "features/billing/domain/batch_search.h"

#include "features/billing/domain/billing_cart.h"

#include <QtCore/QSet>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Finds products for a typed query, turns them into result rows and puts the picked row into the
// cart. The index answers with positions in the product list it was built from;
// buildSearchEntries() then takes the products themselves, with their batches and supplier
// returns, and works out price, stock and the returned mark for each row. selectBatchSearchEntry()
// trusts those figures and falls back to the product's own where a row has none. Nothing is shared
// between the steps except what the caller passes on.
constexpr QChar kFieldSeparator = QChar(0x1F);

bool tagged(const Product &product, const char *tag)
{
    return product.tags && product.tags->contains(QLatin1String(tag));
}

QString monthYear(const std::optional<QDateTime> &date)
{
    return date ? date->toString(QStringLiteral("MM/yy")) : QString();
}

} // namespace

// Rejects the row only for its product id; a batch number that is not text stays empty and a
// quantity that is not a number stays 0.
std::optional<ProductReturnRow> ProductReturnRow::fromMap(const JsonMap &row)
{
    const auto id = row.find("product_id");
    if (id == row.end() || !id->is_string())
        return std::nullopt;
    ProductReturnRow result;
    result.productId = QString::fromStdString(id->get<std::string>());
    const auto batch = row.find("batch_number");
    if (batch != row.end() && batch->is_string())
        result.batchNumber = QString::fromStdString(batch->get<std::string>()).trimmed();
    const auto qty = row.find("returned_qty");
    if (qty != row.end() && qty->is_number())
        result.returnedQty = qty->get<double>();
    return result;
}

ProductSearchIndex::ProductSearchIndex(const QList<Product> &products)
{
    _fields.reserve(products.size(), products.size() * 48);
    for (const Product &p : products) {
        QString joined = p.name;
        // The separator is added even for an absent field, so a match cannot run from the end of
        // one field into the start of the next.
        for (const std::optional<QString> *field : { &p.sku, &p.barcode, &p.brand, &p.category, &p.batchNumber }) {
            joined += kFieldSeparator;
            if (*field)
                joined += **field;
        }
        _fields.append(joined.toLower());
    }
}

QList<int> ProductSearchIndex::match(const QString &query, int limit) const
{
    QList<int> result;
    const QString q = query.trimmed().toLower();
    // A query holding the separator could match across two fields, so it finds nothing, like an
    // empty one.
    if (q.isEmpty() || q.contains(kFieldSeparator))
        return result;
    // The callback below appends before it checks the limit, so a limit of 0 has to be answered
    // here or one match would slip in.
    if (limit == 0)
        return result;
    _fields.forEachMatch(FoldedTextIndex::pack(q), [&](qsizetype i) {
        result.append(int(i));
        return limit < 0 || result.size() < limit;
    });
    return result;
}

QList<ProductBatchSearchEntry> buildSearchEntries(const QList<const Product *> &matches,
    const QHash<QString, QList<ProductBatch>> &batchesByProduct,
    const QHash<QString, QList<ProductReturnRow>> &returnsByProduct)
{
    QList<ProductBatchSearchEntry> entries;
    for (const Product *productPtr : matches) {
        const Product &product = *productPtr;
        const QList<ProductBatch> batches = batchesByProduct.value(product.id);
        const QList<ProductReturnRow> returns = returnsByProduct.value(product.id);
        const bool returnedTag = tagged(product, "returned_to_supplier");
        // Without batches the product itself becomes the single row, and its returns are summed
        // whatever batch number they name.
        if (batches.isEmpty()) {
            ProductBatchSearchEntry entry;
            entry.product = product;
            entry.batchNumber = product.batchNumber.value_or(QString());
            if (product.expiryDate)
                entry.expiryText = monthYear(product.expiryDate);
            entry.quantity = product.currentStock;
            entry.rate = product.sellingPrice;
            entry.mrp = product.mrp;
            entry.costPrice = product.purchasePrice;
            double returned = 0;
            for (const ProductReturnRow &row : returns)
                returned += row.returnedQty;
            entry.isReturned = returned > 0 || (returnedTag && product.currentStock <= 0);
            entries.append(std::move(entry));
            continue;
        }
        QList<ProductBatch> sorted = batches;
        // Stocked batches come first, then the earliest expiry, with undated batches after dated
        // ones and the older batch first among undated ones. A batch with stock and no date
        // therefore still precedes an empty one that has a date.
        std::stable_sort(sorted.begin(), sorted.end(), [](const ProductBatch &a, const ProductBatch &b) {
            const bool aStock = a.quantity > 0, bStock = b.quantity > 0;
            if (aStock != bStock)
                return aStock;
            if (a.expiryDate && b.expiryDate)
                return *a.expiryDate < *b.expiryDate;
            if (a.expiryDate || b.expiryDate)
                return a.expiryDate.has_value();
            return a.createdAt < b.createdAt;
        });
        QSet<QString> matchedNumbers;
        for (const ProductBatch &b : sorted) {
            const QString key = b.batchNumber.trimmed().toUpper();
            double returned = 0;
            for (const ProductReturnRow &row : returns) {
                const QString rowKey = row.batchNumber.toUpper();
                // Numbers are compared without regard to case. A return that names no batch is
                // counted for the batch when the product has just one, since it cannot be told
                // apart among several.
                if (rowKey == key || (rowKey.isEmpty() && batches.size() == 1)) {
                    returned += row.returnedQty;
                    if (!rowKey.isEmpty())
                        matchedNumbers.insert(rowKey);
                }
            }
            ProductBatchSearchEntry entry;
            entry.product = product;
            entry.batch = b;
            entry.batchNumber = b.batchNumber;
            if (b.expiryDate)
                entry.expiryText = monthYear(b.expiryDate);
            entry.quantity = b.quantity;
            entry.isReturned = returned > 0 || (returnedTag && b.quantity <= 0);
            // Must be set before the rate, which falls back on it.
            entry.mrp = b.mrp > 0 ? b.mrp : product.mrp;
            // A batch price that differs from the product's is taken as it is. With a product at
            // 90 and MRP 100, a batch at 95 sells at 95, one at 90 with MRP 100 sells at 90, and
            // one at 90 with MRP 120 sells at 120. A batch without a price sells at the MRP, or at
            // the product's price when there is no MRP either.
            const double s = b.sellingPrice;
            if (s > 0 && s != product.sellingPrice)
                entry.rate = s;
            else if (s > 0 && b.mrp == product.mrp)
                entry.rate = s;
            else if (s > 0)
                entry.rate = entry.mrp > 0 ? entry.mrp : s;
            else
                entry.rate = entry.mrp > 0 ? entry.mrp : product.sellingPrice;
            entry.costPrice = b.purchasePrice > 0 ? b.purchasePrice : product.purchasePrice;
            entry.supplierName = b.supplierName;
            entries.append(std::move(entry));
        }
        // Returned numbers that no batch row took get a row of their own with stock 0, which
        // selectBatchSearchEntry() refuses. Recording the number here keeps a second return of the
        // same batch from adding another row.
        for (const ProductReturnRow &row : returns) {
            const QString key = row.batchNumber.toUpper();
            if (key.isEmpty() || matchedNumbers.contains(key))
                continue;
            matchedNumbers.insert(key);
            ProductBatchSearchEntry entry;
            entry.product = product;
            entry.batchNumber = row.batchNumber;
            entry.quantity = 0;
            entry.rate = product.sellingPrice;
            entry.mrp = product.mrp;
            entry.costPrice = product.purchasePrice;
            entry.isReturned = true;
            entries.append(std::move(entry));
        }
    }
    return entries;
}

SearchPickOutcome selectBatchSearchEntry(const ProductBatchSearchEntry &entry, BillingCart &cart)
{
    // A batch that was partly returned but still has stock passes this check.
    if (entry.isReturned && entry.quantity <= 0) {
        return { false,
            QStringLiteral("Batch #") + entry.batchNumber
                + QStringLiteral(" was returned to supplier (0 stock available). Please select an active batch.") };
    }
    const Product &product = entry.product;
    const double price = entry.rate > 0 ? entry.rate : entry.mrp > 0 ? entry.mrp : product.sellingPrice;
    const double mrp = entry.mrp > 0 ? entry.mrp : product.mrp;
    const double cost = entry.costPrice > 0 ? entry.costPrice : product.purchasePrice;
    BillingCart::AddOptions options;
    options.unitPrice = price;
    // The user has chosen the batch, so the cart must not start its own first-expiry choice, which
    // could replace it later.
    options.skipFefoAutoSelect = true;
    if (!cart.addOrUpdateItem(product, 1, options))
        return { false, cart.unitRefusal(product) };
    QString expiry;
    if (entry.batch && entry.batch->expiryDate)
        expiry = BillingCart::expiryText(*entry.batch->expiryDate);
    else if (entry.expiryText && !entry.expiryText->isEmpty())
        expiry = *entry.expiryText;
    // Has to follow addOrUpdateItem(), because setBatch() does nothing for a product without a
    // cart line.
    cart.setBatch(product.id, entry.batchNumber, expiry, mrp, cost);
    return { true, {} };
}

int moveSearchHighlight(int index, int step, int count)
{
    if (count <= 0)
        return 0;
    // The remainder of a negative number is negative in C++, hence the added count: from row 0 of
    // 5, Up gives -1, then 4; from row 4, Down gives 5, then 0.
    return ((index + step) % count + count) % count;
}

} // namespace tarvello
