// Place-of-supply resolution and the customer-name match.
#include "features/billing/domain/place_of_supply.h"

#include "core/utils/indian_gst_utils.h"

#include <QtCore/QRegularExpression>

namespace tarvello {

// Keeps a bill's state code, label and inter-state flag in step by writing them together through
// set(), whichever route picks the state. The hand choices turn `manual` on, after which
// autoResolve returns at once; resetAuto, or customerChanged with `clearManual`, turns it off
// before resolving again. The name matching at the end finds a stored party to resolve for when
// none was picked.
QString PlaceOfSupply::firstPincode(const QString &text)
{
    // The word boundaries keep part of a longer number from matching: "9876543210, Pune 411001"
    // gives 411001, not 987654.
    static const QRegularExpression pin(QStringLiteral("\\b[1-9][0-9]{5}\\b"));
    const QRegularExpressionMatch match = pin.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

void PlaceOfSupply::set(const QString &code, const QString &sellerStateCode)
{
    stateCode = code;
    label = IndianGstUtils::formatPlaceOfSupply(code);
    isInterState = code != sellerStateCode;
}

void PlaceOfSupply::autoResolve(const Contact *customer, const QString &sellerStateCode)
{
    if (manual)
        return;
    if (customer) {
        if (const auto code = IndianGstUtils::extractStateCodeFromGstin(customer->gstin.value_or(QString()))) {
            set(*code, sellerStateCode);
            return;
        }
        const QString addresses
            = customer->address.value_or(QString()) + QLatin1Char(' ') + customer->shippingAddress.value_or(QString());
        // The billing address comes first in the text, so its PIN wins over the shipping one. Only
        // this first PIN is tried: if it resolves to no state, the seller's own is used.
        const QString pin = firstPincode(addresses);
        if (!pin.isEmpty()) {
            if (const auto state = IndianGstUtils::resolveStateFromPincode(pin)) {
                set(state->code, sellerStateCode);
                return;
            }
        }
    }
    set(sellerStateCode, sellerStateCode);
    isInterState = false;
}

void PlaceOfSupply::customerChanged(const Contact *customer, const QString &sellerStateCode, bool clearManual)
{
    if (clearManual)
        manual = false;
    reverseCharge = false;
    autoResolve(customer, sellerStateCode);
}

void PlaceOfSupply::choose(const QString &code, const QString &sellerStateCode)
{
    set(code, sellerStateCode);
    manual = true;
}

void PlaceOfSupply::switchToIntraState(const QString &sellerStateCode)
{
    set(sellerStateCode, sellerStateCode);
    isInterState = false;
    manual = true;
}

void PlaceOfSupply::resetAuto(const Contact *customer, const QString &sellerStateCode)
{
    manual = false;
    autoResolve(customer, sellerStateCode);
}

// The result points into `contacts`, so it holds only while that list is alive and unchanged; copy
// the contact to keep it longer.
const Contact *matchContactByName(const QString &typedName, const QList<Contact> &contacts)
{
    const QString name = typedName.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Cash Sale"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Walk-in Customer"), Qt::CaseInsensitive) == 0)
        return nullptr;
    for (const Contact &contact : contacts) {
        if (contact.name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return &contact;
    }
    return nullptr;
}

const Contact *effectiveCustomer(const Contact *selected, const QString &typedName, const QList<Contact> &contacts)
{
    return selected ? selected : matchContactByName(typedName, contacts);
}

} // namespace tarvello
