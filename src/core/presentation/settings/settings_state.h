// The settings record every screen reads (business profile, invoice look, display), and
// the events that change it.
#pragma once

#include "core/services/store_adaptive_config.h"

#include <QtCore/QMetaType>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace tarvello {

enum class AppThemeMode { light, dark };

// A value. Optional texts are absent until a store holds them; the other fields always
// hold a value. `copyWith` from the original API is plain copy-and-assign here.
struct SettingsState
{
    AppThemeMode themeMode = AppThemeMode::dark;
    QString currency = QStringLiteral("₹ Indian Rupee (INR)");
    QString language = QStringLiteral("English");
    bool notificationsEnabled = true;
    bool gstEnabled = false;
    bool vatEnabled = false;
    double taxPercentage = 18.0;
    std::optional<QString> userName;
    std::optional<QString> businessName;
    QString businessType = QStringLiteral("Retail & Grocery");
    std::optional<QString> businessPhone;
    std::optional<QString> businessAddress;
    std::optional<QString> businessGstin;
    std::optional<QString> businessPincode; // from onboarding; the home state without a GSTIN
    std::optional<QString> upiId;
    std::optional<QString> businessLogoPath;
    std::optional<QString> invoiceTerms = defaultInvoiceTerms();
    std::optional<QString> bankName;
    std::optional<QString> bankAccountNumber;
    std::optional<QString> bankIfsc;
    QString invoiceTemplateId = QStringLiteral("corporate_gst_audit");
    QString invoiceAccentColor = QStringLiteral("#1E293B");
    QString invoiceTitle = QStringLiteral("TAX INVOICE");
    std::optional<QString> authorizedSignatureBase64;
    bool invoiceShowLogo = true;
    bool invoiceShowGstin = true;
    bool invoiceShowPhone = true;
    bool invoiceShowAddress = true;
    bool invoiceShowBankDetails = true;
    bool invoiceShowUpiQr = true;
    bool invoiceShowTerms = true;
    bool invoiceShowSignature = true;
    bool invoiceShowHsn = true;
    bool invoiceShowBatchExpiry = true;
    bool invoiceShowDiscount = true;
    QString invoiceQrPosition = QStringLiteral("bottom");
    QString invoiceBankOrder = QStringLiteral("above_terms");

    static QString defaultInvoiceTerms();

    bool isDark() const { return themeMode == AppThemeMode::dark; }
    // The first of ₹, $, €, £ that the currency label contains; ₹ when none.
    QString currencySymbol() const;
    bool isPharmacy() const;
    // The seller's home state code: from the GSTIN, else the PIN code, else "21".
    QString sellerStateCode() const;
    StoreAdaptiveConfig adaptiveConfig() const { return StoreAdaptiveConfig::fromType(businessType); }
};

struct LoadSettings
{
};
struct ToggleTheme
{
    bool isDark = true;
};
struct ChangeCurrency
{
    QString currency;
};
struct ToggleNotifications
{
    bool enabled = true;
};
// `businessType` is always given; every other absent field keeps its value.
struct UpdateBusinessDetails
{
    std::optional<QString> userName;
    std::optional<QString> businessName;
    QString businessType;
    std::optional<QString> businessPhone;
    std::optional<QString> businessAddress;
    std::optional<QString> businessGstin;
    std::optional<QString> upiId;
    std::optional<QString> invoiceTerms;
    std::optional<QString> bankName;
    std::optional<QString> bankAccountNumber;
    std::optional<QString> bankIfsc;
};
struct UpdateBusinessLogo
{
    QString logoPath;
};
// Every field optional; an absent field keeps its value.
struct UpdateInvoiceCustomization
{
    std::optional<QString> invoiceTemplateId;
    std::optional<QString> invoiceAccentColor;
    std::optional<QString> invoiceTitle;
    std::optional<QString> authorizedSignatureBase64;
    std::optional<bool> invoiceShowLogo;
    std::optional<bool> invoiceShowGstin;
    std::optional<bool> invoiceShowPhone;
    std::optional<bool> invoiceShowAddress;
    std::optional<bool> invoiceShowBankDetails;
    std::optional<bool> invoiceShowUpiQr;
    std::optional<bool> invoiceShowTerms;
    std::optional<bool> invoiceShowSignature;
    std::optional<bool> invoiceShowHsn;
    std::optional<bool> invoiceShowBatchExpiry;
    std::optional<bool> invoiceShowDiscount;
    std::optional<QString> invoiceQrPosition;
    std::optional<QString> invoiceBankOrder;
};
struct ResetAllData
{
};
// Sent when the signed-in account ends or changes: forgets the previous shop's profile,
// payment details and signature before the next account's settings load.
struct ResetForAccountChange
{
};

using SettingsEvent = std::variant<LoadSettings, ToggleTheme, ChangeCurrency, ToggleNotifications,
    UpdateBusinessDetails, UpdateBusinessLogo, UpdateInvoiceCustomization, ResetAllData, ResetForAccountChange>;

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::SettingsState)
