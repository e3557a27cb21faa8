// Turning a reviewed bill into inventory, without widgets: matching its lines to the
// catalogue, the codes of new products, and the one posting the run collects.
#pragma once

#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

// What the user chose for a line that matches a product already in the inventory.
enum class DuplicateResolutionAction { updateStock, createNew, skip };

namespace extracted_import {

// The note of a stock addition made by an import.
inline const QString kUpdateNote = QStringLiteral("Smart Import Update");

// The code a line is matched and stored by: its barcode trimmed when not blank, else its
// SKU trimmed when not blank, else nothing.
std::optional<QString> itemCode(const SmartExtractedItem &line);

// The sentence that stops an import before anything is written, naming the first line
// whose quantity is not a finite number above 0; nothing when every quantity is.
std::optional<QString> quantityRefusal(const QList<SmartExtractedItem> &lines);

// The line's quantity in the product's stock unit (1 kg onto a product kept in g is
// 1000); nothing when the line's unit cannot be turned into it.
std::optional<double> quantityInStockUnit(const Product &product, const SmartExtractedItem &line);

// "Cannot add kg to pcs stock for Sugar. Review the item unit."
QString unitRefusal(const Product &product, const SmartExtractedItem &line);

// A quantity as the duplicate question writes it: the shortest text that reads back the
// same, whole numbers with one decimal ("12.0", "2.5", "0.125").
QString decimalText(double value);

// Stock added to a stored product, in its stock unit.
struct Addition
{
    QString productId;
    double quantity = 0;

    bool operator==(const Addition &) const = default;
};

// Every barcode and SKU of `loaded`, trimmed, case kept; nothing while it is not loaded.
QSet<QString> catalogueCodes(const std::optional<QList<Product>> &loaded);

// How many of `lines` may need a generated code: those without an item code and those
// whose code is in `used` (exact text).
int codesNeeded(const QList<SmartExtractedItem> &lines, const QSet<QString> &used);

// What an import writes, as one posting: the new products in bill order with their opening
// stocks (parallel), then the additions to stored products.
struct Posting
{
    QList<Product> products;
    QList<double> initialStocks;
    QList<Addition> additions;
};

// One import's decisions, collected while the user answers and written at the end as
// one posting.
class ImportRun
{
public:
    // `loaded` is the product holder's list, or nothing while it is not loaded (then no
    // line matches). Codes and names are indexed in list order, each product's barcode
    // before its SKU; of two products under one key the later is found.
    explicit ImportRun(const std::optional<QList<Product>> &loaded);
    // The same with `used`, catalogueCodes(loaded) worked out beforehand (a pool can be asked
    // for with them while the indexes are built).
    ImportRun(const std::optional<QList<Product>> &loaded, QSet<QString> used);

    // Room for what a bill of `count` lines may add, so that a long bill is collected
    // without regrowing its lists.
    void reserveLines(qsizetype count);

    // Every barcode and SKU in use, trimmed, case kept; grows by each code given out.
    const QSet<QString> &usedCodes() const { return _used; }
    // codesNeeded() of `lines` against the codes in use.
    int codesNeeded(const QList<SmartExtractedItem> &lines) const;
    // The codes generated in advance; handed out in order.
    void setPool(QStringList pool);
    // The next code of the pool (marked used), or nothing once the pool is used up.
    std::optional<QString> takePooledCode();
    // Marks a code given out from elsewhere (one generated singly) as used.
    void useCode(const QString &code);

    // The product `line` meets: by its item code ignoring case, else by its name trimmed
    // and ignoring case; a product made earlier in the run is found too, with the stock it
    // will be stored with. Nothing when none.
    std::optional<Product> match(const SmartExtractedItem &line) const;
    // The line's own code when a new product may keep it (it has one, not yet in use).
    std::optional<QString> freeOwnCode(const SmartExtractedItem &line) const;

    // The line becomes a new product under `code` (its SKU and barcode), with the line's
    // quantity as opening stock; the code is written back into the line. Counted.
    Product addNew(SmartExtractedItem &line, const QString &code, const QDateTime &now);
    // A product separate from the matched one: "<name> (Imported)" under `id` and `code`;
    // the line keeps its own codes. Counted.
    Product addSeparate(const SmartExtractedItem &line, const QString &id, const QString &code, const QDateTime &now);
    // Adds the line's quantity, converted into `product`'s stock unit, to it: to the
    // opening stock of a product made earlier in the run, else as a stock addition.
    // Returns the refusal sentence, not counting the line, when the unit cannot be
    // converted.
    std::optional<QString> addStock(const Product &product, const SmartExtractedItem &line);
    // Records that the line at `index` was imported (in bill order).
    void markImported(int index) { _imported.append(index); }

    const QList<int> &importedLines() const { return _imported; }
    int importedCount() const { return static_cast<int>(_imported.size()); }
    const QList<Product> &newProducts() const { return _newProducts; }
    const QList<double> &initialStocks() const { return _initialStocks; }
    const QList<Addition> &additions() const { return _additions; }
    bool writesNothing() const { return _newProducts.isEmpty() && _additions.isEmpty(); }
    Posting posting() const { return { _newProducts, _initialStocks, _additions }; }

private:
    void index(const Product &product);
    void remember(const Product &product, double openingStock);

    // The product under `id`: the run's own copy when it has one, else the loaded one.
    const Product *find(const QString &id) const;

    QList<Product> _catalogue; // the loaded list, shared with the holder and never written
    QHash<QString, qsizetype> _catalogueAt; // id -> position in _catalogue (the last one)
    QHash<QString, Product> _products; // by id: the run's own and the loaded ones it changed
    QHash<QString, QString> _byCode; // lower-cased code -> product id
    QHash<QString, QString> _byName; // lower-cased name -> product id
    QHash<QString, int> _newById; // product id -> position in _newProducts
    QSet<QString> _used;
    QStringList _pool;
    int _cursor = 0;
    QList<Product> _newProducts;
    QList<double> _initialStocks;
    QList<Addition> _additions;
    QList<int> _imported;
};

} // namespace extracted_import
} // namespace tarvello
