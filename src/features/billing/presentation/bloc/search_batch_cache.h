// The counter search's batch and supplier-return cache, filled from the database off the
// UI thread, with at most one fetch in flight per product.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"
#include "core/utils/json_map.h"
#include "features/billing/domain/batch_search.h"
#include "features/billing/domain/billing_cart.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <memory>
#include <vector>

namespace tarvello {

// The reads behind the cache; synchronous, callable from any thread, throwing on failure.
class SearchBatchReader
{
public:
    virtual ~SearchBatchReader() = default;
    virtual std::vector<JsonMap> getProductBatchesForProducts(const QStringList &productIds) = 0;
    virtual std::vector<JsonMap> getProductReturnsForProducts(const QStringList &productIds) = 0;
    virtual std::vector<JsonMap> getProductBatches(const QString &productId) = 0;
};

std::shared_ptr<SearchBatchReader> databaseSearchBatchReader();

class SearchBatchCache final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchBatchCache)

public:
    explicit SearchBatchCache(std::shared_ptr<SearchBatchReader> reader, QObject *parent = nullptr);
    ~SearchBatchCache() override;

    // Fetches the batches and returns of the products: all of them when `force`, else those
    // not cached yet. A product whose fetch is still running is not asked again at once; a
    // forced request for it runs once that fetch has ended, so the rows end up fresh
    // without two reads of one product overlapping.
    void fetch(const QList<Product> &products, bool force = false);
    // Forgets everything cached (a new product list); running fetches still deliver.
    void clear();
    // Forgets the rows of products no longer in the list.
    void forget(const QSet<QString> &productIds);

    // Only the products that have batches (returns) have an entry.
    const QHash<QString, QList<ProductBatch>> &batchesByProduct() const { return _batches; }
    const QHash<QString, QList<ProductReturnRow>> &returnsByProduct() const { return _returns; }
    bool isFetching() const { return !_inFlight.isEmpty(); }

    // The first-expiry batch reads of the cart, through the same reader, answered on this
    // object's thread (never after it is gone).
    BillingCart::BatchReader cartBatchReader();

Q_SIGNALS:
    // A fetch has filled its products' lists (repaint the rows).
    void updated();

private:
    void start(const QStringList &ids);

    std::shared_ptr<SearchBatchReader> _reader;
    // The products read, and the rows of those that have any: most products of a large
    // catalogue have none, and cost one set entry each.
    QSet<QString> _fetched;
    QHash<QString, QList<ProductBatch>> _batches;
    QHash<QString, QList<ProductReturnRow>> _returns;
    QSet<QString> _inFlight;
    QSet<QString> _again; // asked for (forced) while in flight
};

} // namespace tarvello
