// Derived values of the settings record.
#include "core/presentation/settings/settings_state.h"

#include <gtest/gtest.h>

using namespace tarvello;

// The symbol is searched for inside the currency text, not taken from a fixed place.
TEST(SettingsState, CurrencySymbol)
{
    SettingsState state;
    EXPECT_EQ(state.currencySymbol(), QStringLiteral("₹"));
    state.currency = QStringLiteral("$ US Dollar (USD)");
    EXPECT_EQ(state.currencySymbol(), QStringLiteral("$"));
    // A text without a known symbol, such as "INR", gives the rupee sign.
    state.currency = QStringLiteral("INR");
    EXPECT_EQ(state.currencySymbol(), QStringLiteral("₹"));
    // With two symbols the rupee sign wins although "$" stands first, so the order of the checks
    // decides, not the position in the text.
    state.currency = QStringLiteral("$ and ₹");
    EXPECT_EQ(state.currencySymbol(), QStringLiteral("₹"));
    state.currency = QStringLiteral("£ Pound");
    EXPECT_EQ(state.currencySymbol(), QStringLiteral("£"));
}

// "Medical Store" is not the normalised type name, yet it counts as a pharmacy, so the test is
// looser than equality. The item label follows from the same type.
TEST(SettingsState, PharmacyFromBusinessType)
{
    SettingsState state;
    EXPECT_FALSE(state.isPharmacy());
    state.businessType = QStringLiteral("Medical Store");
    EXPECT_TRUE(state.isPharmacy());
    EXPECT_EQ(state.adaptiveConfig().itemFieldLabel(), QStringLiteral("Medicine / Drug Name"));
}

// These are the values the user sees before any load, and the same 18.0 and terms text that the
// load falls back to.
TEST(SettingsState, Defaults)
{
    const SettingsState state;
    EXPECT_TRUE(state.isDark());
    EXPECT_EQ(state.invoiceTerms,
        QStringLiteral("1. Goods once sold will not be returned without bill.\n2. Subject to local jurisdiction."));
    EXPECT_EQ(state.taxPercentage, 18.0);
    EXPECT_FALSE(state.upiId.has_value());
}
