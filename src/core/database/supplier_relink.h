// The item editor's supplier reads and writes: the saved suppliers without their ledger
// figures, and moving an item's latest purchase bill to another supplier.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <vector>

#include <optional>

namespace tarvello {

// The supplier an item's purchase goes to: a saved party by id, else the party whose
// name equals `name` (ignoring case and surrounding blanks), else a new vendor.
struct SupplierTarget
{
    std::optional<QString> id;
    QString name;
    std::optional<QString> phone; // fills a blank saved phone
    std::optional<QString> gstin; // fills a blank saved GSTIN
};

// The supplier an edited item is linked to: its latest purchase moves to `target`, and an
// item with no purchase gets the link record of linkProductToSupplier from the rest.
struct SupplierRelink
{
    SupplierTarget target;
    QDate billDate;
    QString billNumber;
    QString paymentMethod;
    double amountPaid = 0;
    double unitCost = 0;
    double quantity = 0;
};

namespace books {
struct BooksContext;
}

// The relink inside a caller's transaction over `context` (whose change signal is raised
// for the tables written). False, having written nothing, when the item has no purchase.
bool moveLatestPurchaseToSupplier(
    const books::BooksContext &context, const QString &productId, const SupplierTarget &target);
// The relink of `relink`: the latest purchase moved, else the link record written.
void relinkSupplier(const books::BooksContext &context, const QString &productId, const SupplierRelink &relink);

// The item editor's edit as one transaction on the business database: with `supplier`,
// first the item's supplier relink (relinkSupplier), then the product as updateProduct
// writes it, then, with `stockChange`, an adjustment by that change onto the stock as
// stored. Any step that fails leaves everything as it was, and the error reaches the
// caller. One change signal after the commit.
void saveItemEdit(const JsonMap &product, const std::optional<double> &stockChange, const QString &note,
    const std::optional<SupplierRelink> &supplier);

// In one transaction on the business database: puts the latest purchase bill of
// `productId` (and its payments) on `target`, creating or completing the party. The
// bill's amounts, lines, quantities and costs stay as they are. Returns false, having
// written nothing, when the item has no purchase. Throws the database errors; raises
// the change signal after a commit.
bool moveLatestPurchaseToSupplier(const QString &productId, const SupplierTarget &target);

// The signed-in account's parties stored as suppliers ("vendor" or "supplier", any case),
// by name, as their rows; no dues or totals are computed. Throws the database errors.
std::vector<JsonMap> getSupplierParties();

} // namespace tarvello
