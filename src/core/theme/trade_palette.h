// The accents of the item form's trade details, one per kind of shop.
#pragma once

#include "core/theme/palette.h"

namespace tarvello::palette::trade {
inline constexpr QRgb kPharmacy = dialog_accent::kTeal;
inline constexpr QRgb kElectronics = dialog_accent::kViolet;
inline constexpr QRgb kApparel = 0xFFDB2777; // pink
inline constexpr QRgb kServices = 0xFFEA580C; // orange
inline constexpr QRgb kGrocery = dialog_accent::kGreen;
inline constexpr QRgb kChosenSize = 0xFF005C48; // the chosen size chip
inline constexpr QRgb kOnAccent = 0xFFFFFFFF; // text on a chosen chip and on the filled Generate
inline constexpr QRgb kRemoveLink = state::kError;
inline constexpr QRgb kGenerate = dialog_accent::kBlue; // the narrow layout's filled "Generate"
} // namespace tarvello::palette::trade
