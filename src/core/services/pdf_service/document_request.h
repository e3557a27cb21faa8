// Everything a document is made from: the sale, its party, the loaded products and the
// document settings the caller reads from the settings state.
#pragma once

#include "core/models/contact.h"
#include "core/models/invoice.h"
#include "core/services/pdf_service/document_values.h"

#include <QtCore/QString>

#include <optional>

namespace tarvello {

// Field names and defaults follow the settings; the service reads no settings itself.
// A quotation arrives as an unsaved Invoice (Quotation::toInvoice) with the title
// "ESTIMATE / QUOTATION" and its notes as `terms`.
struct DocumentRequest
{
    Invoice invoice;
    std::optional<Contact> customer; // none for a quotation or a walk-in sale
    ProductsById products; // the loaded catalogue; may be empty
    QString currencySymbol = QStringLiteral("\u20b9");
    QString accentColor = QStringLiteral("#1E293B"); // "#RRGGBB" or "#AARRGGBB"
    std::optional<QString> businessAddress;
    std::optional<QString> businessGstin;
    std::optional<QString> businessName;
    std::optional<QString> businessPhone;
    QString invoiceTitle = QStringLiteral("TAX INVOICE");
    bool showAddress = true;
    bool showBankDetails = true;
    bool showGstin = true;
    bool showLogo = true;
    bool showPhone = true;
    bool showTerms = true;
    bool showUpiQr = true;
    QString templateId = QStringLiteral("corporate_gst_audit");
    std::optional<QString> terms;
    std::optional<QString> upiId;

    std::optional<QString> bankAccountNumber;
    std::optional<QString> bankIfsc;
    std::optional<QString> bankName;
    QString bankOrder = QStringLiteral("above_terms");
    std::optional<QString> businessLogoPath;
    QString pageSize = QStringLiteral("A4");
    QString qrPosition = QStringLiteral("bottom");
    bool showDiscount = true;
    bool showHsn = true;
    bool showBatchExpiry = true; // batch and expiry of the lines, where a design prints them
    bool showSignature = true;
    std::optional<QString> signatureBase64;
};

} // namespace tarvello
