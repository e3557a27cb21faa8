// Fetching the counter search's batches and returns.
#include "features/billing/presentation/bloc/search_batch_cache.h"

#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Keeps the batches and returns of searched products in memory, read in bulk on a worker and filed
// by product id. fetch() picks the ids that need reading, start() reads and parses them, and its
// second function files the rows and emits updated(). Three sets steer this: _fetched holds the
// products already read, _inFlight those being read, and _again those to read once more when the
// present read ends. The reader handed to the cart goes past the cache and reads one product
// afresh on each call.
class DatabaseSearchBatchReader final : public SearchBatchReader
{
public:
    std::vector<JsonMap> getProductBatchesForProducts(const QStringList &ids) override
    {
        return DatabaseHelper::instance().getProductBatchesForProducts(ids);
    }
    std::vector<JsonMap> getProductReturnsForProducts(const QStringList &ids) override
    {
        return DatabaseHelper::instance().getProductReturnsForProducts(ids);
    }
    std::vector<JsonMap> getProductBatches(const QString &id) override
    {
        return DatabaseHelper::instance().getProductBatches(id);
    }
};

// Read and parsed on the worker: the UI thread only files the rows.
struct FetchResult
{
    // The ids asked for, carried along because a product without any rows must still be marked as
    // fetched.
    QStringList ids;
    std::vector<ProductBatch> batches;
    std::vector<ProductReturnRow> returns;
    // Set only after both reads went through, so a failure in either one files nothing.
    bool ok = false;
};

} // namespace

std::shared_ptr<SearchBatchReader> databaseSearchBatchReader()
{
    return std::make_shared<DatabaseSearchBatchReader>();
}

SearchBatchCache::SearchBatchCache(std::shared_ptr<SearchBatchReader> reader, QObject *parent)
    : QObject(parent)
    , _reader(std::move(reader))
{ }

SearchBatchCache::~SearchBatchCache() = default;

void SearchBatchCache::clear()
{
    _fetched.clear();
    _batches.clear();
    _returns.clear();
}

// Taking the ids out of _fetched as well makes the next unforced fetch() read them again; dropping
// the rows alone would leave the products looking empty.
void SearchBatchCache::forget(const QSet<QString> &productIds)
{
    for (const QString &id : productIds) {
        _fetched.remove(id);
        _batches.remove(id);
        _returns.remove(id);
    }
}

void SearchBatchCache::fetch(const QList<Product> &products, bool force)
{
    QStringList ids;
    for (const Product &product : products) {
        if (!force && _fetched.contains(product.id))
            continue;
        // A product being read is not asked for twice at once. A forced request may follow a
        // change the running read has missed, so it is noted for another read afterwards; an
        // unforced one is content with the read under way.
        if (_inFlight.contains(product.id)) {
            if (force)
                _again.insert(product.id);
            continue;
        }
        ids.append(product.id);
    }
    if (!ids.isEmpty())
        start(ids);
}

void SearchBatchCache::start(const QStringList &ids)
{
    for (const QString &id : ids)
        _inFlight.insert(id);
    auto reader = _reader;
    runThen(
        this,
        [reader, ids]() {
            FetchResult result;
            result.ids = ids;
            try {
                const std::vector<JsonMap> batches = reader->getProductBatchesForProducts(ids);
                const std::vector<JsonMap> returns = reader->getProductReturnsForProducts(ids);
                // Taken once, so the batches of one read are parsed against the same moment.
                const QDateTime now = platform::clock().now();
                result.batches.reserve(batches.size());
                for (const JsonMap &row : batches) {
                    // A batch that cannot be parsed is logged and left out, while the rest are
                    // kept.
                    try {
                        result.batches.push_back(ProductBatch::fromMap(row, now));
                    } catch (const std::exception &error) {
                        qDebug() << "SearchBatchCache::fetch: Error parsing ProductBatch:" << error.what();
                    }
                }
                for (const JsonMap &row : returns)
                    if (auto returned = ProductReturnRow::fromMap(row))
                        result.returns.push_back(std::move(*returned));
                result.ok = true;
            } catch (const std::exception &error) {
                qDebug() << "SearchBatchCache::fetch:" << error.what();
            }
            return result;
        },
        [this](const FetchResult &result) {
            QStringList again;
            for (const QString &id : result.ids) {
                // Cleared whether or not the read succeeded, and before start() below marks the
                // repeated ids again. After a failure the product can thus be asked for anew, and
                // rows filed earlier stay as they were.
                _inFlight.remove(id);
                if (_again.remove(id))
                    again.append(id);
            }
            if (result.ok) {
                const QSet<QString> asked(result.ids.cbegin(), result.ids.cend());
                for (const QString &id : result.ids) {
                    _fetched.insert(id);
                    // The old rows go before the new ones are appended: without this, a forced
                    // read of a product with 2 batches would leave 4.
                    _batches.remove(id);
                    _returns.remove(id);
                }
                // Rows of products that were not asked for are ignored, since their lists were not
                // emptied above and would grow.
                for (const ProductBatch &batch : result.batches)
                    if (asked.contains(batch.productId))
                        _batches[batch.productId].append(batch);
                for (const ProductReturnRow &returned : result.returns)
                    if (asked.contains(returned.productId))
                        _returns[returned.productId].append(returned);
                Q_EMIT updated();
            }
            if (!again.isEmpty())
                start(again);
        });
}

BillingCart::BatchReader SearchBatchCache::cartBatchReader()
{
    auto reader = _reader;
    // The returned function may outlive the cache. The guarded pointer turns null then, and the
    // call returns without ever calling done.
    QPointer<SearchBatchCache> self(this);
    return
        [reader, self](const QString &productId, std::function<void(std::optional<std::vector<ProductBatch>>)> done) {
            if (!self)
                return;
            runThen(
                self.data(),
                [reader, productId]() -> std::optional<std::vector<ProductBatch>> {
                    // Stricter than the bulk read: a single batch that cannot be parsed fails the
                    // whole read, and the cart gets none, not a partial list. An empty list means
                    // the product has no batches.
                    try {
                        std::vector<ProductBatch> batches;
                        const QDateTime now = platform::clock().now();
                        for (const JsonMap &row : reader->getProductBatches(productId))
                            batches.push_back(ProductBatch::fromMap(row, now));
                        return batches;
                    } catch (const std::exception &error) {
                        qDebug() << "SearchBatchCache::cartBatchReader:" << error.what();
                        return std::nullopt;
                    }
                },
                [done](const std::optional<std::vector<ProductBatch>> &batches) { done(batches); });
        };
}

} // namespace tarvello
