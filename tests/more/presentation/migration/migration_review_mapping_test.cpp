// How the review workspace reads staged rows: tabs, icons, card titles, amounts, counts.
#include "more/presentation/pages/migration/migration_review_mapping.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::migration_review;
using Json = nlohmann::ordered_json;

// The type is matched by the words inside it, in any letter case, and the first rule that fits
// decides. Inventory words come before party words, so stock_ledger is inventory although LEDGER
// alone is a party type. Party words come before invoice words, so the ambiguous party or
// transaction type goes to Parties. What fits no rule, the empty type included, lands on Other
// data, so a type always has a tab.
TEST(MigrationReviewMapping, TabOfARecordType)
{
    const std::vector<std::pair<const char *, QString>> cases = {
        { "item_master_candidate", kInventoryTab },
        { "stock_movement_candidate", kInventoryTab },
        { "item", kInventoryTab },
        { "sqlite_item_master", kInventoryTab },
        { "Product_List", kInventoryTab },
        { "party_master_candidate", kPartiesTab },
        { "ambiguous_party_or_transaction_candidate", kPartiesTab },
        { "party", kPartiesTab },
        { "LEDGER", kPartiesTab },
        { "stock_ledger", kInventoryTab },
        { "transaction_candidate_direction_unknown", kInvoicesTab },
        { "purchase_document", kInvoicesTab },
        { "sales_line", kInvoicesTab },
        { "tax_record", kInvoicesTab },
        { "voucher", kInvoicesTab },
        { "raw_record", kOtherTab },
        { "raw_record_candidate", kOtherTab },
        { "delimited_rows", kOtherTab },
        { "dbf_rows", kOtherTab },
        { "vendor_candidate", kOtherTab },
        { "customer_candidate", kOtherTab },
        { "", kOtherTab },
    };
    for (const auto &[type, tab] : cases)
        EXPECT_EQ(tabForRecordType(QString::fromLatin1(type)), tab) << type;
}

// Icons follow rules of their own, apart from the tabs. The ledger in stock_ledger wins here,
// while its tab goes by the stock. Letter case counts, so ITEM_MASTER falls through to the dataset
// icon. A tax record also gets the dataset icon, although it is listed under Invoices.
TEST(MigrationReviewMapping, IconOfARecordKeepsItsOwnOrderAndCase)
{
    const std::vector<std::pair<const char *, RecordIcon>> cases = {
        { "stock_ledger", RecordIcon::groups }, // Inventory tab, groups symbol
        { "party_master_candidate", RecordIcon::groups },
        { "item_master_candidate", RecordIcon::inventory },
        { "stock_movement_candidate", RecordIcon::inventory },
        { "sales_line", RecordIcon::receipt },
        { "purchase_document", RecordIcon::receipt },
        { "invoice", RecordIcon::receipt },
        { "ITEM_MASTER", RecordIcon::dataset }, // matched as stored, not lower-cased
        { "tax_record", RecordIcon::dataset },
        { "raw_record", RecordIcon::dataset },
    };
    for (const auto &[type, icon] : cases)
        EXPECT_EQ(recordIcon(QString::fromLatin1(type)), icon) << type;
    // Repeats the tab beside the icon, so that merging the two sets of rules breaks this test.
    EXPECT_EQ(tabForRecordType(QStringLiteral("stock_ledger")), kInventoryTab);
}

TEST(MigrationReviewMapping, RecordTypesOfATabFollowTheSummaries)
{
    // The second row has no type. It appears in none of the lists below, not even for Other data,
    // because there is no type name to query by.
    const std::vector<QVariantMap> summaries = {
        { { QStringLiteral("record_type"), QStringLiteral("stock_movement_candidate") } },
        { { QStringLiteral("record_type"), QVariant() } },
        { { QStringLiteral("record_type"), QStringLiteral("item_master_candidate") } },
        { { QStringLiteral("record_type"), QStringLiteral("vendor_candidate") } },
    };
    // The list keeps the order of the summaries and is not sorted: stock movements come before
    // items here.
    EXPECT_EQ(recordTypesForTab(kInventoryTab, summaries),
        QStringList({ QStringLiteral("stock_movement_candidate"), QStringLiteral("item_master_candidate") }));
    EXPECT_EQ(recordTypesForTab(kOtherTab, summaries), QStringList({ QStringLiteral("vendor_candidate") }));
    EXPECT_TRUE(recordTypesForTab(kPartiesTab, summaries).isEmpty());
    // Overview and Files list no staged records, so they have no types whatever the summaries
    // hold.
    EXPECT_TRUE(recordTypesForTab(kOverviewTab, summaries).isEmpty());
    EXPECT_TRUE(recordTypesForTab(kFilesTab, summaries).isEmpty());
}

TEST(MigrationReviewMapping, FirstTextTakesTheExactKeyThenAnyCase)
{
    // Holds the same name in two cases, the exact key being blank, together with a number and a
    // null.
    const Json map = Json::parse(R"({"NAME": "Upper", "name": "  ", "Item_Name": "Sugar 1kg", "qty": 5,
                                     "blank": null})");
    // The exact key is found first but holds only spaces, so the search goes on without regard to
    // case and takes NAME.
    EXPECT_EQ(firstText(map, { QStringLiteral("name") }), QStringLiteral("Upper"));
    // The order of the wanted keys decides: item_name is tried first and fits Item_Name, so name
    // is not reached.
    EXPECT_EQ(firstText(map, { QStringLiteral("item_name"), QStringLiteral("name") }), QStringLiteral("Sugar 1kg"));
    EXPECT_EQ(firstText(map, { QStringLiteral("qty") }), QStringLiteral("5"));
    // A null value and a missing key are treated alike, and the result is no value instead of an
    // empty text.
    EXPECT_EQ(firstText(map, { QStringLiteral("blank"), QStringLiteral("missing") }), std::nullopt);
    // Spaces count only when deciding whether a text is blank; the text itself comes back
    // untrimmed.
    EXPECT_EQ(firstText(Json::parse(R"({"name": " Ravi "})"), { QStringLiteral("name") }), QStringLiteral(" Ravi "));
    // A payload that is not an object gives no value and does not throw, although nlohmann's own
    // key lookup would.
    EXPECT_EQ(firstText(Json::array(), { QStringLiteral("name") }), std::nullopt);
}

// A candidate may be an object with a value, a list of such objects where fields conflict, or a
// plain value. Entries that yield no text are passed over for the next known key.
TEST(MigrationReviewMapping, CandidateTextReadsValuesConflictListsAndPlainValues)
{
    struct Case
    {
        const char *candidates;
        std::optional<QString> expected;
    };
    // In the third case an empty list and an object without a value are skipped, which leaves
    // INV-7. In the fourth, a list of bare strings and a blank text are skipped, and the number 42
    // is turned into text. The last has no known key and so no result.
    const std::vector<Case> cases = {
        { R"({"item_name": {"value": "Toor Dal", "confidence": 0.9}})", QStringLiteral("Toor Dal") },
        { R"({"item_name": [{"value": "Sugar", "source_key": "Item"}, {"value": "Gur"}]})", QStringLiteral("Sugar") },
        { R"({"item_name": [], "party_name": {"confidence": 1}, "invoice_number": "INV-7"})", QStringLiteral("INV-7") },
        { R"({"item_name": ["plain"], "bill_number": " ", "voucher_number": 42})", QStringLiteral("42") },
        { R"({"other": "x"})", std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(candidateText(Json::parse(c.candidates)), c.expected) << c.candidates;
}

TEST(MigrationReviewMapping, DecodeMapKeepsOnlyObjects)
{
    EXPECT_EQ(decodeMap(QVariant(QStringLiteral("{\"a\": 1}"))), Json::parse(R"({"a": 1})"));
    // Broken text gives an empty object, so callers can look up keys without handling a parse
    // error.
    EXPECT_EQ(decodeMap(QVariant(QStringLiteral("not json {"))), Json::object());
    // Valid JSON, but a list; callers look up keys by name, so it counts as empty too.
    EXPECT_EQ(decodeMap(QVariant(QStringLiteral("[1, 2]"))), Json::object());
    EXPECT_EQ(decodeMap(QVariant()), Json::object());
    EXPECT_EQ(decodeMap(QVariant(7)), Json::object());
    EXPECT_EQ(decodeMap(Json::parse(R"({"b": [1]})")), Json::parse(R"({"b": [1]})"));
    // A JSON string that itself holds JSON text is decoded once more. A review mapping stored as
    // text depends on this.
    EXPECT_EQ(decodeMap(Json("{\"c\": true}")), Json::parse(R"({"c": true})"));
    EXPECT_EQ(decodeMap(Json(3)), Json::object());
}

TEST(MigrationReviewMapping, MoneyHasTwoDecimalsAndNoGrouping)
{
    // The third decimal is rounded away: 1234567.891 becomes 1234567.89, with no separators
    // between the thousands.
    EXPECT_EQ(money(QVariant(1234567.891)), QStringLiteral("1234567.89"));
    EXPECT_EQ(money(QVariant(qint64(12))), QStringLiteral("12.00"));
    EXPECT_EQ(money(QVariant(QStringLiteral(" 99.5 "))), QStringLiteral("99.50"));
    // A text that is not a plain number as a whole counts as zero; the part before the comma is
    // not used.
    EXPECT_EQ(money(QVariant(QStringLiteral("1,200"))), QStringLiteral("0.00"));
    EXPECT_EQ(money(QVariant()), QStringLiteral("0.00"));
}

// The arguments are the offset, the rows on this page and the total. The range runs from offset +
// 1 to offset + rows, so 200 and 50 give 201–250. The second argument is the row count, not the
// page size, or the last page would claim to end at 300. Without rows no range is shown, and only
// a total of one takes the singular.
TEST(MigrationReviewMapping, RangeText)
{
    EXPECT_EQ(rangeText(0, 100, 250), QStringLiteral("1–100 of 250 records"));
    EXPECT_EQ(rangeText(100, 100, 250), QStringLiteral("101–200 of 250 records"));
    EXPECT_EQ(rangeText(200, 50, 250), QStringLiteral("201–250 of 250 records"));
    EXPECT_EQ(rangeText(0, 0, 0), QStringLiteral("0 records"));
    EXPECT_EQ(rangeText(0, 1, 1), QStringLiteral("1–1 of 1 record"));
    EXPECT_EQ(rangeText(0, 2, 2), QStringLiteral("1–2 of 2 records"));
}

TEST(MigrationReviewMapping, CategoryCountsReadWholeNumbersFromText)
{
    // The counts come as numbers and as text. "4" counts as 4, but "2.5" is no whole number and
    // adds nothing, which leaves invoices at 0.
    const std::vector<QVariantMap> rows = {
        { { QStringLiteral("record_type"), QStringLiteral("item_master_candidate") },
            { QStringLiteral("record_count"), qint64(3) } },
        { { QStringLiteral("record_type"), QStringLiteral("party") },
            { QStringLiteral("record_count"), QStringLiteral("4") } },
        { { QStringLiteral("record_type"), QStringLiteral("sales_line") },
            { QStringLiteral("record_count"), QStringLiteral("2.5") } },
        { { QStringLiteral("record_count"), qint64(6) } }, // no type: other
        { { QStringLiteral("record_type"), QStringLiteral("raw_record") }, { QStringLiteral("record_count"), 1 } },
    };
    const CategoryCounts counts = categoryCounts(rows);
    EXPECT_EQ(counts.inventory, 3);
    EXPECT_EQ(counts.parties, 4);
    EXPECT_EQ(counts.invoices, 0);
    // The row without a type counts here, 6 + 1 = 7, although recordTypesForTab() leaves such a
    // row out.
    EXPECT_EQ(counts.other, 7);
}

TEST(MigrationReviewMapping, RecordCardTitleFallsBackInOrder)
{
    struct Case
    {
        QString normalized;
        QString raw;
        QString type;
        QString title;
    };
    // The cases go down the order one step at a time: a name in the normalized payload, a
    // candidate from its review mapping, a name in the raw payload, the record type, and last a
    // fixed text. The first two also carry a raw name, to show that it loses to the steps before
    // it.
    const std::vector<Case> cases = {
        { QStringLiteral(R"({"Party_Name": "Ravi Traders"})"), QStringLiteral(R"({"name": "raw"})"),
            QStringLiteral("party"), QStringLiteral("Ravi Traders") },
        // No name keys; the mapper found item_name twice: the first conflicting value.
        { QStringLiteral(R"({"review_mapping": {"field_candidates": {"item_name": [{"value": "Sugar 1kg"},
               {"value": "Sugar"}]}}})"),
            QStringLiteral(R"({"name": "raw name"})"), QStringLiteral("item"), QStringLiteral("Sugar 1kg") },
        // The mapping stored as text decodes as well.
        { QStringLiteral(R"({"review_mapping": "{\"field_candidates\": {\"bill_number\": {\"value\": \"B-9\"}}}"})"),
            QStringLiteral("{}"), QStringLiteral("purchase_document"), QStringLiteral("B-9") },
        { QStringLiteral("not json"), QStringLiteral(R"({"ledger_name": "Cash"})"), QStringLiteral("x"),
            QStringLiteral("Cash") },
        { QStringLiteral("not json"), QStringLiteral("[]"), QStringLiteral("raw_record"),
            QStringLiteral("raw_record") },
        { QString(), QString(), QString(), QStringLiteral("Source record") },
    };
    // The row is built in the stored form, payloads as text, so decoding is tested along with the
    // choice of title.
    for (const Case &c : cases) {
        QVariantMap row { { QStringLiteral("normalized_payload_json"), c.normalized },
            { QStringLiteral("raw_payload_json"), c.raw }, { QStringLiteral("record_type"), c.type } };
        EXPECT_EQ(recordCardText(row).title, c.title) << c.normalized.toStdString();
    }
}

TEST(MigrationReviewMapping, RecordCardSubtitleSourceAndDetail)
{
    // Uses a capitalised Date key and a zero-based locator, and keeps the review mapping inside
    // the normalized payload.
    const QVariantMap row { { QStringLiteral("record_type"), QStringLiteral("sales_line") },
        { QStringLiteral("source_locator"), QStringLiteral("row:12") },
        { QStringLiteral("normalized_payload_json"),
            QStringLiteral(R"({"Date": "2024-04-02", "review_mapping": {"confidence": 0.8}})") },
        { QStringLiteral("raw_payload_json"), QStringLiteral(R"({"Bill": "7"})") },
        { QStringLiteral("file_name"), QStringLiteral("Sales.csv") } };
    const RecordCardText text = recordCardText(row);
    // The locator counts from zero and the card from one, so row:12 reads as row 13.
    EXPECT_EQ(text.subtitle, QStringLiteral("sales_line · row 13 · 2024-04-02"));
    EXPECT_EQ(text.source, QStringLiteral("Source: Sales.csv"));
    EXPECT_EQ(text.icon, RecordIcon::receipt);
    // An empty row still gives a card, with a general wording in place of the file name.
    EXPECT_EQ(recordCardText({}).source, QStringLiteral("Source: source file"));
    // Compared as text, so the order of the parts and the indent of two spaces count. The
    // suggestions are lifted to the top but also stay in the normalized part, which is shown as
    // stored.
    EXPECT_EQ(recordDetailJson(row).toStdString(),
        "{\n  \"review_suggestions\": {\n    \"confidence\": 0.8\n  },\n  \"normalized\": {\n    \"Date\": "
        "\"2024-04-02\",\n    \"review_mapping\": {\n      \"confidence\": 0.8\n    }\n  },\n  \"raw\": {\n    "
        "\"Bill\": \"7\"\n  }\n}");
}
