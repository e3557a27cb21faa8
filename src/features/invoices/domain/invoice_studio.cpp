// The invoice studio's categories, swatches and the live sample's derived values.
#include "features/invoices/domain/invoice_studio.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <nlohmann/json.hpp>

namespace tarvello::invoice_studio {
namespace invoice_accent = palette::invoice_accent;

namespace {

// Filters the invoice templates by category and works out what the studio's live sample shows. A
// template's position in the full list fixes its sample design, so sampleLayout needs the whole
// list and not a filtered one. Picking a template writes its id and colour into the studio's
// choices, and sampleLayout combines these with the shop's details into ready texts, flags and
// width proportions. The fixed tables are built on first use and shared by later calls.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The template ids of each category but "All". A category keeps the order of the full
// list, not the order written here.
const QHash<QString, QSet<QString>> &categoryMembers()
{
    // An id may stand in several categories: corporate_gst_audit is in both Corporate GST and
    // Zero-Ink. The keys must equal the names in templateCategories letter for letter, because the
    // filter looks them up as text.
    static const QHash<QString, QSet<QString>> members = [] {
        const auto set = [](const char *ids) {
            const QStringList list = words(ids);
            return QSet<QString>(list.begin(), list.end());
        };
        QHash<QString, QSet<QString>> table;
        table.insert(QStringLiteral("Festive"), set("vijaya_dashami diwali_shubh_labh"));
        table.insert(QStringLiteral("Retail"),
            set("modern_supermarket retail_elegance compact_dense fmcg_wholesale compact_purja_slip "
                "stationery_books bakery_patisserie dairy_milk sweet_mithai mobile_accessories "
                "dry_fruits_spices meat_poultry"));
        table.insert(QStringLiteral("Corporate GST"),
            set("corporate_gst_audit gst_tax_pro tally_heritage corporate_geometric royal_sapphire classic_emerald"));
        table.insert(QStringLiteral("Industry"),
            set("pharma_standard electronics_serial jewellery_gold footwear_apparel hardware_electrical "
                "auto_garage textile_saree restaurant_fnb logistics_transport service_consulting "
                "steel_industrial krishi_kisan optical_eyewear saloon_spa pet_veterinary gym_fitness "
                "solar_renewable timber_plywood paint_hardware furniture_decor event_caterer "
                "printing_packaging ceramic_tiles"));
        table.insert(QStringLiteral("Zero-Ink"),
            set("modern_minimalist slate_monochrome eco_sage burgundy_luxury creative_gradient nordic_frost "
                "corporate_gst_audit compact_purja_slip"));
        table.insert(QStringLiteral("Thermal POS"), set("thermal_80mm thermal_58mm"));
        return table;
    }();
    return members;
}

bool isThermal(const QString &id)
{
    // The same two ids make up the Thermal POS category above. A new thermal template has to be
    // added in both places, or the banner's count and the category's contents drift apart.
    return id == QLatin1String("thermal_80mm") || id == QLatin1String("thermal_58mm");
}

bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QList<StudioTemplate> templatesFrom(const QList<JsonMap> &available)
{
    QList<StudioTemplate> templates;
    templates.reserve(available.size());
    for (const JsonMap &map : available) {
        templates.append(StudioTemplate { readString(map, "id"), readString(map, "name"), readString(map, "tag"),
            readString(map, "desc"), readString(map, "color") });
    }
    return templates;
}

const QStringList &templateCategories()
{
    // A chip added here without an entry in categoryMembers would show the full list, since the
    // filter treats an unknown name like "All".
    static const QStringList categories { kAllCategory, QStringLiteral("Festive"), QStringLiteral("Retail"),
        QStringLiteral("Corporate GST"), QStringLiteral("Industry"), QStringLiteral("Zero-Ink"),
        QStringLiteral("Thermal POS") };
    return categories;
}

QList<StudioTemplate> filterTemplatesByCategory(const QList<StudioTemplate> &all, const QString &category)
{
    const auto found = categoryMembers().constFind(category);
    if (found == categoryMembers().constEnd())
        return all;
    QList<StudioTemplate> shown;
    // The walk goes over the full list because a QSet has no dependable order. An id in the table
    // that the list lacks is simply not shown.
    for (const StudioTemplate &entry : all) {
        if (found->contains(entry.id))
            shown.append(entry);
    }
    return shown;
}

QString bannerText(const QList<StudioTemplate> &all)
{
    qsizetype thermal = 0;
    for (const StudioTemplate &entry : all)
        thermal += isThermal(entry.id) ? 1 : 0;
    // Each arg call fills the lowest-numbered marker left, so the three calls must stay in the
    // order total, sheet, thermal.
    return QStringLiteral("Choose from %1 selectable styles: %2 sheet and %3 thermal. Customize visible fields and "
                          "preview a sample layout.")
        .arg(all.size())
        .arg(all.size() - thermal)
        .arg(thermal);
}

QString layoutHeading(const QList<StudioTemplate> &all)
{
    return QStringLiteral("1. Select Invoice Layout (%1 styles)").arg(all.size());
}

QString cardTag(const StudioTemplate &entry)
{
    return entry.id == kFestiveDefaultId ? QStringLiteral("DEFAULT (FESTIVE)") : entry.tag;
}

const QList<AccentSwatch> &accentColors()
{
    static const QList<AccentSwatch> swatches {
        { QStringLiteral("Emerald Green"), invoice_accent::hexText(invoice_accent::kEmeraldGreen) },
        { QStringLiteral("Royal Sapphire"), invoice_accent::hexText(invoice_accent::kRoyalSapphire) },
        { QStringLiteral("Burgundy Wine"), invoice_accent::hexText(invoice_accent::kBurgundyWine) },
        { QStringLiteral("Slate Charcoal"), invoice_accent::hexText(invoice_accent::kSlateCharcoal) },
        { QStringLiteral("Amethyst Purple"), invoice_accent::hexText(invoice_accent::kAmethystPurple) },
        { QStringLiteral("Bronze Amber"), invoice_accent::hexText(invoice_accent::kBronzeAmber) },
    };
    return swatches;
}

bool swatchMatches(const QString &hex, const QString &selectedAccent)
{
    return hex.compare(selectedAccent, Qt::CaseInsensitive) == 0;
}

void StudioChoices::pickTemplate(const StudioTemplate &entry)
{
    templateId = entry.id;
    // A template without a colour leaves the accent chosen before it in place.
    if (!entry.color.isEmpty())
        accentColor = entry.color;
}

const QList<Choice> &qrPositions()
{
    static const QList<Choice> choices { { QStringLiteral("Bottom Footer"), QStringLiteral("bottom") },
        { QStringLiteral("Top Header Banner"), QStringLiteral("header") } };
    return choices;
}

const QList<Choice> &bankPlacements()
{
    static const QList<Choice> choices { { QStringLiteral("Above Terms"), QStringLiteral("above_terms") },
        { QStringLiteral("Below Terms"), QStringLiteral("below_terms") } };
    return choices;
}

int designIndexOf(const QList<StudioTemplate> &all, const QString &templateId)
{
    // Position 0 also stands for an unknown id, so the caller cannot tell that case from the first
    // template. Reordering the list changes the design that the sample shows for an id.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).id == templateId)
            return int(i);
    }
    return 0;
}

quint32 accentRgb(const QString &hex)
{
    constexpr quint32 slate = invoice_accent::kSlateCharcoal;
    // The length is checked first, which also keeps at(0) from reading an empty string.
    // Three-digit colours and colours with an alpha part fall back to slate.
    if (hex.size() != 7 || hex.at(0) != QLatin1Char('#'))
        return slate;
    bool ok = false;
    const uint rgb = QStringView(hex).mid(1).toUInt(&ok, 16);
    // The top byte is set to full opacity: #1A2B3C becomes 0xFF1A2B3C.
    return ok ? (0xFF000000u | rgb) : slate;
}

SampleLayout sampleLayout(const StudioChoices &choices, const ShopDetails &shop, const QList<StudioTemplate> &all)
{
    SampleLayout s;
    s.pill = choices.templateId.toUpper();
    const int i = designIndexOf(all, choices.templateId);
    s.design.designIndex = i;
    // The index is read as digits: header style changes at every step, table style at every fifth,
    // totals at every twenty-fifth. Index 37 gives header 2, table 2 (37 / 5 = 7, 7 % 5 = 2) and
    // wide totals (37 / 25 = 1). There are 50 combinations, so index 50 looks like index 0.
    s.headerStyle = i % 5;
    s.tableStyle = (i / 5) % 5;
    s.wideTotals = (i / 25) % 2 != 0;
    s.designLine = s.design.headerLabel() + QStringLiteral(" • ") + s.design.tableLabel() + QStringLiteral(" • ")
        + s.design.totalsLabel();
    s.accent = accentRgb(choices.accentColor);
    // Only an absent name gets the placeholder; one stored as empty text stays empty.
    s.storeName = shop.businessName.value_or(QStringLiteral("MY BUSINESS STORE"));
    s.heading = choices.title.isEmpty() ? QStringLiteral("TAX INVOICE") : choices.title;
    s.reference = QStringLiteral("#INV-2026-001 • 30 Sep 2026");
    if (choices.showGstin && present(shop.businessGstin))
        s.gstinLine = QStringLiteral("GSTIN: ") + *shop.businessGstin;
    if (choices.showPhone && present(shop.businessPhone))
        s.phoneLine = QStringLiteral("Ph: ") + *shop.businessPhone;
    if (choices.showAddress && present(shop.businessAddress))
        s.addressLine = *shop.businessAddress;
    s.customer = QStringLiteral("Anand Provision Traders");

    s.showHsn = choices.showHsn;
    s.headerCells << QStringLiteral("ITEM");
    s.bodyCells << QStringLiteral("Premium Basmati Rice 5kg");
    // Header cells, body cells and column parts must grow together, one entry each per column.
    // With HSN the widths are 5, 2, 2, 2, or 6, 2, 2, 2 for table style 4.
    s.columnParts << (s.tableStyle == 4 ? 6 : 5);
    if (s.showHsn) {
        s.headerCells << QStringLiteral("HSN");
        s.bodyCells << QStringLiteral("1006");
        s.columnParts << 2;
    }
    s.headerCells << QStringLiteral("QTY") << QStringLiteral("TOTAL");
    s.bodyCells << QStringLiteral("2 Pack") << QStringLiteral("₹1,100");
    s.columnParts << 2 << 2;

    // The account number decides whether the bank line appears. A missing bank name is only
    // replaced by the word "Bank".
    if (choices.showBankDetails && present(shop.bankAccountNumber)) {
        s.footerLines << QStringLiteral("Bank: ") + (present(shop.bankName) ? *shop.bankName : QStringLiteral("Bank"))
                + QStringLiteral(" • A/C: ") + *shop.bankAccountNumber;
    }
    if (choices.showUpiQr && present(shop.upiId))
        s.footerLines << QStringLiteral("UPI: ") + *shop.upiId;
    if (choices.showSignature)
        s.footerLines << QStringLiteral("Authorized Signatory");
    // This has to follow the bank, UPI and signature steps, as it fills the footer only when none
    // of them added a line.
    if (s.footerLines.isEmpty())
        s.footerLines << QStringLiteral("Thank you for your business");

    s.totalsLabel = s.wideTotals ? QStringLiteral("AMOUNT DUE") : QStringLiteral("TOTAL PAYABLE");
    // The sample has one item, so this amount must equal the TOTAL cell of the body row.
    s.amount = QStringLiteral("₹1,100");
    // Wide totals take three of five parts of the footer's width; otherwise the two sides share it
    // equally.
    s.detailsParts = s.wideTotals ? 2 : 1;
    s.totalsParts = s.wideTotals ? 3 : 1;
    return s;
}

} // namespace tarvello::invoice_studio
