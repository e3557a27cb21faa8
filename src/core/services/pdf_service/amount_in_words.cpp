// Indian-system number words and the UPI link.
#include "core/services/pdf_service/amount_in_words.h"

#include "core/utils/money.h"
#include "core/utils/number_text.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

namespace tarvello {

namespace {

// The index is the number itself, 0 to 19, so the teens need no rule of their own.
const char *const units[] = { "", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten",
    "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen" };
// The index is the tens digit. Entries 0 and 1 only hold the places, as the table is read from 20
// up.
const char *const tens[] = { "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety" };

// Takes 0 to 999: from 2000 on, number / 100 would run past the end of units. 0 gives an empty
// text, so convertWholeNumber tests each group before it calls this. 345 becomes "Three Hundred
// Forty Five".
QString convertBelowThousand(qint64 number)
{
    QStringList words;
    if (number >= 100) {
        words << QString::fromLatin1(units[number / 100]) << QStringLiteral("Hundred");
        number %= 100;
    }
    if (number >= 20) {
        words << QString::fromLatin1(tens[number / 10]);
        number %= 10;
    }
    if (number > 0)
        words << QString::fromLatin1(units[number]);
    return words.join(QLatin1Char(' '));
}

} // namespace

// Cuts the number into crore, lakh, thousand and the last three digits, and leaves out groups that
// are zero. 12345678 splits into 1, 23, 45 and 678: "One Crore Twenty Three Lakh Forty Five
// Thousand Six Hundred Seventy Eight".
QString convertWholeNumber(qint64 number)
{
    // Needed for amounts below one rupee, whose whole part is 0 while the paise are not. Negative
    // numbers end here too.
    if (number <= 0)
        return QStringLiteral("Zero");
    const qint64 crore = number / 10000000;
    const qint64 rest = number % 10000000;
    const qint64 lakh = rest / 100000;
    const qint64 thousand = (rest % 100000) / 1000;
    const qint64 below = rest % 1000;
    QStringList parts;
    // The recursion ends because each call gets the number divided by 10000000.
    if (crore > 0)
        // The crore count itself may be a thousand or more beyond the usual range.
        parts << (crore < 1000 ? convertBelowThousand(crore) : convertWholeNumber(crore)) + QStringLiteral(" Crore");
    if (lakh > 0)
        parts << convertBelowThousand(lakh) + QStringLiteral(" Lakh");
    if (thousand > 0)
        parts << convertBelowThousand(thousand) + QStringLiteral(" Thousand");
    if (below > 0)
        parts << convertBelowThousand(below);
    return parts.join(QLatin1Char(' '));
}

QString amountInWords(double rupees)
{
    // Rounding comes before the split, so the fraction stays within 0 to 99 and a carry reaches
    // the rupees. 1005.5 gives 100550 paise, then 1005 and 50.
    const qint64 paise = rupeesToPaise(rupees);
    // An amount that rounds to nothing, such as 0.004, also ends here.
    if (paise <= 0)
        return QStringLiteral("INR Zero Rupees Only");
    const qint64 whole = paise / 100;
    const qint64 fraction = paise % 100;
    if (fraction < 1)
        return QStringLiteral("INR ") + convertWholeNumber(whole) + QStringLiteral(" Rupees Only");
    return QStringLiteral("INR ") + convertWholeNumber(whole) + QStringLiteral(" Rupees and ")
        + convertWholeNumber(fraction) + QStringLiteral(" Paise Only");
}

QString percentEncodeUriComponent(const QString &text)
{
    static const QByteArray unreserved = QByteArrayLiteral("-_.!~*'()");
    QString encoded;
    for (const char byte : text.toUtf8()) {
        // Plain char may be signed. Without the cast, UTF-8 bytes from 0x80 up could turn negative
        // and print as long hex numbers.
        const auto value = static_cast<unsigned char>(byte);
        const bool keep = (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z')
            || (value >= '0' && value <= '9') || unreserved.contains(byte);
        // In "%%1" only the %1 is replaced, so the first percent sign stays: a space becomes
        // "%20", and "é", two bytes in UTF-8, becomes "%C3%A9".
        if (keep)
            encoded.append(QLatin1Char(byte));
        else
            encoded.append(QStringLiteral("%%1").arg(uint(value), 2, 16, QLatin1Char('0')).toUpper());
    }
    return encoded;
}

QString upiPaymentLink(const UpiPaymentRequest &request)
{
    // Going through paise and back takes floating-point noise out of the amount: 99.499999 becomes
    // 9950 paise and is written as 99.5.
    QString link = QStringLiteral("upi://pay?pa=") + request.upiId + QStringLiteral("&pn=")
        + percentEncodeUriComponent(request.payeeName) + QStringLiteral("&am=")
        + numberText(paiseToRupees(rupeesToPaise(request.amount))) + QStringLiteral("&tr=")
        + percentEncodeUriComponent(request.reference);
    // The reference and the note come from the bill (a restored file may hold any text):
    // encoded like the name, an "&" in them cannot add a second payee or amount.
    if (request.note)
        link += QStringLiteral("&tn=") + percentEncodeUriComponent(*request.note);
    return link + QStringLiteral("&cu=INR");
}

} // namespace tarvello
