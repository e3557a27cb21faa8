// The Data Migration page's texts and value rules, case by case.
#include "more/presentation/pages/migration/migration_source_texts.h"

#include "source_fake_services.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::migration_source;
using tarvello::test::q;

namespace {

// One row of the size table: bytes goes in and shown is the whole text expected back, unit and
// decimals included. GoogleTest takes only letters, digits and underscores in a generated test
// name, which is why the labels have no spaces.
struct BytesCase
{
    const char *name;
    qint64 bytes;
    const char *shown;
};

class FormatBytes : public ::testing::TestWithParam<BytesCase>
{
};

TEST_P(FormatBytes, FollowsTheUnitSteps)
{
    EXPECT_EQ(formatBytes(GetParam().bytes), q(GetParam().shown));
}

// Each step is tested on both sides of its power of 1024. The unit is chosen from the exact byte
// count before rounding: 1048575 bytes is 1023.999 KB, still under the megabyte step, so it reads
// "1024.0 KB" and not "1.0 MB". Bytes have no decimals, KB and MB have one, GB has two: 5905580032
// / 1073741824 = 5.5, shown as "5.50 GB". That last value doesn't fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(Steps, FormatBytes,
    ::testing::Values(BytesCase { "zero", 0, "0 B" }, BytesCase { "below_a_kilobyte", 1023, "1023 B" },
        BytesCase { "one_kilobyte", 1024, "1.0 KB" }, BytesCase { "one_and_a_half_kilobytes", 1536, "1.5 KB" },
        BytesCase { "just_below_a_megabyte", 1048575, "1024.0 KB" }, BytesCase { "one_megabyte", 1048576, "1.0 MB" },
        BytesCase { "just_below_a_gigabyte", 1073741823, "1024.0 MB" },
        BytesCase { "one_gigabyte", 1073741824, "1.00 GB" },
        BytesCase { "five_and_a_half_gigabytes", qint64(5905580032), "5.50 GB" }),
    test::CaseNamed());

// A stored column value and the list it must decode to. The value is a QVariant so that a missing
// value and a number can be tested beside text.
struct ListCase
{
    const char *name;
    QVariant stored;
    QStringList decoded;
};

class DecodeStringList : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(DecodeStringList, ReadsOnlyAJsonArrayOfText)
{
    EXPECT_EQ(decodeStringList(GetParam().stored), GetParam().decoded);
}

// Absent, empty, numeric, malformed and non-array values give the same empty list, so a caller
// can't tell them apart by the result. Inside a valid array nothing is dropped: 2, true and null
// become the texts "2", "true" and "null" in their old places.
INSTANTIATE_TEST_SUITE_P(Values, DecodeStringList,
    ::testing::Values(ListCase { "absent", QVariant(), {} }, ListCase { "empty_text", QString(), {} },
        ListCase { "a_number", QVariant(qint64(3)), {} },
        ListCase { "texts", QStringLiteral(R"(["3 DBF files", "Company folder"])"),
            { QStringLiteral("3 DBF files"), QStringLiteral("Company folder") } },
        ListCase { "mixed_elements", QStringLiteral(R"(["a", 2, true, null])"),
            { QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("true"), QStringLiteral("null") } },
        ListCase { "an_object", QStringLiteral(R"({"a": 1})"), {} },
        ListCase { "malformed", QStringLiteral(R"(["unclosed")"), {} }),
    test::CaseNamed());

TEST(MigrationSourceTexts, PreviewPayloadIsIndentedCutAtFourteenHundredAndFallsBack)
{
    // An invalid QVariant leaves the key out of the row, so payload(QVariant()) tests a row
    // without the column, not one holding a null.
    const auto payload = [](const QVariant &stored) {
        QVariantMap row;
        if (stored.isValid())
            row.insert(QStringLiteral("raw_payload_json"), stored);
        return previewPayload(row);
    };
    // Valid JSON is laid out again with two spaces per level, and each array element gets its own
    // line.
    EXPECT_EQ(payload(QStringLiteral(R"({"Item":"Soap","Qty":[1,2]})")),
        q("{\n  \"Item\": \"Soap\",\n  \"Qty\": [\n    1,\n    2\n  ]\n}"));
    // A row without the payload reads as an empty object, while text that doesn't parse as JSON
    // comes back unchanged.
    EXPECT_EQ(payload(QVariant()), q("{}"));
    EXPECT_EQ(payload(QStringLiteral("Item=Soap; not json")), q("Item=Soap; not json"));

    // A stored text that is not JSON and exactly 1400 characters stays whole; 1401 is cut.
    const QString exact(1400, u'x');
    EXPECT_EQ(payload(exact), exact);
    const QString longer = exact + QLatin1Char('y');
    // The ellipsis is added after the 1400 kept characters, so a cut text is 1401 characters long.
    EXPECT_EQ(payload(longer), exact + q("…"));
    // The limit applies to the indented form: a JSON text becomes longer once indented.
    const QString json = QStringLiteral(R"({"v":")") + QString(1388, u'a') + QStringLiteral(R"("})");
    // The stored text has 6 + 1388 + 2 = 1396 characters, under the limit. Indenting adds two line
    // breaks, two leading spaces and one space after the colon, which makes 1401, one too many.
    const QString shown = payload(json);
    EXPECT_EQ(shown.size(), 1401);
    // The size alone proves nothing here, as the uncut indented text also has 1401 characters.
    // Only the ellipsis at the end shows that the cut took place.
    EXPECT_TRUE(shown.endsWith(q("…")));
}

TEST(MigrationSourceTexts, PreviewHeadingCountsAndFootnote)
{
    // The first number is the rows shown. A second number larger by just one is enough to add the
    // plus sign and the footnote; when both are equal the footnote is an empty optional, not an
    // empty text.
    EXPECT_EQ(previewHeading(25, 25), q("Extracted data preview (25)"));
    EXPECT_FALSE(previewFootnote(25, 25));
    EXPECT_EQ(previewHeading(25, 26), q("Extracted data preview (25+)"));
    EXPECT_EQ(previewFootnote(25, 26),
        q("Showing first 25 rows. All extracted rows are saved in the separate migration staging database."));
}

TEST(MigrationSourceTexts, TwelveWarningsShowAllThirteenShowACountedRest)
{
    // Twelve is the last count shown in full, so there is no text about a rest. From thirteen on
    // the first twelve stay in their order and the remainder is counted: 13 - 12 = 1 reads
    // "warning", 14 - 12 = 2 reads "warnings".
    const MigrationExtractionResult twelve = test::extractionOf(q("partial"), 4, 12);
    EXPECT_EQ(shownExtractionWarnings(twelve.warnings).size(), 12);
    EXPECT_FALSE(moreWarningsText(twelve.warnings));
    const MigrationExtractionResult thirteen = test::extractionOf(q("partial"), 4, 13);
    EXPECT_EQ(shownExtractionWarnings(thirteen.warnings), thirteen.warnings.mid(0, 12));
    EXPECT_EQ(moreWarningsText(thirteen.warnings), q("And 1 more warning."));
    EXPECT_EQ(moreWarningsText(test::extractionOf(q("partial"), 4, 14).warnings), q("And 2 more warnings."));
}

TEST(MigrationSourceTexts, CountsOfOneReadInTheSingular)
{
    // One count n fills every number of three texts, so a word that misses its singular form shows
    // up at n = 1. Zero takes the plural.
    struct Case
    {
        int n;
        const char *scan;
        const char *extraction;
        const char *run;
    };
    const Case cases[] = {
        { 0, "0 entries traversed · 0 folders · 0 candidate files inspected · 0 B candidate-file size",
            "0 records staged · 0 files parsed · 0 files unsupported · 0 rows skipped",
            "/media/usb\n0 files · 0 source-format files · bounded scan finished" },
        { 1, "1 entry traversed · 1 folder · 1 candidate file inspected · 0 B candidate-file size",
            "1 record staged · 1 file parsed · 1 file unsupported · 1 row skipped",
            "/media/usb\n1 file · 1 source-format file · bounded scan finished" },
        { 2, "2 entries traversed · 2 folders · 2 candidate files inspected · 0 B candidate-file size",
            "2 records staged · 2 files parsed · 2 files unsupported · 2 rows skipped",
            "/media/usb\n2 files · 2 source-format files · bounded scan finished" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        // The byte total is fixed at 0 here, which is why the size part reads "0 B" in each case
        // while the other figures follow n.
        EXPECT_EQ(scanFiguresText(MigrationScanResult(q("Tally"), c.n, c.n, 0, c.n, false, {}, {}, {})), q(c.scan));
        EXPECT_EQ(extractionFigures(MigrationExtractionResult(q("complete"), c.n, c.n, c.n, c.n, {})), q(c.extraction));
        QVariantMap run = test::runRow(q("r1"), q("/data/Tally"), 0);
        // These two inserts replace the 120 and 9 that runRow puts in. The truncated flag of 0
        // gives the ending "bounded scan finished".
        run.insert(QStringLiteral("scanned_file_count"), qint64(c.n));
        run.insert(QStringLiteral("candidate_file_count"), qint64(c.n));
        EXPECT_EQ(savedRunDetails(run), q(c.run));
    }
    EXPECT_EQ(previewFootnote(1, 2),
        q("Showing first 1 row. All extracted rows are saved in the separate migration staging database."));
}

TEST(MigrationSourceTexts, PreviewRowTitleAndSubtitleFallBack)
{
    QVariantMap row { { QStringLiteral("record_type"), QStringLiteral("item_master_candidate") },
        { QStringLiteral("file_name"), QStringLiteral("Stock.csv") },
        { QStringLiteral("relative_path"), QStringLiteral("Data/Stock.csv") },
        { QStringLiteral("source_locator"), QStringLiteral("row:2") },
        { QStringLiteral("format"), QStringLiteral("CSV") } };
    EXPECT_EQ(previewTitle(row), q("item_master_candidate · Stock.csv"));
    // The locator counts rows from zero and the subtitle from one, so "row:2" is shown as row 3.
    EXPECT_EQ(previewSubtitle(row), q("Source row: 3 · CSV"));
    // Without a file name the title falls back to the relative path, and a null record type counts
    // as a missing one. An empty row uses the last fallback of each part.
    row.remove(QStringLiteral("file_name"));
    row.insert(QStringLiteral("record_type"), QVariant());
    EXPECT_EQ(previewTitle(row), q("source_record · Data/Stock.csv"));
    EXPECT_EQ(previewTitle({}), q("source_record · source file"));
    EXPECT_EQ(previewSubtitle({}), q("Source row: unknown · unknown format"));
}

TEST(MigrationSourceTexts, CandidateTitleNamesTheConfidenceInCapitals)
{
    EXPECT_EQ(candidateTitle(1, MigrationConfidence::high), q("Candidate 1 · HIGH heuristic match"));
    EXPECT_EQ(candidateTitle(2, MigrationConfidence::medium), q("Candidate 2 · MEDIUM heuristic match"));
    EXPECT_EQ(candidateTitle(30, MigrationConfidence::low), q("Candidate 30 · LOW heuristic match"));
    MigrationLocationCandidate candidate = test::candidateAt(q("/data/Tally"));
    EXPECT_EQ(candidateFormatLine(candidate), q("Tally · Tally XML · Company name in export: Sharma Traders"));
    // The company part is left out with its separator when no name is set, so the line doesn't end
    // in a dangling dot.
    candidate.companyName.reset();
    EXPECT_EQ(candidateFormatLine(candidate), q("Tally · Tally XML"));
    // Before the first progress report there is no value at all, and the text then reads 0/0. With
    // a report, the file name it carries isn't part of the text.
    EXPECT_EQ(extractingText(std::nullopt), q("Extracting 0/0"));
    EXPECT_EQ(extractingText(MigrationExtractionProgress(3, 8, q("a.csv"))), q("Extracting 3/8"));
}

TEST(MigrationSourceTexts, SavedRunLinesReadTheStoredRow)
{
    QVariantMap run = test::runRow(q("r1"), q("/data/Tally"), 0);
    EXPECT_EQ(savedRunTitle(run), q("Tally · discovery_complete"));
    EXPECT_EQ(savedRunDetails(run), q("/media/usb\n120 files · 9 source-format files · bounded scan finished"));
    run.insert(QStringLiteral("is_truncated"), qint64(1));
    EXPECT_EQ(savedRunDetails(run), q("/media/usb\n120 files · 9 source-format files · partial"));
    EXPECT_TRUE(savedRunHasConfirmedFolder(run));
    // runRow turns a null path into a null column but keeps an empty text as text. Neither counts
    // as a confirmed folder.
    EXPECT_FALSE(savedRunHasConfirmedFolder(test::runRow(q("r2"), QString())));
    EXPECT_FALSE(savedRunHasConfirmedFolder(test::runRow(q("r3"), q(""))));
    // Only the first eight characters of the job id are shown, here the part before its first
    // dash.
    EXPECT_EQ(savedRunText(q("3f2a9c1e-77aa-4b1c")),
        q("Discovery saved locally · Job 3f2a9c1e · separate migration database"));
}

TEST(MigrationSourceTexts, AQuestionNamesTheRunsStatusInWords)
{
    QVariantMap run = test::runRow(q("r1"), q("/data/Tally"), 0);
    // The status is a QVariant so that a null can be tested too. An unknown status and a null one
    // share the neutral words "saved run", so a status added later still gives a readable
    // question.
    const struct
    {
        QVariant status;
        QString title;
    } cases[] = {
        { q("discovery_complete"), q("Tally · scanned") },
        { q("discovery_partial"), q("Tally · partly scanned") },
        { q("extracting"), q("Tally · extraction not finished") },
        { q("extraction_complete"), q("Tally · extracted") },
        { q("extraction_partial"), q("Tally · partly extracted") },
        { q("extraction_failed"), q("Tally · extraction failed") },
        { q("archived_by_a_later_version"), q("Tally · saved run") },
        { QVariant(), q("Tally · saved run") },
    };
    for (const auto &c : cases) {
        run.insert(QStringLiteral("status"), c.status);
        EXPECT_EQ(savedRunSpokenTitle(run), c.title) << c.status.toString().toStdString();
    }
}

TEST(MigrationSourceTexts, ALocationRowRebuildsACandidateLeniently)
{
    const QVariantMap row { { QStringLiteral("directory_path"), QStringLiteral("/data/tally") },
        { QStringLiteral("software"), QStringLiteral("Tally") }, { QStringLiteral("data_format"), QVariant() },
        { QStringLiteral("company_name"), QVariant() }, { QStringLiteral("confidence"), QStringLiteral("certain") },
        { QStringLiteral("score"), 71.9 }, { QStringLiteral("relevant_file_count"), qint64(4) },
        { QStringLiteral("evidence_json"), QStringLiteral("[not json") },
        { QStringLiteral("warnings_json"), QStringLiteral(R"(["Folder is large"])") } };
    // The path passed in wins over the row's own directory_path, which differs here only in the
    // case of one letter.
    const MigrationLocationCandidate candidate = candidateFromLocationRow(row, q("/data/Tally"));
    EXPECT_EQ(candidate.directoryPath, q("/data/Tally"));
    EXPECT_EQ(candidate.software, q("Tally"));
    EXPECT_EQ(candidate.dataFormat, q("Unknown"));
    EXPECT_FALSE(candidate.companyName);
    // "certain" isn't a known confidence, and an unknown word falls to the lowest level instead of
    // failing.
    EXPECT_EQ(candidate.confidence, MigrationConfidence::low);
    // The fraction is cut off, not rounded: 71.9 gives 71.
    EXPECT_EQ(candidate.score, 71);
    EXPECT_EQ(candidate.relevantFileCount, 4);
    // Broken JSON in one list column empties that list alone; the warnings beside it are still
    // read.
    EXPECT_TRUE(candidate.evidence.isEmpty());
    EXPECT_EQ(candidate.warnings, QStringList { q("Folder is large") });
    const MigrationLocationCandidate empty = candidateFromLocationRow({}, q("/x"));
    EXPECT_EQ(empty.software, QString());
    EXPECT_EQ(empty.score, 0);
}

TEST(MigrationSourceTexts, ScanLinesCountDatabasesAndMergeFileWarnings)
{
    // scanOf marks every third file as a database, here 0 and 3, so file 3 is given another
    // classification below to leave file 0 as the only one from the helper.
    MigrationScanResult scan = test::scanOf(6, 0, false, { q("Scan warning") });
    scan.files[1].classification = q("SQLite database candidate");
    scan.files[2].classification = q("Database candidate · format needs confirmation");
    scan.files[3].classification = q("Spreadsheet export");
    scan.files[0].warnings = { q("Locked file"), q("Scan warning") };
    scan.files[4].warnings = { q("Locked file"), q("Header unreadable") };
    // File 0 is a "DBF Database candidate", 1 and 2 name a database in other cases; 3 to 5 do not.
    EXPECT_EQ(databaseLikeFileCount(scan), 3);
    // The scan's own warnings come first, then those of the files in file order. "Locked file" is
    // on two files and is listed once, but "Scan warning" stays twice: repeats are removed among
    // the files, not against the scan's own list.
    EXPECT_EQ(scanWarnings(scan),
        (QStringList { q("Scan warning"), q("Locked file"), q("Scan warning"), q("Header unreadable") }));
    // The size comes from the scan's total, 6 * 2048 = 12288 bytes or 12.0 KB. The sizes of the
    // listed files would add up to 21.0 KB.
    EXPECT_EQ(scanFiguresText(scan),
        q("13 entries traversed · 4 folders · 6 candidate files inspected · 12.0 KB candidate-file size"));
}

} // namespace
