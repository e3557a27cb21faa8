// The compliance workspaces' catalogue, grid layout, search and what each card's details
// offer.
#include "features/reports/domain/compliance_catalogue.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Keeps the order of the literals, so comparing against the result checks order as well as
// content.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << q(item);
    return list;
}

// Ids in catalogue order, unsorted, so that a moved card fails the comparison.
QStringList ids(ComplianceWorkspace workspace)
{
    QStringList list;
    for (const ComplianceReportDefinition &card : complianceCatalogue(workspace))
        list << card.id;
    return list;
}

// Takes the pointers that filterComplianceReports returns. They point at cards held elsewhere, so
// the catalogue must outlive the list.
QStringList titles(const std::vector<const ComplianceReportDefinition *> &cards)
{
    QStringList list;
    for (const ComplianceReportDefinition *card : cards)
        list << card->title;
    return list;
}

// Looks through the GST cards first, then the pharmacy ones, and returns a reference to the card
// itself, which needs the catalogue to stay alive after the call. An unknown id records a failure
// and returns an empty card, so the caller still has a valid reference and the test runs on.
const ComplianceReportDefinition &cardOf(const QString &id)
{
    for (ComplianceWorkspace workspace : { ComplianceWorkspace::gst, ComplianceWorkspace::pharmacy })
        for (const ComplianceReportDefinition &card : complianceCatalogue(workspace))
            if (card.id == id)
                return card;
    ADD_FAILURE() << "no card " << id.toStdString();
    // Static, because a reference to a plain local would dangle after the return.
    static const ComplianceReportDefinition none;
    return none;
}

} // namespace

TEST(ComplianceCatalogue, BothWorkspacesListTheirElevenCardsInOrderAndOnlyTheBatchCardIsPending)
{
    EXPECT_EQ(ids(ComplianceWorkspace::gst),
        texts({ "gst-business-profile", "gst-overview", "gst-b2b", "gst-b2c", "gst-gstr1", "gst-purchase-itc",
            "gst-reconciliation", "gst-gstr3b", "gst-hsn-documents", "gst-other-returns", "gst-ca-pack" }));
    EXPECT_EQ(ids(ComplianceWorkspace::pharmacy),
        texts({ "pharmacy-inward", "pharmacy-prescription", "pharmacy-h1", "pharmacy-controlled", "pharmacy-expiry",
            "pharmacy-doctors", "pharmacy-licences", "pharmacy-inspection-pack", "pharmacy-supplier-licences",
            "pharmacy-classification", "pharmacy-batch" }));
    // An empty query lets every card through in catalogue order, so this checks the titles and the
    // unfiltered search together.
    EXPECT_EQ(titles(filterComplianceReports(complianceCatalogue(ComplianceWorkspace::gst), QString())),
        texts({ "Business & GST Profile", "GST Overview", "B2B Sales Register", "B2C Sales Register",
            "GSTR-1 Sales Working", "Purchase & Input Tax", "GSTR-2A / 2B Matching", "GSTR-3B Working",
            "Saved HSN & Invoice Lines", "GST Requirements & Readiness", "CA Export Pack" }));
    EXPECT_EQ(titles(filterComplianceReports(complianceCatalogue(ComplianceWorkspace::pharmacy), QString())),
        texts({ "Purchase / Inward Register", "Prescription Sales", "Schedule H1 Register", "Other Controlled Records",
            "Expiry, Return & Recall", "Prescribing Doctors Directory", "Licence & Pharmacist Details",
            "Inspection Export Pack", "Supplier Drug Licence Setup", "Medicine Classification Setup",
            "Batch & Stock Movement" }));
    // Collected over both workspaces, so a second pending card in either of them fails the
    // comparison below.
    QStringList pending;
    for (ComplianceWorkspace workspace : { ComplianceWorkspace::gst, ComplianceWorkspace::pharmacy })
        for (const ComplianceReportDefinition &card : complianceCatalogue(workspace)) {
            if (card.pending)
                pending << card.id;
            // The card's id goes into the message, since the loop would otherwise not tell which
            // card failed.
            EXPECT_FALSE(card.icon.isEmpty()) << card.id.toStdString();
            EXPECT_FALSE(card.fields.isEmpty()) << card.id.toStdString();
            EXPECT_FALSE(card.source.isEmpty()) << card.id.toStdString();
        }
    EXPECT_EQ(pending, QStringList { QStringLiteral("pharmacy-batch") });
}

// Spot checks on chosen cards. The formats differ from card to card: reconciliation has no PDF,
// the overview has no JSON working data, and B2B has all four.
TEST(ComplianceCatalogue, CardsKeepTheirTextsLinksAndFormats)
{
    const ComplianceReportDefinition &reconciliation = cardOf(QStringLiteral("gst-reconciliation"));
    EXPECT_EQ(reconciliation.subtitle,
        QStringLiteral("Local purchase books ko imported portal statement se compare karein."));
    EXPECT_EQ(reconciliation.formats, texts({ "Excel", "CSV", "JSON working data" }));
    EXPECT_EQ(reconciliation.sourceLink, ReportSourceLink::purchases);
    EXPECT_EQ(cardOf(QStringLiteral("gst-b2b")).formats, texts({ "PDF", "Excel", "CSV", "JSON working data" }));
    EXPECT_EQ(cardOf(QStringLiteral("gst-overview")).formats, texts({ "PDF", "Excel", "CSV" }));
    EXPECT_EQ(cardOf(QStringLiteral("pharmacy-doctors")).fields.at(2), QStringLiteral("POS Shortcut Key (1, 2, 3...)"));
    EXPECT_EQ(cardOf(QStringLiteral("pharmacy-expiry")).sourceLink, ReportSourceLink::expiry);
    EXPECT_EQ(cardOf(QStringLiteral("pharmacy-supplier-licences")).sourceLink, ReportSourceLink::suppliers);
    EXPECT_EQ(cardOf(QStringLiteral("pharmacy-batch")).source,
        QStringLiteral("Is module par separate phase mein kaam hoga. Current product/batch totals ko exact "
                       "supplier-receipt movement nahi maana jayega."));
}

// The width goes in; columns and margin are the expected results. The card width is not listed,
// because the test derives it from these three.
struct GridCase
{
    std::string name;
    int width;
    int columns;
    int margin;
};

class ComplianceGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(ComplianceGrid, ColumnsMarginsAndCardWidthFollowTheWidth)
{
    const GridCase &c = GetParam();
    const ComplianceGridLayout grid = complianceGridLayout(c.width);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.margin, c.margin);
    // Two margins and one gap of 14 between neighbouring columns come off the width, and the rest
    // is shared out. For 760 that is (760 - 40 - 14) / 2 = 353, and for 320 it is 320 - 24 = 296
    // with no gap. The conversion to double keeps fractions: at 1200, 1132 / 3 is about 377.33,
    // where whole-number division would give 377.
    EXPECT_DOUBLE_EQ(grid.cardWidth, double(c.width - 2 * c.margin - (c.columns - 1) * 14) / c.columns);
}

// The widths sit on both sides of each change: 759 and 760 for the second column and the wider
// margin, 1199 and 1200 for the third column. At 1920 there are still three.
INSTANTIATE_TEST_SUITE_P(Widths, ComplianceGrid,
    ::testing::Values(GridCase { "w320", 320, 1, 12 }, GridCase { "w759", 759, 1, 12 }, GridCase { "w760", 760, 2, 20 },
        GridCase { "w1199", 1199, 2, 20 }, GridCase { "w1200", 1200, 3, 20 }, GridCase { "w1920", 1920, 3, 20 }),
    test::CaseNamed {});

// The titles are the expected hits in catalogue order, and an empty list means that nothing may
// match.
struct SearchCase
{
    std::string name;
    ComplianceWorkspace workspace;
    QString query;
    QStringList titles;
};

class ComplianceSearch : public ::testing::TestWithParam<SearchCase>
{
};

// Runs each query against one workspace's catalogue and compares the whole list of hits, so an
// extra card fails as surely as a missing one.
TEST_P(ComplianceSearch, MatchesTitleAndSubtitleOnly)
{
    const SearchCase &c = GetParam();
    EXPECT_EQ(titles(filterComplianceReports(complianceCatalogue(c.workspace), c.query)), c.titles);
}

// "h1" must also find Medicine Classification Setup, whose title lacks it, so that hit comes from
// the subtitle. The padded upper-case query must give the same hits, which needs both trimming and
// case folding. The last three queries expect nothing: one names a field, one comes from a source
// text, and one matches only in the other workspace.
INSTANTIATE_TEST_SUITE_P(Queries, ComplianceSearch,
    ::testing::Values(SearchCase { "h1Lower", ComplianceWorkspace::pharmacy, QStringLiteral("h1"),
                          texts({ "Schedule H1 Register", "Medicine Classification Setup" }) },
        SearchCase { "h1UpperPadded", ComplianceWorkspace::pharmacy, QStringLiteral("  H1 "),
            texts({ "Schedule H1 Register", "Medicine Classification Setup" }) },
        // Across the blank between title and subtitle.
        SearchCase { "titleAndSubtitle", ComplianceWorkspace::gst, QStringLiteral("working saved outward"),
            texts({ "GSTR-1 Sales Working" }) },
        SearchCase { "fieldOnly", ComplianceWorkspace::gst, QStringLiteral("Place of supply"), {} },
        SearchCase { "sourceOnly", ComplianceWorkspace::pharmacy, QStringLiteral("photo-import"), {} },
        SearchCase { "otherWorkspace", ComplianceWorkspace::gst, QStringLiteral("h1"), {} }),
    test::CaseNamed {});

// An empty link means the card has no source link to offer, which differs from a link with an
// empty label. The formats text is compared only for cards that are not pending.
struct DetailsCase
{
    std::string name;
    QString id;
    std::optional<QString> link;
    QString action;
    QString formats;
};

class ComplianceDetails : public ::testing::TestWithParam<DetailsCase>
{
};

TEST_P(ComplianceDetails, OfferTheCardsLinkActionAndFormats)
{
    const DetailsCase &c = GetParam();
    const ComplianceReportDefinition &card = cardOf(c.id);
    EXPECT_EQ(sourceLinkLabel(card.sourceLink), c.link);
    EXPECT_EQ(complianceCardActionLabel(card), c.action);
    // The pending card's empty formats text in the table is only a filler and is not compared.
    if (!card.pending) {
        EXPECT_EQ(complianceFormatsLine(card), c.formats);
    }
}

// Expected for each register card in the table, whatever its own formats list holds:
// gst-reconciliation lists no PDF there, yet has this same line.
const QString kRegisterFormats = q("PDF · Excel · CSV · JSON working data");
// Cards that open a form instead of a register show this sentence in place of a list of formats.
const QString kSetupFormats = q("Setup form — saved details report packs mein use hongi.");

// Link and action vary on their own. The two licence cards share the supplier directory link but
// have different actions, while gst-gstr3b has no link and still opens a saved register. The
// pending card has neither.
INSTANTIATE_TEST_SUITE_P(Cards, ComplianceDetails,
    ::testing::Values(DetailsCase { "reconciliation", QStringLiteral("gst-reconciliation"),
                          QStringLiteral("Open existing purchase register"), QStringLiteral("Open Saved Register"),
                          kRegisterFormats },
        DetailsCase { "b2b", QStringLiteral("gst-b2b"), QStringLiteral("Open existing sales register"),
            QStringLiteral("Open Saved Register"), kRegisterFormats },
        DetailsCase { "businessProfile", QStringLiteral("gst-business-profile"), std::nullopt,
            QStringLiteral("Manage GST profile"), kSetupFormats },
        DetailsCase { "licences", QStringLiteral("pharmacy-licences"), QStringLiteral("Open supplier directory"),
            QStringLiteral("Manage Licences"), kSetupFormats },
        DetailsCase { "supplierLicences", QStringLiteral("pharmacy-supplier-licences"),
            QStringLiteral("Open supplier directory"), QStringLiteral("Manage details"), kSetupFormats },
        DetailsCase { "classification", QStringLiteral("pharmacy-classification"), std::nullopt,
            QStringLiteral("Manage details"), kSetupFormats },
        DetailsCase { "expiry", QStringLiteral("pharmacy-expiry"), QStringLiteral("Open Expiry & Return"),
            QStringLiteral("Open Saved Register"), kRegisterFormats },
        DetailsCase { "gstr3b", QStringLiteral("gst-gstr3b"), std::nullopt, QStringLiteral("Open Saved Register"),
            kRegisterFormats },
        DetailsCase { "batch", QStringLiteral("pharmacy-batch"), std::nullopt, QString(), QString() }),
    test::CaseNamed {});

// A plain test can share the fixture's name because the cases above are registered under the suite
// name Cards/ComplianceDetails.
TEST(ComplianceDetails, ThePendingCardHasItsOwnNoteAndNoAction)
{
    const ComplianceReportDefinition &batch = cardOf(QStringLiteral("pharmacy-batch"));
    EXPECT_EQ(complianceCardAction(batch), ComplianceCardAction::none);
    EXPECT_EQ(
        complianceDetailsNote(batch), QStringLiteral("Batch-wise movement implementation abhi start nahi hua hai."));
    // An ordinary card, for contrast: only the opening of its note is pinned, so the rest may
    // change without failing here.
    EXPECT_TRUE(
        complianceDetailsNote(cardOf(QStringLiteral("gst-b2b"))).startsWith(QStringLiteral("Report saved records")));
}
