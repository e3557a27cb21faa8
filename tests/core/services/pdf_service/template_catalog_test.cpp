// The template catalogue, accent colours and how a template resolves into its design.
#include "core/services/pdf_service/pdf_service.h"
#include "core/services/pdf_service/template_catalog.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// Position matters beyond listing: the design test below expects number 24 for vijaya_dashami and
// 49 for service_consulting, the same positions checked here. An entry inserted in the middle
// would shift the entries after it and so their designs.
TEST(TemplateCatalog, HasFiftyTwoEntriesInTheirFixedOrder)
{
    const QList<JsonMap> templates = PdfService::getAvailableTemplates();
    // An assertion rather than an expectation, because the lines below index up to 51 and must not
    // run on a shorter list.
    ASSERT_EQ(templates.size(), 52);
    EXPECT_EQ(toQString(templates[0]["id"]), QStringLiteral("corporate_gst_audit"));
    EXPECT_EQ(toQString(templates[24]["id"]), QStringLiteral("vijaya_dashami"));
    EXPECT_EQ(toQString(templates[49]["id"]), QStringLiteral("service_consulting"));
    EXPECT_EQ(toQString(templates[50]["id"]), QStringLiteral("thermal_80mm"));
    EXPECT_EQ(toQString(templates[51]["id"]), QStringLiteral("thermal_58mm"));
    EXPECT_EQ(toQString(templates[26]["name"]), QStringLiteral("Supermarket Retail"));
    EXPECT_EQ(toQString(templates[47]["tag"]), QStringLiteral("Dine-in & F&B"));
    EXPECT_EQ(toQString(templates[32]["icon"]), QStringLiteral("account_reridar"));

    QStringList ids;
    for (const JsonMap &entry : templates) {
        std::vector<std::string> keys;
        // The keys are gathered in iteration order and compared as a vector, so their order counts
        // as well as their names. The expected order is not alphabetical, so the map has to keep
        // the order of insertion.
        for (auto it = entry.begin(); it != entry.end(); ++it)
            keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string> { "id", "name", "tag", "desc", "color", "icon" }));
        // Six upper-case hex digits after one '#'. A swatch in lower case or with an alpha part
        // would fail here, although parseColor reads both.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^#[0-9A-F]{6}$")).match(toQString(entry["color"])).hasMatch());
        ids << toQString(entry["id"]);
    }
    // The set drops duplicates, so 52 left over means that no two entries share an id.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), 52);

    // A new list every call: changing one leaves the next untouched.
    QList<JsonMap> changed = PdfService::getAvailableTemplates();
    changed[0]["id"] = "changed";
    EXPECT_EQ(toQString(PdfService::getAvailableTemplates()[0]["id"]), QStringLiteral("corporate_gst_audit"));
}

TEST(TemplateCatalog, AccentIsTheSwatchButSlateIsBlackAndUnknownIsAmber)
{
    // White is what parseColor hands back for a swatch it cannot read, so such an entry would pass
    // only if templateAccent gave white too.
    for (const TemplateEntry &entry : templateCatalog()) {
        if (entry.id == QStringLiteral("slate_monochrome"))
            continue;
        EXPECT_EQ(templateAccent(entry.id), parseColor(entry.color, pdf::white)) << entry.id.toStdString();
    }
    EXPECT_EQ(templateAccent(QStringLiteral("slate_monochrome")), pdf::black);
    EXPECT_EQ(templateAccent(QStringLiteral("no_such_template")), pdf::Color::rgb(0xD97706));
}

TEST(TemplateCatalog, ParsesSixAndEightDigitColoursOnly)
{
    // A colour that none of the good inputs stands for, so a result equal to it can only mean that
    // the text was refused.
    const pdf::Color fallback = pdf::Color::rgb(0x123456);
    EXPECT_EQ(parseColor(QStringLiteral("#FF0000"), fallback), pdf::Color::rgb(0xFF0000));
    // Blanks around the text, a doubled '#' and lower-case digits are all tolerated.
    EXPECT_EQ(parseColor(QStringLiteral(" ##00ff00 "), fallback), pdf::Color::rgb(0x00FF00));
    // With eight digits the alpha comes first: 80 is the alpha and FF0000 the red. The next check
    // reads that alpha as a fraction, 0x80 = 128, so 128 / 255, about 0.502.
    EXPECT_EQ(parseColor(QStringLiteral("#80FF0000"), fallback), pdf::Color::argb(0x80FF0000));
    EXPECT_NEAR(parseColor(QStringLiteral("#80FF0000"), fallback).a, 128.0 / 255.0, 1e-9);
    // Empty text, three, four and seven digits, and a letter that is not hex. The CSS short form
    // #F00 is not expanded.
    for (const char *bad : { "", "#F00", "#FF00", "#GG0000", "#FF00000" })
        EXPECT_EQ(parseColor(QString::fromLatin1(bad), fallback), fallback) << bad;
}

// The header style the catalogue order gives each template.
TEST(TemplateCatalog, DesignNumbersSplitIntoHeaderTableAndTotalsStyles)
{
    const std::vector<std::pair<int, std::vector<const char *>>> headers = {
        { 0,
            { "optical_eyewear", "gym_fitness", "sweet_mithai", "event_caterer", "classic_emerald", "burgundy_luxury",
                "electronics_serial", "auto_garage", "not_in_the_catalogue" } },
        { 1,
            { "slate_monochrome", "stationery_books", "solar_renewable", "furniture_decor", "printing_packaging",
                "eco_sage", "jewellery_gold", "textile_saree" } },
        { 2,
            { "nordic_frost", "bakery_patisserie", "timber_plywood", "mobile_accessories", "hotel_resort",
                "gst_tax_pro", "retail_elegance", "restaurant_fnb" } },
        { 3,
            { "steel_industrial", "saloon_spa", "paint_hardware", "dry_fruits_spices", "ceramic_tiles",
                "tally_heritage", "compact_dense", "logistics_transport" } },
        { 4,
            { "krishi_kisan", "pet_veterinary", "dairy_milk", "meat_poultry", "corporate_geometric", "royal_sapphire",
                "pharma_standard", "hardware_electrical", "service_consulting" } },
    };
    // The expected styles repeat every five design numbers: bakery_patisserie is number 7 and has
    // header 2 (7 % 5), classic_emerald is number 30 and has header 0. An id outside the catalogue
    // gets header 0.
    for (const auto &[style, ids] : headers) {
        for (const char *id : ids)
            EXPECT_EQ(resolveDesign(QString::fromLatin1(id), QStringLiteral("A4"), QString(), QStringLiteral("bottom"))
                          .headerStyle,
                style)
                << id;
    }
    struct Case
    {
        const char *id;
        int design, table, totals;
    };
    // The numbers fit table = design / 5 % 5 and totals = design / 25. For classic_emerald, 30 / 5
    // = 6 and 6 % 5 = 1, and 30 / 25 = 1. For vijaya_dashami, 24 / 5 = 4 and 24 / 25 = 0. The
    // thermal_80mm entry stands at position 50 but resolves to design 0.
    for (const Case &c : { Case { "corporate_gst_audit", 0, 0, 0 }, Case { "bakery_patisserie", 7, 1, 0 },
             Case { "vijaya_dashami", 24, 4, 0 }, Case { "modern_supermarket", 26, 0, 1 },
             Case { "classic_emerald", 30, 1, 1 }, Case { "service_consulting", 49, 4, 1 },
             Case { "thermal_80mm", 0, 0, 0 } }) {
        const ResolvedDesign design
            = resolveDesign(QString::fromLatin1(c.id), QStringLiteral("A4"), QString(), QStringLiteral("bottom"));
        EXPECT_EQ(design.design.designIndex, c.design) << c.id;
        EXPECT_EQ(design.tableStyle, c.table) << c.id;
        EXPECT_EQ(design.totalsStyle, c.totals) << c.id;
    }
    EXPECT_EQ(resolveDesign(QStringLiteral("classic_emerald"), QStringLiteral("A4"), QString(), QString())
                  .design.totalsLabel(),
        QStringLiteral("Wide summary column"));
}

TEST(TemplateCatalog, UserAccentWinsUnlessItIsATemplateDefaultAndMonochromeStaysBlack)
{
    // Page and QR position are held steady, so each check below differs only in template, colour
    // or, once, page size.
    auto accent = [](const char *id, const char *colour, const char *page = "A4") {
        return resolveDesign(
            QString::fromLatin1(id), QString::fromLatin1(page), QString::fromLatin1(colour), QStringLiteral("bottom"))
            .accent;
    };
    const pdf::Color red = pdf::Color::rgb(0xFF0000);
    EXPECT_EQ(accent("slate_monochrome", "#FF0000"), pdf::black);
    EXPECT_EQ(accent("compact_purja_slip", "#FF0000"), pdf::black);
    EXPECT_EQ(accent("modern_supermarket", "#FF0000"), red);
    // #005C48 and #D97706 count as colours nobody picked, so the template's own 0x047857 is used,
    // just as for the empty text after them. A colour of four digits cannot be read and ends the
    // same way.
    EXPECT_EQ(accent("modern_supermarket", "#005C48"), pdf::Color::rgb(0x047857));
    EXPECT_EQ(accent("modern_supermarket", "#D97706"), pdf::Color::rgb(0x047857));
    EXPECT_EQ(accent("modern_supermarket", ""), pdf::Color::rgb(0x047857));
    EXPECT_EQ(accent("modern_supermarket", "#F00F"), pdf::Color::rgb(0x047857));
    // The A5 layout prints in black even when the user chose red.
    EXPECT_EQ(accent("modern_supermarket", "#FF0000", "A5"), pdf::black);
    EXPECT_EQ(accent("no_such_template", ""), pdf::Color::rgb(0xD97706));
}

TEST(TemplateCatalog, ResolvesA5AndTheTemplateFlags)
{
    struct Case
    {
        const char *id;
        const char *page;
        bool a5, compact, tally, gstPro, minimal, electronics;
    };
    // A5 comes from the page size in either case, or from "A5" inside the id, even on an A4 page.
    // It then decides the other flags: tally_heritage loses its tally flag on A5 and becomes
    // compact and minimal.
    const Case cases[] = {
        { "corporate_gst_audit", "A4", false, false, false, true, false, false },
        { "gst_tax_pro", "A5", true, true, false, false, true, false },
        { "gst_tax_pro", "a5", true, true, false, false, true, false },
        { "my_A5_layout", "A4", true, true, false, false, true, false },
        { "tally_heritage", "A4", false, false, true, false, false, false },
        { "tally_heritage", "A5", true, true, false, false, true, false },
        { "compact_dense", "A4", false, true, false, false, false, false },
        { "compact_purja_slip", "A4", false, true, false, false, false, false },
        { "modern_minimalist", "A4", false, false, false, false, true, false },
        { "electronics_serial", "A4", false, false, false, false, false, true },
        { "no_such_template", "A4", false, false, false, false, false, false },
    };
    for (const Case &c : cases) {
        // Red is passed in every case so that the black accent expected on A5 shows the user's
        // colour being set aside.
        const ResolvedDesign d = resolveDesign(QString::fromLatin1(c.id), QString::fromLatin1(c.page),
            QStringLiteral("#FF0000"), QStringLiteral("bottom"));
        const std::string label = std::string(c.id) + " " + c.page;
        EXPECT_EQ(d.isA5, c.a5) << label;
        EXPECT_EQ(d.isCompact, c.compact) << label;
        EXPECT_EQ(d.isTally, c.tally) << label;
        EXPECT_EQ(d.isGstPro, c.gstPro) << label;
        EXPECT_EQ(d.isMinimal, c.minimal) << label;
        EXPECT_EQ(d.isElectronics, c.electronics) << label;
        if (c.a5) {
            // On A5 the layout id is replaced by one common id, and the QR code moves from the
            // requested bottom to the header.
            EXPECT_EQ(d.layoutTemplateId, QStringLiteral("a5_compact")) << label;
            EXPECT_EQ(d.design.designIndex, 0) << label;
            // The styles count up from 0, so a sum of 0 stands for all three being 0.
            EXPECT_EQ(d.headerStyle + d.tableStyle + d.totalsStyle, 0) << label;
            EXPECT_EQ(d.effectiveQrPosition, QStringLiteral("header")) << label;
            EXPECT_EQ(d.accent, pdf::black) << label;
        } else {
            // Off A5 the id passes through as given, even one that is not in the catalogue.
            EXPECT_EQ(d.layoutTemplateId, QString::fromLatin1(c.id)) << label;
            EXPECT_EQ(d.effectiveQrPosition, QStringLiteral("bottom")) << label;
        }
    }
}

} // namespace
} // namespace tarvello
