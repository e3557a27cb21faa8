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
    // The sign-in, onboarding and sheet forms: a raised panel with its own inputs.
    QRgb formPanel; // the panel a form sits on
    QRgb heading; // titles on the panel
    QRgb bodyText; // lines under a title
    QRgb faintText; // notes, counters, placeholders of a step
    QRgb captionText; // captions above a field
    QRgb inputFill;
    QRgb inputBorder;
    QRgb inputText;
    QRgb inputIcon; // the symbols inside an input
    QRgb hairline; // dividers and row separators
    QRgb chipFill; // segment tracks, small grey badges
    QRgb chipOn; // the chosen segment
    QRgb accentTint; // a soft accent panel (icon tiles, the chosen row)
    QRgb accentTintText;
    QRgb accentBorder;
    QRgb accentText; // links and chosen segments on the panel
    QRgb errorText;
    QRgb errorTint;
    QRgb successText;
    QRgb successTint;
    QRgb infoTint;
    QRgb infoBorder;
    QRgb warningText;
    QRgb warningTint;
    QRgb rowSelected; // a result row under the keyboard
};

// Tones picked from the #4A90E2 seed, as a generated palette would give them.
inline constexpr Colours kLight {
    .primary = 0xFF4A90E2,
    .onPrimary = 0xFFFFFFFF,
    .secondary = 0xFF357ABD,
    .error = 0xFFE74C3C,
    .surface = 0xFFF1F5F9,
    .pageBackground = 0xFFF1F5F9,
    .surfaceHighest = 0xFFE1E7EF,
    .outline = 0xFFCBD5E1,
    .background = 0xFFF8FAFC,
    .mainText = 0xFF2C3E50,
    .secondaryText = 0xFF7F8C8D,
    .fieldFill = 0xFFF1F5F9,
    .fieldBorder = 0xFFF1F5F9,
    .fieldFocusBorder = 0xFF4A90E2,
    .labelText = 0xFF7F8C8D,
    .hintText = 0x807F8C8D,
    .menuBackground = 0xFFFFFFFF,
    .messageBackground = 0xFF0F172A,
    .card = 0xFFF1F5F9,
    .cardBorder = 0xFFE2E8F0,
    .formPanel = 0xFFFFFFFF,
    .heading = 0xFF0F172A,
    .bodyText = 0xFF64748B,
    .faintText = 0xFF7B8799,
    .captionText = 0xFF334155,
    .inputFill = 0xFFF8FAFC,
    .inputBorder = 0xFFE2E8F0,
    .inputText = 0xFF0F172A,
    .inputIcon = 0xFF475569,
    .hairline = 0xFFE2E8F0,
    .chipFill = 0xFFF1F5F9,
    .chipOn = 0xFFFFFFFF,
    .accentTint = 0xFFEEF2FF,
    .accentTintText = 0xFF3730A3,
    .accentBorder = 0xFFC7D2FE,
    .accentText = 0xFF4F46E5,
    .errorText = 0xFFB91C1C,
    .errorTint = 0xFFFEF2F2,
    .successText = 0xFF047857,
    .successTint = 0xFFECFDF5,
    .infoTint = 0xFFEFF6FF,
    .infoBorder = 0xFFBFDBFE,
    .warningText = 0xFF92400E,
    .warningTint = 0xFFFEF3C7,
    .rowSelected = 0xFFEEF2FF,
};
inline constexpr Colours kDark {
    .primary = 0xFF3B82F6,
    .onPrimary = 0xFF000000,
    .secondary = 0xFF60A5FA,
    .error = 0xFFCF6679,
    .surface = 0xFF141417,
    .pageBackground = 0xFF09090B,
    .surfaceHighest = 0xFF1C1C20,
    .outline = 0xFF27272A,
    .background = 0xFF121212,
    .mainText = 0xFFFFFFFF,
    .secondaryText = 0xB3FFFFFF,
    .fieldFill = 0xFF141417,
    .fieldBorder = 0xFF27272A,
    .fieldFocusBorder = 0xFF3B82F6,
    .labelText = 0xFFA1A1AA,
    .hintText = 0xFF71717A,
    .menuBackground = 0xFF18181B,
    .messageBackground = 0xFF18181B,
    .card = 0xFF141417,
    .cardBorder = 0xFF27272A,
    .formPanel = 0xFF141417,
    .heading = 0xFFFFFFFF,
    .bodyText = 0xFFA1A1AA,
    .faintText = 0xFF8B8B94,
    .captionText = 0xFFE4E4E7,
    .inputFill = 0xFF1C1C20,
    .inputBorder = 0xFF3F3F46,
    .inputText = 0xFFFFFFFF,
    .inputIcon = 0xFFD4D4D8,
    .hairline = 0xFF27272A,
    .chipFill = 0xFF27272A,
    .chipOn = 0xFF09090B,
    .accentTint = 0xFF1E1B4B,
    .accentTintText = 0xFFC7D2FE,
    .accentBorder = 0xFF4338CA,
    .accentText = 0xFFA5B4FC,
    .errorText = 0xFFF87171,
    .errorTint = 0xFF3F1D1D,
    .successText = 0xFF6EE7B7,
    .successTint = 0xFF0F2F25,
    .infoTint = 0xFF172554,
    .infoBorder = 0xFF1E3A8A,
    .warningText = 0xFFFCD34D,
    .warningTint = 0xFF422006,
    .rowSelected = 0xFF1E1B4B,
};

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
inline constexpr QRgb kAccentBright = 0xFF6366F1; // bullets on the dark showcase
inline constexpr QRgb kAccentRim = 0xFF4338CA; // outlines on the dark showcase
inline constexpr QRgb kInk = 0xFF0F172A; // headings on light cards
inline constexpr QRgb kMutedInk = 0xFF64748B; // secondary text on light cards
inline constexpr QRgb kFaintInk = 0xFF94A3B8;
inline constexpr QRgb kHairline = 0xFFE2E8F0;
inline constexpr QRgb kSwitcherTrack = 0xFFF1F5F9;
inline constexpr QRgb kLink = 0xFF2563EB; // a text link, a shortcut key
} // namespace brand

// The dark showcase panels (login presentation, onboarding side panel, splash): the same
// in both themes, as they are pictures of the product rather than forms.
namespace showcase {
inline constexpr QRgb kNight = 0xFF0F172A; // gradient start
inline constexpr QRgb kNightBlue = 0xFF1E293B; // gradient end
inline constexpr QRgb kIndigoNight = 0xFF312E81;
inline constexpr QRgb kMidnight = 0xFF020617;
inline constexpr QRgb kPanel = 0xFF111827; // a card on the night background
inline constexpr QRgb kTrack = 0xFF334155; // progress track
inline constexpr QRgb kRim = 0xFF475569; // outlines, the idle step dot
inline constexpr QRgb kText = 0xFFCBD5E1; // body text
inline constexpr QRgb kMuted = 0xFF94A3B8;
inline constexpr QRgb kDim = 0xFF64748B; // the footer
inline constexpr QRgb kLight = 0xFFE2E8F0; // a badge text
inline constexpr QRgb kSky = 0xFF38BDF8;
inline constexpr QRgb kMint = 0xFF34D399;
inline constexpr QRgb kGold = 0xFFFBBF24;
inline constexpr QRgb kLilac = 0xFFA78BFA;
inline constexpr QRgb kMintPale = 0xFFA7F3D0;
inline constexpr QRgb kMintDeep = 0xFF065F46;
inline constexpr QRgb kMintNight = 0xFF064E3B;
inline constexpr QRgb kMintNightPanel = 0xFF0F2F25;
inline constexpr QRgb kRosePale = 0xFFFCA5A5;
inline constexpr QRgb kRoseNight = 0xFF3F1D1D;
inline constexpr QRgb kTeal = 0xFF14B8A6;
inline constexpr QRgb kSplashNight = 0xFF090D16; // behind the splash
} // namespace showcase

namespace state {
inline constexpr QRgb kSuccess = 0xFF10B981;
inline constexpr QRgb kSuccessDeep = 0xFF16A34A; // a confirming button
inline constexpr QRgb kSuccessButton = 0xFF047857; // a green button with white text that reads
inline constexpr QRgb kSuccessInk = 0xFF166534; // text on a success tint
inline constexpr QRgb kSuccessTint = 0xFFDCFCE7;
inline constexpr QRgb kError = 0xFFEF4444;
inline constexpr QRgb kDeepRed = 0xFFDC2626;
inline constexpr QRgb kNotice = 0xFFF59E0B;
inline constexpr QRgb kNeutral = 0xFF0F172A; // a plain note over the window
inline constexpr QRgb kErrorText = 0xFFB91C1C;
inline constexpr QRgb kErrorTint = 0xFFFEF2F2;
inline constexpr QRgb kErrorPanel = 0xFFFEE2E2; // a message box on the lock screen
inline constexpr QRgb kMessageAction = 0xFFFDE047; // the action of a floating message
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
inline constexpr QRgb kDocxTile = 0xFFDBEAFE; // the export dialog's document tile
inline constexpr QRgb kDocxChip = 0xFFF1F5F9; // an export period not chosen
inline constexpr QRgb kDocxChipBorder = 0xFFCBD5E1;
inline constexpr QRgb kDocxChipText = 0xFF1E293B;
inline constexpr QRgb kDocxNoMatch = 0xFFEF6C00; // an export period without invoices
inline constexpr QRgb kDocxNote = 0xFF1E293B; // the export's plain notes
inline constexpr QRgb kAssetsBlue = 0xFF2563EB;
inline constexpr QRgb kLiabilitiesOrange = 0xFFEA580C;
inline constexpr QRgb kOnAccent = 0xFFFFFFFF;
inline constexpr QRgb kWhatsApp = 0xFF1DA851; // the "WhatsApp" buttons: the brand green, deep enough for white
inline constexpr QRgb kOnWhatsApp = 0xFFFFFFFF;
inline constexpr QRgb kAgeingCurrent = 0xFF2563EB; // dues of 0-30 days: blue
inline constexpr QRgb kAgeingFollowUp = 0xFFB45309; // 31-60 days: deep amber
inline constexpr QRgb kAgeingUrgent = 0xFFC2410C; // 61-90 days: deepest orange
inline constexpr QRgb kAgeingCritical = 0xFFDC2626; // over 90 days: red
inline constexpr QRgb kQuadrantStar = 0xFFD97706; // the item matrix quadrants
inline constexpr QRgb kQuadrantGem = 0xFF7C3AED;
inline constexpr QRgb kQuadrantDriver = 0xFF2563EB;
inline constexpr QRgb kQuadrantTrap = 0xFFDC2626;
inline constexpr QRgb kQuadrantOther = 0xFF64748B;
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

// The start-up error screens: always light, in the toolkit's material reds.
namespace failure {
inline constexpr QRgb kPanel = 0xFFFFEBEE;
inline constexpr QRgb kText = 0xFFD32F2F;
inline constexpr QRgb kStack = 0xFF616161;
inline constexpr QRgb kIconTint = 0xFFFDECEA;
inline constexpr QRgb kDetailText = 0xFF8B0000;
inline constexpr QRgb kDetailFill = 0xFFFFF5F5;
inline constexpr QRgb kDetailBorder = 0xFFF5C6CB;
} // namespace failure

// What a record or action is, as its symbol tile and badge show it.
namespace kind {
inline constexpr QRgb kInvoice = 0xFF2563EB; // blue
inline constexpr QRgb kProduct = 0xFF10B981; // green
inline constexpr QRgb kContact = 0xFF8B5CF6; // violet
inline constexpr QRgb kExpense = 0xFFEF4444; // red
inline constexpr QRgb kReport = 0xFFF59E0B; // amber
inline constexpr QRgb kProfile = 0xFF0F766E; // teal
inline constexpr QRgb kHelp = 0xFF0284C7; // sky blue
inline constexpr QRgb kVendor = 0xFF4F46E5; // indigo
inline constexpr QRgb kCustomer = 0xFF9333EA; // purple
inline constexpr QRgb kInactive = 0xFF64748B; // slate: cancelled
inline constexpr QRgb kCreateInvoice = 0xFF4F46E5;
inline constexpr QRgb kAddCustomer = 0xFF16A34A;
inline constexpr QRgb kAddItem = 0xFFD97706;
inline constexpr QRgb kAddExpense = 0xFFDC2626;
inline constexpr QRgb kOwner = 0xFF065F46; // the avatar
inline constexpr QRgb kNavigation = 0xFF3B82F6; // the chosen sidebar entry, the quick-action button
inline constexpr QRgb kShield = 0xFF1D4ED8; // the lock tile's deep end
inline constexpr QRgb kLockNight = 0xFF0B1120; // behind the lock screen in the dark theme
} // namespace kind

// Barcodes on screen: a code drawn as on paper, whatever the theme.
namespace inventory {
inline constexpr QRgb kBarInk = 0xFF000000; // the bars and text of a code
inline constexpr QRgb kLabelPaper = 0xFFFFFFFF; // the card a code sits on
inline constexpr QRgb kUnencodableBarcode = 0xFFBDBDBD; // a code that cannot be drawn
} // namespace inventory

// The home screen's figures and alerts: tile accents, stock levels and the sales line.
namespace dashboard {
inline constexpr QRgb kSales = 0xFF00A884; // sales, "All Settled", the sales line
inline constexpr QRgb kDues = 0xFFEA580C; // money customers still owe
inline constexpr QRgb kProfit = 0xFF2563EB;
inline constexpr QRgb kLoss = 0xFFDC2626; // a loss, low stock
inline constexpr QRgb kPurchases = 0xFF7C3AED;
inline constexpr QRgb kHealthy = 0xFF10B981; // stock in order
inline constexpr QRgb kOutOfStock = 0xFFEF4444; // the radar's red
inline constexpr QRgb kRunningLow = 0xFFF59E0B; // the radar's amber
inline constexpr QRgb kAlert = 0xFFFF5252; // the out-of-stock toast's sheet
inline constexpr QRgb kPillOnLight = 0xFF0F172A; // the chosen window pill
inline constexpr QRgb kPillOnDark = 0xFF3F3F46;
inline constexpr QRgb kOnAccent = 0xFFFFFFFF; // text on a filled accent
inline constexpr QRgb kDot = 0xFFFFFFFF; // the chart's points
inline constexpr QRgb kCash = 0xFF10B981; // cash in the drawer
inline constexpr QRgb kBank = 0xFF0284C7; // bank and UPI collections
inline constexpr QRgb kNeutralSegment = 0xFF94A3B8; // a bar with nothing to split
inline constexpr QRgb kPayables = 0xFF8B5CF6; // owed to suppliers
inline constexpr QRgb kMargin = 0xFF0D9488; // the net profit margin
inline constexpr QRgb kReceipt = 0xFF3B82F6; // invoices other than paid or pending
inline constexpr QRgb kOpenInvoice = 0xFF3B82F6;
inline constexpr QRgb kPending = 0xFFD97706; // pending or unpaid invoices, "UDHAR"
inline constexpr QRgb kSaleKey = 0xFF00A884; // F1 to F4 on the counter card
inline constexpr QRgb kPurchaseKey = 0xFF3B82F6;
inline constexpr QRgb kProductKey = 0xFF8B5CF6;
inline constexpr QRgb kExpiryKey = 0xFFE11D48;
inline constexpr QRgb kQuickActions = 0xFFF59E0B; // the counter card's lightning tile
inline constexpr QRgb kAdvisorIndigo = 0xFF4F46E5; // the advisor button's gradient
inline constexpr QRgb kAdvisorBlue = 0xFF2563EB;
inline constexpr QRgb kAdvisorSky = 0xFF0EA5E9;
inline constexpr QRgb kAdvisorRim = 0x59FFFFFF; // its thin translucent border
inline constexpr QRgb kAdvisorGlow = 0x662563EB;
inline constexpr QRgb kAdvisorBarrier = 0x66000000; // behind the assistant sheet: black at 40 %
} // namespace dashboard

// Corner radii in pixels.
namespace radius {
inline constexpr int kCard = 12;
inline constexpr int kField = 16;
inline constexpr int kButtonLight = 8;
inline constexpr int kButtonDark = 16;
inline constexpr int kMessage = 12;
inline constexpr int kSmall = 8;
inline constexpr int kSheet = 28; // the top corners of a sheet along the window's bottom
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
