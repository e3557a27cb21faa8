// Tests of the generic in-memory readers and their dispatch.
#include "more/data/migration_generic_extractor_internal.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Feeds small in-memory documents to the generic extractor and checks the format name, record
// locators, row counters and warnings it reports. `read` stands in for a file by pairing bytes
// with a path and a source name, and `locators` turns the result into a list that can be compared
// in one step. A refused document shows up as the record type `raw_file` with a warning, while a
// limit that is hit keeps the records already built and counts the rest in `skipped`. The
// plain-text limits and the header inference are also tested by direct calls. The tests share no
// state and can run in any order.
GenericMigrationExtractionResult read(
    const QByteArray &bytes, const QString &path, const QString &source = QStringLiteral("Duruda"))
{
    return extractGenericMigrationFile(bytes, source, path);
}

// Keeps the record order, so comparing the list checks position and number of records as well as
// the locators themselves.
QStringList locators(const GenericMigrationExtractionResult &result)
{
    QStringList out;
    for (const auto &record : result.records)
        out << toQString(record["source_locator"]);
    return out;
}

TEST(GenericJsonReaderTest, LocatesValuesByShape)
{
    struct Case
    {
        const char *json;
        QStringList locators;
        const char *firstValue;
    };
    // Each case pairs a document with its locators and its first value. An array with members
    // gives one record a member; when no array has members, the whole document is one record at
    // `$`. In the `company` case the sibling "A" appears in no record. A bare scalar is wrapped as
    // {"value":5}, but an empty array stays [].
    const std::vector<Case> cases = {
        { "[]", { QStringLiteral("$") }, "[]" },
        { "5", { QStringLiteral("$") }, R"({"value":5})" },
        { R"({"company":"A","items":[{"x":1},{"x":2},{"x":3}]})",
            { QStringLiteral("$.items[0]"), QStringLiteral("$.items[1]"), QStringLiteral("$.items[2]") },
            R"({"x":1})" },
        { R"([1,{"a":2}])", { QStringLiteral("$[0]"), QStringLiteral("$[1]") }, R"({"value":1})" },
        { R"({"a":1})", { QStringLiteral("$") }, R"({"a":1})" },
        { R"({"a":[],"b":[]})", { QStringLiteral("$") }, R"({"a":[],"b":[]})" },
    };
    for (const Case &c : cases) {
        const auto result = read(QByteArray(c.json), QStringLiteral("/data/a.json"));
        EXPECT_EQ(result.format, QStringLiteral("JSON")) << c.json;
        EXPECT_EQ(locators(result), c.locators) << c.json;
        ASSERT_FALSE(result.records.empty());
        EXPECT_EQ(result.records.front()["raw"]["value"].dump(), c.firstValue) << c.json;
        // One row is counted for each record here, even when the record is the whole document.
        EXPECT_EQ(result.rowsRead, qint64(c.locators.size()));
    }
}

TEST(GenericJsonReaderTest, RecordShapeAndKindHints)
{
    const auto items = read(QByteArray(R"([{"ItemCode":"A1","ItemName":"Soap"},{"ItemCode":"A2","ItemName":"Oil"}])"),
        QStringLiteral("/d/items.json"));
    EXPECT_EQ(items.recordType, QStringLiteral("item_candidate"));
    // Compares the full serialised record, so the order of the keys is pinned along with their
    // values. A change that only moves a field fails here.
    EXPECT_EQ(items.records.front().dump(),
        R"({"source_locator":"$[0]","source_key":"$[0]","raw":{"source_path":"/d/items.json","value":{"ItemCode":"A1","ItemName":"Soap"}},)"
        R"("normalized":{"source_path":"/d/items.json","source_format":"JSON","raw_fields":["ItemCode","ItemName"],"data_kind_hint":"items","mapping_confidence":"header_hint_only"}})");

    // Underscored names give no hint at all: the `data_kind_hint` key is absent rather than empty,
    // and the result falls back to `raw_record`.
    const auto snake = read(QByteArray(R"([{"item_code":"A1","item_name":"Soap"}])"), QStringLiteral("x.json"));
    EXPECT_FALSE(snake.records.front()["normalized"].contains("data_kind_hint"));
    EXPECT_EQ(snake.records.front()["normalized"]["mapping_confidence"], "unknown");
    EXPECT_EQ(snake.recordType, QStringLiteral("raw_record"));

    // The two records have no field in common, yet both are hinted as parties, so the file as a
    // whole is typed as parties.
    const auto parties = read(QByteArray(R"([{"PartyName":"A","GSTIN":"x","Ledger":1},{"Customer":"B","Mobile":"9"}])"),
        QStringLiteral("p.json"));
    EXPECT_EQ(parties.recordType, QStringLiteral("party_candidate"));
    // Two records with different hints cancel out to `raw_record`. A record with no hint, as in
    // `partlyHinted` below, does not outvote the hinted one.
    const auto mixed = read(QByteArray(R"([{"PartyName":"A","GSTIN":"x","Ledger":1},{"ItemCode":"A1","MRP":2}])"),
        QStringLiteral("m.json"));
    EXPECT_EQ(mixed.recordType, QStringLiteral("raw_record"));
    const auto partlyHinted = read(QByteArray(R"([{"ItemCode":"A1","MRP":2},{"note":"x"}])"), QStringLiteral("m.json"));
    EXPECT_EQ(partlyHinted.recordType, QStringLiteral("item_candidate"));
}

TEST(GenericJsonReaderTest, DeepNestingIsRefusedNotCrashed)
{
    // The brackets balance, so this is well-formed JSON and only its depth of 100,000 can be the
    // reason for the refusal.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const auto result = read(deep, QStringLiteral("deep.json"));
    EXPECT_EQ(result.recordType, QStringLiteral("raw_file"));
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings.front().startsWith(QStringLiteral("The file could not be decoded safely: ")));
}

TEST(GenericJsonReaderTest, InvalidUtf8AfterTheWindowIsRefused)
{
    // The 5,000 letters push the bad byte beyond the part used to tell the format, so the file is
    // still reported as JSON and the fault only surfaces while it is being read.
    const QByteArray bytes = "[\"" + QByteArray(5000, 'a') + "\xFF\"]";
    const auto result = read(bytes, QStringLiteral("a.json"));
    EXPECT_EQ(result.format, QStringLiteral("JSON"));
    EXPECT_EQ(result.recordType, QStringLiteral("raw_file"));
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings.front().startsWith(QStringLiteral("The file could not be decoded safely: ")));
}

TEST(GenericJsonReaderTest, ReadsEachEncodingAndRefusesACutCharacter)
{
    const QString text = QStringLiteral("[{\"name\":\"\u091A\u0940\u0928\u0940 5 kg\"}]");
    const QByteArray utf8 = text.toUtf8();
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    // Builds both UTF-16 byte orders by hand behind their byte-order marks. U+091A becomes 1A 09
    // in `le` and 09 1A in `be`.
    for (const QChar c : text) {
        le += char(c.unicode() & 0xFF);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xFF);
    }
    const struct
    {
        const char *label;
        QByteArray bytes;
    } read_as_written[] = {
        { "UTF-8", utf8 },
        { "UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8 },
        { "UTF-16LE", le },
        { "UTF-16BE", be },
    };
    for (const auto &c : read_as_written) {
        const auto result = read(c.bytes, QStringLiteral("items.json"));
        ASSERT_EQ(result.records.size(), 1u) << c.label;
        // The expected name is the same UTF-8 text for all four inputs, so the encoding of the
        // source must leave no trace in the record.
        EXPECT_EQ(result.records.front()["raw"]["value"]["name"], "\u091A\u0940\u0928\u0940 5 kg") << c.label;
    }

    // The document ends inside a character past the part the format is told by: refused as
    // text, not as JSON.
    const auto cut = read(utf8 + QByteArray(5000, ' ') + "\xE0\xA4", QStringLiteral("items.json"));
    // E0 A4 are the first two bytes of a three-byte character. The JSON before them is complete
    // and followed only by spaces, so the cut character is the sole fault.
    EXPECT_EQ(cut.format, QStringLiteral("JSON"));
    EXPECT_TRUE(cut.records.empty());
    ASSERT_EQ(cut.warnings.size(), 1);
    EXPECT_EQ(cut.warnings.front(),
        QStringLiteral("The file could not be decoded safely: The file is not valid UTF-8 text (it ends inside a "
                       "character)."));
}

// Joins `head`, `count` copies of `unit` and `tail`. Where `unit` ends in a comma, the tail has to
// supply the last element, so the array holds `count` + 1 members.
QByteArray repeated(const QByteArray &head, const QByteArray &unit, int count, const QByteArray &tail)
{
    return head + unit.repeated(count) + tail;
}

TEST(GenericJsonReaderTest, StopsAtTheReviewRecordLimit)
{
    const QString warning = QStringLiteral("JSON review-record safety limit (100,000) was reached.");
    for (const int count : { 100000, 100001 }) {
        // `count` - 1 copies plus the 0 in the tail give exactly `count` members. At 100,000
        // nothing is skipped and there is no warning; at 100,001 one member is skipped.
        QByteArray members = repeated("[", "0,", count - 1, "0]");
        const auto result = read(members, QStringLiteral("a.json"));
        EXPECT_EQ(result.records.size(), 100000u) << count;
        EXPECT_EQ(result.rowsRead, count);
        EXPECT_EQ(result.skipped, count - 100000);
        EXPECT_EQ(result.warnings, count > 100000 ? QStringList { warning } : QStringList {});
    }
    // Members of a key's array count the same way, and the key's records come first. The parse
    // ends at the first member past the limit: nothing after it is read (b's member neither).
    const auto keyed = read(repeated(R"({"a":[)", "1,", 100000, R"(1],"b":[2]})"), QStringLiteral("a.json"));
    EXPECT_EQ(keyed.records.size(), 100000u);
    EXPECT_EQ(keyed.skipped, 1);
    EXPECT_EQ(locators(keyed).back(), QStringLiteral("$.a[99999]"));
}

TEST(GenericJsonReaderTest, StopsAtTheValueBudget)
{
    const QString warning = QStringLiteral("JSON value safety limit (2,000,000 values) was reached.");
    // The inner array and its members: exactly the budget is read, one value more is not.
    const auto atBudget = read(repeated("[1,[", "0,", 1999997, "0]]"), QStringLiteral("a.json"));
    // The outer array is not charged: 1 for the first member, 1 for the inner array and 1,999,998
    // for its zeros make exactly 2,000,000.
    EXPECT_EQ(atBudget.records.size(), 2u);
    EXPECT_TRUE(atBudget.warnings.isEmpty());
    const auto over = read(repeated("[1,[", "0,", 1999998, "0],2]"), QStringLiteral("a.json"));
    // One more zero brings the total to 2,000,001. The member that crosses the budget is dropped
    // whole, and the small 2 after it is counted but not built, hence three rows read and two
    // skipped.
    EXPECT_EQ(locators(over), QStringList { QStringLiteral("$[0]") });
    EXPECT_EQ(over.skipped, 2); // the large member and every one after it
    EXPECT_EQ(over.rowsRead, 3);
    EXPECT_EQ(over.warnings, QStringList { warning });
    // A whole-document record is held to the same budget (keys count as values).
    const auto document = read(repeated(R"({"a":{)", R"("k":0,)", 1000000, R"("z":0}})"), QStringLiteral("a.json"));
    // The 1,000,001 pairs count twice each, as key and as value, which is over 2,000,000. Every
    // repeat of "k" is charged although the finished object would hold it once. With no array to
    // split on, the single whole-document record is lost and nothing remains.
    EXPECT_TRUE(document.records.empty());
    EXPECT_EQ(document.skipped, 1);
    EXPECT_EQ(document.warnings, QStringList { warning });
}

TEST(GenericJsonReaderTest, ARepeatedKeyReplacesItsEarlierMembers)
{
    const auto replaced = read(QByteArray(R"({"a":[1],"b":[2],"a":[3,4]})"), QStringLiteral("a.json"));
    // The second "a" replaces the records of the first but keeps its place, so its members still
    // come before those of "b".
    EXPECT_EQ(locators(replaced),
        (QStringList { QStringLiteral("$.a[0]"), QStringLiteral("$.a[1]"), QStringLiteral("$.b[0]") }));
    // A scalar in a key's array is expected bare, unlike a scalar in a top-level array, which
    // `LocatesValuesByShape` expects as {"value":1}.
    EXPECT_EQ(replaced.records.front()["raw"]["value"], 3);
    // A later scalar also removes the earlier array's records, leaving only those of "b". In the
    // next case a later empty array leaves no records at all, so the document falls back to one
    // record at `$`.
    const auto dropped = read(QByteArray(R"({"a":[1],"a":5,"b":[2]})"), QStringLiteral("a.json"));
    EXPECT_EQ(locators(dropped), QStringList { QStringLiteral("$.b[0]") });
    const auto emptied = read(QByteArray(R"({"a":[1],"a":[]})"), QStringLiteral("a.json"));
    EXPECT_EQ(locators(emptied), QStringList { QStringLiteral("$") });
    EXPECT_EQ(emptied.records.front()["raw"]["value"].dump(), R"({"a":[]})");
}

TEST(GenericJsonLinesReaderTest, StopsAtTheReviewRecordLimit)
{
    const auto result = read(repeated("{broken\n", "1\n", 100001, ""), QStringLiteral("a.jsonl"));
    EXPECT_EQ(result.records.size(), 100000u);
    // Two causes share this counter: the malformed first line and the one good line past the
    // limit. The malformed line does not use up a record, so 100,000 good ones are still kept out
    // of 100,002 rows.
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(result.rowsRead, 100002);
    EXPECT_EQ(result.warnings,
        (QStringList { QStringLiteral("1 malformed JSON line(s) preserved as skipped evidence."),
            QStringLiteral("JSON Lines review-record safety limit (100,000) was reached.") }));
}

TEST(GenericJsonLinesReaderTest, BadLinesAreCountedAsSkipped)
{
    // The extension makes the sniffer say JSON Lines even though line 3 is broken.
    const auto result = read(QByteArray("{\"a\":1}\n\n{broken\n[1,2]\n"), QStringLiteral("a.jsonl"));
    EXPECT_EQ(result.format, QStringLiteral("JSON Lines"));
    EXPECT_EQ(locators(result), (QStringList { QStringLiteral("line:1"), QStringLiteral("line:4") }));
    EXPECT_EQ(result.rowsRead, 3);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(
        result.warnings, QStringList { QStringLiteral("1 malformed JSON line(s) preserved as skipped evidence.") });
    EXPECT_EQ(result.records.back()["raw"]["value"].dump(), "[1,2]");
}

TEST(GenericXmlReaderTest, CollectsRecordsByChildCount)
{
    // An `Item` with two child elements is a record of its own. In `single` below, each `Item` has
    // one child, so the reader goes down a level and the records are the `Field` elements.
    const QByteArray multi
        = "<Root><Item id=\"1\"><Code>A</Code><Name>Soap</Name></Item>"
          "<Item><Code>B</Code><Name>Oil</Name></Item><Item><Code>C</Code><Name>X</Name></Item></Root>";
    const auto result = read(multi, QStringLiteral("a.xml"));
    EXPECT_EQ(result.format, QStringLiteral("XML"));
    EXPECT_EQ(locators(result),
        (QStringList {
            QStringLiteral("/Root/Item[0]"), QStringLiteral("/Root/Item[1]"), QStringLiteral("/Root/Item[2]") }));
    EXPECT_EQ(result.records.front()["raw"]["value"].dump(), R"({"@id":"1","Code":"A","Name":"Soap"})");

    const QByteArray single = "<Root><Item><Field>1</Field></Item><Item><Field>2</Field></Item></Root>";
    EXPECT_EQ(locators(read(single, QStringLiteral("a.xml"))),
        (QStringList { QStringLiteral("/Root/Item[0]/Field[0]"), QStringLiteral("/Root/Item[1]/Field[0]") }));

    // Children with the same name are gathered into an array in document order. An element with
    // both an attribute and text becomes an object, its trimmed text under "#text".
    const QByteArray repeatedChildren = "<R><E><T>a</T><T>b</T><U x=\"1\"> t </U></E></R>";
    EXPECT_EQ(read(repeatedChildren, QStringLiteral("a.xml")).records.front()["raw"]["value"].dump(),
        R"({"T":["a","b"],"U":{"@x":"1","#text":"t"}})");
}

TEST(GenericXmlReaderTest, PredefinedEntitiesAndCharacterReferencesAreDecoded)
{
    const auto result = read(QByteArray("<r><a>x &amp; y &#65;&lt;</a></r>"), QStringLiteral("a.xml"));
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records.front()["raw"]["value"], "x & y A<");
}

TEST(GenericXmlReaderTest, TallyFilesAreSentToTheirOwnReader)
{
    // The same bytes are read twice and only the source name differs: "Tally" sends the file away,
    // while "Duruda" gets the voucher as an ordinary record.
    const QByteArray tally
        = "<ENVELOPE><BODY><TALLYMESSAGE><VOUCHER><A>1</A><B>2</B></VOUCHER></TALLYMESSAGE></BODY></ENVELOPE>";
    const auto refused = read(tally, QStringLiteral("day.xml"), QStringLiteral("Tally"));
    EXPECT_EQ(refused.format, QStringLiteral("Tally XML"));
    EXPECT_EQ(refused.recordType, QStringLiteral("raw_file"));
    EXPECT_EQ(refused.warnings, QStringList { QStringLiteral("Use the dedicated Tally XML parser for this file.") });
    EXPECT_EQ(read(tally, QStringLiteral("day.xml"), QStringLiteral("Duruda")).records.size(), 1u);
}

TEST(GenericXmlReaderTest, HostileXmlIsRefused)
{
    // The nested entity would expand to just 4 × 10 = 40 characters, so the refusal does not
    // depend on the size of the expansion.
    const QByteArray entities
        = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
          "<r><x>&b;</x><y>1</y></r>";
    const QByteArray external
        = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r><x>&e;</x></r>";
    QByteArray deep;
    // 200 properly closed levels without a document type, so depth alone must cause this refusal.
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    for (int i = 0; i < 200; ++i)
        deep += "</a>";
    for (const QByteArray &bytes : { entities, external, deep }) {
        const auto result = read(bytes, QStringLiteral("a.xml"));
        EXPECT_EQ(result.recordType, QStringLiteral("raw_file"));
        EXPECT_TRUE(result.records.empty());
        ASSERT_EQ(result.warnings.size(), 1);
        EXPECT_TRUE(result.warnings.front().startsWith(QStringLiteral("The file could not be decoded safely: ")))
            << result.warnings.front().toStdString();
    }
}

TEST(GenericXmlReaderTest, StopsAtTheReviewRecordLimit)
{
    // Empty elements count as records too. Indexes start at 0, so the last one kept is 99999.
    const auto result = read(repeated("<r>", "<a/>", 100001, "</r>"), QStringLiteral("a.xml"));
    EXPECT_EQ(result.records.size(), 100000u);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(result.rowsRead, 100001);
    EXPECT_EQ(result.warnings, QStringList { QStringLiteral("XML review-record safety limit (100,000) was reached.") });
    EXPECT_EQ(locators(result).back(), QStringLiteral("/r/a[99999]"));
}

TEST(GenericXmlReaderTest, StopsAtTheNodeBudget)
{
    // The second child of the root holds a million elements: with the first, one more than the budget.
    const auto result = read(
        repeated("<r><first/><big>", "<a/>", 999999, "</big><after><x/><y/></after></r>"), QStringLiteral("a.xml"));
    EXPECT_EQ(locators(result), QStringList { QStringLiteral("/r/first[0]") });
    // `big` takes 1,000,000 nodes with its children, and `first` makes 1,000,001. `big` is dropped
    // whole, and `after` counts as one skipped row, not one for each of its children.
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(result.warnings, QStringList { QStringLiteral("XML value safety limit (1,000,000 nodes) was reached.") });
}

TEST(GenericXmlReaderTest, TheRootAloneAndSplitTextAreRead)
{
    // The comment splits the text in two; the parts are joined before the outer spaces are
    // trimmed, giving "text". A CDATA section is joined in the same way, its angle brackets kept
    // as plain characters.
    const auto root = read(QByteArray("<r a=\"1\"> te<!-- c -->xt </r>"), QStringLiteral("a.xml"));
    EXPECT_EQ(locators(root), QStringList { QStringLiteral("/r") });
    EXPECT_EQ(root.records.front()["raw"]["value"].dump(), R"({"@a":"1","#text":"text"})");
    const auto split = read(QByteArray("<r><a>x<!-- c -->y<![CDATA[<z>]]></a><b>1</b></r>"), QStringLiteral("a.xml"));
    EXPECT_EQ(split.records.front()["raw"]["value"], "xy<z>");
}

// Numbers the names because XML forbids repeating an attribute within an element. Each one starts
// with a space, so the result can follow a tag name directly.
QString attributes(int count, const QString &value = QStringLiteral("v"))
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(" a%1=\"%2\"").arg(i).arg(value);
    return out;
}

TEST(GenericXmlReaderTest, AttributesPastThe512thAreLeftOut)
{
    const QByteArray bytes = (QStringLiteral("<r><e") + attributes(40000) + QStringLiteral("/><f/></r>")).toUtf8();
    const auto result = read(bytes, QStringLiteral("a.xml"));
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records.front()["raw"]["value"].size(), 513u); // 512 attributes and "#text"
    // Names count from 0, so a511 is the 512th and last attribute kept. The excess is dropped with
    // a warning and the element still becomes a record.
    EXPECT_EQ(result.records.front()["raw"]["value"]["@a511"], "v");
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("An XML element had more than 512 attributes; only the first 512 were read.") });
}

TEST(GenericPlainTextReaderTest, LinesLimitsAndClipping)
{
    const auto small = read(QByteArray("first\r\n\r\n  second  \rthird"), QStringLiteral("notes.txt"));
    EXPECT_EQ(small.format, QStringLiteral("Text"));
    EXPECT_EQ(locators(small),
        (QStringList { QStringLiteral("line:1"), QStringLiteral("line:3"), QStringLiteral("line:4") }));
    // CR LF, a lone CR and the end of the text each close a line, making four. The blank line is
    // counted here, unlike in JSON Lines, but gives no record.
    EXPECT_EQ(small.rowsRead, 4);
    EXPECT_EQ(small.recordType, QStringLiteral("raw_record"));
    EXPECT_EQ(small.records[1]["raw"]["value"]["line_text"], "  second  ");

    QByteArray many;
    for (int i = 0; i < 30000; ++i)
        many += "line " + QByteArray::number(i) + "\n";
    const auto limited = _extractPlainText(QStringLiteral("a"), QString::fromLatin1(many));
    EXPECT_EQ(limited.records.size(), 25000u);
    EXPECT_EQ(limited.skipped, 5000);
    // The newline that ends the last line does not open another row: 25,000 kept and 5,000 skipped
    // account for all 30,000.
    EXPECT_EQ(limited.rowsRead, 30000);
    EXPECT_EQ(limited.warnings, QStringList { QStringLiteral("Plain-text line safety limit (25000) was reached.") });

    const QString longLines
        = QString(70000, QLatin1Char('x')) + QStringLiteral("\n") + QString(65537, QLatin1Char('y'));
    const auto clipped = _extractPlainText(QStringLiteral("a"), longLines);
    // Clipped lines are counted as skipped even though a shortened record is kept, and both share
    // one warning. The second line is a single character over the 65,536 limit.
    EXPECT_EQ(clipped.skipped, 2);
    EXPECT_EQ(clipped.warnings.size(), 1);
    EXPECT_EQ(clipped.records.front()["raw"]["value"]["line_text"].get<std::string>().size(), 65536u);
}

TEST(GenericDispatchTest, FormatsWithoutAReaderAreRefused)
{
    const auto pdf = read(QByteArray("%PDF-1.4 ..."), QStringLiteral("bill.pdf"));
    EXPECT_EQ(pdf.format, QStringLiteral("PDF"));
    EXPECT_EQ(pdf.recordType, QStringLiteral("raw_file"));
    EXPECT_EQ(pdf.warnings,
        QStringList { QStringLiteral("This file format was identified but has no safe structured "
                                     "reader yet. The source file was left unchanged.") });
    // Eight signature bytes followed by seven of filler: enough to name the container, but no
    // workbook can be read from it.
    const auto ole = read(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1garbage", 15), QStringLiteral("a.doc"));
    EXPECT_EQ(ole.format, QStringLiteral("OLE compound document"));
    EXPECT_EQ(ole.recordType, QStringLiteral("raw_file"));
    ASSERT_EQ(ole.warnings.size(), 1);
    EXPECT_TRUE(ole.warnings.front().startsWith(
        QStringLiteral("OLE container detected, but it is not a readable BIFF8 workbook.")));
}

TEST(GenericInferenceTest, WholeTokensOnly)
{
    EXPECT_EQ(
        _inferType({ QStringLiteral("ItemCode"), QStringLiteral("ItemName") }, std::nullopt), MigrationDataKind::items);
    EXPECT_FALSE(_inferType({ QStringLiteral("item_code"), QStringLiteral("item_name") }, std::nullopt).has_value());
    // `unknown` is a value that is present, so this differs from the case above, where no kind is
    // returned at all.
    EXPECT_EQ(_inferType({ QStringLiteral("Date") }, QStringLiteral("VOUCHER")), MigrationDataKind::unknown);
    EXPECT_EQ(_inferType({ QStringLiteral("GSTIN") }, QStringLiteral("ledger")), MigrationDataKind::parties);
}

} // namespace
} // namespace tarvello
