// The record mapper as one table of source rows and the proposals they must give.
#include "more/data/migration_record_mapper.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvello::test {
namespace {

// A streamed row as the delimited reader builds it: the columns under raw "columns" and
// normalized "values", the file's path under raw "source_path".
JsonMap streamedRow(const char *path, const JsonMap &columns)
{
    JsonMap raw = JsonMap::object();
    raw["source_path"] = path;
    // The same columns go under raw and under normalized, as two separate copies, so a case can
    // replace one side without touching the other.
    raw["columns"] = columns;
    JsonMap normalized = JsonMap::object();
    normalized["source_format"] = "delimited-text";
    normalized["values"] = columns;
    normalized["mapping_confidence"] = "unmapped";
    JsonMap record = JsonMap::object();
    record["source_key"] = "row:1";
    record["source_locator"] = "csv-row:1";
    record["raw"] = std::move(raw);
    record["normalized"] = std::move(normalized);
    return record;
}

// Enough for a transaction, with number, date, amount and party, but silent on its direction. The
// cases that use it differ only in the path, so the path alone decides between purchase, sales and
// unknown.
const JsonMap kInvoiceColumns = { { "Invoice No", "INV-7" }, { "Date", "2024-04-01" }, { "Grand Total", "1180.00" },
    { "Party Name", "Ravi Traders" } };

// The three evidence texts of a transaction without a known direction, in the order in which the
// mapper must give them.
const char *const kTransactionTexts[] = { "Invoice/voucher, date, amount, and row details are present.",
    "Purchase vs sales direction is not safely identifiable.", "Transaction is staged as unknown until reviewed." };

struct MapperCase
{
    const char *name;
    JsonMap record;
    // The type the reader gave the row, passed to the mapper as its second argument. It can change
    // the outcome: under "xml_stockitem" a column "name" is the item's name.
    const char *recordType;
    const char *candidateType;
    // Written as base minus penalty where a conflict lowers it, as in 0.88 - 0.2.
    double confidence;
    // The complete list in its order, as are the alternatives below; a text too many or too few
    // fails the case.
    std::vector<std::string> evidence;
    std::vector<std::string> alternatives;
    // Field -> expected source column(s) text, checked for these fields only.
    std::vector<std::pair<std::string, std::string>> sources;
    // Fields whose candidate must be a conflict list.
    std::vector<std::string> conflicts;
};

// The cases come in groups. The first four share one row and vary the folder: a purchase or sales
// word settles the direction, "Wholesale" counts as sales, and both words together, or neither,
// leave it unknown. Those after them vary the columns: a Barcode column alone serves both
// item_code and barcode, and equal values from two columns count once under the first column,
// while different ones make a conflict.
std::vector<MapperCase> mapperCases()
{
    const std::vector<std::string> unknownTexts(std::begin(kTransactionTexts), std::end(kTransactionTexts));
    JsonMap aliasFreeNormalized = streamedRow("D:/Export/List.csv", JsonMap::object());
    // Nothing here matches a known field, so the mapper has to look further, in the raw values set
    // on the next line.
    aliasFreeNormalized["normalized"] = { { "source_format", "json" }, { "hints", "none" } };
    aliasFreeNormalized["raw"] = { { "source_path", "D:/Export/List.csv" }, { "values", { { "Barcode", "8901" } } } };
    JsonMap ownFields = JsonMap::object();
    // The raw map holds only a path and no columns, so the fields can come from normalized alone.
    ownFields["raw"] = { { "source_path", "D:/Export/items.json" } };
    // There is no "values" map, so the entries of normalized themselves serve as columns, next to
    // bookkeeping entries such as _source_index and source_format.
    ownFields["normalized"]
        = { { "_source_index", 3 }, { "item_name", "Sugar" }, { "unit", "kg" }, { "source_format", "JSON" } };
    // With neither raw nor normalized present, the record's own entries are the last place to find
    // columns: quantity and Barcode are enough for an item.
    JsonMap noRawNoNormalized = { { "source_locator", "1" }, { "quantity", 3 }, { "Barcode", "8901" } };

    // A conflict takes 0.2 off the confidence: 0.88 becomes 0.68, and a raw record at 0.0 stays at
    // 0.0 instead of going negative. Comparing values has its edges: the number 5 and the text "5"
    // are one value, 5 and 5.0 are two, a null column counts as absent, and an empty text counts
    // as a value. For an xml_stockitem row the case of the heading matters: "name" gives the
    // item's name, "Name" the party's.
    return {
        { "purchaseFolder", streamedRow("D:\\Data\\Purchase\\Bills.csv", kInvoiceColumns), "delimited_rows",
            "purchase_transaction_candidate", 0.9, { "Source location/name explicitly indicates purchase data." }, {},
            { { "invoice_number", "Invoice No" }, { "grand_total", "Grand Total" } }, {} },
        { "purchaseAndSalesFolder", streamedRow("D:\\Data\\Purchase Sales\\Bills.csv", kInvoiceColumns),
            "delimited_rows", "transaction_candidate_direction_unknown", 0.7, unknownTexts, { "purchases", "sales" },
            {}, {} },
        { "neutralFolder", streamedRow("D:\\Data\\Export\\Bills.csv", kInvoiceColumns), "delimited_rows",
            "transaction_candidate_direction_unknown", 0.7, unknownTexts, { "purchases", "sales" }, {}, {} },
        { "wholesaleIsSales", streamedRow("D:\\Wholesale\\Bills.csv", kInvoiceColumns), "delimited_rows",
            "sales_transaction_candidate", 0.9, { "Source location/name explicitly indicates sales data." }, {}, {},
            {} },
        { "barcodeAloneIsAnItem", streamedRow("D:\\Export\\List.csv", { { "Barcode", "8901" } }), "delimited_rows",
            "item_master_candidate", 0.88, { "Item/product context and identifying item fields are present." }, {},
            { { "item_code", "Barcode" }, { "barcode", "Barcode" } }, {} },
        { "itemCodeAndBarcodeConflict",
            streamedRow("D:\\Export\\List.csv", { { "Item Code", "A1" }, { "Barcode", "8901" } }), "delimited_rows",
            "item_master_candidate", 0.88 - 0.2,
            { "Item/product context and identifying item fields are present.",
                "Conflicting source values found for: item_code." },
            {}, { { "item_code", "Item Code, Barcode" }, { "barcode", "Barcode" } }, { "item_code" } },
        { "sameItemNameTwiceIsOneValue",
            streamedRow(
                "D:\\Export\\items.csv", { { "Item Name", "Sugar" }, { "Product Name", "Sugar" }, { "Unit", "kg" } }),
            "delimited_rows", "item_master_candidate", 0.88,
            { "Item/product context and identifying item fields are present." }, {}, { { "item_name", "Item Name" } },
            {} },
        { "sugarAndSaltConflict",
            streamedRow(
                "D:\\Export\\items.csv", { { "Item Name", "Sugar" }, { "Product Name", "Salt" }, { "Unit", "kg" } }),
            "delimited_rows", "item_master_candidate", 0.88 - 0.2,
            { "Item/product context and identifying item fields are present.",
                "Conflicting source values found for: item_name." },
            {}, { { "item_name", "Item Name, Product Name" } }, { "item_name" } },
        { "stockItemLowerCaseNameIsTheItem",
            streamedRow("D:\\Tally\\Masters.csv", { { "name", "Sugar" }, { "unit", "kg" } }), "xml_stockitem",
            "item_master_candidate", 0.88, { "Item/product context and identifying item fields are present." }, {},
            { { "item_name", "name" } }, {} },
        { "stockItemCapitalNameStaysAParty",
            streamedRow("D:\\Tally\\Masters.csv", { { "Name", "Sugar" }, { "unit", "kg" } }), "xml_stockitem",
            "raw_record_candidate", 0.0, { "No sufficiently distinctive source-field pattern was found." }, {},
            { { "party_name", "Name" } }, {} },
        { "rawWithConflictClampsAtZero",
            streamedRow("D:\\Export\\List.csv", { { "Item Name", "Sugar" }, { "Product Name", "Salt" } }),
            "delimited_rows", "raw_record_candidate", 0.0,
            { "No sufficiently distinctive source-field pattern was found.",
                "Conflicting source values found for: item_name." },
            {}, {}, { "item_name" } },
        { "invoiceNumberWithoutDateIsRaw",
            streamedRow("D:\\Export\\items.csv",
                { { "Invoice No", "INV-7" }, { "Grand Total", "10" }, { "Item Code", "A1" }, { "HSN", "1701" },
                    { "Unit", "kg" } }),
            "delimited_rows", "raw_record_candidate", 0.0,
            { "No sufficiently distinctive source-field pattern was found." }, {}, {}, {} },
        { "noAliasGivesTwoTexts", streamedRow("D:\\Export\\List.csv", { { "Colour", "red" }, { "Size", "XL" } }),
            "delimited_rows", "raw_record_candidate", 0.0,
            { "No sufficiently distinctive source-field pattern was found.",
                "No recognized field aliases were found; raw data is retained." },
            {}, {}, {} },
        { "aliasFreeNormalizedFallsBackToRawValues", aliasFreeNormalized, "raw_record", "item_master_candidate", 0.88,
            { "Item/product context and identifying item fields are present." }, {}, { { "barcode", "Barcode" } }, {} },
        { "normalizedOwnFieldsWithoutUnderscoreKeys", ownFields, "item_candidate", "item_master_candidate", 0.88,
            { "Item/product context and identifying item fields are present." }, {},
            { { "item_name", "item_name" }, { "unit", "unit" } }, {} },
        { "recordItselfWhenNoColumnMap", noRawNoNormalized, "delimited_rows", "item_master_candidate", 0.88,
            { "Item/product context and identifying item fields are present." }, {},
            { { "quantity", "quantity" }, { "item_code", "Barcode" } }, {} },
        { "integerAndTextFiveAreOneValue",
            streamedRow("D:\\Export\\List.csv", { { "Item Code", 5 }, { "Barcode", "5" } }), "delimited_rows",
            "item_master_candidate", 0.88, { "Item/product context and identifying item fields are present." }, {},
            { { "item_code", "Item Code" } }, {} },
        { "integerAndDoubleFiveAreTwo", streamedRow("D:\\Export\\List.csv", { { "Item Code", 5 }, { "Barcode", 5.0 } }),
            "delimited_rows", "item_master_candidate", 0.88 - 0.2,
            { "Item/product context and identifying item fields are present.",
                "Conflicting source values found for: item_code." },
            {}, { { "item_code", "Item Code, Barcode" } }, { "item_code" } },
        { "nullColumnIsAbsentButEmptyTextCounts",
            streamedRow("D:\\Export\\List.csv", { { "Item Code", nullptr }, { "Barcode", "" } }), "delimited_rows",
            "item_master_candidate", 0.88, { "Item/product context and identifying item fields are present." }, {},
            { { "item_code", "Barcode" } }, {} },
        { "stockMovementWithConflict",
            streamedRow("D:\\Data\\StockLedger.csv", { { "Item Name", "Sugar" }, { "Product", "Salt" }, { "Qty", 4 } }),
            "delimited_rows", "stock_movement_candidate", 0.82 - 0.2,
            { "Stock movement context includes an item and quantity.",
                "Conflicting source values found for: item_name." },
            {}, {}, { "item_name" } },
        { "partyMaster",
            streamedRow("D:\\Export\\List.csv", { { "Party Name", "Ravi" }, { "Mobile", "98" }, { "GSTIN", "27AB" } }),
            "delimited_rows", "party_master_candidate", 0.88,
            { "Party/ledger context and party identity fields are present." }, {}, { { "phone", "Mobile" } }, {} },
        { "partyAndItemAmbiguous",
            streamedRow(
                "D:\\Export\\List.csv", { { "Party Name", "Ravi" }, { "Mobile", "98" }, { "Item Name", "Sugar" } }),
            "delimited_rows", "ambiguous_party_or_transaction_candidate", 0.45,
            { "Party and item fields coexist without enough document context." }, { "parties" }, {}, {} },
        // Real exports head their dues "Balance Due" or "Balance".
        { "balanceDueIsTheDue",
            streamedRow("D:\\Data\\Sales\\Bills.csv",
                { { "Invoice No", "1" }, { "Date", "2024-04-01" }, { "Amount", "10" }, { "Qty", 1 },
                    { "Balance Due", "4" }, { "Balance", "4" } }),
            "delimited_rows", "sales_transaction_candidate", 0.9,
            { "Source location/name explicitly indicates sales data." }, {}, { { "reridar_due", "Balance Due" } }, {} },
    };
}

class RecordMapperTable : public ::testing::TestWithParam<MapperCase>
{
};

TEST_P(RecordMapperTable, ProposesTheExpectedReviewMapping)
{
    const MapperCase &c = GetParam();
    // A full copy, so the check below catches any change the mapper makes to the record it was
    // given.
    const JsonMap before = c.record;
    const JsonMap mapped = mapMigrationRecordForReview(c.record, QString::fromUtf8(c.recordType));
    EXPECT_EQ(c.record, before) << "the record passed in is left as it was";
    // One case has no raw entry, and operator[] on a const JSON object requires the key to exist.
    if (c.record.contains("raw")) {
        EXPECT_EQ(mapped["raw"], c.record["raw"]);
    }
    const JsonMap &mapping = mapped["normalized"]["review_mapping"];
    EXPECT_EQ(mapping["candidate_record_type"], c.candidateType);
    // Compared with a tolerance because 0.88 - 0.2 and the like are not exact in binary floating
    // point.
    EXPECT_NEAR(mapping["confidence"].get<double>(), c.confidence, 1e-12);
    EXPECT_EQ(mapping["evidence"], JsonMap(c.evidence));
    EXPECT_EQ(mapping["alternative_kinds"], JsonMap(c.alternatives));
    EXPECT_EQ(mapping["requires_human_review"], true);
    // The default "<absent>" turns a missing field into a readable mismatch. In a conflict the
    // columns are joined in order, as in "Item Code, Barcode".
    for (const auto &[field, source] : c.sources)
        EXPECT_EQ(mapping["field_sources"].value(field, std::string("<absent>")), source) << field;
    for (const std::string &field : c.conflicts) {
        // A field without a conflict holds its value directly; only a conflict makes it a list,
        // with one entry for each differing column, hence at least two.
        ASSERT_TRUE(mapping["field_candidates"][field].is_array()) << field;
        EXPECT_GE(mapping["field_candidates"][field].size(), 2u);
    }
    // The review map holds keys 1 to 8 of the result's JSON form, in order.
    std::vector<std::string> keys;
    // The order can be checked because JsonMap keeps its keys as they were inserted. It matters
    // since the mapping is also stored as text, where another order would be another text.
    for (const auto &entry : mapping.items())
        keys.push_back(entry.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> { "candidate_kind", "candidate_record_type", "confidence", "field_candidates",
            "field_sources", "evidence", "alternative_kinds", "requires_human_review" }));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordMapperTable, ::testing::ValuesIn(mapperCases()), tarvello::test::CaseNamed());

TEST(RecordMapper, AConflictListsEveryEntryWithItsColumn)
{
    const JsonMap mapped = mapMigrationRecordForReview(
        streamedRow("D:/items.csv", { { "Item Name", "Sugar" }, { "Product Name", "Salt" }, { "Unit", "kg" } }),
        QStringLiteral("delimited_rows"));
    // The entries follow the order of the columns in the row, and each keeps its own heading, so a
    // reviewer can tell which column said what.
    const JsonMap expected = JsonMap::array({ { { "source_field", "Item Name" }, { "value", "Sugar" } },
        { { "source_field", "Product Name" }, { "value", "Salt" } } });
    EXPECT_EQ(mapped["normalized"]["review_mapping"]["field_candidates"]["item_name"], expected);
    // The kind is the broad group, "items", where candidate_record_type names the more exact
    // "item_master_candidate".
    EXPECT_EQ(mapped["normalized"]["review_mapping"]["candidate_kind"], "items");
}

TEST(RecordMapper, KeepsKeyOrderAndAppendsAMissingNormalizedLast)
{
    // Built without a normalized entry and with raw in the middle, so the result shows both that
    // the given order is kept and where the new entry goes.
    JsonMap record = JsonMap::object();
    record["source_locator"] = "1";
    record["raw"] = { { "values", { { "Barcode", "1" } } } };
    record["quantity"] = 2;
    const JsonMap mapped = mapMigrationRecordForReview(record, QStringLiteral("raw_record"));
    std::vector<std::string> keys;
    for (const auto &entry : mapped.items())
        keys.push_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string> { "source_locator", "raw", "quantity", "normalized" }));
    // The one entry is the review mapping; nothing from raw is copied into the new normalized map.
    EXPECT_EQ(mapped["normalized"].size(), 1u);

    // A normalized entry that is no map becomes a map holding the review alone, in its place.
    record["normalized"] = "text";
    // Added after normalized, so that an implementation which removed the text and appended a new
    // map would end with "normalized" and fail the last check.
    record["after"] = true;
    const JsonMap replaced = mapMigrationRecordForReview(record, QStringLiteral("raw_record"));
    EXPECT_TRUE(replaced["normalized"].is_object());
    EXPECT_EQ(replaced["normalized"].size(), 1u);
    // The iterator before end() is the last key in insertion order.
    EXPECT_EQ(std::prev(replaced.end()).key(), "after");
}

TEST(RecordMapper, TheResultCarriesTheRowAndItsJsonFormEndsWithIt)
{
    const JsonMap row = streamedRow("D:/Purchase/a.csv", kInvoiceColumns);
    const MigrationRecordMappingResult result = mapMigrationSourceRow(
        QStringLiteral("delimited_rows"), QString(), QStringLiteral("D:/Purchase/a.csv"), row, QString());
    // The columns give no direction, so the Purchase folder in the path is what makes this a
    // purchase.
    EXPECT_EQ(result.kind(), MigrationDataKind::purchases);
    EXPECT_EQ(result.rawRecord(), row);
    const JsonMap json = result.toJson();
    EXPECT_EQ(std::prev(json.end()).key(), "raw_record");
    EXPECT_EQ(json["raw_record"], row);
    // The eight keys of the review mapping and raw_record after them. The mapping put into a
    // record leaves raw_record out, as the table test's list of keys shows.
    EXPECT_EQ(json.size(), 9u);
}

TEST(RecordMapper, TheStoresMapperGivesTheSameTextAsEncodingTheCopy)
{
    // One mapper serves every case in turn, so anything it kept from an earlier row would show up
    // as a difference in a later one.
    MigrationRecordMapper mapper;
    for (const MapperCase &c : mapperCases()) {
        SCOPED_TRACE(c.name);
        const JsonMap copy = mapMigrationRecordForReview(c.record, QString::fromUtf8(c.recordType));
        // Takes the type as plain UTF-8 text and gives the mapping by itself, where the function
        // above returns a whole copy of the record.
        const MigrationRecordMapper::Review review = mapper.review(c.record, c.recordType);
        EXPECT_EQ(*review.mapping, copy["normalized"]["review_mapping"]);
        // The store's path builds the text from the untouched record and the mapping, and it must
        // equal the encoding of the copy's normalized entry character for character. This holds
        // for records without a normalized entry too, as the table includes one.
        EXPECT_EQ(MigrationRecordMapper::normalizedPayloadText(c.record, *review.mapping),
            migrationPayloadText(copy["normalized"]));
    }
}

// From 0.65 upwards the candidate becomes the staging type, and below that the given type stays:
// 0.65 takes the item candidate, 0.649 does not. A raw_record_candidate never replaces the given
// type, not even at 1.0. By this rule an item with one conflict, at 0.68, is still staged as an
// item, while a stock movement with one, at 0.62, keeps the reader's type.
TEST(RecordMapper, StagingTypeTakesTheCandidateFromExactlyTheThreshold)
{
    struct Case
    {
        double confidence;
        const char *candidate;
        const char *expected;
    };
    const Case cases[] = {
        { 0.65, "item_master_candidate", "item_master_candidate" },
        { 0.649, "item_master_candidate", "delimited_rows" },
        { 0.9, "raw_record_candidate", "delimited_rows" },
        { 1.0, "raw_record_candidate", "delimited_rows" },
        { 0.0, "item_master_candidate", "delimited_rows" },
    };
    const std::string given = "delimited_rows";
    for (const Case &c : cases) {
        // Filled by hand with just the two values the decision needs, so the threshold is tested
        // apart from how the mapper arrives at a confidence.
        MigrationRecordMapper::Review review;
        review.confidence = c.confidence;
        review.candidateRecordType = c.candidate;
        EXPECT_EQ(review.stagingType(given), c.expected) << c.confidence << " " << c.candidate;
    }
}

} // namespace
} // namespace tarvello::test
