// The batch tag of a sale line's stored name: "Name [Batch: B1, Exp: 31/12/2026, MRP: 120]".
// The sale posting reads the batch back out of it, the documents print the name without it,
// and an edited sale gets its batch details back from it.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct BatchNameTag
{
    QString name; // the line name without the tag
    QString batchNumber;
    QString expiry;
    std::optional<double> mrp; // above 0 when present

    bool isEmpty() const { return batchNumber.isEmpty() && expiry.isEmpty() && !mrp; }

    // The stored name: the name, then " [" + the parts that apply joined by ", " + "]".
    // The MRP is written without decimals when whole, else with two.
    QString compose() const;

    // Splits a stored name. Only a trailing bracket whose every part is "Batch: ",
    // "Exp: " or "MRP: " counts as the tag; any other bracket stays part of the name
    // ("Tea [Assam]"). Several tags (written by older versions) are all taken off, the
    // last one's values winning.
    static BatchNameTag parse(const QString &storedName);
};

} // namespace tarvello
