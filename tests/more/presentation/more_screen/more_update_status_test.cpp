// Which state the update tile and dialog show, from the update service's values: the
// first that holds wins (ready, downloading, checking, up to date).
#include "more/presentation/pages/more/more_update_status.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Checks how describeUpdate turns an UpdateSnapshot into the phase, percent, tag, subtitle and
// last-checked line of an UpdateView. One table feeds the parameterised test: each row pairs a
// snapshot with the values expected from it, and the row's name labels its case. The last-checked
// line has a separate test, because it depends on a timestamp that the table leaves unset.
struct UpdateCase
{
    const char *name;
    UpdateSnapshot snapshot;
    UpdatePhase phase;
    // Checked in every phase, not just while downloading: a ready update with progress 0.4 still
    // reports 40, and the checking and up-to-date rows expect 0.
    int percent;
    const char *tag;
    const char *subtitle; // empty: the everyday line
};

// Leaving out the version gives an empty optional, which is a different input from a version made
// of blanks; the table covers both and expects the same subtitle.
UpdateSnapshot snapshotOf(
    bool ready, bool downloading, double progress, bool checking, std::optional<QString> version = std::nullopt)
{
    UpdateSnapshot snapshot;
    snapshot.readyToInstall = ready;
    snapshot.downloading = downloading;
    snapshot.progress = progress;
    snapshot.checking = checking;
    snapshot.latestVersion = std::move(version);
    return snapshot;
}

class UpdatePhaseTest : public ::testing::TestWithParam<UpdateCase>
{
};

} // namespace

TEST_P(UpdatePhaseTest, FirstStateThatHoldsWins)
{
    const UpdateCase &row = GetParam();
    const UpdateView view = describeUpdate(row.snapshot);
    EXPECT_EQ(view.phase, row.phase);
    EXPECT_EQ(view.percent, row.percent);
    EXPECT_EQ(view.tileTag, q(row.tag));
    // Built from currentReleaseText(), so the expected line follows the running release and needs
    // no edit when the version changes.
    const QString everyday = currentReleaseText() + q(" • Checks updates automatically");
    // Looks at the first character only, so a row must give "" and not a null pointer to ask for
    // the everyday line.
    EXPECT_EQ(view.tileSubtitle, *row.subtitle ? q(row.subtitle) : everyday);
}

// The percent is cut, not rounded: 0.999 gives 99.9 and so 99, which keeps 100% from showing
// early. Values outside 0 to 1 are clamped, so 1.7 reads 100 and -0.3 reads 0.
INSTANTIATE_TEST_SUITE_P(Phases, UpdatePhaseTest,
    ::testing::Values(UpdateCase { "readyWhileACheckRuns", snapshotOf(true, false, 1.0, true, q("7.2.0")),
                          UpdatePhase::ready, 100, "RESTART NOW", "Update v7.2.0 ready • Restart required" },
        UpdateCase { "readyWhileDownloading", snapshotOf(true, true, 0.4, false, q("7.3.1")), UpdatePhase::ready, 40,
            "RESTART NOW", "Update v7.3.1 ready • Restart required" },
        // Without release information the tile invents no version.
        UpdateCase { "readyWithoutReleaseInformation", snapshotOf(true, false, 1.0, false), UpdatePhase::ready, 100,
            "RESTART NOW", "Update ready • Restart required" },
        UpdateCase { "readyWithBlankVersion", snapshotOf(true, false, 1.0, false, q("  ")), UpdatePhase::ready, 100,
            "RESTART NOW", "Update ready • Restart required" },
        UpdateCase { "downloadingHalfWay", snapshotOf(false, true, 0.5, true), UpdatePhase::downloading, 50,
            "DOWNLOADING 50%", "" },
        UpdateCase { "downloadingCutsThePercent", snapshotOf(false, true, 0.999, false), UpdatePhase::downloading, 99,
            "DOWNLOADING 99%", "" },
        UpdateCase { "downloadingAtStart", snapshotOf(false, true, 0.0, false), UpdatePhase::downloading, 0,
            "DOWNLOADING 0%", "" },
        UpdateCase { "progressBeyondTheEndsIsClamped", snapshotOf(false, true, 1.7, false), UpdatePhase::downloading,
            100, "DOWNLOADING 100%", "" },
        UpdateCase { "negativeProgressReadsZero", snapshotOf(false, true, -0.3, false), UpdatePhase::downloading, 0,
            "DOWNLOADING 0%", "" },
        UpdateCase { "checking", snapshotOf(false, false, 0.0, true), UpdatePhase::checking, 0, "", "" },
        UpdateCase { "upToDate", snapshotOf(false, false, 0.0, false), UpdatePhase::upToDate, 0, "UP TO DATE", "" }),
    test::CaseNamed {});

// A snapshot without a check time gives the scanning note. The two times cover both halves of the
// twelve-hour clock: 14:07 becomes 02:07 PM, and 00:30 becomes 12:30 AM rather than 00:30.
TEST(UpdateLastChecked, TimeInTwelveHourFormElseTheScanningNote)
{
    UpdateSnapshot snapshot;
    EXPECT_EQ(describeUpdate(snapshot).lastCheckedLine, q("Automatic background scanning is active"));
    snapshot.lastChecked = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    EXPECT_EQ(describeUpdate(snapshot).lastCheckedLine, q("Last checked: 05 Mar, 02:07 PM"));
    snapshot.lastChecked = QDateTime(QDate(2026, 12, 31), QTime(0, 30));
    EXPECT_EQ(describeUpdate(snapshot).lastCheckedLine, q("Last checked: 31 Dec, 12:30 AM"));
    // The line follows the last check whatever state wins.
    snapshot.checking = true;
    EXPECT_EQ(describeUpdate(snapshot).lastCheckedLine, q("Last checked: 31 Dec, 12:30 AM"));
}
