// The safety limits of the Stage-1 scan: depth, progress, manifest size, candidates, files seen.
#include "more/data/migration_scan_service.h"

#include "core/platform/file_system.h"
#include "core/platform/memory_file_system.h"
#include "core/platform/windows_path.h"
#include "scan_fixtures.h"
#include "support/test_support.h"

#include <algorithm>

using namespace tarvello;
using namespace tarvello::test;

// Pins the default limits, then drives scans of in-memory trees just up to or past each of them.
// Most tests build the smallest tree that crosses one default; the last lowers the file limit
// instead of adding a million files. Reaching a limit does not fail the scan: it returns what it
// has, with a warning, and the depth, manifest and file limits also mark it as partial.
TEST(MigrationScanLimits, TheDefaultsAreTheProductsLimits)
{
    const MigrationScanLimits limits;
    EXPECT_EQ(limits.maxFilesSeen, 1000000);
    EXPECT_EQ(limits.maxDepth, 64);
    EXPECT_EQ(limits.progressEvery, 250);
    EXPECT_EQ(limits.maxManifestEntries, 20000);
    EXPECT_EQ(limits.maxCandidates, 30);
}

TEST(MigrationScanLimits, SeventyNestedFoldersStopAtDepthSixtyFour)
{
    MemoryFileSystem fs;
    QString folder = q(R"(D:\Deep)");
    QStringList chain;
    // The chain starts at depth 1, so index 63 holds the folder at depth 64 and index 64 the first
    // one that is too deep.
    for (int depth = 1; depth <= 70; ++depth) {
        folder += QStringLiteral("\\L%1").arg(depth);
        chain << folder;
    }
    // Adding the deepest folder is enough, as its parents come with it.
    fs.addFolder(folder);

    const MigrationScanResult result = scanTree(fs, q(R"(D:\Deep)"), q("Marg ERP"));
    // The root at depth 0 and the 64 folders below it.
    EXPECT_EQ(result.scannedDirectoryCount, 65);
    EXPECT_TRUE(wasListed(fs, chain.at(63))); // depth 64
    EXPECT_FALSE(wasListed(fs, chain.at(64)));
    EXPECT_TRUE(result.isPartial);
    EXPECT_EQ(result.warnings.count(q("Safety depth limit reached; scan is partial.")), 1);
}

TEST(MigrationScanLimits, ProgressComesEveryQuarterThousandFilesAndAtTheEnd)
{
    // The final report comes even when it repeats the last periodic one, so 250 files give 250
    // twice, while 249 files give the final report alone.
    const struct
    {
        int files;
        QList<qint64> reports;
    } cases[] = {
        { 249, { 249 } },
        { 250, { 250, 250 } },
        { 501, { 250, 500, 501 } },
    };
    for (const auto &c : cases) {
        MemoryFileSystem fs;
        for (int i = 0; i < c.files; ++i)
            fs.addFile(QStringLiteral("D:\\Files\\f%1.txt").arg(i), "x");
        QList<qint64> progress;
        const MigrationScanResult result = scanTree(fs, q(R"(D:\Files)"), q("Marg ERP"), &progress);
        EXPECT_EQ(progress, c.reports) << c.files;
        EXPECT_EQ(result.scannedFileCount, c.files);
    }
}

TEST(MigrationScanLimits, TheManifestStopsAtTwentyThousandEntries)
{
    MemoryFileSystem fs;
    const QByteArray content = opaqueBytes(4);
    // Padding to five digits makes path order equal number order, so the entry left out is T20001.
    for (int i = 1; i <= 20001; ++i)
        fs.addFile(QStringLiteral("D:\\Marg\\Company\\T%1.dat").arg(i, 5, 10, QLatin1Char('0')), content);

    const MigrationScanResult result = scanTree(fs, q(R"(D:\Marg)"), q("Marg ERP"));
    // The counts go on past the limit; just the list of saved files stops at 20000.
    EXPECT_EQ(result.candidateFileCount, 20001);
    EXPECT_EQ(result.files.size(), 20000u);
    EXPECT_TRUE(result.isPartial);
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(result.candidates.front().relevantFileCount, 20001);
    EXPECT_TRUE(result.warnings.contains(
        q("The saved source-file manifest reached its safety limit; Stage 2 may be partial.")));
    EXPECT_EQ(result.files.back().relativePath, q(R"(Company\T20000.dat)"));
    // The file without an entry was still read once, for discovery.
    EXPECT_EQ(fs.openCount(q(R"(D:\Marg\Company\T20001.dat)")), 1);
}

TEST(MigrationScanLimits, ThirtyOneCandidatesGiveTheBestThirty)
{
    MemoryFileSystem fs;
    // A folder with no data file, a candidate through its name alone. With the 29 below and "Marg
    // Company" it makes 31, and as the weakest it must be the one dropped.
    fs.addFile(q(R"(D:\Books\Marg Weak\notes.txt)"), "nothing\n");
    for (int i = 1; i <= 29; ++i) {
        const QString folder = QStringLiteral("D:\\Books\\Marg %1\\").arg(i, 2, 10, QLatin1Char('0'));
        fs.addFile(folder + q("item.csv"), csvTable());
        fs.addFile(folder + q("party.csv"), csvTable());
    }
    fs.addFile(q(R"(D:\Books\Marg Company\item.csv)"), csvTable());
    fs.addFile(q(R"(D:\Books\Marg Company\party.csv)"), csvTable());

    const MigrationScanResult result = scanTree(fs, q(R"(D:\Books)"), q("Marg ERP"));
    ASSERT_EQ(result.candidates.size(), 30u);
    EXPECT_EQ(result.candidates.front().directoryPath, q(R"(D:\Books\Marg Company)"));
    // 52 for the two CSV exports, as in the discovery tests, plus 35 from the folder path.
    EXPECT_EQ(result.candidates.front().score, 87);
    // The 29 numbered folders have equal contents; the strict comparison lets equal scores stand
    // side by side.
    EXPECT_TRUE(std::is_sorted(result.candidates.begin(), result.candidates.end(),
        [](const MigrationLocationCandidate &a, const MigrationLocationCandidate &b) { return a.score > b.score; }));
    for (const MigrationLocationCandidate &candidate : result.candidates)
        EXPECT_NE(candidate.directoryPath, q(R"(D:\Books\Marg Weak)"));
    EXPECT_TRUE(result.warnings.contains(
        q("More candidate folders were found than shown; top-ranked locations are displayed.")));

    // Two files for each of the 30 folders shown. The dropped folder's notes.txt must not reach
    // the manifest.
    EXPECT_EQ(result.files.size(), 60u);
    for (const MigrationScannedFile &file : result.files)
        EXPECT_FALSE(file.relativePath.startsWith(q("Marg Weak"))) << file.relativePath.toStdString();
    EXPECT_TRUE(std::is_sorted(result.files.begin(), result.files.end(),
        [](const MigrationScannedFile &a, const MigrationScannedFile &b) { return a.relativePath < b.relativePath; }));
    // This note closes the list even though the tree has no personal library or cloud folder.
    EXPECT_EQ(result.warnings.last(),
        q("Privacy scope: personal libraries and cloud-sync folders were skipped by default. Select a specific ERP "
          "data folder if it is stored there."));
}

TEST(MigrationScanLimits, TheWalkStopsWhenEnoughFilesWereSeen)
{
    // Folders are visited in name order: six files from A and four from B reach the limit of 10,
    // so C is never listed.
    MemoryFileSystem fs;
    for (int i = 0; i < 6; ++i) {
        fs.addFile(QStringLiteral("D:\\Many\\A\\a%1.csv").arg(i), csvTable());
        fs.addFile(QStringLiteral("D:\\Many\\B\\b%1.csv").arg(i), csvTable());
    }
    fs.addFile(q(R"(D:\Many\C\c.csv)"), csvTable());

    MigrationScanLimits limits;
    limits.maxFilesSeen = 10;
    const MigrationScanResult result = scanTree(fs, q(R"(D:\Many)"), q("Marg ERP"), nullptr, limits);
    EXPECT_EQ(result.scannedFileCount, 10);
    // The root, A and B; B counts although it was left halfway.
    EXPECT_EQ(result.scannedDirectoryCount, 3);
    EXPECT_EQ(result.candidateFileCount, 10);
    EXPECT_FALSE(wasListed(fs, q(R"(D:\Many\C)")));
    EXPECT_TRUE(result.isPartial);
    EXPECT_EQ(result.warnings.first(), q("Safety limit reached at 10 files; scan is partial."));
}
