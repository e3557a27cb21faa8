// The accent colours a printed invoice can take: the studio's six swatches, the default
// accent and the dot of a template card that names no colour. Stored in the settings as
// "#RRGGBB" text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace tarvello::palette::invoice_accent {

inline constexpr quint32 kEmeraldGreen = 0xFF005C48;
inline constexpr quint32 kRoyalSapphire = 0xFF1E3A8A;
inline constexpr quint32 kBurgundyWine = 0xFF831843;
inline constexpr quint32 kSlateCharcoal = 0xFF1E293B; // also the default accent
inline constexpr quint32 kAmethystPurple = 0xFF6B21A8;
inline constexpr quint32 kBronzeAmber = 0xFF92400E;
inline constexpr quint32 kCardDotFallback = 0xFF2563EB;

// "#RRGGBB" in capitals, as the settings store an accent.
inline QString hexText(quint32 colour)
{
    return QLatin1Char('#') + QStringLiteral("%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace tarvello::palette::invoice_accent
