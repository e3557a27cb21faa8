// The condition that a purchase row counts.
#include "core/database/posted_purchase.h"

namespace tarvello {

QString postedPurchaseCondition(const QString &alias)
{
    return QStringLiteral("LOWER(TRIM(COALESCE(%1status, ''), ' ' || char(9, 10, 11, 12, 13))) NOT IN ('draft', "
                          "'cancelled')")
        .arg(alias);
}

} // namespace tarvello
