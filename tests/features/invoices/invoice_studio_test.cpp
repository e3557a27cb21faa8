// The invoice studio's rules over the document service's real template list: categories,
// accents, the saved title, and what the live sample shows for each choice.
#include "features/invoices/domain/invoice_studio.h"

#include "core/services/pdf_service/pdf_service.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using namespace invoice_studio;

// Built on first use and kept for the rest of the run. Callers hold references into this list,
// byId among them, so it must not be rebuilt or changed by a test.
const QList<StudioTemplate> &all()
{
    static const QList<StudioTemplate> templates = templatesFrom(PdfService::getAvailableTemplates());
    return templates;
}

// Keeps the order of the list, so comparing ids also compares order.
QStringList idsOf(const QList<StudioTemplate> &templates)
{
    QStringList ids;
    for (const StudioTemplate &entry : templates)
        ids << entry.id;
    return ids;
}

// Returns a reference into all(), so there is no value to hand back for an unknown id. It throws
// instead, and GoogleTest reports the exception as a failure of the test that asked.
const StudioTemplate &byId(const QString &id)
{
    for (const StudioTemplate &entry : all()) {
        if (entry.id == id)
            return entry;
    }
    throw std::runtime_error("no template " + id.toStdString());
}

TEST(InvoiceStudioCategories, EachChipShowsItsCountInTheOrderOfTheFullList)
{
    // Later checks and positions rest on this number, so a changed template list stops the test
    // here instead of causing a run of follow-up failures.
    ASSERT_EQ(all().size(), 52);
    // Serves as the expected chip order as well: the names are collected in the loop and compared
    // with templateCategories at the end.
    const QList<std::pair<QString, int>> counts { { QStringLiteral("All"), 52 }, { QStringLiteral("Festive"), 2 },
        { QStringLiteral("Retail"), 12 }, { QStringLiteral("Corporate GST"), 6 }, { QStringLiteral("Industry"), 23 },
        { QStringLiteral("Zero-Ink"), 8 }, { QStringLiteral("Thermal POS"), 2 } };
    QStringList chips;
    for (const auto &[chip, count] : counts) {
        chips << chip;
        const QStringList shown = idsOf(filterTemplatesByCategory(all(), chip));
        EXPECT_EQ(shown.size(), count) << chip.toStdString();
        // Each category keeps the full list's order.
        int last = -1;
        for (const QString &id : shown) {
            const int at = designIndexOf(all(), id);
            // Strictly greater, so a template shown twice under one chip fails as well as one out
            // of order. An unknown id would resolve to index 0 and fail in the same way unless it
            // came first.
            EXPECT_GT(at, last) << chip.toStdString() << " " << id.toStdString();
            last = at;
        }
    }
    EXPECT_EQ(templateCategories(), chips);
}

TEST(InvoiceStudioCategories, FestiveAndRetailFollowTheFullListNotTheTable)
{
    // Filtering walks the full template list and keeps the members, so a chip's order changes when
    // the full list is reordered.
    EXPECT_EQ(idsOf(filterTemplatesByCategory(all(), QStringLiteral("Festive"))),
        QStringList({ QStringLiteral("vijaya_dashami"), QStringLiteral("diwali_shubh_labh") }));
    const QStringList retail = idsOf(filterTemplatesByCategory(all(), QStringLiteral("Retail")));
    // Fixes the size before the first three entries are cut out for comparison.
    ASSERT_EQ(retail.size(), 12);
    EXPECT_EQ(retail.mid(0, 3),
        QStringList(
            { QStringLiteral("stationery_books"), QStringLiteral("bakery_patisserie"), QStringLiteral("dairy_milk") }));
}

TEST(InvoiceStudioCategories, SharedAndUncategorisedTemplates)
{
    QMap<QString, int> memberships;
    // mid(1) skips the "All" chip, which would add one to each template's count.
    for (const QString &chip : templateCategories().mid(1)) {
        for (const QString &id : idsOf(filterTemplatesByCategory(all(), chip)))
            ++memberships[id];
    }
    // value() gives 0 for an absent key, which a misspelt id would also yield. The next line
    // therefore confirms that hotel_resort does exist in the full list.
    EXPECT_EQ(memberships.value(QStringLiteral("hotel_resort")), 0);
    EXPECT_TRUE(idsOf(all()).contains(QStringLiteral("hotel_resort")));
    EXPECT_EQ(memberships.value(QStringLiteral("corporate_gst_audit")), 2);
    EXPECT_EQ(memberships.value(QStringLiteral("compact_purja_slip")), 2);
    // 52 templates, hotel_resort in none, two in two each.
    int total = 0;
    for (int n : memberships)
        total += n;
    // 51 templates have a category, and corporate_gst_audit and compact_purja_slip count once more
    // each, making 53. The chip counts agree: 2 + 12 + 6 + 23 + 8 + 2.
    EXPECT_EQ(total, 51 + 2);
    // An unknown chip name shows everything.
    EXPECT_EQ(filterTemplatesByCategory(all(), QStringLiteral("Nope")).size(), 52);
}

TEST(InvoiceStudioTexts, BannerHeadingAndCardTags)
{
    // The numbers are worked out from the list: the 2 thermal styles are the Thermal POS ones, and
    // the other 50 count as sheet.
    EXPECT_EQ(bannerText(all()),
        QStringLiteral("Choose from 52 selectable styles: 50 sheet and 2 thermal. Customize visible fields and preview "
                       "a sample layout."));
    EXPECT_EQ(layoutHeading(all()), QStringLiteral("1. Select Invoice Layout (52 styles)"));
    // The default template shows a fixed tag. Others show their own, and a template with an empty
    // tag shows none.
    EXPECT_EQ(cardTag(byId(QStringLiteral("vijaya_dashami"))), QStringLiteral("DEFAULT (FESTIVE)"));
    EXPECT_EQ(cardTag(byId(QStringLiteral("classic_emerald"))), byId(QStringLiteral("classic_emerald")).tag);
    EXPECT_EQ(cardTag(StudioTemplate { QStringLiteral("x"), {}, {}, {}, {} }), QString());
}

TEST(InvoiceStudioAccent, TemplateSetsItsColourASwatchOverridesAnotherTemplateSetsItsOwn)
{
    StudioChoices choices;
    // Picking a template sets the id and, if the template has one, the accent. Assigning
    // accentColor directly leaves the template alone, so whichever of the two happened last
    // decides the colour.
    choices.pickTemplate(byId(QStringLiteral("classic_emerald")));
    EXPECT_EQ(choices.templateId, QStringLiteral("classic_emerald"));
    EXPECT_EQ(choices.accentColor, QStringLiteral("#005C48"));
    choices.accentColor = accentColors().at(4).hex; // a swatch
    EXPECT_EQ(choices.accentColor, QStringLiteral("#6B21A8"));
    // The swatch chosen above does not stick: the new template's colour replaces it.
    choices.pickTemplate(byId(QStringLiteral("creative_gradient")));
    EXPECT_EQ(choices.accentColor, QStringLiteral("#8B1E64"));
    // A template without a colour keeps the accent.
    choices.pickTemplate(StudioTemplate { QStringLiteral("plain"), {}, {}, {}, {} });
    EXPECT_EQ(choices.templateId, QStringLiteral("plain"));
    EXPECT_EQ(choices.accentColor, QStringLiteral("#8B1E64"));
}

TEST(InvoiceStudioAccent, SwatchesAndTheirMatchIgnoringCase)
{
    ASSERT_EQ(accentColors().size(), 6);
    EXPECT_EQ(accentColors().at(0).hex, QStringLiteral("#005C48"));
    EXPECT_EQ(accentColors().at(5).name, QStringLiteral("Bronze Amber"));
    // Accents may be stored in either case, so a plain string comparison would leave the matching
    // swatch unmarked.
    EXPECT_TRUE(swatchMatches(QStringLiteral("#1E293B"), QStringLiteral("#1e293b")));
    EXPECT_FALSE(swatchMatches(QStringLiteral("#1E293B"), QStringLiteral("#1E293C")));
    // The result is opaque ARGB: FF for alpha, then the six hex digits.
    EXPECT_EQ(accentRgb(QStringLiteral("#005c48")), 0xFF005C48u);
    // Only # with six hex digits is read as a colour. A colour name, or five digits as on the next
    // line, gives the fixed fallback 1E293B.
    EXPECT_EQ(accentRgb(QStringLiteral("teal")), 0xFF1E293Bu);
    EXPECT_EQ(accentRgb(QStringLiteral("#12345")), 0xFF1E293Bu);
}

TEST(InvoiceStudioChoices, TheSavedTitleIsTrimmed)
{
    StudioChoices choices;
    // Blanks alone count as no title and are saved as an empty string.
    choices.title = QStringLiteral("   ");
    EXPECT_EQ(choices.savedTitle(), QString());
    choices.title = QStringLiteral("  BILL OF SUPPLY ");
    EXPECT_EQ(choices.savedTitle(), QStringLiteral("BILL OF SUPPLY"));
    EXPECT_FALSE(choices.signatureBase64.has_value());
    EXPECT_FALSE(choices.hasSignature());
    // A present but empty signature is the case that has_value() alone would get wrong, so callers
    // should ask hasSignature().
    choices.signatureBase64 = QString();
    EXPECT_FALSE(choices.hasSignature());
}

// One template id with what the sample must derive from it. index is the template's position in
// the full list, line the description of the layout and totals the label of the sum.
struct DesignCase
{
    const char *name;
    const char *templateId;
    int index;
    const char *line;
    const char *totals;
};

class InvoiceSampleDesign : public ::testing::TestWithParam<DesignCase>
{
};

// The design depends on position alone, so inserting a template into the list shifts the look of
// those after it. An id that is not found takes position 0 but still appears in the pill as given,
// in capitals.
TEST_P(InvoiceSampleDesign, TheTemplatePositionSelectsTheDesign)
{
    const DesignCase &c = GetParam();
    StudioChoices choices;
    choices.templateId = QString::fromLatin1(c.templateId);
    const SampleLayout sample = sampleLayout(choices, {}, all());
    EXPECT_EQ(sample.design.designIndex, c.index);
    EXPECT_EQ(sample.designLine, QString::fromUtf8(c.line));
    EXPECT_EQ(sample.totalsLabel, QString::fromLatin1(c.totals));
    EXPECT_EQ(sample.pill, choices.templateId.toUpper());
    // The header style changes with each position and the table style with every fifth. Position
    // 28 gives 28 % 5 = 3 for the header and (28 / 5) % 5 = 0 for the table.
    EXPECT_EQ(sample.headerStyle, c.index % 5);
    EXPECT_EQ(sample.tableStyle, (c.index / 5) % 5);
    // The two blocks share the width 2 to 3 exactly when the totals are wide. Cross-multiplying
    // keeps the check in whole numbers.
    EXPECT_EQ(sample.detailsParts * 3 == sample.totalsParts * 2, sample.wideTotals);
}

// Position 50 has the same header and table styles as 0, since both repeat after 25 positions, and
// 51 moves on to the next header. All five cases have table style 0, hence "Full grid" in each
// line.
INSTANTIATE_TEST_SUITE_P(Designs, InvoiceSampleDesign,
    ::testing::Values(DesignCase { "Default", "corporate_gst_audit", 0,
                          "Business masthead • Full grid • Two-column totals", "TOTAL PAYABLE" },
        DesignCase { "CreativeGradient", "creative_gradient", 28, "Full-width banner • Full grid • Wide summary column",
            "AMOUNT DUE" },
        DesignCase {
            "Thermal80", "thermal_80mm", 50, "Business masthead • Full grid • Two-column totals", "TOTAL PAYABLE" },
        DesignCase {
            "Thermal58", "thermal_58mm", 51, "Side-rail header • Full grid • Two-column totals", "TOTAL PAYABLE" },
        DesignCase {
            "UnknownId", "no_such_template", 0, "Business masthead • Full grid • Two-column totals", "TOTAL PAYABLE" }),
    test::CaseNamed());

// Fills each detail the sample can print, so a test that wants a line to vanish clears just one
// field or switch. The footer constants below repeat these bank and UPI values and have to change
// with them.
ShopDetails fullShop()
{
    ShopDetails shop;
    shop.businessName = QStringLiteral("Sharma Kirana");
    shop.businessPhone = QStringLiteral("98100 12345");
    shop.businessAddress = QStringLiteral("12 MG Road, Pune");
    shop.businessGstin = QStringLiteral("27ABCDE1234F1Z5");
    shop.upiId = QStringLiteral("sharma@upi");
    shop.bankName = QStringLiteral("State Bank");
    shop.bankAccountNumber = QStringLiteral("001122334455");
    return shop;
}

// The three switches, whether the shop has an account number, and the footer lines expected in
// order.
struct FooterCase
{
    const char *name;
    bool bank;
    bool upi;
    bool signature;
    bool accountNumber;
    QStringList lines;
};

class InvoiceSampleFooter : public ::testing::TestWithParam<FooterCase>
{
};

// Starts from a fully filled shop, so a missing line can be traced to a switch or to the cleared
// account number.
TEST_P(InvoiceSampleFooter, LinesFollowTheSwitchesAndTheShop)
{
    const FooterCase &c = GetParam();
    StudioChoices choices;
    choices.showBankDetails = c.bank;
    choices.showUpiQr = c.upi;
    // No signature image is set in this test, so the signatory line depends on the switch alone.
    choices.showSignature = c.signature;
    ShopDetails shop = fullShop();
    if (!c.accountNumber)
        shop.bankAccountNumber.reset();
    EXPECT_EQ(sampleLayout(choices, shop, all()).footerLines, c.lines);
}

const QString kBankLine = QStringLiteral("Bank: State Bank • A/C: 001122334455");
const QString kUpiLine = QStringLiteral("UPI: sharma@upi");
const QString kSignatory = QStringLiteral("Authorized Signatory");
const QString kThanks = QStringLiteral("Thank you for your business");

// Lines come in the order bank, UPI, signature. The thank-you line appears just when there are no
// others. The bank line needs an account number: without one it is left out even though it is
// switched on and the bank name is known.
INSTANTIATE_TEST_SUITE_P(Footer, InvoiceSampleFooter,
    ::testing::Values(FooterCase { "All", true, true, true, true, { kBankLine, kUpiLine, kSignatory } },
        FooterCase { "None", false, false, false, true, { kThanks } },
        FooterCase { "OnlySignature", false, false, true, true, { kSignatory } },
        FooterCase { "BankWithoutAccount", true, false, false, false, { kThanks } },
        FooterCase { "BankWithoutAccountAndUpi", true, true, false, false, { kUpiLine } },
        FooterCase { "BankOnly", true, false, false, true, { kBankLine } }),
    test::CaseNamed());

TEST(InvoiceSampleContent, BankNameFallsBackAndDetailsFollowTheirSwitches)
{
    ShopDetails shop = fullShop();
    shop.bankName.reset();
    StudioChoices choices;
    SampleLayout sample = sampleLayout(choices, shop, all());
    // The account number alone is enough for the line, and the word "Bank" stands in for the
    // missing name.
    EXPECT_EQ(sample.footerLines.first(), QStringLiteral("Bank: Bank • A/C: 001122334455"));
    EXPECT_EQ(sample.gstinLine, QStringLiteral("GSTIN: 27ABCDE1234F1Z5"));
    EXPECT_EQ(sample.phoneLine, QStringLiteral("Ph: 98100 12345"));
    EXPECT_EQ(sample.addressLine, QStringLiteral("12 MG Road, Pune"));
    EXPECT_EQ(sample.storeName, QStringLiteral("Sharma Kirana"));

    // The shop still has all three details, so the empty lines come from the switches alone.
    choices.showGstin = choices.showPhone = choices.showAddress = false;
    sample = sampleLayout(choices, shop, all());
    EXPECT_TRUE(sample.gstinLine.isEmpty());
    EXPECT_TRUE(sample.phoneLine.isEmpty());
    EXPECT_TRUE(sample.addressLine.isEmpty());

    // Switched on but nothing stored: no line.
    choices = StudioChoices();
    sample = sampleLayout(choices, {}, all());
    // The store name is the exception: it has a placeholder, while GSTIN, phone and address simply
    // disappear when the shop has none.
    EXPECT_EQ(sample.storeName, QStringLiteral("MY BUSINESS STORE"));
    EXPECT_TRUE(sample.gstinLine.isEmpty());
    EXPECT_TRUE(sample.phoneLine.isEmpty());
    EXPECT_TRUE(sample.addressLine.isEmpty());
}

TEST(InvoiceSampleContent, HeadingAsTypedOrTheDefaultWhenEmpty)
{
    StudioChoices choices;
    choices.title = QString();
    EXPECT_EQ(sampleLayout(choices, {}, all()).heading, QStringLiteral("TAX INVOICE"));
    choices.title = QStringLiteral("   ");
    // Blanks are shown as typed, unlike savedTitle, which trims them away. Only a truly empty
    // title brings up the default heading.
    EXPECT_EQ(sampleLayout(choices, {}, all()).heading, QStringLiteral("   "));
    choices.title = QStringLiteral("Bill of Supply");
    EXPECT_EQ(sampleLayout(choices, {}, all()).heading, QStringLiteral("Bill of Supply"));
}

TEST(InvoiceSampleContent, TheHsnColumnComesAndGoesFromBothRows)
{
    StudioChoices choices;
    SampleLayout sample = sampleLayout(choices, {}, all());
    // Header cells, body cells and column parts run in parallel, so a column has to be added to or
    // removed from all three together.
    EXPECT_EQ(sample.headerCells,
        QStringList({ QStringLiteral("ITEM"), QStringLiteral("HSN"), QStringLiteral("QTY"), QStringLiteral("TOTAL") }));
    EXPECT_EQ(sample.bodyCells,
        QStringList({ QStringLiteral("Premium Basmati Rice 5kg"), QStringLiteral("1006"), QStringLiteral("2 Pack"),
            QStringLiteral("₹1,100") }));
    EXPECT_EQ(sample.columnParts, QList<int>({ 5, 2, 2, 2 }));
    choices.showHsn = false;
    sample = sampleLayout(choices, {}, all());
    EXPECT_EQ(
        sample.headerCells, QStringList({ QStringLiteral("ITEM"), QStringLiteral("QTY"), QStringLiteral("TOTAL") }));
    EXPECT_EQ(sample.bodyCells.size(), 3);
    // The part dropped is the HSN column's; the item column keeps its 5 and is not widened to fill
    // the gap.
    EXPECT_EQ(sample.columnParts, QList<int>({ 5, 2, 2 }));
    // Table style 4 widens the item column.
    choices.templateId = all().at(20).id;
    // Position 20 gives (20 / 5) % 5 = 4. The HSN column is still off here, so the change from 5
    // to 6 is due to the table style.
    EXPECT_EQ(sampleLayout(choices, {}, all()).columnParts.first(), 6);
}

TEST(InvoiceSampleContent, AccentIsTheChosenColourOpaque)
{
    StudioChoices choices;
    choices.accentColor = QStringLiteral("#831843");
    // Unlike a picked template, a colour set directly in the choices reaches the sample unchanged,
    // with alpha FF put in front.
    EXPECT_EQ(sampleLayout(choices, {}, all()).accent, 0xFF831843u);
}

} // namespace
} // namespace tarvello
