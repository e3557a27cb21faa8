// Writing and reading the batch tag of a line name.
#include "features/billing/domain/batch_name_tag.h"

#include "features/billing/domain/bill_totals.h"

#include <QtCore/QStringList>

namespace tarvello {

// Turns a line's name and batch details into one stored text and back again. compose() appends a
// bracket with the details that are set, and parse() peels such brackets off the end until it
// meets one that is not a tag. The part prefixes and the ", " separator must stay the same in
// both, or names already stored could no longer be split.
QString BatchNameTag::compose() const
{
    QStringList parts;
    if (!batchNumber.trimmed().isEmpty())
        parts << QStringLiteral("Batch: ") + batchNumber.trimmed();
    if (!expiry.trimmed().isEmpty())
        parts << QStringLiteral("Exp: ") + expiry.trimmed();
    if (mrp && *mrp > 0)
        parts << QStringLiteral("MRP: ") + formatExactAmount(*mrp);
    if (parts.isEmpty())
        return name;
    return name + QStringLiteral(" [") + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

BatchNameTag BatchNameTag::parse(const QString &storedName)
{
    BatchNameTag tag;
    QString rest = storedName;
    // Tags are taken off from the end, so the last written one is read first and wins.
    bool seenBatch = false, seenExpiry = false, seenMrp = false;
    while (rest.endsWith(QLatin1Char(']'))) {
        const qsizetype open = rest.lastIndexOf(QStringLiteral(" ["));
        if (open < 0)
            break;
        // The 3 covers " [" and "]": "Tea [Batch: B1]" has 15 characters and open is 3, so the 9
        // characters of "Batch: B1" are taken.
        const QString inner = rest.mid(open + 2, rest.size() - open - 3);
        const QStringList parts = inner.split(QStringLiteral(", "));
        BatchNameTag found;
        bool isTag = !inner.isEmpty();
        for (const QString &part : parts) {
            if (part.startsWith(QLatin1String("Batch: ")))
                found.batchNumber = part.mid(7).trimmed();
            else if (part.startsWith(QLatin1String("Exp: ")))
                found.expiry = part.mid(5).trimmed();
            else if (part.startsWith(QLatin1String("MRP: "))) {
                bool ok = false;
                const double value = part.mid(5).trimmed().toDouble(&ok);
                if (!ok) {
                    isTag = false;
                    break;
                }
                found.mrp = value;
            } else {
                isTag = false;
                break;
            }
        }
        if (!isTag)
            break;
        // Each field is filled on its own, so an earlier tag still supplies what a later one
        // lacks: "A [Batch: B1, MRP: 100] [Batch: B2]" gives batch B2 with MRP 100.
        if (!seenBatch && !found.batchNumber.isEmpty()) {
            tag.batchNumber = found.batchNumber;
            seenBatch = true;
        }
        if (!seenExpiry && !found.expiry.isEmpty()) {
            tag.expiry = found.expiry;
            seenExpiry = true;
        }
        if (!seenMrp && found.mrp) {
            tag.mrp = found.mrp;
            seenMrp = true;
        }
        rest = rest.left(open);
    }
    tag.name = rest;
    return tag;
}

} // namespace tarvello
