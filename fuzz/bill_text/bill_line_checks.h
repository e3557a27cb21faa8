// What every local bill reader's lines must be, checked by the bill reader harnesses: a name,
// a unit, a positive finite quantity, finite figures, valid dates, one code in both the SKU
// and the barcode, and a product made from each. A broken rule aborts the run.
#pragma once

#include "core/models/smart_extracted_item.h"

#include <QtCore/QList>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace tarvello::fuzz_bill_lines {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

inline void checkFinite(const std::optional<double> &value)
{
    check(!value || std::isfinite(*value));
}

inline void checkLines(const QList<SmartExtractedItem> &lines)
{
    for (const SmartExtractedItem &line : lines) {
        check(!line.name.trimmed().isEmpty() && !line.unit.isEmpty() && !line.id.isEmpty());
        check(std::isfinite(line.quantity) && line.quantity > 0);
        for (const auto &value : { line.purchasePrice, line.sellingPrice, line.mrp, line.taxRate, line.cgstRate,
                 line.sgstRate, line.conversionRate })
            checkFinite(value);
        check(line.confidence > 0 && line.confidence <= 1);
        check(line.sku == line.barcode);
        check(!line.expiryDate || line.expiryDate->isValid());
        const Product product = line.toProduct();
        for (const double value : { product.purchasePrice, product.sellingPrice, product.mrp, product.taxRate,
                 product.currentStock, product.conversionRate })
            check(std::isfinite(value));
    }
}

} // namespace tarvello::fuzz_bill_lines
