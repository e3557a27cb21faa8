// The party directory's rules: the key figures, a party row's status badge and the
// arrangement of the figure cards by width.
#pragma once

#include "core/models/contact.h"
#include "core/models/doctor.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace tarvello::directory {

struct Figures
{
    int parties = 0;
    int customers = 0;
    int vendors = 0;
    int customersWithUdhar = 0; // customers whose pending due is above 0
    double toCollect = 0; // pending dues of all customers
};
Figures figures(const QList<Contact> &contacts);

// Money as the directory shows it: the settings' symbol, no decimals, default grouping.
QString money(double amount, const QString &symbol);

enum class BadgeTone { none, orange, green, red, brand, plain };
struct Badge
{
    BadgeTone tone = BadgeTone::none;
    QString text; // empty with BadgeTone::none
};
// The first badge that applies: a customer's udhar, a customer's paid bills, a vendor's
// dues, a vendor's settled purchases, a vendor without dues, a customer's opening amount.
Badge badge(const Contact &contact, const QString &symbol);

// Four cards in one row from 960 logical pixels, else two rows of two.
inline constexpr int kOneRowWidth = 960;
inline int cardColumns(int width)
{
    return width >= kOneRowWidth ? 4 : 2;
}

// A doctor's name as the doctor page shows it: "Dr. " in front unless it already begins
// with "Dr" (letter case counts).
QString doctorTitle(const QString &name);
// Specialisation, clinic and "📞 " phone, the non-empty ones joined by " • ".
QString doctorDetails(const Doctor &doctor);

} // namespace tarvello::directory
