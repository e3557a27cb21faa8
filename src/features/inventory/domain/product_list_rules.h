// The rules of the product list and its cards: stock levels, key figures, list modes,
// the search, and the texts of the card pills. Widget-free.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tarvello {

enum class ListMode { all, top, lowSales, lowStock };
QString listModeKey(ListMode mode); // "all", "top", "low_sales", "low_stock"

// The list's low-stock rule (key figure and "low_stock" mode): at or below the minimum
// (none counts as 0) or at or below 5. A service, whose stock is not kept, is never low
// nor out.
bool isListLowStock(const Product &product);
bool isOutOfStock(const Product &product);
// The card's narrower rule for its colours: at or below the minimum only.
bool isCardLowStock(const Product &product);

// `value` with `places` decimals, rounded half away from zero as the number reads in
// decimal (2.345 gives "2.35", although the double is a hair below 2.345).
QString fixedDecimals(double value, int places);
// No decimals when whole, else one ("2.5", "3").
QString quantityOneDecimal(double value);
// No decimals when whole, else two ("2.50", "12").
QString quantityTwoDecimals(double value);

struct InventoryKpis
{
    int total = 0;
    double stockValue = 0; // sum of stock x purchase price; negative stock counts negative
    int topIndex = -1; // -1: no sales yet
    double topSold = 0;
    int slowIndex = -1; // -1: no products
    double slowSold = 0;
    int lowCount = 0;
    int outCount = 0;
};

// The catalogue of one loaded state, prepared once: the sorted orders of every mode and
// the lower-cased search text of each product, so a keystroke is one pass of substring
// tests over the mode's order.
class ProductListIndex
{
public:
    ProductListIndex(QList<Product> products, QHash<QString, double> sold);

    const QList<Product> &products() const { return _products; }
    double soldOf(int index) const { return _sold[index]; }
    const InventoryKpis &kpis() const { return _kpis; }
    // The rows to show (indices into products()) for a mode and a search text; the
    // text is trimmed and lower-cased here. Name, barcode, SKU, category and brand match.
    QList<int> rows(ListMode mode, const QString &query) const;

private:
    QList<Product> _products;
    QList<double> _sold;
    QStringList _haystacks; // one per product, fields joined by a separator no query holds
    QList<int> _byExpiry;
    QList<int> _byTop;
    QList<int> _byLowSales;
    QList<int> _lowStock;
    InventoryKpis _kpis;
};

// The colour meaning of a pill.
enum class PillTone { neutral, muted, green, orange, amber, red, blue };

struct Pill
{
    QString text;
    PillTone tone = PillTone::neutral;
};

// Whole days from `today` to the date (both at midnight); negative when passed.
qint64 daysUntil(const QDate &date, const QDate &today);

namespace card_rules {
QString unitText(const Product &product); // trimmed unit, or "pc"
std::optional<QString> code(const Product &product); // barcode, else SKU
QString title(const Product &product);
QString stockText(const Product &product); // empty for a service, which keeps no stock
PillTone stockTone(const Product &product);
// The expiry pill of the product's own date (none without one).
std::optional<Pill> expiryPill(const Product &product, const QDate &today);
// At most two pills of batches in stock, newest first; else "#" + the product's own batch.
QStringList batchPills(const Product &product, const QList<ProductBatch> &batches, bool compact);
bool showsReturned(const Product &product);
bool showsTax(const Product &product);
} // namespace card_rules

} // namespace tarvello
