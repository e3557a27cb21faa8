// Derived values of the settings record.
#include "core/presentation/settings/settings_state.h"

#include "core/utils/indian_gst_utils.h"

namespace tarvello {

// Works out values from the settings fields on each call and stores nothing, so an assigned
// currency label, business type, GSTIN or PIN code counts from the next call.
QString SettingsState::defaultInvoiceTerms()
{
    return QStringLiteral("1. Goods once sold will not be returned without bill.\n2. Subject to local jurisdiction.");
}

QString SettingsState::currencySymbol() const
{
    for (const QString &symbol :
        { QStringLiteral("₹"), QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("£") }) {
        // The list order decides, not the place in the label: "€ or $" gives $.
        if (currency.contains(symbol))
            return symbol;
    }
    return QStringLiteral("₹");
}

bool SettingsState::isPharmacy() const
{
    return adaptiveConfig().isPharmacy();
}

QString SettingsState::sellerStateCode() const
{
    return IndianGstUtils::homeStateCode(businessGstin.value_or(QString()), businessPincode.value_or(QString()));
}

} // namespace tarvello
