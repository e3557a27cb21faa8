// How one stock movement row reads in the stock history ("Audit Ledger"). Widget-free.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QString>

namespace tarvello {

enum class MovementTone { reversal, sale, inward, other }; // teal, orange, green, blue

struct MovementRow
{
    QString title; // the type, "_" as blanks, upper case
    MovementTone tone = MovementTone::other;
    QString amount; // "+10 pcs", "-2 pcs", "2 pcs"
    bool amountIsRed = false;
    QString stockLine; // "Stock: 10.0 -> 8.0 pcs"
    QString note; // empty: none
    QString time; // "05 Mar 2025, 02:30 PM", the raw text when it does not parse
};

MovementRow describeMovement(const JsonMap &row, const QString &unit);

} // namespace tarvello
