// The staff screen's role colours: the tint and ink of each counter role, the same in both
// themes (a role keeps its colour wherever it is shown).
#pragma once

#include <QtGui/QColor>

namespace tarvello::palette::team {

inline constexpr QRgb kCashierTint = 0xFFE0F2FE; // light sky blue
inline constexpr QRgb kCashierInk = 0xFF0284C7;
inline constexpr QRgb kBillingTint = 0xFFFEF3C7; // light amber
inline constexpr QRgb kBillingInk = 0xFFD97706;
inline constexpr QRgb kManagerTint = 0xFFEDE9FE; // light violet
inline constexpr QRgb kManagerInk = 0xFF7C3AED;
inline constexpr QRgb kOtherTint = 0xFFD1FAE5; // light green: sales and any other role
inline constexpr QRgb kOtherInk = 0xFF059669;
inline constexpr QRgb kBlockedBorder = 0x99EF4444; // a blocked member's card: red at 60 %
inline constexpr QRgb kBannerStart = 0xFF1E1B4B; // the owner banner's gradient
inline constexpr QRgb kBannerEnd = 0xFF4338CA;
inline constexpr QRgb kOnBanner = 0xFFFFFFFF;
inline constexpr QRgb kBannerBadge = 0x33FFFFFF; // white at 20 %

} // namespace tarvello::palette::team
