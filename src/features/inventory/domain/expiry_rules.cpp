// The expiry review rules.
#include "features/inventory/domain/expiry_rules.h"

#include "core/utils/counted_text.h"

#include <algorithm>

namespace tarvello::expiry_rules {

// Flattens the catalogue into dated stock records, then counts, filters and words them for the
// expiry review. buildEntries comes first; nearCount, expiredCount and visible work on its list
// and test it through inRange, so figures and rows agree for the same range. visible hands back
// positions in that list, which hold only as long as the list is unchanged. The caller supplies
// `today`, so every result depends on the arguments alone.
QList<ExpiryEntry> buildEntries(const QList<Product> &products, const QHash<QString, QList<ProductBatch>> &batches)
{
    QList<ExpiryEntry> entries;
    for (const Product &product : products) {
        const auto found = batches.constFind(product.id);
        // An empty batch list counts as having no batches. Once a product has batches, its own
        // stock and date are not used, even if each batch is sold out or undated; otherwise the
        // same stock could be listed twice.
        if (found != batches.constEnd() && !found->isEmpty()) {
            for (const ProductBatch &batch : *found) {
                if (batch.quantity > 0 && batch.expiryDate)
                    entries.append({ product, batch.batchNumber, batch.expiryDate->date(), batch.quantity });
            }
        } else if (product.currentStock > 0 && product.expiryDate) {
            entries.append({ product, product.batchNumber, product.expiryDate->date(), product.currentStock });
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const ExpiryEntry &a, const ExpiryEntry &b) { return a.expiryDate < b.expiryDate; });
    return entries;
}

bool inRange(const ExpiryEntry &entry, const std::optional<ExpiryDateRange> &range)
{
    return !range || (entry.expiryDate >= range->start && entry.expiryDate <= range->end);
}

namespace {

bool isNear(const ExpiryEntry &entry, const QDate &today, const std::optional<ExpiryDateRange> &range)
{
    const qint64 days = today.daysTo(entry.expiryDate);
    // A chosen range replaces the 60-day window. An entry 75 days ahead is near when a range is
    // set, but not without one; callers test inRange separately.
    return days >= 0 && (range || days <= kNearDays);
}

} // namespace

int nearCount(const QList<ExpiryEntry> &entries, const QDate &today, const std::optional<ExpiryDateRange> &range)
{
    return int(std::count_if(entries.begin(), entries.end(),
        [&](const ExpiryEntry &e) { return inRange(e, range) && isNear(e, today, range); }));
}

int expiredCount(const QList<ExpiryEntry> &entries, const QDate &today, const std::optional<ExpiryDateRange> &range)
{
    // The expiry day itself still counts as near (0 days left), so no entry falls into both
    // counts.
    return int(std::count_if(entries.begin(), entries.end(),
        [&](const ExpiryEntry &e) { return inRange(e, range) && e.expiryDate < today; }));
}

QList<int> visible(const QList<ExpiryEntry> &entries, const QDate &today, ExpiryFilter filter,
    const std::optional<ExpiryDateRange> &range, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    QList<int> rows;
    for (int i = 0; i < entries.size(); ++i) {
        const ExpiryEntry &e = entries[i];
        if (!inRange(e, range))
            continue;
        if (filter == ExpiryFilter::near && !isNear(e, today, range))
            continue;
        if (filter == ExpiryFilter::expired && !(e.expiryDate < today))
            continue;
        // A missing category or batch number reads as empty text, which cannot contain a non-empty
        // needle, so such entries match by their other fields.
        if (!needle.isEmpty() && !e.product.name.toLower().contains(needle)
            && !e.product.category.value_or(QString()).toLower().contains(needle)
            && !e.batchNumber.value_or(QString()).toLower().contains(needle))
            continue;
        rows.append(i);
    }
    return rows;
}

QString recordCount(int count)
{
    return countedText(count, QStringLiteral("record"), QStringLiteral("records"));
}

QString daysText(qint64 days)
{
    if (days < 0)
        return QStringLiteral("Expired ") + countedText(-days, QStringLiteral("day"), QStringLiteral("days"))
            + QStringLiteral(" ago");
    if (days == 0)
        return QStringLiteral("Expires today");
    return countedText(days, QStringLiteral("day left"), QStringLiteral("days left"));
}

QString productsSignature(const QList<Product> &products)
{
    QString signature;
    for (const Product &p : products) {
        // Seventeen significant digits are enough to tell any two doubles apart, so even the
        // smallest stock change alters the text.
        signature += p.id + QLatin1Char('|') + QString::number(p.currentStock, 'g', 17) + QLatin1Char('|')
            + (p.expiryDate ? p.expiryDate->toString(Qt::ISODate) : QString()) + QLatin1Char(';');
    }
    return signature;
}

} // namespace tarvello::expiry_rules
