// The product form's rules.
#include "features/inventory/presentation/form/product_form_rules.h"

#include "core/utils/number_text.h"
#include "features/inventory/domain/product_list_rules.h"

#include <QtCore/QStringList>

#include <array>
#include <cmath>

namespace tarvello::product_form {
namespace {

// Translates between a product's comma-separated tag string and the form's four tag fields, and
// supplies the form's number texts and starting category. Reading and building both walk this
// table by index, so its order must match the pointer arrays in readTags and buildTags. Passing
// the stored tags back to buildTags is what preserves pieces without one of these prefixes.
const std::array<QLatin1String, 4> kPrefixes { QLatin1String("imei:"), QLatin1String("warranty:"),
    QLatin1String("size:"), QLatin1String("color:") };

} // namespace

TagFields readTags(const std::optional<QString> &tags)
{
    TagFields fields;
    if (!tags || tags->isEmpty())
        return fields;
    const std::array<QString *, 4> targets { &fields.imei, &fields.warranty, &fields.size, &fields.color };
    for (const QString &raw : tags->split(QLatin1Char(','))) {
        const QString piece = raw.trimmed();
        for (size_t i = 0; i < kPrefixes.size(); ++i) {
            // The strict size test skips a bare prefix, so "size:M,size:" still reads as M.
            if (piece.startsWith(kPrefixes[i]) && piece.size() > kPrefixes[i].size())
                *targets[i] = piece.mid(kPrefixes[i].size());
        }
    }
    return fields;
}

std::optional<QString> buildTags(const std::optional<QString> &existing, const TagFields &fields)
{
    QStringList pieces;
    if (existing) {
        for (const QString &raw : existing->split(QLatin1Char(','))) {
            const QString piece = raw.trimmed();
            if (piece.isEmpty())
                continue;
            // Pieces with a known prefix are dropped because the fields are appended afresh below:
            // "sale,size:M" with size L becomes "sale,size:L", and with a blank size just "sale".
            bool ours = false;
            for (const QLatin1String &prefix : kPrefixes)
                ours = ours || piece.startsWith(prefix);
            if (!ours)
                pieces.append(piece);
        }
    }
    const std::array<const QString *, 4> values { &fields.imei, &fields.warranty, &fields.size, &fields.color };
    for (size_t i = 0; i < kPrefixes.size(); ++i) {
        const QString value = values[i]->trimmed();
        if (!value.isEmpty())
            pieces.append(kPrefixes[i] + value);
    }
    // With nothing left the result is nullopt, not an empty string.
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.join(QLatin1Char(','));
}

QString shortestDecimal(double value)
{
    return numberText(value);
}

QString stockText(double value)
{
    return quantityTwoDecimals(value);
}

QString defaultCategory(const StoreAdaptiveConfig &config)
{
    // The first matching store type wins; Grocery is the fallback.
    if (config.isPharmacy())
        return QStringLiteral("Medicine");
    if (config.isElectronics())
        return QStringLiteral("Electronics");
    if (config.isApparel())
        return QStringLiteral("Clothing");
    if (config.isServices())
        return QStringLiteral("Repair");
    return QStringLiteral("Grocery");
}

} // namespace tarvello::product_form
