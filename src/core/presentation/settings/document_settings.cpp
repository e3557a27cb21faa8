// The settings a printed page document is made with.
#include "core/presentation/settings/document_settings.h"

namespace tarvello {

// Copies the print-related settings, field by field, into a new request and returns it by value,
// so later changes to the settings do not reach a document already being prepared.
DocumentRequest pageDocumentRequest(const SettingsState &settings)
{
    DocumentRequest request;
    // The symbol comes from a method call on the settings, while the other values are copied
    // straight from fields.
    request.currencySymbol = settings.currencySymbol();
    request.accentColor = settings.invoiceAccentColor;
    request.businessAddress = settings.businessAddress;
    request.businessGstin = settings.businessGstin;
    request.businessName = settings.businessName;
    request.businessPhone = settings.businessPhone;
    request.invoiceTitle = settings.invoiceTitle;
    request.showAddress = settings.invoiceShowAddress;
    request.showBankDetails = settings.invoiceShowBankDetails;
    request.showGstin = settings.invoiceShowGstin;
    request.showLogo = settings.invoiceShowLogo;
    request.showPhone = settings.invoiceShowPhone;
    request.showTerms = settings.invoiceShowTerms;
    request.showUpiQr = settings.invoiceShowUpiQr;
    request.templateId = settings.invoiceTemplateId;
    request.terms = settings.invoiceTerms;
    request.upiId = settings.upiId;
    request.bankName = settings.bankName;
    request.bankAccountNumber = settings.bankAccountNumber;
    request.bankIfsc = settings.bankIfsc;
    request.businessLogoPath = settings.businessLogoPath;
    // The names differ on the two sides here; most other fields only lose their `invoice` prefix.
    request.signatureBase64 = settings.authorizedSignatureBase64;
    request.showSignature = settings.invoiceShowSignature;
    request.showHsn = settings.invoiceShowHsn;
    request.showBatchExpiry = settings.invoiceShowBatchExpiry;
    request.showDiscount = settings.invoiceShowDiscount;
    request.qrPosition = settings.invoiceQrPosition;
    request.bankOrder = settings.invoiceBankOrder;
    // Fields not assigned above keep the defaults of DocumentRequest, so a new document setting
    // has to be copied here before a printout can reflect it.
    return request;
}

} // namespace tarvello
