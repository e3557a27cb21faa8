// The theme's named colours, radii, spacings and font roles, light and dark. Screens take
// their look from these names (or from the applied theme), never from literals.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

namespace tarvello::palette {

// The colour roles of one theme.
struct Colours
{
    QRgb primary;
    QRgb onPrimary;
    QRgb secondary;
    QRgb error;
    QRgb surface;
    QRgb pageBackground;
    QRgb surfaceHighest;
    QRgb outline;
    QRgb background;
    QRgb mainText;
    QRgb secondaryText;
    QRgb fieldFill;
    QRgb fieldBorder;
    QRgb fieldFocusBorder;
    QRgb labelText;
    QRgb hintText;
    QRgb menuBackground;
    QRgb messageBackground;
    QRgb card;
    QRgb cardBorder;
};

// Tones picked from the #4A90E2 seed, as a generated palette would give them.
inline constexpr Colours kLight { 0xFF4A90E2, 0xFFFFFFFF, 0xFF357ABD, 0xFFE74C3C, 0xFFF1F5F9, 0xFFF1F5F9, 0xFFE1E7EF,
    0xFFCBD5E1, 0xFFF8FAFC, 0xFF2C3E50, 0xFF7F8C8D, 0xFFF1F5F9, 0xFFF1F5F9, 0xFF4A90E2, 0xFF7F8C8D, 0x807F8C8D,
    0xFFFFFFFF, 0xFF0F172A, 0xFFF1F5F9, 0xFFE2E8F0 };
inline constexpr Colours kDark { 0xFF3B82F6, 0xFF000000, 0xFF60A5FA, 0xFFCF6679, 0xFF141417, 0xFF09090B, 0xFF1C1C20,
    0xFF27272A, 0xFF121212, 0xFFFFFFFF, 0xB3FFFFFF, 0xFF141417, 0xFF27272A, 0xFF3B82F6, 0xFFA1A1AA, 0xFF71717A,
    0xFF18181B, 0xFF18181B, 0xFF141417, 0xFF27272A };

inline const Colours &colours(bool dark)
{
    return dark ? kDark : kLight;
}

// Colours that mean the same in both themes: the sign-in and brand accent, and the
// states a message or badge shows.
namespace brand {
inline constexpr QRgb kAccent = 0xFF4F46E5; // indigo: sign-in, onboarding, brand marks
inline constexpr QRgb kAccentSoft = 0xFFA5B4FC; // the accent when disabled
inline constexpr QRgb kAccentDeep = 0xFF1E1B4B; // focus ring on the accent
inline constexpr QRgb kAccentBorder = 0xFFC7D2FE;
inline constexpr QRgb kAccentTint = 0xFFEEF2FF;
inline constexpr QRgb kInk = 0xFF0F172A; // headings on light cards
inline constexpr QRgb kMutedInk = 0xFF64748B; // secondary text on light cards
inline constexpr QRgb kFaintInk = 0xFF94A3B8;
inline constexpr QRgb kHairline = 0xFFE2E8F0;
inline constexpr QRgb kSwitcherTrack = 0xFFF1F5F9;
} // namespace brand

namespace state {
inline constexpr QRgb kSuccess = 0xFF10B981;
inline constexpr QRgb kError = 0xFFEF4444;
inline constexpr QRgb kDeepRed = 0xFFDC2626;
inline constexpr QRgb kNotice = 0xFFF59E0B;
inline constexpr QRgb kNeutral = 0xFF0F172A; // a plain note over the window
inline constexpr QRgb kErrorText = 0xFFB91C1C;
inline constexpr QRgb kErrorTint = 0xFFFEF2F2;
} // namespace state

// Accent colours that carry a meaning of their own in both themes: key-figure cards,
// expiry and stock pills, ledger rows.
namespace accent {
inline constexpr QRgb kBlue = 0xFF3B82F6;
inline constexpr QRgb kOrange = 0xFFF97316;
inline constexpr QRgb kAmber = 0xFFD97706;
inline constexpr QRgb kViolet = 0xFF8B5CF6;
inline constexpr QRgb kTeal = 0xFF14B8A6;
inline constexpr QRgb kGrey = 0xFF94A3B8;
} // namespace accent

// The reports page: its accent green, the sales-register blue, the profit and loss
// tones and its statement type sizes (pixels).
namespace reports {
inline constexpr QRgb kAccent = 0xFF005C48; // the page's accent green
inline constexpr QRgb kAccentBright = 0xFF0D9488; // the far end of the profit gradient
inline constexpr QRgb kAccentOnDark = 0xFF2DD4BF; // the accent as text on a dark page
inline constexpr QRgb kLossDeep = 0xFFB91C1C;
inline constexpr QRgb kLossBright = 0xFFEF4444;
inline constexpr QRgb kGain = 0xFF16A34A; // positive amounts
inline constexpr QRgb kLoss = 0xFFDC2626; // negative amounts and failures
inline constexpr QRgb kDocxBlue = 0xFF2563EB; // the sales-register download
inline constexpr QRgb kAssetsBlue = 0xFF2563EB;
inline constexpr QRgb kLiabilitiesOrange = 0xFFEA580C;
inline constexpr QRgb kOnAccent = 0xFFFFFFFF;
inline constexpr int kStatementLabel = 13;
inline constexpr int kStatementLabelBold = 14;
inline constexpr int kStatementAmount = 13;
inline constexpr int kStatementAmountBold = 15;
inline constexpr int kSubtitle = 11;
inline constexpr int kHeadlineAmount = 32;
inline constexpr int kTabHeight = 40;
} // namespace reports

// Accents of the item editor's dialogs and the dialog barrier, the same in both themes.
namespace dialog_accent {
inline constexpr QRgb kTeal = 0xFF0D9488; // focus ring of a keyboard-navigated field
inline constexpr QRgb kViolet = 0xFF7C3AED; // bill and receipt tiles
inline constexpr QRgb kGreen = 0xFF16A34A; // an answer that includes tax, a success badge
inline constexpr QRgb kBlue = 0xFF2563EB; // the chosen row, the filled action button
inline constexpr QRgb kBarrier = 0x8A000000; // behind a dialog: black at 54 %
inline constexpr QRgb kDeepBarrier = 0x99000000; // behind a confirmation: black at 60 %
} // namespace dialog_accent

// Corner radii in pixels.
namespace radius {
inline constexpr int kCard = 12;
inline constexpr int kField = 16;
inline constexpr int kButtonLight = 8;
inline constexpr int kButtonDark = 16;
inline constexpr int kMessage = 12;
inline constexpr int kSmall = 8;
} // namespace radius

// Spacings in pixels.
namespace spacing {
inline constexpr int kTight = 4;
inline constexpr int kSmall = 8;
inline constexpr int kMedium = 12;
inline constexpr int kLarge = 16;
inline constexpr int kSection = 24;
} // namespace spacing

// Font roles: sizes in pixels and weights as style sheets write them.
namespace font {
inline constexpr double kBodyPoints = 10.5;
inline constexpr int kCaption = 12;
inline constexpr int kBody = 13;
inline constexpr int kTitle = 18;
inline constexpr int kHeadline = 24;
inline constexpr int kBold = 700;
inline constexpr int kHeavy = 800;
} // namespace font

// A colour as style sheets write it: "#RRGGBB", or "rgba(r, g, b, a)" when translucent.
inline QString css(QRgb colour)
{
    const QColor c = QColor::fromRgba(colour);
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace tarvello::palette
