// What one bill of the sales or the purchase register shows on its card, read from the
// row the reports screen loaded.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

namespace tarvello {

enum class RegisterKind { sales, purchase };

struct RegisterCardText
{
    QString title; // "INV-7 • Asha"; "Bill" and "Party" for what is missing
    QString subtitle; // "Date: 05 Jan 2026 • Tax: ₹18.00"
    QString total; // "₹118.00"
    QString status; // "PAID", "CANCELLED"; "PAID" when missing
    bool paid = true; // the status reads "paid" in any case
};

// The texts of `row` (one element of the loaded invoices or purchases). A date that is
// missing or does not read as an ISO date shows as "-": a register never prints a date
// the bill does not carry. Amounts that are missing or not numbers count as 0.
RegisterCardText registerCardText(const JsonMap &row, RegisterKind kind);

// The toggle's segment labels: "Sales Register (12)", "Purchase Register (3)".
QString registerToggleLabel(RegisterKind kind, qsizetype count);

// The one card of an empty register: "No sales invoices recorded.".
QString emptyRegisterText(RegisterKind kind);

} // namespace tarvello
