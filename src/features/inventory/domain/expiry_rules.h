// The expiry review: one record per dated stock holding, and the counts and filters over
// them. Widget-free.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

enum class ExpiryFilter { all, near, expired };

struct ExpiryEntry
{
    Product product;
    std::optional<QString> batchNumber;
    QDate expiryDate;
    double quantity = 0; // stock units
};

struct ExpiryDateRange
{
    QDate start;
    QDate end; // inclusive
};

namespace expiry_rules {
inline constexpr int kNearDays = 60;
// Each batch in stock with a date; a product without batches counts with its own stock
// and date. Sorted by date, earliest first (ties keep the catalogue order).
QList<ExpiryEntry> buildEntries(const QList<Product> &products, const QHash<QString, QList<ProductBatch>> &batches);
bool inRange(const ExpiryEntry &entry, const std::optional<ExpiryDateRange> &range);
int nearCount(const QList<ExpiryEntry> &entries, const QDate &today, const std::optional<ExpiryDateRange> &range);
int expiredCount(const QList<ExpiryEntry> &entries, const QDate &today, const std::optional<ExpiryDateRange> &range);
QList<int> visible(const QList<ExpiryEntry> &entries, const QDate &today, ExpiryFilter filter,
    const std::optional<ExpiryDateRange> &range, const QString &query);
// "1 record", "3 records".
QString recordCount(int count);
// "Expired 3 days ago", "Expires today", "12 days left".
QString daysText(qint64 days);
// Changes whenever a product's id, stock or date, or the list itself, changes.
QString productsSignature(const QList<Product> &products);
} // namespace expiry_rules

} // namespace tarvello
