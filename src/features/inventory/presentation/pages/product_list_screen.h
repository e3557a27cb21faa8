// The inventory screen at /items: key figures that double as list filters, the search, the
// expiry tile, the filter banner and the catalogue as product cards.
#pragma once

#include "core/models/product_batch.h"
#include "features/inventory/domain/product_list_rules.h"
#include "features/inventory/presentation/widgets/product_card.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class ProductBloc;
class SettingsBloc;
struct Product;
struct ProductsLoaded;

class ProductListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductListScreen)

public:
    static constexpr int kPageSize = 40; // cards built per step as the list scrolls
    static constexpr int kWideCardMinWidth = 600;

    struct Deps
    {
        ProductBloc *products = nullptr;
        SettingsBloc *settings = nullptr; // the currency symbol; "₹" without it
        std::function<void(const QString &location, const QVariant &extra)> push;
        std::function<void(QWidget *context)> openAddItemDialog;
        // Quick restock and the batch hub; when empty the card offers no restock and
        // opens the product form instead of the hub.
        std::function<void(QWidget *context, const Product &product)> openRestock;
        std::function<void(QWidget *context, const Product &product)> openBatchHub;
        std::function<void(const QString &text, bool isError)> showMessage;
    };

    explicit ProductListScreen(Deps deps, QWidget *parent = nullptr);
    ~ProductListScreen() override;

    ListMode filter() const { return _filter; }
    QString searchQuery() const { return _searchQuery; }
    // The product ids of the list's rows, in order (built or not yet built).
    QStringList rowIds() const;
    QList<ProductCard *> cards() const;
    const QHash<QString, QList<ProductBatch>> &batchesByProduct() const { return _batchesByProduct; }
    // Asks before deleting; the answer comes from the confirmation box.
    void confirmDelete(const Product &product);
    void showStockHistory(const Product &product);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onState();
    void rebuild();
    void rebuildStats();
    void rebuildRows();
    void rebuildBanner();
    void placeAddButton();
    void followRights();
    // After a reload over the list on screen: only the cards whose product, sales or
    // batches changed are made anew; the scroll position, the focused card, the search and
    // the filter stay. A change in which rows show rebuilds them, as far as was built.
    // `shownNow`, when given, are the rows of the new index for the filter and search on
    // screen, found equal to the rows shown before.
    void refreshInPlace(const QSet<QString> &changedIds, const QStringList &shownBefore);
    void applyRefresh(std::shared_ptr<const ProductListIndex> next, const QSet<QString> &changedIds,
        std::optional<QList<int>> sameRows);
    // Prepares the index of a reload over the list on screen off the UI thread: the new
    // orders and search texts, which products changed, and whether the same rows show.
    void refreshOffThread(const ProductsLoaded &loaded);
    void replaceChangedCards(const QSet<QString> &ids);
    ProductCard::Facts cardFacts(int index) const; // of the product at `index` of the index
    ProductCard::Actions cardActions(const Product &product);
    ProductCard *makeCard(int index);
    void buildMoreCards();
    void setFilter(ListMode mode);
    void toggle(ListMode mode);
    // Reads the batches of `ids` (all products when empty) off the UI thread and updates
    // the cards they change.
    void loadBatches(const QStringList &ids = {});
    void openProduct(const Product &product);
    // Whether the person at the counter may change items, batches and stock.
    static bool mayEdit();
    bool handleInventoryKey(QKeyEvent *event, QObject *receiver);
    QString symbol() const;
    bool wide() const;

    Deps _deps;
    ListMode _filter = ListMode::all;
    QString _searchQuery;
    QHash<QString, QList<ProductBatch>> _batchesByProduct;
    std::shared_ptr<const ProductListIndex> _index; // read by the worker preparing the next
    quint64 _indexGeneration = 0; // the newest preparation; older ones are dropped
    QList<int> _rows;
    int _built = 0;
    quint64 _batchGeneration = 0;
    QSet<QString> _cardsDue; // cards to make anew once the batches being read arrive
    // The printable keys of a keyboard-wedge scan in progress, and when the last key came:
    // the Return that closes a scan belongs to the shell's scanner capture, not to "Add Item".
    int _burstKeys = 0;
    qint64 _lastKeyMs = 0;
    bool _lastWide = true;
    bool _lastCompact = false;

    QWidget *_header = nullptr;
    QWidget *_stateView = nullptr; // loading, empty or error
    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QWidget *_statsBox = nullptr;
    QList<QPushButton *> _kpis; // total, top selling, slow, alerts
    QLineEdit *_search = nullptr;
    QToolButton *_clearSearch = nullptr;
    QWidget *_banner = nullptr;
    QLabel *_heading = nullptr;
    QVBoxLayout *_list = nullptr;
    QWidget *_noMatch = nullptr;
    QPushButton *_addButton = nullptr;
    QWidget *_searchRow = nullptr;
};

} // namespace tarvello
