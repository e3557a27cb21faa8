// One batch of a product as the product_batches table keeps it, with its expiry tests.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct ProductBatch
{
    QString id;
    QString productId;
    std::optional<QString> supplierId;
    std::optional<QString> supplierName;
    QString batchNumber = QStringLiteral("DEFAULT");
    double quantity = 0; // stock units on hand
    double initialQuantity = 0; // stock units received
    double purchasePrice = 0; // rupees per stock unit
    double mrp = 0;
    double sellingPrice = 0;
    std::optional<QDateTime> expiryDate;
    std::optional<QDateTime> manufacturingDate;
    QString status = QStringLiteral("active"); // "active" or "depleted"
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;

    // Reads a row. Text keys take the text form of any value; numeric keys must hold
    // numbers (RecordFormatError otherwise; non-finite numbers read as absent); dates
    // that do not read fall back as absent, `created_at` to `now`.
    static ProductBatch fromMap(const JsonMap &map, const QDateTime &now = QDateTime::currentDateTime());

    // The 15 columns in table order, absent values as null.
    JsonMap toMap() const;

    // A date as stored by this system, by imports or typed by hand: ISO-8601 text, or
    // day/month/year with a four-digit year (05/03/2024, 05.03.2024, 05-03-2024), or
    // year/month/day (2024/03/05), at local midnight. Blank text, other shapes and
    // dates that do not exist (31/02/2024, month 13) give nothing; they are never rolled
    // over into the next month.
    static std::optional<QDateTime> parseDateSafe(const JsonMap &value);
    static std::optional<QDateTime> parseDateSafe(const QString &text);

    // Expired: the expiry moment lies before `now`. Expiring soon: from 0 to 60 whole
    // days (truncated) remain, so a batch that expired hours ago is both. Both false
    // without an expiry date. Callers pass their clock's reading.
    bool isExpired(const QDateTime &now) const;
    bool isExpiringSoon(const QDateTime &now) const;

    bool operator==(const ProductBatch &other) const = default;
};

} // namespace tarvello
