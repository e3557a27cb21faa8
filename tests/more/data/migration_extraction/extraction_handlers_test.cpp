// Stage 2's record preparation and file helpers, as tables.
#include "more/data/migration_extraction_handlers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvello::migration_stage2 {
namespace {

// Calls the Stage 2 helpers directly on literal input, with no staging store or source folder
// behind them. Delimiter guessing, number conversion, Tally type names and the reasons for
// unsupported formats are plain lookups from input to answer. The preparation helpers take whole
// JSON records and are checked field by field on what they return. CSV preparation also depends on
// order: it fills a set of document keys owned by the caller as records pass, and a key already
// met costs a later line its document totals.
TEST(ExtractionHandlers, DelimiterGuess)
{
    struct Case
    {
        QByteArray head;
        QString extension;
        QString delimiter;
    };
    // A .tsv name settles on a tab even though the sample has only commas; for .csv and .txt the
    // content decides. A candidate must occur equally often on each sampled line, and one line
    // alone is not enough. In "a;b" over "1;2;3" the counts are 1 and 2, so the answer falls back
    // to a comma. In "a,b;c;d" two semicolons per line beat one comma.
    const std::vector<Case> cases = {
        { "a,b,c\n1,2,3\n", QStringLiteral(".tsv"), QStringLiteral("\t") },
        { "a;b;c\n1;2;3\n", QStringLiteral(".csv"), QStringLiteral(";") },
        { "a,b;c\r\n1,2;3\r\n", QStringLiteral(".csv"), QStringLiteral(",") }, // equal counts: comma first
        { "a|b|c\r1|2|3\r", QStringLiteral(".txt"), QStringLiteral("|") },
        { "a\tb\n\n   \n1\t2\n", QStringLiteral(".txt"), QStringLiteral("\t") },
        { "a;b;c\n", QStringLiteral(".csv"), QStringLiteral(",") }, // one line only
        { "a;b\n1;2;3\n", QStringLiteral(".csv"), QStringLiteral(",") }, // counts differ
        { "a,b;c;d\n1,2;3;4\n", QStringLiteral(".csv"), QStringLiteral(";") }, // the higher count wins
    };
    for (const Case &c : cases)
        EXPECT_EQ(_guessDelimitedDelimiter(c.head, c.extension), c.delimiter) << c.head.toStdString();

    // Only the first 6 non-blank lines count: a seventh that breaks the pattern changes nothing.
    QByteArray six;
    for (int i = 0; i < 6; ++i)
        six += "x;y\n";
    // The seventh line has two semicolons against one in the others. Had it been sampled, the
    // counts would disagree and the answer would be the comma fallback.
    EXPECT_EQ(_guessDelimitedDelimiter(QByteArray(six + "x;y;z\n"), QStringLiteral(".csv")), QStringLiteral(";"));
}

TEST(ExtractionHandlers, NumbersFromValues)
{
    // Grouping commas, outer spaces and a leading currency sign are dropped before conversion, so
    // " 1,250.50 " gives 1250.5. The literal is split after the sign's bytes because a hex escape
    // would otherwise swallow the digits 99. "inf" is refused although common float parsers accept
    // it, and true does not count as 1.
    const std::vector<std::pair<JsonMap, std::optional<double>>> cases = {
        { JsonMap(12.5), 12.5 },
        { JsonMap(4), 4.0 },
        { JsonMap(" 1,250.50 "), 1250.5 },
        { JsonMap("\xE2\x82\xB9"
                  "99"),
            99.0 },
        { JsonMap("-3"), -3.0 },
        { JsonMap("abc"), std::nullopt },
        { JsonMap(""), std::nullopt },
        { JsonMap("inf"), std::nullopt },
        { JsonMap(true), std::nullopt },
        { JsonMap(nullptr), std::nullopt },
    };
    // The comparison is between optionals, so a refused value must come back empty; a 0.0 in its
    // place would fail.
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(_number(value), expected) << value.dump();
}

TEST(ExtractionHandlers, TallyGroupTypes)
{
    // The known groups need a fixed table, since no spelling rule leads from purchases to
    // purchase_document and from purchasesItems to purchase_line. A name outside it is only turned
    // from camel case to snake case: costCentreList gives cost_centre_list, and ledgers keeps its
    // plural.
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral("items"), QStringLiteral("item") },
        { QStringLiteral("parties"), QStringLiteral("party") },
        { QStringLiteral("purchases"), QStringLiteral("purchase_document") },
        { QStringLiteral("purchasesItems"), QStringLiteral("purchase_line") },
        { QStringLiteral("sales"), QStringLiteral("sales_document") },
        { QStringLiteral("salesItems"), QStringLiteral("sales_line") },
        { QStringLiteral("stockMovements"), QStringLiteral("stock_movement") },
        { QStringLiteral("taxRecords"), QStringLiteral("tax_record") },
        { QStringLiteral("ledgers"), QStringLiteral("ledgers") },
        { QStringLiteral("costCentreList"), QStringLiteral("cost_centre_list") },
    };
    for (const auto &[group, type] : cases)
        EXPECT_EQ(_canonicalTallyRecordType(group), type) << group.toStdString();
}

TEST(ExtractionHandlers, TallyAmountsComeFromTheNormalizedMap)
{
    // The record carries two gross amounts, 5 at the top level and "1,000.00" in the normalized
    // map. The normalized one must replace the other, converted from text to the number 1000.0.
    JsonMap record = JsonMap::parse(R"({"source_locator":"VOUCHER[1]","gross_amount":5,
        "normalized":{"gross_amount":"1,000.00","amount_paid":250}})");
    const MigrationRecordList prepared = _prepareTallyRecords({ record });
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0]["gross_amount"], 1000.0);
    EXPECT_EQ(prepared[0]["amount_paid"], 250.0);
    // An amount missing from the normalized map is written as null, not left out. That matters to
    // readers: the const operator[] of nlohmann requires the key to exist.
    EXPECT_TRUE(prepared[0]["discount_amount"].is_null());
    EXPECT_TRUE(prepared[0]["reridar_due"].is_null());
    EXPECT_EQ(prepared[0]["source_locator"], "VOUCHER[1]");
}

TEST(ExtractionHandlers, CsvRecordsCarryDocumentTotalsOnTheirFirstLineOnly)
{
    // row:1 states no taxable amount, so its gross is rate times quantity, 12.5 * 4 = 50. row:2
    // states 80, which wins over 1 * 1. In row:4 the rate "x" is not a number, so the gross stays
    // null. The grand total may arrive as grand_total, invoice_total or source_total.
    const MigrationRecordList records = {
        JsonMap::parse(R"({"source_locator":"row:1","normalized":{"source_invoice_number":"S1","rate":"12.5",
            "quantity":4,"grand_total":"1,100","amount_paid":"100","reridar_due":1000,"tax_amount":9}})"),
        JsonMap::parse(R"({"source_locator":"row:2","normalized":{"source_invoice_number":"S1","taxable_amount":80,
            "rate":1,"quantity":1,"grand_total":"1,100","amount_paid":"100"}})"),
        JsonMap::parse(R"({"source_locator":"row:3","tax_amount":7,"normalized":{"invoice_total":"60",
            "discount_amount":"5","tax_amount":1}})"),
        JsonMap::parse(R"({"source_locator":"row:4","normalized":{"source_total":"70","rate":"x","quantity":2}})"),
        JsonMap::parse(R"({"source_locator":"row:5","source_document_key":"S9"})"),
    };
    // The set is both input and output. A key left in it by an earlier call would make a later
    // line of the same document lose its totals too.
    QSet<QString> seen;
    const MigrationRecordList prepared = _prepareCsvRecords(records, seen);
    ASSERT_EQ(prepared.size(), 5u);
    struct Expect
    {
        JsonMap documentKey, gross, discount, tax, grandTotal, paid, due;
    };
    // A default-constructed JsonMap is JSON null and does not equal 0, so an amount of zero would
    // fail where null is expected.
    const JsonMap null;
    const std::vector<Expect> expected = {
        { "S1", 50.0, null, 9, 1100.0, 100.0, 1000.0 },
        { "S1", 80.0, null, null, null, null, null }, // second line of S1
        { null, null, 5.0, 7, 60.0, null, null }, // the record's own tax amount wins
        { null, null, null, null, 70.0, null, null }, // no key: its own document
        { "S9", null, null, null, null, null, null },
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const JsonMap &r = prepared[i];
        // The key comes from source_invoice_number in the first two records and from the record's
        // own source_document_key in row:5.
        EXPECT_EQ(r["source_document_key"], expected[i].documentKey);
        EXPECT_EQ(r["gross_amount"], expected[i].gross);
        EXPECT_EQ(r["discount_amount"], expected[i].discount);
        EXPECT_EQ(r["tax_amount"], expected[i].tax);
        EXPECT_EQ(r["source_grand_total"], expected[i].grandTotal);
        EXPECT_EQ(r["amount_paid"], expected[i].paid);
        EXPECT_EQ(r["reridar_due"], expected[i].due);
        // row:5 came in without a normalized map and must still leave with an object there.
        EXPECT_TRUE(r["normalized"].is_object());
    }
    // row:3 and row:4 add nothing to the set. If a missing key were stored as an empty one, row:4
    // would pass for a second line of the same document and lose its total of 70.
    EXPECT_EQ(seen, (QSet<QString> { QStringLiteral("S1"), QStringLiteral("S9") }));
}

TEST(ExtractionHandlers, SourceTotalsBecomeOneObservationEach)
{
    // The first two entries repeat one total for S1 on two of its lines, so three entries give two
    // observations, and the first line's locator is the one kept.
    const std::vector<MigrationCsvSourceTotalEvidence> totals = {
        { QStringLiteral("row:1"), QStringLiteral("Grand Total"), QStringLiteral("1,100"), QStringLiteral("S1") },
        { QStringLiteral("row:2"), QStringLiteral("Grand Total"), QStringLiteral("1,100"), QStringLiteral("S1") },
        { QStringLiteral("row:3"), QStringLiteral("Grand Total"), QStringLiteral("60"), std::nullopt },
    };
    const MigrationRecordList observations = csvSourceTotalObservations(totals, QStringLiteral("Marg/sales.csv"));
    ASSERT_EQ(observations.size(), 2u);
    const JsonMap &linked = observations[0];
    EXPECT_EQ(linked["source_locator"], "source-total:row:1:Grand Total");
    // The key uses the bare file name, while the raw part below keeps the whole relative path.
    EXPECT_EQ(linked["source_key"], "sales.csv:row:1:Grand Total");
    EXPECT_EQ(linked["source_document_key"], "S1");
    EXPECT_EQ(linked["raw"]["source_path"], "Marg/sales.csv");
    EXPECT_EQ(linked["raw"]["source_total_value"], "1,100");
    EXPECT_EQ(linked["normalized"]["observation_type"], "document_linked_source_total_evidence");
    EXPECT_EQ(linked["normalized"]["needs_document_link_review"], false);
    EXPECT_EQ(linked["normalized"]["not_included_in_aggregates"], true);
    const JsonMap &unlinked = observations[1];
    EXPECT_TRUE(unlinked["source_document_key"].is_null());
    EXPECT_EQ(unlinked["normalized"]["observation_type"], "unlinked_source_total");
    EXPECT_EQ(unlinked["normalized"]["needs_document_link_review"], true);
}

TEST(ExtractionHandlers, UnsupportedReasonsByExtension)
{
    EXPECT_TRUE(
        _unsupportedReason(QStringLiteral(".vyb"), QStringLiteral("Duruda")).startsWith(QStringLiteral("Duruda .vyb")));
    // The helper gives a reason by extension; only the start is compared, so the rest of the
    // wording may change freely.
    for (const QString &ext : { QStringLiteral(".900"), QStringLiteral(".tbk"), QStringLiteral(".bak") })
        EXPECT_TRUE(_unsupportedReason(ext, QStringLiteral("Tally")).startsWith(QStringLiteral("Tally backup bytes")));
    for (const QString &ext : { QStringLiteral(".db"), QStringLiteral(".sqlite"), QStringLiteral(".sqlite3") })
        EXPECT_TRUE(_unsupportedReason(ext, {}).startsWith(QStringLiteral("SQLite was read-only")));
    EXPECT_TRUE(_unsupportedReason(QStringLiteral(".viv"), {}).startsWith(QStringLiteral("The .viv suffix")));
    EXPECT_TRUE(_unsupportedReason(QStringLiteral(".dbf"), {}).startsWith(QStringLiteral("DBF was recognized")));
    EXPECT_TRUE(_unsupportedReason(QStringLiteral(".xls"), {}).startsWith(QStringLiteral("Legacy XLS")));
    EXPECT_TRUE(_unsupportedReason(QStringLiteral(".xlsx"), {}).startsWith(QStringLiteral("XLSX was recognized")));
    EXPECT_TRUE(_unsupportedReason(QStringLiteral(".pdf"), {}).startsWith(QStringLiteral("PDF bytes")));
    EXPECT_EQ(_unsupportedReason(QStringLiteral(".bin"), {}),
        QStringLiteral("No verified read-only parser is enabled for this file format."));
}

TEST(ExtractionHandlers, HeaderHexPrefix)
{
    // The length is passed because the literal begins with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(headerHexPrefix(QByteArray("\x00\xff\x10", 3)), QStringLiteral("00 ff 10"));
    // Only the first 64 bytes are shown: two digits each and a space between neighbours, 64 * 3 -
    // 1 = 191 characters.
    EXPECT_EQ(headerHexPrefix(QByteArray(100, 'A')).size(), 64 * 3 - 1);
    EXPECT_EQ(headerHexPrefix(QByteArray()), QString());
}

} // namespace
} // namespace tarvello::migration_stage2
