// Cart operations: add or update, unit change, quantities, discounts, rates and the
// first-expiry batch choice.
#include "features/billing/domain/billing_cart.h"

#include "core/models/unit_definition.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/product_unit_math.h"
#include "features/billing/domain/batch_name_tag.h"

#include <algorithm>
#include <cmath>

namespace tarvello {
namespace {

// Keeps the lines of the sale being made and recalculates a line's amounts whenever its quantity,
// rate, unit or discount changes. Most changes run through addOrUpdateItem(), which needs the
// product; where the caller has none, rebuild() changes the line in place. A new line may also
// start a batch read whose answer arrives later and can change its batch and price. Listeners hear
// of changes through notify(), which comes after the lines have been updated.
constexpr double kStockSlack = 0.000001;

QString stockWithOneDecimal(double stock)
{
    // A whole stock of 5 reads "5.0".
    if (stock == std::floor(stock))
        return QString::number(stock, 'f', 1);
    return ProductUnitMath::editableQuantity(stock);
}

} // namespace

// The line holds its name without the tag, so the tag is built afresh from the current batch
// details at each call.
QString CartLine::savedName() const
{
    BatchNameTag tag;
    tag.name = item.itemNameSnapshot;
    tag.batchNumber = batchNumber;
    tag.expiry = batchExpiry;
    tag.mrp = batchMrp;
    return tag.compose();
}

BillingCart::BillingCart(BatchReader reader)
    : _reader(std::move(reader))
{ }

BillingCart::~BillingCart() = default;

// The copies carry plain names; savedName() gives the name with its batch tag.
QList<InvoiceItem> BillingCart::items() const
{
    QList<InvoiceItem> result;
    result.reserve(_lines.size());
    for (const CartLine &line : _lines)
        result.append(line.item);
    return result;
}

// The pointer leads into the line list, so it must not be used after a line has been added or
// removed.
const CartLine *BillingCart::lineOf(const QString &productId) const
{
    for (const CartLine &line : _lines) {
        if (line.item.productId == productId)
            return &line;
    }
    return nullptr;
}

CartLine *BillingCart::find(const QString &productId)
{
    return const_cast<CartLine *>(std::as_const(*this).lineOf(productId));
}

void BillingCart::notify()
{
    if (changed)
        changed();
}

// This text also ends up in the "Exp: " part of the saved name and is read back from there as it
// stands.
QString BillingCart::expiryText(const QDateTime &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Derives discount, tax and total from quantity, rate and the discount entry. At 18 percent with a
// 10 percent discount, 2 at 100 without tax give 200 - 20 = 180, tax 32.40 and total 212.40; 2 at
// 118 with tax included give 236 - 23.60 = 212.40, which already holds the 32.40.
void BillingCart::computeLineAmounts(InvoiceItem &line, double itemDiscount, bool itemDiscountIsPercent, bool applyGst)
{
    const double gross = line.quantity * line.unitPrice;
    // Keeps the clamp range valid if gross is negative, and keeps the discount from exceeding the
    // line.
    const double upper = std::max(0.0, gross);
    const double discount = itemDiscountIsPercent ? std::clamp(itemDiscount / 100.0 * gross, 0.0, upper)
                                                  : std::clamp(itemDiscount, 0.0, upper);
    const double net = gross - discount;
    double tax = 0;
    double total = net;
    if (applyGst && line.taxRate > 0) {
        if (line.isTaxInclusive) {
            tax = net - net / (1.0 + line.taxRate / 100.0);
        } else {
            tax = net * line.taxRate / 100.0;
            total = net + tax;
        }
    }
    line.discountAmount = discount;
    line.taxAmount = tax;
    line.total = total;
    // The share of a bill discount and the split of the tax belong to the former amounts, so they
    // are cleared rather than left beside the new ones.
    line.invoiceDiscountAllocation = 0;
    line._taxableAmount.reset();
    line.cgstAmount = line.sgstAmount = line.utgstAmount = line.igstAmount = line.reverseChargeTaxAmount = 0;
}

void BillingCart::setApplyGst(bool applyGst)
{
    if (_applyGst == applyGst)
        return;
    _applyGst = applyGst;
    for (CartLine &line : _lines)
        computeLineAmounts(line.item, line.itemDiscount, line.itemDiscountIsPercent, _applyGst);
    notify();
}

// Sets the line to the given quantity; it does not add to the quantity already there. An existing
// line keeps its discount entry and batch details while its item is made afresh from the product.
// Returns false, with the cart unchanged, when the product has no price in the unit.
bool BillingCart::addOrUpdateItem(const Product &product, double quantity, const AddOptions &options)
{
    CartLine *existing = find(product.id);
    const QString unit = options.unit ? *options.unit : existing ? existing->item.unit : product.unit;
    const std::optional<double> selling = ProductUnitMath::sellingPrice(product, unit);
    if (!selling)
        return false;
    double unitPrice = *selling;
    // Naming a unit without a price takes the product's price for that unit, even on an existing
    // line. Callers that want to keep a line's rate must therefore pass both.
    if (options.unitPrice)
        unitPrice = *options.unitPrice;
    else if (!options.unit && existing)
        unitPrice = existing->item.unitPrice;
    bool inclusive = false;
    if (options.isTaxInclusive)
        inclusive = *options.isTaxInclusive;
    else if (existing)
        inclusive = existing->item.isTaxInclusive;
    else
        inclusive = product.isTaxInclusive() || (product.mrp > 0 && unitPrice >= product.mrp);

    InvoiceItem item;
    item.id = product.id;
    item.invoiceId = _invoiceId;
    item.productId = product.id;
    item.itemNameSnapshot = product.name;
    item.quantity = quantity;
    item.unit = unit;
    item.secondaryUnit = product.secondaryUnit;
    item.conversionRate = product.conversionRate;
    item.unitPrice = unitPrice;
    item.taxRate = product.taxRate;
    item.isTaxInclusive = inclusive;

    if (existing) {
        computeLineAmounts(item, existing->itemDiscount, existing->itemDiscountIsPercent, _applyGst);
        existing->item = item;
        existing->product = product;
    } else {
        CartLine line;
        computeLineAmounts(item, 0, false, _applyGst);
        line.item = item;
        line.product = product;
        if (product.batchNumber)
            line.batchNumber = *product.batchNumber;
        if (product.expiryDate)
            line.batchExpiry = expiryText(*product.expiryDate);
        // The line must be in the list before the batch choice starts, because the answer looks it
        // up by product id.
        _lines.append(line);
        if (!options.skipFefoAutoSelect)
            autoSelectFefoBatch(product);
    }
    notify();
    return true;
}

// Leaves out empty and expired batches, then takes the earliest expiry; undated batches follow
// dated ones, and older ones come first among them. With an empty batch for March, 4 in stock for
// May and 10 undated, May is chosen.
std::optional<ProductBatch> firstExpiryBatch(const std::vector<ProductBatch> &batches, const QDateTime &now)
{
    std::vector<ProductBatch> usable;
    for (const ProductBatch &batch : batches) {
        if (batch.quantity > 0 && !batch.isExpired(now))
            usable.push_back(batch);
    }
    if (usable.empty())
        return std::nullopt;
    std::stable_sort(usable.begin(), usable.end(), [](const ProductBatch &a, const ProductBatch &b) {
        if (a.expiryDate && b.expiryDate)
            return *a.expiryDate < *b.expiryDate;
        if (a.expiryDate || b.expiryDate)
            return a.expiryDate.has_value();
        return a.createdAt < b.createdAt;
    });
    return usable.front();
}

void BillingCart::autoSelectFefoBatch(const Product &product)
{
    if (!_reader)
        return;
    // The answer may arrive after the cart is gone. The weak pointer is checked before anything of
    // the cart is touched.
    std::weak_ptr<int> alive = _alive;
    _reader(product.id, [this, alive, product](std::optional<std::vector<ProductBatch>> batches) {
        if (alive.expired() || !batches || batches->empty())
            return;
        const auto chosen = firstExpiryBatch(*batches, platform::clock().now());
        if (!chosen)
            return;
        CartLine *line = find(product.id);
        // The line was removed while the batches were read: a later line of the product
        // starts afresh with its own choice.
        if (!line)
            return;
        line->batchNumber = chosen->batchNumber;
        if (chosen->expiryDate)
            line->batchExpiry = expiryText(*chosen->expiryDate);
        if (chosen->sellingPrice > 0) {
            // The line may hold a newer product than the one captured when the read began. It is
            // copied because addOrUpdateItem() writes to the line's own product.
            const Product current = line->product ? *line->product : product;
            // A batch price is per stock unit and has to be converted to the unit the line is sold
            // in now.
            const auto price = ProductUnitMath::stockPriceInUnit(current, line->item.unit, chosen->sellingPrice);
            if (price) {
                AddOptions options;
                options.unit = line->item.unit;
                options.unitPrice = *price;
                options.isTaxInclusive = line->item.isTaxInclusive;
                // Quantity, unit and tax mode come from the line as it stands, so changes made
                // during the read are kept. As the line exists, no second batch read starts, and
                // addOrUpdateItem() sends the notice itself.
                addOrUpdateItem(current, line->item.quantity, options);
                return;
            }
        }
        notify();
    });
}

// Changes a line without its product: unit, name and tax rate stay, and the discount entry is
// applied again. It does not notify, so the caller has to.
void BillingCart::rebuild(CartLine &line, std::optional<double> quantity, std::optional<double> unitPrice)
{
    if (quantity)
        line.item.quantity = *quantity;
    if (unitPrice)
        line.item.unitPrice = *unitPrice;
    line.item.secondaryUnit.reset();
    line.item.conversionRate.reset();
    computeLineAmounts(line.item, line.itemDiscount, line.itemDiscountIsPercent, _applyGst);
}

// Names the unit addOrUpdateItem() uses when none is given: the line's own, else the product's.
QString BillingCart::unitRefusal(const Product &product) const
{
    const CartLine *line = lineOf(product.id);
    const QString unit = line ? line->item.unit : product.unit;
    return QStringLiteral("Cannot add ") + product.name + QStringLiteral(": its unit \"") + unit
        + QStringLiteral("\" does not convert to \"") + product.unit + QStringLiteral("\".");
}

void BillingCart::changeSaleUnit(const Product &product, const QString &newUnit)
{
    CartLine *line = find(product.id);
    if (!line || UnitCatalog::normalize(line->item.unit) == UnitCatalog::normalize(newUnit))
        return;
    auto available = ProductUnitMath::availableQuantity(product, newUnit);
    // Stock that is not tracked must not block the change, but a unit that does not convert still
    // has no value here and is refused below.
    if (!product.trackStock && available)
        available = 1.0;
    if (!available || *available <= 0)
        return;
    const auto oldFactor = ProductUnitMath::stockUnitsPerUnit(product, line->item.unit);
    const auto newFactor = ProductUnitMath::stockUnitsPerUnit(product, newUnit);
    if (!oldFactor || !newFactor || *oldFactor <= 0)
        return;
    AddOptions options;
    options.unit = newUnit;
    // Scales the line's own rate, so a rate typed by hand survives the change: 100 for a unit of
    // 10 stock units becomes 100 * 1 / 10 = 10 for a single one.
    options.unitPrice = line->item.unitPrice * *newFactor / *oldFactor;
    // The old quantity is dropped: the line restarts at 1, or at what is left when that is less,
    // such as 0.5.
    addOrUpdateItem(product, *available >= 1 ? 1.0 : *available, options);
}

// Returns a message only when stock is exceeded. An unknown line or a quantity that is not a
// finite number above 0 is ignored without one.
std::optional<QString> BillingCart::setItemQuantity(const QString &productId, const Product *product, double quantity)
{
    CartLine *line = find(productId);
    // Written as a negated comparison so that NaN is caught too.
    if (!line || !(quantity > 0) || !std::isfinite(quantity))
        return std::nullopt;
    if (!product) {
        rebuild(*line, quantity, std::nullopt);
        notify();
        return std::nullopt;
    }
    // A service (stock not kept) sells in any quantity.
    const auto available = ProductUnitMath::availableQuantity(*product, line->item.unit);
    // The slack absorbs floating-point noise: 0.1 + 0.2 comes out slightly above 0.3 and would
    // otherwise be refused against a stock of 0.3.
    if (product->trackStock && (!available || quantity > *available + kStockSlack))
        return QStringLiteral("Cannot exceed stock of ") + product->formattedStockDisplay();
    AddOptions options;
    options.unit = line->item.unit;
    options.unitPrice = line->item.unitPrice;
    options.isTaxInclusive = line->item.isTaxInclusive;
    addOrUpdateItem(*product, quantity, options);
    return std::nullopt;
}

void BillingCart::decrementOrRemoveItem(const QString &productId, const Product *product)
{
    CartLine *line = find(productId);
    if (!line)
        return;
    // A quantity of 2.5 goes to 1.5 and then 0.5, and the next step removes the line. A quantity
    // of 1 or less is removed at once.
    if (line->item.quantity > 1) {
        const double quantity = line->item.quantity - 1;
        if (product) {
            AddOptions options;
            options.unit = line->item.unit;
            options.unitPrice = line->item.unitPrice;
            options.isTaxInclusive = line->item.isTaxInclusive;
            addOrUpdateItem(*product, quantity, options);
        } else {
            rebuild(*line, quantity, std::nullopt);
            notify();
        }
        return;
    }
    removeItem(productId);
}

void BillingCart::removeItem(const QString &productId)
{
    const auto removed = _lines.removeIf([&](const CartLine &line) { return line.item.productId == productId; });
    if (removed > 0)
        notify();
}

void BillingCart::updateItemDiscount(const QString &productId, bool isPercent, double value)
{
    CartLine *line = find(productId);
    if (!line)
        return;
    // The entry is kept as typed and only the amount is clamped. A fixed 50 on a line of 40 takes
    // off 40, and the full 50 once the line grows to 80. NaN would pass through the clamp into the
    // total, so it becomes 0.
    line->itemDiscount = std::isfinite(value) ? value : 0.0;
    line->itemDiscountIsPercent = isPercent;
    computeLineAmounts(line->item, line->itemDiscount, line->itemDiscountIsPercent, _applyGst);
    notify();
}

void BillingCart::changeRate(const QString &productId, const Product *product, double rate)
{
    CartLine *line = find(productId);
    // A rate of 0 is allowed, for example for a free item.
    if (!line || !std::isfinite(rate) || rate < 0)
        return;
    if (product) {
        AddOptions options;
        options.unit = line->item.unit;
        options.unitPrice = rate;
        options.isTaxInclusive = line->item.isTaxInclusive;
        addOrUpdateItem(*product, line->item.quantity, options);
        return;
    }
    rebuild(*line, std::nullopt, rate);
    notify();
}

BillingCart::QuickAddOutcome BillingCart::quickAddProduct(const Product &product)
{
    if (product.trackStock && product.currentStock <= 0)
        return { false, product.name + QStringLiteral(" is Out of Stock!"), true };
    const CartLine *line = lineOf(product.id);
    if (!line) {
        // When less than one stock unit is left, the new line takes that remainder, for example
        // 0.4.
        addOrUpdateItem(product, !product.trackStock || product.currentStock >= 1 ? 1.0 : product.currentStock);
        return { true, {}, false };
    }
    // The step is one of the line's own unit, so the stock is converted to that unit before the
    // comparison. The refusal below quotes the stock in the product's unit instead.
    const double next = line->item.quantity + 1;
    const auto available = ProductUnitMath::availableQuantity(product, line->item.unit);
    if (!product.trackStock || (available && next <= *available + kStockSlack)) {
        AddOptions options;
        options.unit = line->item.unit;
        options.unitPrice = line->item.unitPrice;
        options.isTaxInclusive = line->item.isTaxInclusive;
        addOrUpdateItem(product, next, options);
        return { true, {}, false };
    }
    return { false,
        QStringLiteral("Cannot add more: Only ") + stockWithOneDecimal(product.currentStock) + QLatin1Char(' ')
            + product.unit + QStringLiteral(" available!"),
        false };
}

// Empty texts and absent values leave the line's details as they are, and so does a cost of 0 or
// less. Rate and amounts are not touched, so nothing is recalculated.
void BillingCart::setBatch(const QString &productId, const QString &batchNumber, const QString &expiry,
    std::optional<double> mrp, std::optional<double> cost)
{
    CartLine *line = find(productId);
    if (!line)
        return;
    if (!batchNumber.isEmpty())
        line->batchNumber = batchNumber;
    if (!expiry.isEmpty())
        line->batchExpiry = expiry;
    if (mrp)
        line->batchMrp = *mrp;
    if (cost && *cost > 0)
        line->batchCost = *cost;
    notify();
}

void BillingCart::clear()
{
    if (_lines.isEmpty())
        return;
    _lines.clear();
    notify();
}

// Replaces the cart with a stored sale. The amounts stay as stored until a line is next changed,
// no batch is chosen automatically, and listeners are told once at the end.
void BillingCart::loadFromInvoice(const Invoice &invoice, const QList<Product> &catalogue)
{
    _lines.clear();
    // Items that addOrUpdateItem() builds from now on carry this id.
    _invoiceId = invoice.id;
    for (const InvoiceItem &stored : invoice.items) {
        CartLine line;
        line.item = stored;
        const BatchNameTag tag = BatchNameTag::parse(stored.itemNameSnapshot);
        // The tag has to come off the name here, or savedName() would append a second one.
        line.item.itemNameSnapshot = tag.name;
        line.batchNumber = tag.batchNumber;
        line.batchExpiry = tag.expiry;
        line.batchMrp = tag.mrp;
        // The stored amount comes back as a fixed discount: 10 percent of 200 returns as 20 and
        // stays 20 if the quantity is doubled.
        line.itemDiscount = stored.discountAmount;
        line.itemDiscountIsPercent = false;
        // A product no longer in the catalogue leaves the line without one; the line itself is
        // still loaded.
        for (const Product &product : catalogue) {
            if (product.id == stored.productId) {
                line.product = product;
                break;
            }
        }
        _lines.append(line);
    }
    notify();
}

} // namespace tarvello
