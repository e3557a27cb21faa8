// The vendor checks of a supplier bill.
#include "core/models/vendor_decision.h"

namespace tarvello {

namespace {

// Gives the optional fields of a new vendor: text of only spaces becomes absent, while " 98 " is
// kept as "98".
std::optional<QString> textOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// An absent value and one of only spaces both come out empty, so one isEmpty() test tells
// decideVendor() that a saved field is free to fill.
QString blankless(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

// The vendors of `vendors` for which `key` gives `wanted`.
QList<Contact> vendorsWith(const QList<Contact> &vendors, const QString &wanted, QString (*key)(const Contact &))
{
    // Keeps all matches in list order, because decideVendor() treats none, one and several
    // differently. `wanted` must already be in the form `key` gives; an empty one would match the
    // vendors that lack the value.
    QList<Contact> found;
    for (const Contact &vendor : vendors)
        if (key(vendor) == wanted)
            found.append(vendor);
    return found;
}

QString gstinKey(const Contact &vendor)
{
    return vendorGstinKey(vendor.gstin.value_or(QString()));
}

QString phoneKey(const Contact &vendor)
{
    return vendorPhoneKey(vendor.phone.value_or(QString()));
}

// Only letter case and outer spaces are levelled: " ABC Traders " equals "abc traders", but a
// doubled space inside makes another name.
QString nameKey(const Contact &vendor)
{
    return vendor.name.trimmed().toLower();
}

} // namespace

QString vendorGstinKey(const QString &gstin)
{
    QString kept;
    // "22-abc 1" becomes "22ABC1". The ASCII test comes first because isLetterOrNumber() also
    // accepts letters and digits of other scripts.
    for (const QChar ch : gstin)
        if (ch.unicode() < 128 && ch.isLetterOrNumber())
            kept.append(ch.toUpper());
    return kept;
}

QString vendorPhoneKey(const QString &phone)
{
    QString kept;
    for (const QChar ch : phone)
        if (ch >= u'0' && ch <= u'9')
            kept.append(ch);
    // One Indian number written with the country code (+91, 0091) or the trunk 0 before
    // its ten digits is the same number.
    for (const QLatin1String prefix : { QLatin1String("0091"), QLatin1String("91"), QLatin1String("0") }) {
        // The exact length protects ten-digit numbers that happen to start with a prefix:
        // "9112345678" stays whole, while "+91 12345 67890" has twelve digits and becomes
        // "1234567890". Numbers of other lengths keep all their digits.
        if (kept.size() == 10 + prefix.size() && kept.startsWith(prefix))
            return kept.right(10);
    }
    return kept;
}

VendorDecision decideVendor(const QList<Contact> &vendors, const std::optional<Contact> &selected, const QString &name,
    const QString &phone, const QString &gstin, const QString &newId, const QDateTime &now)
{
    VendorDecision decision;
    std::optional<Contact> candidate;
    // The picked vendor counts only by its id; the data used later is the copy in `vendors`. When
    // the id is not in that list, the typed values decide as if nothing had been picked.
    if (selected) {
        for (const Contact &vendor : vendors)
            if (vendor.id == selected->id)
                candidate = vendor;
    }
    const QString typedGstin = vendorGstinKey(gstin);
    const QString typedPhone = vendorPhoneKey(phone);
    // An empty key must not be searched, since it would match each vendor without a GSTIN. No
    // match is no refusal: the phone gets its turn next.
    if (!candidate && !typedGstin.isEmpty()) {
        const QList<Contact> found = vendorsWith(vendors, typedGstin, gstinKey);
        if (found.size() > 1) {
            decision.refusal
                = QStringLiteral("Is GSTIN se multiple vendors mile. Parties mein sahi vendor select karein.");
            return decision;
        }
        if (found.size() == 1)
            candidate = found.constFirst();
    }
    if (!candidate && !typedPhone.isEmpty()) {
        const QList<Contact> found = vendorsWith(vendors, typedPhone, phoneKey);
        if (found.size() > 1) {
            decision.refusal
                = QStringLiteral("Is phone number se multiple vendors mile. Dropdown se sahi vendor select karein.");
            return decision;
        }
        if (found.size() == 1)
            candidate = found.constFirst();
    }
    if (!candidate) {
        const QList<Contact> found = vendorsWith(vendors, name.trimmed().toLower(), nameKey);
        if (found.size() == 1) {
            decision.refusal = QStringLiteral(
                "Yeh vendor Parties mein pehle se hai. Dropdown se select karein, phir Enter dabayein.");
            decision.namesake = found.constFirst();
            return decision;
        }
        if (found.size() > 1) {
            decision.refusal
                = QStringLiteral("Is naam ke multiple vendors hain. Dropdown se sahi vendor select karein.");
            return decision;
        }
        Contact vendor;
        vendor.id = newId;
        vendor.name = name.trimmed();
        // The new vendor stores the text as typed, only trimmed; the keys serve comparison alone.
        vendor.gstin = textOrNone(gstin);
        vendor.type = ContactType::vendor;
        vendor.phone = textOrNone(phone);
        vendor.createdAt = now;
        vendor.updatedAt = now;
        decision.newVendor = vendor;
        return decision;
    }
    // Runs however the candidate was found, so a vendor matched by phone can still be refused over
    // its GSTIN. A side with an empty key cannot conflict.
    const QString savedGstin = gstinKey(*candidate);
    if (!typedGstin.isEmpty() && !savedGstin.isEmpty() && typedGstin != savedGstin) {
        decision.refusal = QStringLiteral(
            "Vendor ka saved GSTIN aur entered GSTIN match nahi karta. Parties profile verify karein.");
        return decision;
    }
    const QString savedPhone = phoneKey(*candidate);
    if (!typedPhone.isEmpty() && !savedPhone.isEmpty() && typedPhone != savedPhone) {
        decision.refusal = QStringLiteral(
            "Vendor ka saved phone aur entered phone match nahi karta. Parties profile verify karein.");
        return decision;
    }
    decision.chosen = candidate;
    JsonMap update = JsonMap::object();
    update["id"] = candidate->id.toStdString();
    // Fills only a blank field, so saved text is not overwritten. A saved "-" has an empty key and
    // passes the conflict check above, yet it is not blank and stays.
    if (!phone.trimmed().isEmpty() && blankless(candidate->phone).isEmpty())
        update["phone"] = phone.trimmed().toStdString();
    // The typed text as the user wrote it, not its letters and digits only.
    if (!gstin.trimmed().isEmpty() && blankless(candidate->gstin).isEmpty())
        update["gstin"] = gstin.trimmed().toStdString();
    // "id" is always in the map, so a size of one means there is nothing to fill.
    if (update.size() > 1)
        decision.update = update;
    return decision;
}

} // namespace tarvello
