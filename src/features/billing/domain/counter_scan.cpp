// Scan timing, code lookup and the quick add product.
#include "features/billing/domain/counter_scan.h"

#include "core/platform/clock.h"
#include "features/billing/domain/bill_totals.h"
#include "features/billing/domain/billing_cart.h"

#include <algorithm>
#include <cmath>

namespace tarvello {

ScanAssembler::ScanAssembler(const Clock &clock)
    : _clock(clock)
{ }

// Called for each key in order; gives a code only on an Enter that ends a long enough burst
// without a pause over kMaxGapMs between keys.
std::optional<QString> ScanAssembler::keyDown(Key key, const QString &typed, quint64 stampMs)
{
    const qint64 now = _clock.now().toMSecsSinceEpoch();
    // A stamp that goes back comes from another source (or a wrapped counter): that gap is
    // the clock's, and the later keys are measured from the new stamp.
    const bool stamped = stampMs != 0 && _lastStampMs != 0 && stampMs >= _lastStampMs;
    // Stamps 1000 and 1012 give a gap of 12 ms however late the events are processed. A stamp of 5
    // after 1000, or a missing one, falls back to the clock.
    const qint64 gap = stamped ? qint64(stampMs - _lastStampMs) : now - _lastKeyMs;
    // This also applies to Enter: pressed after a pause, it finds nothing of the earlier text.
    if (gap > kMaxGapMs && !_buffer.isEmpty())
        _buffer.clear();
    // Both times are kept for each key, even one without text such as Shift, so that the next gap
    // is measured from the latest key.
    _lastKeyMs = now;
    _lastStampMs = stampMs;
    if (key != Key::enter) {
        if (!typed.isEmpty())
            _buffer += typed;
        return std::nullopt;
    }
    // The length is checked before trimming, so a long enough run of blanks yields an empty code,
    // which processScannedBarcode() ignores.
    if (_buffer.size() < kMinCodeLength) {
        _buffer.clear();
        return std::nullopt;
    }
    const QString code = _buffer.trimmed();
    _buffer.clear();
    return code;
}

namespace {

// Packs the hash into the upper 32 bits and the position into the lower: hash 5 at position 3
// gives 0x0000000500000003. Sorting thus orders by hash, then position. The fixed seed makes
// building and lookup agree.
quint64 keyOf(const QString &text, quint32 position)
{
    return quint64(quint32(qHash(text, size_t(0)))) << 32 | position;
}

// The positions whose keys carry the hash of `text`, in order, until `matches` takes one.
template<typename Matches> int firstOfHash(const std::vector<quint64> &keys, const QString &text, Matches matches)
{
    // Position 0 is the smallest key of this hash, so the search lands on its first entry.
    // Different texts can share a hash, hence `matches` compares the real text.
    const quint64 from = keyOf(text, 0);
    for (auto it = std::lower_bound(keys.cbegin(), keys.cend(), from); it != keys.cend() && *it >> 32 == from >> 32;
         ++it)
        if (matches(quint32(*it)))
            return int(quint32(*it));
    return -1;
}

} // namespace

ProductCodeIndex::ProductCodeIndex(const QList<Product> &products)
    : _products(products)
{
    _codes.reserve(size_t(products.size()) * 2);
    for (qsizetype i = 0; i < products.size(); ++i) {
        // Each product owns two field numbers, the barcode at 2i and the SKU at 2i + 1; product 3
        // has 6 and 7.
        for (const quint32 field : { quint32(i) * 2, quint32(i) * 2 + 1 }) {
            const std::optional<QString> &code = codeOf(field);
            if (!code)
                continue;
            // Must be normalised exactly as in find(), or the hashes would differ. Blank codes are
            // left out.
            const QString key = code->trimmed().toLower();
            if (!key.isEmpty())
                _codes.push_back(keyOf(key, field));
        }
    }
    // firstOfHash() searches by halves and needs this order.
    std::sort(_codes.begin(), _codes.end());
    _codes.shrink_to_fit();
}

const std::optional<QString> &ProductCodeIndex::codeOf(quint32 field) const
{
    const Product &p = _products.at(qsizetype(field / 2));
    return field % 2 ? p.sku : p.barcode;
}

int ProductCodeIndex::find(const QString &code) const
{
    const QString key = code.trimmed().toLower();
    if (key.isEmpty())
        return -1;
    // When several products share a code, the earliest in the list wins, and within one product
    // the barcode comes before the SKU.
    const int field = firstOfHash(_codes, key, [&](quint32 at) { return codeOf(at)->trimmed().toLower() == key; });
    // The test for -1 is needed because -1 / 2 is 0 in integer division, which would name the
    // first product.
    return field < 0 ? -1 : field / 2;
}

// Ids are compared exactly, without trimming or lower-casing, and a position is the product's own
// row.
ProductIdIndex::ProductIdIndex(const QList<Product> &products)
    : _products(products)
{
    _ids.reserve(size_t(products.size()));
    for (qsizetype i = 0; i < products.size(); ++i)
        _ids.push_back(keyOf(products.at(i).id, quint32(i)));
    std::sort(_ids.begin(), _ids.end());
}

int ProductIdIndex::find(const QString &id) const
{
    return firstOfHash(_ids, id, [&](quint32 at) { return _products.at(qsizetype(at)).id == id; });
}

ScanOutcome processScannedBarcode(
    const QString &code, const QList<Product> *loaded, const ProductCodeIndex &index, BillingCart &cart)
{
    ScanOutcome outcome;
    const QString trimmed = code.trimmed();
    // A blank code or a product list that has not loaded yet gives the default outcome, not
    // "unknown".
    if (trimmed.isEmpty() || !loaded)
        return outcome;
    const int at = index.find(trimmed);
    // The upper bound covers an index built over a longer list than `loaded`.
    if (at < 0 || at >= loaded->size()) {
        outcome.kind = ScanOutcome::Kind::unknown;
        outcome.code = trimmed;
        return outcome;
    }
    const Product &product = loaded->at(at);
    if (product.trackStock && product.currentStock <= 0) {
        outcome.kind = ScanOutcome::Kind::outOfStock;
        outcome.sound = ScanOutcome::Sound::error;
        outcome.message = product.name + QStringLiteral(" is Out of Stock! (Stock: 0)");
        outcome.durationMs = ScanOutcome::kOutOfStockMs;
        return outcome;
    }
    const CartLine *line = cart.lineOf(product.id);
    // The cart is given the line's new total, not an increment: a line at 2 is set to 3.
    const double quantity = line ? line->item.quantity + 1 : 1.0;
    if (!cart.addOrUpdateItem(product, quantity)) {
        // The line's unit no longer converts: it stays as it is, and the cashier hears why.
        outcome.sound = ScanOutcome::Sound::error;
        outcome.message = cart.unitRefusal(product);
        outcome.durationMs = ScanOutcome::kOutOfStockMs;
        return outcome;
    }
    outcome.kind = ScanOutcome::Kind::added;
    outcome.sound = ScanOutcome::Sound::beep;
    // Only the message drops the fraction; a line going from 1.5 to 2.5 shows "Qty: 2" while the
    // cart is given 2.5.
    outcome.message = QStringLiteral("✓ Scanned: ") + product.name + QStringLiteral(" (Qty: ")
        + QString::number(static_cast<qint64>(std::trunc(quantity))) + QLatin1Char(')');
    outcome.durationMs = ScanOutcome::kScannedMs;
    return outcome;
}

QuickAddErrors validateQuickAdd(const QuickAddInput &input)
{
    QuickAddErrors errors;
    if (input.name.trimmed().isEmpty())
        errors.name = QStringLiteral("Please enter product name");
    const auto price = parseCounterNumber(input.sellingPrice);
    if (!price || *price < 0)
        errors.sellingPrice = QStringLiteral("Valid price");
    // A quantity that does not parse is accepted, since quickAddQuantity() then uses 1; only a
    // number of zero or less is refused. A price is required, but may be 0.
    if (const auto quantity = parseCounterNumber(input.quantity); quantity && *quantity <= 0)
        errors.quantity = QStringLiteral("Valid qty");
    return errors;
}

double quickAddQuantity(const QuickAddInput &input)
{
    const auto quantity = parseCounterNumber(input.quantity);
    return quantity && *quantity > 0 ? *quantity : 1.0;
}

// Expects input that passed validateQuickAdd(); a price that does not parse would be stored as 0.
Product quickAddProductFor(const QuickAddInput &input, const QString &id, const QDateTime &now)
{
    const double price = parseCounterNumber(input.sellingPrice).value_or(0.0);
    Product product;
    product.id = id;
    product.userId = QStringLiteral("local_default_user");
    product.name = input.name.trimmed();
    // The code goes into both fields, so an index built with this product finds it by either one.
    product.sku = input.code;
    product.barcode = input.code;
    product.unit = QStringLiteral("pcs");
    // Without a readable purchase price, the selling price is used as the cost.
    product.purchasePrice = parseCounterNumber(input.purchasePrice).value_or(price);
    product.sellingPrice = price;
    product.mrp = 0;
    product.taxRate = 0;
    // Always above zero, so the out-of-stock check in processScannedBarcode() does not stop the
    // new product.
    product.currentStock = quickAddQuantity(input);
    product.trackStock = true;
    product.wholesalePrice = 0;
    product.minWholesaleQty = 0;
    product.conversionRate = 1;
    product.createdAt = now;
    product.updatedAt = now;
    product.isActive = true;
    product.syncStatus = QStringLiteral("local_only");
    product.syncVersion = 1;
    return product;
}

} // namespace tarvello
