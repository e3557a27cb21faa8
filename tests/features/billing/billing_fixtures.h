// Small products and lines for the counter's tests.
#pragma once

#include "core/models/invoice.h"
#include "core/models/product.h"

#include <QtCore/QDateTime>

namespace tarvello::test {

// Builds a line with no tax by default. The line's total and tax amount are not filled in, so
// tests of those figures must go through the code that works them out.
inline InvoiceItem line(double unitPrice, double quantity = 1, double taxRate = 0, bool inclusive = false,
    const QString &productId = QStringLiteral("p1"))
{
    InvoiceItem item;
    // The line's id equals its product id, so lines meant to differ need different product ids.
    item.id = productId;
    item.productId = productId;
    item.itemNameSnapshot = QStringLiteral("Item ") + productId;
    item.unitPrice = unitPrice;
    item.quantity = quantity;
    item.taxRate = taxRate;
    item.isTaxInclusive = inclusive;
    return item;
}

inline Product product(const QString &id, const QString &name, double price, double stock)
{
    Product p;
    p.id = id;
    p.name = name;
    p.sellingPrice = price;
    p.currentStock = stock;
    // Fixed times keep the products the same on any day the tests run.
    p.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    p.updatedAt = p.createdAt;
    return p;
}

// A strip of 10 tablets, priced per strip.
inline Product strip(double price, double stockStrips)
{
    // Price and stock both count strips: strip(35, 20) means 200 tablets at 3.50 each.
    Product p = product(QStringLiteral("strip"), QStringLiteral("Paracip 500"), price, stockStrips);
    p.unit = QStringLiteral("strip");
    p.secondaryUnit = QStringLiteral("tablet");
    p.conversionRate = 10;
    return p;
}

} // namespace tarvello::test
