// Steps that several postings share. Each runs on a connection inside the caller's
// transaction and raises no change signal; the public operation commits and signals.
#pragma once

#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tarvello::db {

// "draft" and "cancelled" hold no stock; every other status (and a missing one) does.
bool isPostedStatus(const QString &statusLowerCase);

// The product row by id, or nothing.
std::optional<JsonMap> productRow(sqlite::Database &db, const QString &productId);

// The line's product: `product_id`, else `item_id`. Throws DatabaseArgumentError when neither.
QString lineProductId(const JsonMap &line);

// The batch number named in a line's name ("[... Batch: B12, ...]"), or nothing.
std::optional<QString> batchFromName(const QString &itemName);

// Refuses a bill that asks for more of a product than it holds, adding up every line of the
// product (in stock units). Products that do not track stock are never refused.
// Whether the product's stock is kept: false for services and other items saved with
// track_stock 0, whose sales move no stock.
bool tracksStock(const JsonMap &product);

void checkStockForLines(sqlite::Database &db, const std::vector<JsonMap> &lines);

// The invoice_items row of a sale line as given: the editor's unit fields dropped, the
// invoice, product, name and unit as resolved, the stock quantity and cost snapshot, and a
// new id when the line has none.
JsonMap saleLineRow(const JsonMap &item, const QString &invoiceId, const QString &productId, const QString &name,
    const QString &unit, double stockQuantity, double costSnapshot);

// The stock quantity of a stored sale line: its stock_quantity, else its quantity converted.
double storedLineStockQuantity(const JsonMap &line, const JsonMap &product);

// Takes a sale line's stock quantity out of the batches: the named batch first, then the
// product's other usable batches, earliest expiry first.
void deductFromBatches(sqlite::Database &db, const QString &productId, const std::optional<QString> &batchNumber,
    double stockQuantity, const QString &now);

// Gives a line's stock back to its named batch (the whole quantity), marking it active.
void returnToNamedBatch(sqlite::Database &db, const QString &productId, const std::optional<QString> &batchNumber,
    double stockQuantity, const QString &now);

// Puts a stored sale line's stock back with its reversal movement, "Return In" ledger row
// and named-batch return. Does nothing for a line whose product is gone.
void reverseSaleLine(sqlite::Database &db, const JsonMap &storedLine, const QString &owner, const QString &invoiceId,
    const QString &movementNote, const QString &inventoryReference, const QString &now);

// Records a payment against an invoice (see recordInvoicePayment); returns the change.
double recordInvoicePaymentIn(sqlite::Database &db, const QString &invoiceId, const std::optional<QString> &note,
    const QString &paymentMethod, double amount);

// The edit of an invoice and its lines (see updateInvoice).
void updateInvoiceIn(sqlite::Database &db, const JsonMap &invoice, const std::vector<JsonMap> &items,
    const std::optional<JsonMap> &prescription);

double clampAmount(double value, double low, double high); // throws when low > high

} // namespace tarvello::db
