// The mode a sale was paid in, as its prints and screens name it.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

#include <optional>

namespace tarvello {

// The mode stored on a sale on which nothing was taken.
inline const QString kUdharPaymentMode = QStringLiteral("Udhar");

// How a sale was paid, from the mode it stores. A sale on which nothing was taken and
// something is still due is udhar whatever its mode says: bills saved before the mode was
// stored as taken kept the counter's default, "Cash", on credit sales too.
inline QString takenPaymentMode(const QString &stored, double paid, double remaining)
{
    return paid <= 0.001 && remaining > 0.001 ? kUdharPaymentMode : stored;
}

// The same for a row of `invoices`, whose missing or empty mode reads as `unstored`. Only a
// row that holds its paid amount is read as udhar by it; what is due is its remaining
// amount, else its total less what was paid.
inline QString takenPaymentMode(const JsonMap &row, const QString &unstored)
{
    QString stored = readString(row, "payment_method");
    if (stored.trimmed().isEmpty())
        stored = unstored;
    const std::optional<double> paid = readOptionalDouble(row, "paid_amount");
    if (!paid)
        return stored;
    const double remaining
        = readOptionalDouble(row, "remaining_amount").value_or(readDouble(row, "total_amount") - *paid);
    return takenPaymentMode(stored, *paid, remaining);
}

} // namespace tarvello
