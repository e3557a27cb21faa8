// Tests of the migration vocabulary: enumeration names, financial years and the record group map.
#include "more/data/migration_folder_selection.h"
#include "more/domain/migration/migration_scan_models.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Pins down the migration vocabulary: the exact enumeration names and their fallbacks, the April
// financial year, the JSON layout of a staged record and the order of record groups. The tests
// call plain functions and value types, with no database or shared state. JSON is compared as
// dumped text, so the order of the keys counts as well as their values.
TEST(MigrationDataKindTest, NamesRoundTripInIndexOrder)
{
    const std::vector<std::pair<MigrationDataKind, const char *>> cases = {
        { MigrationDataKind::items, "items" },
        { MigrationDataKind::parties, "parties" },
        { MigrationDataKind::purchases, "purchases" },
        { MigrationDataKind::sales, "sales" },
        { MigrationDataKind::stockMovements, "stockMovements" },
        { MigrationDataKind::taxRecords, "taxRecords" },
        { MigrationDataKind::unknown, "unknown" },
    };
    // Counts along with the table, so moving an enumerator breaks the test even when its name is
    // right: sales, for example, must be 3.
    int index = 0;
    for (const auto &[kind, name] : cases) {
        EXPECT_EQ(int(kind), index++);
        EXPECT_EQ(migrationDataKindName(kind), QString::fromLatin1(name));
        EXPECT_EQ(migrationDataKindText(kind), QStringLiteral("MigrationDataKind.") + QString::fromLatin1(name));
        EXPECT_EQ(migrationDataKindFromName(QString::fromLatin1(name)), kind);
    }
}

TEST(MigrationDataKindTest, UnmatchedNamesReadAsUnknown)
{
    // Matching is exact. An underscore, a capital letter or the prefix that migrationDataKindText
    // adds is enough to make a name unknown.
    for (const char *name : { "stock_movements", "Items", "", "MigrationDataKind.items" })
        EXPECT_EQ(migrationDataKindFromName(QString::fromLatin1(name)), MigrationDataKind::unknown) << name;
}

TEST(MigrationConfidenceTest, NamesAndFallback)
{
    EXPECT_EQ(migrationConfidenceFromName(QStringLiteral("low")), MigrationConfidence::low);
    EXPECT_EQ(migrationConfidenceFromName(QStringLiteral("medium")), MigrationConfidence::medium);
    EXPECT_EQ(migrationConfidenceFromName(QStringLiteral("high")), MigrationConfidence::high);
    // A word that is not in the list falls back to the lowest confidence, so a bad value never
    // makes a match look stronger than it is.
    EXPECT_EQ(migrationConfidenceFromName(QStringLiteral("certain")), MigrationConfidence::low);
    EXPECT_EQ(migrationConfidenceFromName(QString()), MigrationConfidence::low);
    EXPECT_EQ(migrationConfidenceText(MigrationConfidence::medium), QStringLiteral("MigrationConfidence.medium"));
}

TEST(MigrationFinancialYearTest, StartsOnTheFirstOfApril)
{
    // January to March belong to the year that began the previous April: 31 March 2024 gives
    // 2023-24 and the next day gives 2024-25. The second part is always two digits, so 1999 is
    // followed by 00 and 2008 by 09. An invalid date gives empty text.
    const std::vector<std::pair<QDate, const char *>> cases = {
        { QDate(2023, 5, 10), "2023-24" },
        { QDate(2024, 2, 29), "2023-24" },
        { QDate(2024, 3, 31), "2023-24" },
        { QDate(2024, 4, 1), "2024-25" },
        { QDate(1999, 12, 1), "1999-00" },
        { QDate(2009, 1, 1), "2008-09" },
        { QDate(), "" },
    };
    for (const auto &[date, expected] : cases)
        EXPECT_EQ(migrationFinancialYear(date), QString::fromLatin1(expected)) << date.toString().toStdString();
}

TEST(MigrationStagedRecordTest, BuilderSetsTheFourKeysInOrder)
{
    // The source key is passed as a number and must stay one in the output, not become the text
    // "7".
    const auto record = makeStagedRecord(
        JsonMap(7), QStringLiteral("row:3"), JsonMap { { "a", 1 } }, JsonMap { { "source_format", "jsonl" } });
    EXPECT_EQ(record.dump(),
        R"({"source_key":7,"source_locator":"row:3","raw":{"a":1},"normalized":{"source_format":"jsonl"}})");
}

TEST(MigrationRecordGroupsTest, KeepsFirstAddedOrderAndCounts)
{
    MigrationRecordGroups groups;
    groups.add(QStringLiteral("xml_b"), JsonMap { { "n", 1 } });
    groups.add(QStringLiteral("xml_a"), JsonMap { { "n", 2 } });
    // Adding to xml_b again extends the group that is already there and does not move it behind
    // xml_a.
    groups.add(QStringLiteral("xml_b"), JsonMap { { "n", 3 } });
    // Adding an empty list still registers the type, so it shows up in the type list and in the
    // map with an empty array.
    groups.addAll(QStringLiteral("empty"), {});
    EXPECT_EQ(groups.recordTypes(),
        (QStringList { QStringLiteral("xml_b"), QStringLiteral("xml_a"), QStringLiteral("empty") }));
    // Two records in xml_b, one in xml_a and none in the empty group make three.
    EXPECT_EQ(groups.totalRecords(), 3);
    EXPECT_EQ(groups.records(QStringLiteral("xml_b")).size(), 2u);
    // Asking for a type that was never added gives an empty list. The map on the next line still
    // has just three groups, so the question did not create one.
    EXPECT_TRUE(groups.records(QStringLiteral("missing")).empty());
    EXPECT_EQ(groups.toMap().dump(), R"({"xml_b":[{"n":1},{"n":3}],"xml_a":[{"n":2}],"empty":[]})");
}

TEST(MigrationRecordsTest, ValueRecordsHoldWhatTheyAreGiven)
{
    const MigrationFolderSelection selection(QStringLiteral("/data/marg"));
    EXPECT_EQ(selection.path, QStringLiteral("/data/marg"));
    // The arguments are positional and several neighbours share a type, so the checks on the score
    // and the missing company name would catch a shifted order.
    const MigrationLocationCandidate candidate(QStringLiteral("/data/marg/c1"), QStringLiteral("Marg ERP"),
        QStringLiteral("DBF"), std::nullopt, MigrationConfidence::medium, 72, 14, { QStringLiteral("dbf tables") }, {});
    EXPECT_EQ(candidate.score, 72);
    EXPECT_FALSE(candidate.companyName.has_value());
    const MigrationScannedFile file(QStringLiteral("a.dbf"), QStringLiteral("c1/a.dbf"), 10, QString(),
        QStringLiteral("DBF"), QString(), MigrationDataKind::unknown, std::nullopt, std::nullopt, {});
    const MigrationScanResult scan(QStringLiteral("Marg ERP"), 1, 1, 10, 1, false, { file }, { candidate }, {});
    // The scan holds its own copy of the file, with the relative path kept apart from the bare
    // name.
    EXPECT_EQ(scan.files.front().relativePath, QStringLiteral("c1/a.dbf"));
}

} // namespace
} // namespace tarvello
