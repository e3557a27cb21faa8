// A bill total in words the Indian way (Crore, Lakh, Thousand) and the UPI payment link
// that the documents' QR codes carry.
#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <optional>

namespace tarvello {

// "INR One Thousand Five Rupees Only", "INR Zero Rupees and Fifty Paise Only". The
// amount is taken to whole paise first (half away from zero), so 10.996 is "INR Eleven
// Rupees Only". 0 and below give "INR Zero Rupees Only".
QString amountInWords(double rupees);

// The words of a whole number: "Zero", "Two Crore Nineteen". Numbers of 1000 crore and
// more spell their crore count in the same way ("One Thousand Crore").
QString convertWholeNumber(qint64 number);

struct UpiPaymentRequest
{
    QString upiId; // the payee address, unchanged
    QString payeeName; // percent-encoded as a URI component
    double amount = 0.0;
    QString reference; // the invoice id, percent-encoded
    std::optional<QString> note; // "Bill_" + invoice number, percent-encoded; none leaves the pair out
};

// "upi://pay?pa=…&pn=…&am=…&tr=…&tn=…&cu=INR". The amount is in whole paise, written as
// the shortest text that reads back with ".0" on whole numbers (250.0, 99.5).
QString upiPaymentLink(const UpiPaymentRequest &request);

// The UTF-8 bytes, letters, digits and - _ . ! ~ * ' ( ) kept, all else as %XX.
QString percentEncodeUriComponent(const QString &text);

} // namespace tarvello
