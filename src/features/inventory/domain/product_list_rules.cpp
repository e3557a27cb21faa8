// The rules of the product list and its cards.
#include "features/inventory/domain/product_list_rules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarvello {
namespace {

// Prepares a product list for display and words the texts of its cards. The ProductListIndex
// constructor does the costly work once: sold figures, search texts, key figures and one row order
// per mode. rows() then picks an order and filters it by substring. All these lists refer to
// products by their position in _products, so they are valid only together. The card functions
// need no index; they work on a single product and share the stock tests and quantity texts with
// the rest.
const QChar kFieldSeparator(0x1F);

QString lowerOr(const std::optional<QString> &text)
{
    return text ? text->toLower() : QString();
}

} // namespace

QString listModeKey(ListMode mode)
{
    switch (mode) {
    case ListMode::all:
        return QStringLiteral("all");
    case ListMode::top:
        return QStringLiteral("top");
    case ListMode::lowSales:
        return QStringLiteral("low_sales");
    case ListMode::lowStock:
        return QStringLiteral("low_stock");
    }
    return QStringLiteral("all");
}

// A service (stock not kept) is never low and never out.
bool isListLowStock(const Product &product)
{
    // With a minimum of 2, a stock of 4 is low here because of the fixed limit of 5, while
    // isCardLowStock leaves it alone.
    return product.trackStock
        && (product.currentStock <= double(product.minStock.value_or(0)) || product.currentStock <= 5);
}

bool isOutOfStock(const Product &product)
{
    return product.trackStock && product.currentStock <= 0;
}

bool isCardLowStock(const Product &product)
{
    return product.trackStock && product.currentStock <= double(product.minStock.value_or(0));
}

QString fixedDecimals(double value, int places)
{
    // Infinity and NaN have no decimal digits to round, so they print as zero with the requested
    // places.
    if (!std::isfinite(value))
        return QString::number(0.0, 'f', places);
    const double scale = std::pow(10.0, places);
    // Twelve significant digits drop the binary noise of the scaled value first.
    const double scaled = QString::number(value * scale, 'g', 12).toDouble();
    return QString::number(std::round(scaled) / scale, 'f', places);
}

QString quantityOneDecimal(double value)
{
    // Infinity equals its own truncation, so without the finite test it would reach the integer
    // cast, where the result is undefined.
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(qint64(value));
    return fixedDecimals(value, 1);
}

QString quantityTwoDecimals(double value)
{
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(qint64(value));
    return fixedDecimals(value, 2);
}

ProductListIndex::ProductListIndex(QList<Product> products, QHash<QString, double> sold)
    : _products(std::move(products))
{
    const int n = int(_products.size());
    _sold.reserve(n);
    _haystacks.reserve(n);
    _byExpiry.reserve(n);
    QStringList lowerNames;
    lowerNames.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Product &p = _products.at(i);
        // A product missing from the sales map counts as sold 0, which makes it a candidate for
        // the slowest.
        const double s = sold.value(p.id, 0.0);
        _sold.append(s);
        const QString name = p.name.toLower();
        lowerNames.append(name);
        // The separator stops a match from running across two fields: a name ending in "ab" next
        // to a barcode "12" must not answer to "ab12".
        _haystacks.append(name + kFieldSeparator + lowerOr(p.barcode) + kFieldSeparator + lowerOr(p.sku)
            + kFieldSeparator + lowerOr(p.category) + kFieldSeparator + lowerOr(p.brand));
        _byExpiry.append(i);
        _kpis.stockValue += p.currentStock * p.purchasePrice;
        // A stock-kept product at zero raises both counts, since zero is also at or below 5.
        if (isListLowStock(p))
            ++_kpis.lowCount;
        if (isOutOfStock(p))
            ++_kpis.outCount;
        // The strict comparison against a start of 0 keeps the first of equal sellers and leaves
        // topIndex at -1 when nothing was sold.
        if (s > _kpis.topSold) {
            _kpis.topSold = s;
            _kpis.topIndex = i;
        }
        if (isListLowStock(p))
            _lowStock.append(i);
    }
    _kpis.total = n;
    // The slowest: the first unsold product, else the strictly smallest seller.
    for (int i = 0; i < n; ++i) {
        if (_sold[i] == 0) {
            _kpis.slowIndex = i;
            break;
        }
        // slowSold starts at 0, which no positive sale undercuts, so the index test is what admits
        // the first product.
        if (_kpis.slowIndex < 0 || _sold[i] < _kpis.slowSold) {
            _kpis.slowIndex = i;
            _kpis.slowSold = _sold[i];
        }
    }
    // Finding an unsold product ends the loop before slowSold is updated. With sales of 5, 3, 0
    // the index is 2 but slowSold is still 3 until this line sets it to 0.
    if (_kpis.slowIndex >= 0)
        _kpis.slowSold = _sold[_kpis.slowIndex];

    // Dated products come first, earliest date first, then undated ones; equal dates go by
    // lower-cased name. Presence is compared before the values, so both optionals hold a date when
    // they are dereferenced.
    std::stable_sort(_byExpiry.begin(), _byExpiry.end(), [this, &lowerNames](int a, int b) {
        const auto &ea = _products.at(a).expiryDate;
        const auto &eb = _products.at(b).expiryDate;
        if (ea.has_value() != eb.has_value())
            return ea.has_value();
        if (ea && *ea != *eb)
            return *ea < *eb;
        return lowerNames[a] < lowerNames[b];
    });
    // The copy only supplies the right size; iota overwrites it with 0 to n-1. Both sales orders
    // start from catalogue order, which the stable sorts keep among equal sellers.
    _byTop = _byExpiry;
    std::iota(_byTop.begin(), _byTop.end(), 0);
    _byLowSales = _byTop;
    std::stable_sort(_byTop.begin(), _byTop.end(), [this](int a, int b) { return _sold[a] > _sold[b]; });
    std::stable_sort(_byLowSales.begin(), _byLowSales.end(), [this](int a, int b) { return _sold[a] < _sold[b]; });
}

QList<int> ProductListIndex::rows(ListMode mode, const QString &query) const
{
    const QList<int> *order = &_byExpiry;
    switch (mode) {
    case ListMode::all:
        break;
    case ListMode::top:
        order = &_byTop;
        break;
    case ListMode::lowSales:
        order = &_byLowSales;
        break;
    case ListMode::lowStock:
        // This list was filled while walking the catalogue, so low-stock rows appear in catalogue
        // order, not by date or quantity.
        order = &_lowStock;
        break;
    }
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return *order;
    QList<int> result;
    for (const int i : *order) {
        // Plain contains() is enough because both sides are already lower-cased.
        if (_haystacks[i].contains(needle))
            result.append(i);
    }
    return result;
}

qint64 daysUntil(const QDate &date, const QDate &today)
{
    return today.daysTo(date);
}

namespace card_rules {

QString unitText(const Product &product)
{
    const QString unit = product.unit.trimmed();
    return unit.isEmpty() ? QStringLiteral("pc") : unit;
}

std::optional<QString> code(const Product &product)
{
    if (product.barcode && !product.barcode->isEmpty())
        return product.barcode;
    if (product.sku && !product.sku->isEmpty())
        return product.sku;
    return std::nullopt;
}

QString title(const Product &product)
{
    const QString name = product.name.trimmed();
    if (!name.isEmpty())
        return name;
    if (const auto c = code(product))
        return QStringLiteral("Item #") + *c;
    return QStringLiteral("Unnamed Item");
}

QString stockText(const Product &product)
{
    if (!product.trackStock)
        return {};
    if (isOutOfStock(product))
        return QStringLiteral("Out of Stock");
    // A low stock still reads "In Stock"; only the tone from stockTone tells it apart.
    return QStringLiteral("In Stock: ") + quantityTwoDecimals(product.currentStock) + QLatin1Char(' ')
        + unitText(product);
}

PillTone stockTone(const Product &product)
{
    // Zero stock also passes the low test when the minimum is 0 or more, so red must be decided
    // before orange. A service fails both tests and ends up green.
    if (isOutOfStock(product))
        return PillTone::red;
    if (isCardLowStock(product))
        return PillTone::orange;
    return PillTone::green;
}

std::optional<Pill> expiryPill(const Product &product, const QDate &today)
{
    if (!product.expiryDate)
        return std::nullopt;
    const QDate date = product.expiryDate->date();
    const qint64 days = daysUntil(date, today);
    const QString text = date.toString(QStringLiteral("dd/MM/yyyy"));
    // The order of the limits sets the bands: -1 day is red, 0 to 30 orange with the day count, 31
    // to 90 amber, and 91 or more green.
    if (days < 0)
        return Pill { QStringLiteral("EXPIRED (") + text + QLatin1Char(')'), PillTone::red };
    if (days <= 30)
        return Pill { QStringLiteral("Exp: ") + text + QStringLiteral(" (") + QString::number(days)
                + QStringLiteral("d)"),
            PillTone::orange };
    if (days <= 90)
        return Pill { QStringLiteral("Exp: ") + text, PillTone::amber };
    return Pill { QStringLiteral("Exp: ") + text, PillTone::green };
}

QStringList batchPills(const Product &product, const QList<ProductBatch> &batches, bool compact)
{
    QStringList pills;
    // The batches are taken in the order given, so the caller must pass them newest first for the
    // two pills to show the newest.
    for (const ProductBatch &batch : batches) {
        if (batch.quantity <= 0)
            continue;
        QString text = QLatin1Char('#') + batch.batchNumber + QStringLiteral(": ") + quantityOneDecimal(batch.quantity);
        const QString supplier = batch.supplierName.value_or(QString()).trimmed();
        if (!supplier.isEmpty())
            text += compact ? QString(QStringLiteral(" • ") + supplier)
                            : QString(QStringLiteral(" (") + supplier + QLatin1Char(')'));
        pills.append(text);
        if (pills.size() == 2)
            break;
    }
    // Reached also when batches exist but none has stock; the product's own number is then shown
    // without a quantity.
    if (pills.isEmpty() && product.batchNumber && !product.batchNumber->isEmpty())
        pills.append(QLatin1Char('#') + *product.batchNumber);
    return pills;
}

bool showsReturned(const Product &product)
{
    // The tag alone is not enough: as soon as stock is above zero the mark disappears, even if the
    // tag is still stored.
    return product.currentStock <= 0
        && product.tags.value_or(QString()).contains(QLatin1String("returned_to_supplier"));
}

bool showsTax(const Product &product)
{
    // A rate of 0 or one above 28 shows no tax; 28 itself does.
    return product.taxRate > 0 && product.taxRate <= 28;
}

} // namespace card_rules

} // namespace tarvello
