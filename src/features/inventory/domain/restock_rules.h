// The rules of quick restock and of the batch hub: batch numbers, the quick quantity,
// supplier suggestions, the restock request, and which supplier returns a batch has.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"
#include "core/utils/json_map.h"
#include "features/inventory/presentation/bloc/product_repository.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarvello::restock {

inline constexpr double kQuickMin = 1;
inline constexpr double kQuickMax = 99999;

// The text as an amount the way every money field reads it (grouping commas allowed:
// "1,250" is 1250), else nothing.
std::optional<double> readNumber(const QString &text);
// The error under a price field: "" for a blank field or an amount of 0 or more.
QString priceError(const QString &text);
// A quantity: no decimals when whole, else one ("2.5").
QString quantityText(double value);
// A price put into a field: no decimals when whole, else two.
QString priceText(double value);
// "B-yyMMdd-NNN" with NNN = millisecond % 900 + 100; while the number is among `taken`
// (compared trimmed, ignoring case) the next NNN is tried, wrapping from 999 to 100.
QString smartBatchNumber(const QDateTime &now, const QSet<QString> &taken = {});
// The upper-cased trimmed numbers of the batches, for smartBatchNumber and the top-up test.
QSet<QString> batchKeys(const QList<ProductBatch> &batches);
// The batch a number would top up, if any (trimmed, ignoring case).
std::optional<ProductBatch> existingBatch(const QList<ProductBatch> &batches, const QString &number);
// The quantity text plus `delta` (blank or unreadable: 0), kept within 1 .. 99999.
double applyQuickQty(const QString &quantityText, double delta);
// Low on stock: at most the minimum stock (0 when unset) or at most 5.
bool isLowStock(const Product &product);
double minimumStock(const Product &product);
// The parties a restock may name: every contact stored as "supplier" or "vendor", by
// trimmed name in contact order without repeats, then the batches' suppliers not yet named.
QStringList supplierSuggestions(const std::vector<JsonMap> &contacts, const QList<ProductBatch> &batches);
// The suggestions containing the typed text, ignoring case (all of them for empty text).
QStringList matchingSuggestions(const QStringList &suggestions, const QString &typed);
// The supplier to prefill from the batches: that of the first batch naming one.
std::optional<QString> supplierPrefill(const QList<ProductBatch> &batches);

struct RestockInput
{
    QString quantity;
    QString batchNumber;
    QString supplier;
    std::optional<QDate> expiry;
    QString mrp;
    QString sellingRate;
    QString purchaseRate;
};
// The request a valid input sends. MRP falls back to the selling rate when missing or
// not above 0; the selling price is sent only when above 0.
RestockRequest buildRequest(const Product &product, const RestockInput &input);

// The supplier-return records of a batch: those whose batch number, trimmed and
// upper-cased, equals the batch's, and, when the product has exactly one batch, those
// without a batch number.
std::vector<JsonMap> returnRecordsForBatch(
    const std::vector<JsonMap> &records, const QString &batchNumber, int batchCount);
double returnedQuantity(const std::vector<JsonMap> &records);

} // namespace tarvello::restock
