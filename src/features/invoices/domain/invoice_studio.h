// The invoice studio's rules: the template categories, the accent swatches, the studio's
// choices and what the live sample shows for them (its design, texts and proportions).
// No widgets; the studio tab and the sample painter only show what these give.
#pragma once

#include "core/models/invoice_template_design.h"
#include "core/theme/invoice_accents.h"
#include "core/utils/json_map.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello::invoice_studio {

// One template as the studio shows it (the catalogue's "icon" is not used).
struct StudioTemplate
{
    QString id;
    QString name;
    QString tag;
    QString desc;
    QString color; // "#RRGGBB", empty when the template has none
};

// The templates of the document service's list, in its order.
QList<StudioTemplate> templatesFrom(const QList<JsonMap> &available);

inline const QString kFestiveDefaultId = QStringLiteral("vijaya_dashami");
inline const QString kAllCategory = QStringLiteral("All");
// The dot of a template card without a colour of its own.
inline const QString kCardDotFallback = palette::invoice_accent::hexText(palette::invoice_accent::kCardDotFallback);

// The seven chips, in the order shown ("All" first).
const QStringList &templateCategories();
// The templates of `category`, in the order of `all`; `all` itself for "All" and for a
// name that is not a category.
QList<StudioTemplate> filterTemplatesByCategory(const QList<StudioTemplate> &all, const QString &category);

// "Choose from 52 selectable styles: 50 sheet and 2 thermal. …"
QString bannerText(const QList<StudioTemplate> &all);
// "1. Select Invoice Layout (52 styles)"
QString layoutHeading(const QList<StudioTemplate> &all);

// The top line of a template card: "DEFAULT (FESTIVE)" for the festive default, else
// its tag (empty when it has none).
QString cardTag(const StudioTemplate &entry);

struct AccentSwatch
{
    QString name;
    QString hex;
};
// The six swatches, in the order shown.
const QList<AccentSwatch> &accentColors();
// Whether the swatch `hex` is the chosen accent, letter case ignored.
bool swatchMatches(const QString &hex, const QString &selectedAccent);

// The studio's working copy of the invoice look; nothing is stored until it is saved.
struct StudioChoices
{
    QString templateId = QStringLiteral("corporate_gst_audit");
    QString accentColor = palette::invoice_accent::hexText(palette::invoice_accent::kSlateCharcoal);
    QString title = QStringLiteral("TAX INVOICE"); // as typed
    bool showLogo = true;
    bool showGstin = true;
    bool showPhone = true;
    bool showAddress = true;
    bool showHsn = true;
    bool showBatchExpiry = true;
    bool showDiscount = true;
    bool showBankDetails = true;
    bool showUpiQr = true;
    QString qrPosition = QStringLiteral("bottom");
    bool showTerms = true;
    QString bankOrder = QStringLiteral("above_terms");
    bool showSignature = true;
    // Absent while no signature was ever set (saving then leaves the stored one alone);
    // empty text once removed.
    std::optional<QString> signatureBase64;
    QString category = kAllCategory; // never saved

    // Chooses the template: its id, and its colour as the accent when it has one.
    void pickTemplate(const StudioTemplate &entry);
    // The title as it is saved: trimmed, empty when blank.
    QString savedTitle() const { return title.trimmed(); }
    bool hasSignature() const { return signatureBase64 && !signatureBase64->isEmpty(); }
};

// The drop-down choices: shown label and stored value.
struct Choice
{
    QString label;
    QString value;
};
const QList<Choice> &qrPositions(); // "Bottom Footer" bottom, "Top Header Banner" header
const QList<Choice> &bankPlacements(); // "Above Terms" above_terms, "Below Terms" below_terms

// The shop's details the sample is filled with.
struct ShopDetails
{
    std::optional<QString> businessName;
    std::optional<QString> businessPhone;
    std::optional<QString> businessAddress;
    std::optional<QString> businessGstin;
    std::optional<QString> upiId;
    std::optional<QString> bankName;
    std::optional<QString> bankAccountNumber;
};

// Everything the live sample draws, worked out from the choices and the shop.
struct SampleLayout
{
    QString pill; // the template id in capitals
    InvoiceTemplateDesign design;
    int headerStyle = 0; // 0 masthead … 4 editorial
    int tableStyle = 0; // 0 full grid … 4 wide-item ledger
    bool wideTotals = false; // "Wide summary column"
    QString designLine; // "Business masthead • Full grid • Two-column totals"
    quint32 accent = palette::invoice_accent::kSlateCharcoal; // opaque ARGB
    QString storeName; // as stored, or "MY BUSINESS STORE"
    QString heading; // the title as typed, or "TAX INVOICE" when empty
    QString reference; // "#INV-2026-001 • 30 Sep 2026"
    QString gstinLine; // empty when not shown
    QString phoneLine;
    QString addressLine;
    QString customer;
    bool showHsn = true;
    QStringList headerCells; // "ITEM", ["HSN",] "QTY", "TOTAL"
    QStringList bodyCells;
    QList<int> columnParts; // widths in parts, one per cell
    QStringList footerLines; // bank, UPI, signatory; or the thank-you line
    QString totalsLabel; // "TOTAL PAYABLE" or "AMOUNT DUE"
    QString amount; // "₹1,100"
    int detailsParts = 1; // footer widths: details to totals
    int totalsParts = 1;
};

// The design index of `templateId`: its position in `all`, 0 when it is not there.
int designIndexOf(const QList<StudioTemplate> &all, const QString &templateId);
// `#RRGGBB` as an opaque colour; anything else gives the default slate.
quint32 accentRgb(const QString &hex);

SampleLayout sampleLayout(const StudioChoices &choices, const ShopDetails &shop, const QList<StudioTemplate> &all);

} // namespace tarvello::invoice_studio
