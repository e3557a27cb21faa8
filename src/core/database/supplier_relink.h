// The item editor's supplier reads and writes: the saved suppliers without their ledger
// figures, and moving an item's latest purchase bill to another supplier.
#pragma once

#include "core/utils/json_map.h"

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
