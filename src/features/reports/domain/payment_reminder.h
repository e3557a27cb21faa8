// The ageing tab's payment reminder: its message and the phone number it goes
// to.
#pragma once

#include <QtCore/QString>

namespace tarvello {

// "Namaste <name> ji, a gentle reminder regarding Invoice #<number> for
// <amount>, which is pending since <days> days. Please clear at your earliest
// convenience. Thank you!"
QString paymentReminderText(const QString &customer, const QString &invoiceNumber, double remaining, qint64 days);

// The number a click-to-chat link needs: the phone's digits with India's
// country code. Ten digits get "91" in front; "0" and ten digits become "91"
// and the ten; "91" and ten (as
// "+91 98765-43210" gives) stay. Other lengths are passed on as their digits;
// no digits give an empty text (no chosen recipient).
QString reminderPhoneDigits(const QString &phone);

} // namespace tarvello
