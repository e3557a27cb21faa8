// The payment reminder text and its recipient number.
#include "features/reports/domain/payment_reminder.h"

#include "core/utils/indian_money_format.h"

namespace tarvello {

QString paymentReminderText(const QString &customer, const QString &invoiceNumber, double remaining, qint64 days)
{
    return QStringLiteral("Namaste ") + customer + QStringLiteral(" ji, a gentle reminder regarding Invoice #")
        + invoiceNumber + QStringLiteral(" for ") + formatIndianMoney(remaining)
        + QStringLiteral(", which is pending since ") + QString::number(days)
        + QStringLiteral(" days. Please clear at your earliest convenience. Thank you!");
}

QString reminderPhoneDigits(const QString &phone)
{
    QString digits;
    for (const QChar ch : phone)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits.append(ch);
    // Without a country code the chat service reads the first digits as one
    // ("98…" is Iran), so a local number is given India's.
    if (digits.size() == 10)
        return QStringLiteral("91") + digits;
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('0')))
        return QStringLiteral("91") + digits.mid(1);
    return digits;
}

} // namespace tarvello
