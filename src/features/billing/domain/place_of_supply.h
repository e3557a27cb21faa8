// The place of supply of the bill being rung up: resolved from the customer (GSTIN, then a
// PIN code in the address, then the seller's own state), or chosen by hand.
#pragma once

#include "core/models/contact.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct PlaceOfSupply
{
    std::optional<QString> stateCode; // two digits; none until resolved
    std::optional<QString> label; // "27 - Maharashtra"
    bool isInterState = false;
    bool manual = false; // set by hand or from an edited invoice: automatic resolution leaves it
    bool reverseCharge = false;

    // The state the tax is worked out for: the code, or "21" while none is set.
    QString taxStateCode() const { return stateCode.value_or(QStringLiteral("21")); }

    // Automatic resolution for `customer` (none: a walk-in). Does nothing while `manual`.
    void autoResolve(const Contact *customer, const QString &sellerStateCode);

    // A new customer (none when cleared): the manual mark is dropped when `clearManual`,
    // the state resolved again, and reverse charge switched off, so that it never carries
    // over to another party's bill.
    void customerChanged(const Contact *customer, const QString &sellerStateCode, bool clearManual);

    // The dialog's choices.
    void choose(const QString &code, const QString &sellerStateCode);
    void switchToIntraState(const QString &sellerStateCode);
    void resetAuto(const Contact *customer, const QString &sellerStateCode);

    // The first stand-alone six-digit PIN code of the text (first digit not 0), or empty.
    static QString firstPincode(const QString &text);

private:
    void set(const QString &code, const QString &sellerStateCode);
};

// The stored party a typed customer name stands for: the first contact whose trimmed name
// equals the trimmed name, ignoring case. "Cash Sale", "Walk-in Customer" and an empty
// name never match.
const Contact *matchContactByName(const QString &typedName, const QList<Contact> &contacts);

// The customer a bill is for: the picked one, else the stored party the typed name
// matches, else none. The totals, the place of supply and the save all use this.
const Contact *effectiveCustomer(const Contact *selected, const QString &typedName, const QList<Contact> &contacts);

} // namespace tarvello
