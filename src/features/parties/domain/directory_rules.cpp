// The party directory's rules.
#include "features/parties/domain/directory_rules.h"

#include "core/utils/counted_text.h"
#include "features/parties/domain/money_flow_rules.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <cmath>

namespace tarvello::directory {

// Turns contacts and doctors into the figures and texts of the directory, keeping no state between
// calls. One pass over the contacts gives the key figures, while a row's badge comes from an
// ordered chain of tests in which the first match returns. Amounts in badges go through money, and
// the last test asks money_flow::openingDue whether the opening amount still counts as due. The
// doctor texts stand apart from the rest.
Figures figures(const QList<Contact> &contacts)
{
    Figures f;
    f.parties = int(contacts.size());
    for (const Contact &contact : contacts) {
        // Vendors leave the loop here, so what the shop owes them never enters toCollect.
        if (contact.type == ContactType::vendor) {
            ++f.vendors;
            continue;
        }
        ++f.customers;
        if (contact.pendingDue > 0)
            ++f.customersWithUdhar;
        f.toCollect += contact.pendingDue;
    }
    return f;
}

QString money(double amount, const QString &symbol)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Rounding comes before the sign test, so -0.4 becomes zero and shows no minus, while -1234.5
    // becomes -1235 and shows the minus ahead of the symbol.
    const double rounded = std::round(amount);
    return (rounded < 0 ? QStringLiteral("-") : QString()) + symbol + locale.toString(std::abs(rounded), 'f', 0);
}

Badge badge(const Contact &contact, const QString &symbol)
{
    const bool vendor = contact.type == ContactType::vendor;
    if (!vendor && contact.pendingDue > 0)
        return { BadgeTone::orange, money(contact.pendingDue, symbol) + QStringLiteral(" Udhar") };
    if (!vendor && contact.totalInvoices > 0)
        return { BadgeTone::green,
            QStringLiteral("✓ All Paid (")
                + countedText(contact.totalInvoices, QStringLiteral("bill"), QStringLiteral("bills")) + u')' };
    if (vendor && contact.pendingDue > 0)
        return { BadgeTone::red, money(contact.pendingDue, symbol) + QStringLiteral(" to Pay") };
    if (vendor && contact.totalPurchases > 0)
        return { BadgeTone::green, QStringLiteral("✓ All Settled") };
    // Every vendor has returned by this point, so the code below sees customers only and can pass
    // false for openingDue's vendor argument.
    if (vendor)
        return { BadgeTone::brand, QStringLiteral("✓ No Dues") };
    // An opening the customer owes shows in the due above; once paid off on account it
    // stays as entered but is no balance.
    if (contact.openingReridar != 0
        && money_flow::openingDue(false, contact.openingReridarType, contact.openingReridar) == 0)
        return { BadgeTone::plain, QStringLiteral("Bal: ") + money(contact.openingReridar, symbol) };
    return {};
}

QString doctorTitle(const QString &name)
{
    return name.startsWith(QLatin1String("Dr")) ? name : QStringLiteral("Dr. ") + name;
}

QString doctorDetails(const Doctor &doctor)
{
    QStringList parts;
    // Each optional is tested before it is dereferenced, and a skipped part leaves no stray
    // separator in the join.
    if (doctor.specialization && !doctor.specialization->isEmpty())
        parts.append(*doctor.specialization);
    if (doctor.clinicHospital && !doctor.clinicHospital->isEmpty())
        parts.append(*doctor.clinicHospital);
    if (doctor.phone && !doctor.phone->isEmpty())
        parts.append(QStringLiteral("📞 ") + *doctor.phone);
    return parts.join(QStringLiteral(" • "));
}

} // namespace tarvello::directory
