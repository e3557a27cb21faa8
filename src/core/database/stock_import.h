// The item editor's import of a reviewed bill: its new products and its stock additions
// written to the business database as one posting.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

#include <vector>

namespace tarvello {

// Stock added to a stored product, in its stock unit.
struct ImportedStockAddition
{
    QString productId;
    double change = 0.0;
};

// In one transaction: `products` (column maps) with their opening stocks, parallel to
// them, then each addition as a "manual_adjustment" movement and ledger row noted
// `note`. Any refused row or failure writes nothing and throws the database errors
// (what() names the row: "Row 2: …", "Addition 1: …"); the change signal follows the
// commit. May be called from any thread.
void importBillStock(const std::vector<JsonMap> &products, const std::vector<double> &initialStocks,
    const std::vector<ImportedStockAddition> &additions, const QString &note);

} // namespace tarvello
