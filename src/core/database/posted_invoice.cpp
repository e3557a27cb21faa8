// The condition that an invoice row is a posted sale.
#include "core/database/posted_invoice.h"

namespace tarvello {

QString postedInvoiceCondition(const QString &alias)
{
    return QStringLiteral("LOWER(") + alias + QStringLiteral("status) NOT IN ('cancelled', 'draft')");
}

} // namespace tarvello
