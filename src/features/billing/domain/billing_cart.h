// The cart of the bill being rung up: one line per product, its sale unit, price, line
// discount and batch, with every operation that adds, changes or removes a line.
#pragma once

#include "core/models/invoice.h"
#include "core/models/product.h"
#include "core/models/product_batch.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello {

// One cart line: the invoice line as it will be saved, the product it was made from, and
// the details that belong to this line only. Batch details are dropped with the line, so
// a line never shows or saves another bill's batch.
struct CartLine
{
    InvoiceItem item; // item.itemNameSnapshot is the plain name, without a batch tag
    std::optional<Product> product; // none for a line of an edited sale whose product is gone
    QString batchNumber;
    QString batchExpiry; // "dd/MM/yyyy", or "MM/yy" as a search row gave it
    std::optional<double> batchMrp;
    std::optional<double> batchCost; // per stock unit
    double itemDiscount = 0; // as typed: percent or rupees
    bool itemDiscountIsPercent = false;
    QString imei;
    QString size;
    QString color;

    // The name the sale stores: the plain name with the batch tag.
    QString savedName() const;
};

class BillingCart
{
public:
    // Reads the batches of one product and calls `done` once, with none on failure. May
    // answer later (from the event loop); the cart copes with lines removed meanwhile.
    using BatchReader = std::function<void(
        const QString &productId, std::function<void(std::optional<std::vector<ProductBatch>>)> done)>;

    explicit BillingCart(BatchReader reader = {});
    ~BillingCart();
    BillingCart(const BillingCart &) = delete;
    BillingCart &operator=(const BillingCart &) = delete;

    const QList<CartLine> &lines() const { return _lines; }
    QList<InvoiceItem> items() const;
    bool isEmpty() const { return _lines.isEmpty(); }
    qsizetype size() const { return _lines.size(); }
    const CartLine *lineOf(const QString &productId) const;

    // Line amounts follow the GST switch of the bill; a change recomputes every line.
    void setApplyGst(bool applyGst);
    bool applyGst() const { return _applyGst; }
    // The invoice id new lines carry (the edited sale's, else empty).
    void setInvoiceId(const QString &invoiceId) { _invoiceId = invoiceId; }

    // Told after every change, also the asynchronous batch choice.
    std::function<void()> changed;

    struct AddOptions
    {
        std::optional<QString> unit;
        std::optional<double> unitPrice;
        std::optional<bool> isTaxInclusive;
        bool skipFefoAutoSelect = false;
    };
    // Puts the product in the cart with `quantity` (the line's new quantity, not an
    // increment). False when the unit does not convert to the product's stock unit, and
    // then nothing changes. A new line takes the product's own batch and, unless told
    // otherwise, starts the first-expiry batch choice.
    bool addOrUpdateItem(const Product &product, double quantity, const AddOptions &options);
    bool addOrUpdateItem(const Product &product, double quantity) { return addOrUpdateItem(product, quantity, {}); }
    // What the cashier is told when addOrUpdateItem refused the product: the unit its line
    // sells in does not convert to the product's stock unit.
    QString unitRefusal(const Product &product) const;

    // Switches a line to another sale unit: 1 of it (or all there is when less), at the
    // line's rate converted. Nothing happens without stock in that unit.
    void changeSaleUnit(const Product &product, const QString &newUnit);
    // Sets a line's quantity (above 0). With the product known, more than its stock (with
    // a slack of 1e-6) is refused and the message to show is returned.
    std::optional<QString> setItemQuantity(const QString &productId, const Product *product, double quantity);
    void decrementOrRemoveItem(const QString &productId, const Product *product);
    void removeItem(const QString &productId);
    void updateItemDiscount(const QString &productId, bool isPercent, double value);
    // A new rate for this line only; negative or not finite changes nothing.
    void changeRate(const QString &productId, const Product *product, double rate);
    // One more unit from the row's plus control, within the stock; the refusal to show.
    struct QuickAddOutcome
    {
        bool added = false;
        QString message; // empty when added
        bool isError = false; // red (out of stock) rather than orange (stock limit)
    };
    QuickAddOutcome quickAddProduct(const Product &product);

    // Records the batch a search row was picked with.
    void setBatch(const QString &productId, const QString &batchNumber, const QString &expiry,
        std::optional<double> mrp, std::optional<double> cost);
    void clear();

    // Fills the cart from a stored sale; batch details are read back from the line names.
    void loadFromInvoice(const Invoice &invoice, const QList<Product> &catalogue);

    // The line amounts of Part of every write: discount, tax and total.
    static void computeLineAmounts(InvoiceItem &line, double itemDiscount, bool itemDiscountIsPercent, bool applyGst);
    static QString expiryText(const QDateTime &date); // "dd/MM/yyyy"

private:
    CartLine *find(const QString &productId);
    void rebuild(CartLine &line, std::optional<double> quantity, std::optional<double> unitPrice);
    void autoSelectFefoBatch(const Product &product);
    void notify();

    QList<CartLine> _lines;
    BatchReader _reader;
    bool _applyGst = true;
    QString _invoiceId;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// The first-expiry choice among a product's batches: in stock and not expired at `now`,
// dated ones first (earliest first), then undated ones oldest first; ties keep the given
// order. None when no batch qualifies.
std::optional<ProductBatch> firstExpiryBatch(const std::vector<ProductBatch> &batches, const QDateTime &now);

} // namespace tarvello
