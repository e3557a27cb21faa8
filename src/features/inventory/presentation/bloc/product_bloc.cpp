// The product store's handlers.
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/run_then.h"

#include "core/database/change_watch.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <nlohmann/json.hpp>

// Turns product events into repository calls on a worker and publishes what comes back as states.
// A load gathers products and sold quantities into one outcome; a write runs one repository call
// and, on success, starts a load. A generation counter decides which load may publish, and a
// running counter decides when idle is emitted. The worker lambdas touch only what they captured,
// while the counters and the state are changed by the holder's own methods and completions.
Q_LOGGING_CATEGORY(lcProducts, "tarvello.products")

namespace tarvello {
namespace {

// What a load's worker hands back. After a failure `products` may still hold the rows read before
// it, so `error` has to be checked first.
struct LoadOutcome
{
    QList<Product> products;
    QHash<QString, double> sold;
    QString error; // empty: loaded
};

// Rethrows the stored exception to learn its type, so it needs a non-null pointer; both callers
// pass std::current_exception() from inside a catch block.
QString errorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Keeps one copy of each text that many products share (the owner, the unit, the sync
// state, a category or a brand): a product read with such a text is given the first copy
// read, so a large catalogue holds it once instead of once per product. Texts met after
// the pool is full are kept as read.
class SharedTexts
{
public:
    void share(QString &text)
    {
        if (text.isEmpty())
            return;
        // Assigning a QString shares its buffer, so the freshly parsed copy is released. With
        // 20,000 products in "pcs", all of them end up pointing at the text of the first.
        if (const auto kept = _texts.constFind(text); kept != _texts.cend())
            text = *kept;
        else if (_texts.size() < kMaxTexts)
            _texts.insert(text);
    }
    void share(std::optional<QString> &text)
    {
        if (text)
            share(*text);
    }
    // Takes only fields whose values repeat across products. An id differs for each one and would
    // just fill the pool.
    void share(Product &product)
    {
        share(product.userId);
        share(product.unit);
        share(product.syncStatus);
        share(product.category);
        share(product.brand);
        share(product.secondaryUnit);
    }

private:
    // Bounds the pool when a supposedly shared field turns out to be nearly unique. Texts already
    // kept go on being shared after that.
    static constexpr qsizetype kMaxTexts = 65536;
    QSet<QString> _texts;
};

} // namespace

// A null repository is replaced by the empty one, so the handlers can use _repository without
// checking it.
ProductBloc::ProductBloc(std::shared_ptr<ProductRepository> repository, QObject *parent)
    : QObject(parent)
    , _repository(repository ? std::move(repository) : emptyProductRepository())
{
    // Lets the state travel in a QVariant or through a queued connection.
    qRegisterMetaType<ProductState>();
}

ProductBloc::~ProductBloc() = default;

void ProductBloc::followChanges(MutationNotifier &notifier)
{
    // A second call replaces the earlier watch, so one change does not start two loads. Deleting
    // null on the first call does nothing.
    delete _changes;
    _changes = new ChangeWatch(
        notifier,
        DataChange::of({ tables::kProducts, tables::kProductBatches, tables::kInvoiceItems, tables::kStockMovements })
            .tables,
        [this] { load(); }, this);
}

void ProductBloc::add(ProductEvent event)
{
    // The event was taken by value and is visited by non-const reference, so each branch can move
    // its `done` out.
    std::visit(
        [this](auto &e) {
            using E = std::decay_t<decltype(e)>;
            // The worker lambdas capture this shared pointer, not `this`, which keeps the
            // repository alive for as long as they run.
            auto repo = _repository;
            if constexpr (std::is_same_v<E, LoadProducts>) {
                load();
            } else if constexpr (std::is_same_v<E, AddProduct>) {
                write(
                    QStringLiteral("Failed to add product: "),
                    [repo, map = e.product.toMap(), stock = e.initialStock] { repo->insertProduct(map, stock); },
                    std::move(e.done));
            } else if constexpr (std::is_same_v<E, AddProductsBatch>) {
                // Products become maps here, before the work is handed over, in the same order as
                // the stocks they are paired with by index.
                std::vector<JsonMap> maps;
                for (const Product &product : e.products)
                    maps.push_back(product.toMap());
                std::vector<double> stocks(e.initialStocks.begin(), e.initialStocks.end());
                write(
                    QStringLiteral("Failed to add products batch: "),
                    [repo, maps = std::move(maps), stocks = std::move(stocks)] {
                        repo->insertProductsBatch(maps, stocks);
                    },
                    std::move(e.done));
            } else if constexpr (std::is_same_v<E, UpdateProduct>) {
                write(
                    QStringLiteral("Failed to update product: "),
                    // One whole, against the stock stored then, not the one the form loaded.
                    [repo, map = e.product.toMap(), target = e.stockTarget, note = e.stockNote] {
                        repo->updateProductWithStock(map, target, note);
                    },
                    std::move(e.done));
            } else if constexpr (std::is_same_v<E, DeleteProduct>) {
                write(
                    QStringLiteral("Failed to delete product: "), [repo, id = e.productId] { repo->deleteProduct(id); },
                    std::move(e.done));
            } else if constexpr (std::is_same_v<E, AddStockAdjustment>) {
                write(
                    QStringLiteral("Failed to adjust stock: "),
                    [repo, id = e.productId, change = e.quantityChange, note = e.note] {
                        repo->insertStockAdjustment(id, change, note);
                    },
                    std::move(e.done));
            } else if constexpr (std::is_same_v<E, RestockProductBatchEvent>) {
                write(
                    QStringLiteral("Failed to restock batch: "),
                    [repo, request = e.request] { repo->restockProductBatch(request); }, std::move(e.done));
            }
        },
        event);
}

void ProductBloc::load()
{
    // Marks this load as the newest. If load 4 is still running when load 5 starts, 4 later finds
    // the counter at 5 and publishes nothing.
    const quint64 generation = ++_loadGeneration;
    ++_running;
    // Told of each load, also of those the watch did not ask for itself.
    if (_changes)
        _changes->loadStarting();
    if (!loaded())
        emitState(ProductLoading {});
    auto repo = _repository;
    runThen(
        this,
        [repo] {
            LoadOutcome outcome;
            try {
                SharedTexts shared;
                // One pool serves the whole walk and goes away with the worker; reserving first
                // saves the list from regrowing.
                repo->forEachProduct([&](qsizetype count) { outcome.products.reserve(count); },
                    [&](const JsonMap &row) {
                        Product product = Product::fromMap(row);
                        shared.share(product);
                        outcome.products.append(std::move(product));
                    });
                // Inside the same try as the products, so an exception here fails the whole load.
                outcome.sold = repo->getProductSalesQuantities();
            } catch (...) {
                outcome.error = errorText(std::current_exception());
            }
            return outcome;
        },
        [this, generation](const LoadOutcome &outcome) {
            // A load started later owns the state; this one's outcome is stale.
            if (generation == _loadGeneration) {
                if (outcome.error.isEmpty()) {
                    emitState(ProductsLoaded { outcome.products, outcome.sold });
                } else {
                    qCDebug(lcProducts) << "ProductBloc::load:" << outcome.error;
                    // A reload that fails over a loaded catalogue tells the error and keeps it.
                    std::optional<ProductsLoaded> shown;
                    // Copied out because loaded() points into _state, which the next emitState
                    // overwrites. An empty catalogue is not brought back, so there the error state
                    // stays.
                    if (const ProductsLoaded *current = loaded(); current && !current->products.isEmpty())
                        shown = *current;
                    emitState(ProductError { QStringLiteral("Failed to load products: ") + outcome.error });
                    if (shown)
                        emitState(std::move(*shown));
                }
            }
            // Runs for a stale load too, otherwise the running count would never return to 0.
            finished();
        });
}

// The work reports through its returned text, where empty means success, so exceptions do not
// leave the worker.
void ProductBloc::write(const QString &prefix, std::function<void()> work, ProductCompletion done)
{
    ++_running;
    runThen(
        this,
        [work = std::move(work)]() -> QString {
            try {
                work();
                return {};
            } catch (...) {
                return errorText(std::current_exception());
            }
        },
        [this, prefix, done = std::move(done)](const QString &error) {
            if (error.isEmpty()) {
                // The reload is counted before this write is taken off: the count goes 1, 2, 1 and
                // reaches 0 only when the load ends, so idle is not emitted in between.
                add(LoadProducts {});
            } else {
                qCDebug(lcProducts).noquote() << "ProductBloc::write:" << prefix + error;
                // A failed write outranks any load still running. The catalogue it failed
                // to change is still the stored one: it comes back after the error, so
                // screens tell the error and keep what they show.
                ++_loadGeneration;
                std::optional<ProductsLoaded> shown;
                // As in load(), copied before the error state replaces what the pointer refers to.
                if (const ProductsLoaded *current = loaded(); current && !current->products.isEmpty())
                    shown = *current;
                emitState(ProductError { prefix + error });
                if (shown)
                    emitState(std::move(*shown));
            }
            // Called after the states above are published, so on failure the callback already
            // finds the restored catalogue, if there was one.
            if (done)
                done(error.isEmpty() ? QString() : prefix + error);
            finished();
        });
}

void ProductBloc::emitState(ProductState state)
{
    // Stored before the signal, so a slot that asks state() or loaded() sees the same state it was
    // sent.
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

void ProductBloc::finished()
{
    // Must be called exactly once for each ++_running, as the last step of a completion.
    if (--_running == 0)
        Q_EMIT idle();
}

} // namespace tarvello
