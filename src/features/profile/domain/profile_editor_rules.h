// The business profile editor's rules: which section a link opens, the UPI payment link of
// the live QR, reading a stored signature and checking a typed GSTIN. No widgets.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace tarvello::profile_editor {

// The editor's sections, in the order the page shows them.
enum Section { allSections = -1, businessInfo = 0, upi = 1, bank = 2, signature = 3 };

// The section a link's text selects, lower-cased first: "upi" or "qr" in it, or "1", the UPI
// section; else "bank" or "2" the bank section; else "sign" or "3" the signature section;
// any other text the business information. No text: every section.
int sectionFor(const std::optional<QString> &text);

// The payment link the QR preview shows: "upi://pay?pa=" + the trimmed UPI id + "&pn=" +
// the percent-encoded trimmed shop name ("Store" when it is empty). Nothing when the id is
// blank or has no "@".
std::optional<QString> upiPaymentLink(const QString &upiId, const QString &shopName);

// The image bytes of a stored signature: the text after the last "," (a data URL's
// payload), white space removed, decoded as standard base64. Nothing for absent or blank
// text and for text that is no base64.
std::optional<QByteArray> decodeSignature(const std::optional<QString> &stored);

// Why a typed GSTIN cannot be saved, or an empty text when it can: an empty GSTIN is
// allowed; any other must have the GSTIN form, a GST state code and the right check
// character (the last of fifteen).
QString gstinProblem(const QString &typed);

} // namespace tarvello::profile_editor
