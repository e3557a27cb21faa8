// Which saved vendor a supplier bill goes to, from a picked vendor or the typed name,
// phone and GSTIN: the one rule of every screen that records a bill without a vendor id.
#pragma once

#include "core/models/contact.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

// The update carries a whole map.
#include <nlohmann/json.hpp>

#include <optional>

namespace tarvello {

// The supplier of a bill: a saved vendor (with the blanks the typed phone and GSTIN
// fill), or a new one; or the sentence that refuses the save.
struct VendorDecision
{
    QString refusal; // not empty: nothing may be stored
    std::optional<Contact> chosen; // the saved vendor the bill goes to
    std::optional<Contact> newVendor; // the vendor made with the bill
    std::optional<JsonMap> update; // "id" with "phone" and "gstin" blanks filled; none when nothing to fill
    // With a refusal: the one saved vendor of the typed name. A name alone tells no one
    // apart, so the screen offers this vendor to be picked rather than guessing.
    std::optional<Contact> namesake;
};

// The vendor checks over the saved vendors (as read at save time), the picked vendor
// and the typed name, phone and GSTIN. A typed GSTIN, then the phone digits, name one
// saved vendor; a typed name that a saved vendor already has is refused (pick it), and a
// name no vendor has makes a new vendor with `newId` and `now`.
VendorDecision decideVendor(const QList<Contact> &vendors, const std::optional<Contact> &selected, const QString &name,
    const QString &phone, const QString &gstin, const QString &newId, const QDateTime &now);

// The keys the checks compare: a GSTIN's ASCII letters and digits in upper case, and a
// phone's digits, with a +91, 0091 or 0 before ten digits left off.
QString vendorGstinKey(const QString &gstin);
QString vendorPhoneKey(const QString &phone);

} // namespace tarvello
