// The product form's rules: store-type defaults, filling from a stored product, the
// store-type tags, and the numbers it shows. Widget-free.
#pragma once

#include "core/models/product.h"
#include "core/services/store_adaptive_config.h"

#include <QtCore/QString>

#include <optional>

namespace tarvello::product_form {

// The four store-type fields that travel in a product's tags.
struct TagFields
{
    QString imei;
    QString warranty;
    QString size;
    QString color;
};

// Reads "imei:", "warranty:", "size:", "color:" pieces (trimmed, case-sensitive, at least
// one character after the prefix; the last such piece wins).
TagFields readTags(const std::optional<QString> &tags);
// The edited product's other tags, in their order, then the four fields that are not blank.
std::optional<QString> buildTags(const std::optional<QString> &existing, const TagFields &fields);

// Shortest decimal form, whole numbers with ".0" (120 -> "120.0").
QString shortestDecimal(double value);
// No decimals when whole, else two.
QString stockText(double value);

// The category a new product starts with, by store type.
QString defaultCategory(const StoreAdaptiveConfig &config);

} // namespace tarvello::product_form
