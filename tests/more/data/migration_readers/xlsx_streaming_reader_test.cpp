// The streaming XLSX reader against the whole-sheet reader it replaced, on workbooks that
// exercise each kind of cell, the odd shapes a tree walk gives meaning to, damage, the fuzz
// corpus and many random workbooks; and the limits only the streaming reader has.
#include "more/data/migration_generic_extractor_internal.h"

#include "support/test_support.h"
#include "xlsx_whole_sheet_reference.h"
#include "zip_test_writer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>

namespace tarvello {
namespace {

using test::makeZip;
using test::readXlsxCheckedAgainstReference;
using test::ZipTestEntry;

// Builds workbooks as raw XML parts in a zip and checks that the streaming reader gives the same
// result as the reference reader. The inputs are a table of named fixtures, a fuzz corpus and a
// seeded random generator, all passed to readXlsxCheckedAgainstReference. Agreement alone would
// not show that a fixture reaches its case, so one test also pins literal results for the table.
// The last two tests cover limits where the readers differ and so check the streaming reader
// mostly on its own.
const QString kSheet1 = QStringLiteral("xl/worksheets/sheet1.xml");

// A workbook of raw parts (name, bytes), shared strings first when given.
QByteArray workbookOf(const std::vector<std::pair<QString, QByteArray>> &parts)
{
    // The workbook part is an empty stub, so sheets have to be found by their part names. Entries
    // keep the order given here.
    std::vector<ZipTestEntry> entries { { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>"), true } };
    for (const auto &[name, bytes] : parts)
        entries.push_back({ name, bytes, true });
    return makeZip(entries);
}

QByteArray sheetOf(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

// Repeats the opening tag depth times, then the content, then as many closing tags, so the result
// is well formed when the two tags match.
QByteArray nested(const QByteArray &open, const QByteArray &close, int depth, const QByteArray &inside)
{
    return open.repeated(depth) + inside + close.repeated(depth);
}

// One workbook with the budget it is read under. The name serves as failure label and as map key,
// so names in the table must be unique.
struct Fixture
{
    const char *name;
    QByteArray bytes;
    MigrationBuildBudget limits = {};
};

std::vector<Fixture> fixtures()
{
    // Index 0 is "Item", 1 is " Qty " with its spaces, 2 joins its runs and the phonetic text to
    // "Rich textruby", and 3 is an empty string that still takes up an index.
    const QByteArray strings = "<sst count=\"4\"><si><t>Item</t></si><si><t xml:space=\"preserve\"> Qty </t></si>"
                               "<si><r><rPr><b/></rPr><t>Rich</t></r><r><t> text</t></r><rPh><t>ruby</t></rPh></si>"
                               "<si/></sst>";
    const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                              "<c r=\"C1\" t=\"inlineStr\"><is><t>When</t></is></c><c r=\"D1\"><v>Paid</v></c></row>";
    // Row 4 holds the index edge cases: 9 is past the table, -1 is negative and x is no number,
    // and each reads as empty text. E4 lies beyond the four headers, so its key becomes column_5.
    const QByteArray kinds = header
        + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>12.5</v></c><c r=\"C2\" s=\"3\"><v>45292</v></c>"
          "<c r=\"D2\" t=\"b\"><v>1</v></c></row>"
          "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>A2&amp;\"x\"</f><v>Richx</v></c><c r=\"B3\" t=\"e\"><v>#N/A</v></c>"
          "<c r=\"C3\" t=\"s\"><v>3</v></c><c r=\"D3\" t=\"b\"><v>0</v></c></row>"
          "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>9</v></c><c r=\"B4\" t=\"s\"><v> 1 </v></c><c r=\"C4\" "
          "t=\"s\"><v>-1</v></c>"
          "<c r=\"D4\" t=\"s\"><v>x</v></c><c r=\"E4\" "
          "t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c></row>";
    // References here skip columns, are lowercase, missing, malformed, repeated or out of order.
    // XFE is one past XFD, the last column the format has.
    const QByteArray gaps = header
        + "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"F2\"><v>far</v></c></row>"
          "<row r=\"3\"><c r=\"B3\"/><c r=\"C3\"><v></v></c></row>"
          "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t> \t </t></is></c></row>"
          "<row r=\"7\"><c r=\"E7\"><v>e</v></c><c r=\"F7\"><v>f</v></c><c r=\"H7\"><v>h</v></c></row>"
          "<row><c r=\"b9\"><v>lower</v></c><c><v>no ref</v></c><c r=\"7A\"><v>digit first</v></c>"
          "<c r=\"XFE9\"><v>past the last column</v></c><c r=\"A9\"><v>first</v></c><c r=\"A9\"><v>again</v></c></row>"
          "<row/>";
    // C1 is only spaces, so that column is named column_3. The nested row is a record of its own
    // after the outer one, while the row with a namespace prefix gives no record.
    const QByteArray odd
        = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>k</t></is></c><c r=\"B1\" t=\"inlineStr\"><is>"
          "<t>m</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>  </t></is></c></row>"
          // Rows inside rows, cells inside cells, runs inside runs, a second value.
          "<row><c r=\"A2\"><v>outer</v><row><c r=\"A3\"><v>inner</v></c></row></c>"
          "<c r=\"B2\" t=\"inlineStr\"><is><t>a<t>b<t>c</t></t>d</t><t>e</t></is></c>"
          "<c r=\"C2\"><v>1<x>2</x><![CDATA[<3>]]>&amp;&#x263A;&lt;<!-- no -->4<?pi no?></v><v>9</v></c>"
          "<c r=\"D2\"><x><v>not direct</v></x></c></row>"
          "<x:row><c r=\"A5\"><v>prefixed</v></c></x:row>"
          "<row><c r=\"A6\" t=\"s\"><v>0</v></c><c r=\"B6\" t=\"s\"><v>1</v></c></row>";
    // A nested string gets its own index and also adds to its parent: index 0 is "abc", 1 is "b"
    // and 2 is "xyy".
    const QByteArray oddStrings = "<sst><si><t>a</t><si><t>b</t></si><t>c</t></si><si><t>x<t>y</t></t></si></sst>";
    // The 512 filler attributes come first, so the reference to B2 is number 513 and is not looked
    // at. Were it read, the record would gain a second column.
    QByteArray manyAttributes = "<row><c r=\"A1\"><v>h</v></c></row><row><c";
    for (int i = 0; i < 512; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"1\"";
    manyAttributes += " r=\"B2\"><v>ignored reference</v></c><c r=\"A2\"><v>kept</v></c></row>";

    // A header and 25,099 data rows, which is 99 more than the row limit keeps.
    QByteArray longSheet = "<row><c r=\"A1\"><v>n</v></c></row>";
    for (int r = 2; r <= 25100; ++r)
        longSheet += "<row><c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";

    // The two depth fixtures sit on either side of the limit. Worksheet, row, cell and value plus
    // 124 nested elements make exactly 128 levels and are read; a worksheet around 128 elements
    // makes 129 and is refused. The budgets in braces are records first, then values.
    std::vector<Fixture> all {
        { "every kind of cell",
            workbookOf({ { QStringLiteral("xl/sharedStrings.xml"), strings }, { kSheet1, sheetOf(kinds) } }) },
        { "empty cells and gaps in column letters", workbookOf({ { kSheet1, sheetOf(gaps) } }) },
        { "shared strings missing", workbookOf({ { kSheet1, sheetOf(kinds) } }) },
        { "several sheets in name order",
            workbookOf({ { QStringLiteral("xl/sharedStrings.xml"), strings },
                { QStringLiteral("xl/worksheets/sheet10.xml"), sheetOf(gaps) }, { kSheet1, sheetOf(kinds) },
                { QStringLiteral("xl/worksheets/sheet2.xml"), sheetOf(header) },
                { QStringLiteral("xl/worksheets/Sheet3.xml"), sheetOf(kinds) } }) },
        { "shapes a tree walk gives meaning to",
            workbookOf({ { QStringLiteral("xl/sharedStrings.xml"), oddStrings }, { kSheet1, sheetOf(odd) } }) },
        { "rows outside the sheet data",
            workbookOf({ { kSheet1,
                "<worksheet><row><c r=\"A1\"><v>h</v></c></row><sheetData/>"
                "<row><c r=\"A2\"><v>v</v></c></row></worksheet>" } }) },
        { "more than 512 attributes", workbookOf({ { kSheet1, sheetOf(manyAttributes) } }) },
        { "byte order mark", workbookOf({ { kSheet1, "\xEF\xBB\xBF" + sheetOf(gaps) } }) },
        { "declared as another encoding",
            workbookOf({ { kSheet1,
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><row>"
                "<c r=\"A1\"><v>\xC3\xA9</v></c></row><row><c r=\"A2\"><v>\xE0\xA4\xA8</v></c>"
                "</row></worksheet>" } }) },
        { "malformed UTF-8",
            workbookOf({ { QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>caf\xE9 \xC3</t></si></sst>" },
                { kSheet1,
                    sheetOf("<row><c r=\"A1\"><v>h\xFF\xFE</v></c></row><row><c r=\"A2\" t=\"s\"><v>0</v></c>"
                            "<c r=\"B2\"><v>\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF\xE2\x82</v></c></row>") } }) },
        { "document type without entities",
            workbookOf({ { kSheet1,
                "<!DOCTYPE worksheet [<!ELEMENT worksheet ANY>]><worksheet><row><c r=\"A1\">"
                "<v>h</v></c></row><row><c r=\"A2\"><v>v</v></c></row></worksheet>" } }) },
        { "nesting at the depth limit",
            workbookOf({ { kSheet1,
                "<worksheet><row><c r=\"A1\"><v>h</v></c></row><row><c r=\"A2\"><v>"
                    + nested("<x>", "</x>", 124, "deep") + "</v></c></row></worksheet>" } }) },
        { "empty data rows only",
            workbookOf({ { kSheet1, sheetOf(header + "<row><c r=\"A2\"><v> </v></c></row>") } }) },
        { "row limit", workbookOf({ { kSheet1, sheetOf(longSheet) } }) },
        { "row limit in two sheets",
            workbookOf({ { kSheet1, sheetOf(longSheet) },
                { QStringLiteral("xl/worksheets/sheet2.xml"), sheetOf(longSheet) } }) },
        { "record limit", workbookOf({ { kSheet1, sheetOf(longSheet) } }), { 1000, 2000000 } },
        { "value limit",
            workbookOf({ { QStringLiteral("xl/sharedStrings.xml"), strings }, { kSheet1, sheetOf(kinds) } }),
            { 100000, 12 } },
        // Damage: each reader refuses the whole workbook.
        { "malformed sheet", workbookOf({ { kSheet1, sheetOf("<row><c r=\"A1\"><v>h</v></row>") } }) },
        { "malformed second sheet",
            workbookOf(
                { { kSheet1, sheetOf(kinds) }, { QStringLiteral("xl/worksheets/sheet2.xml"), "<worksheet><row>" } }) },
        { "malformed shared strings",
            workbookOf(
                { { QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>a</si>" }, { kSheet1, sheetOf(kinds) } }) },
        { "sheet cut short", workbookOf({ { kSheet1, sheetOf(kinds).left(200) } }) },
        { "empty sheet part", workbookOf({ { kSheet1, QByteArray() } }) },
        { "text after the root", workbookOf({ { kSheet1, sheetOf(gaps) + "<more/>" } }) },
        { "a zero byte",
            workbookOf({ { kSheet1, sheetOf(QByteArray("<row><c r=\"A1\"><v>h") + '\0' + "</v></c></row>") } }) },
        { "undeclared entity", workbookOf({ { kSheet1, sheetOf("<row><c r=\"A1\"><v>&nbsp;</v></c></row>") } }) },
        { "declared entity",
            workbookOf({ { kSheet1,
                "<!DOCTYPE worksheet [<!ENTITY e \"x\">]><worksheet><row><c r=\"A1\"><v>&e;</v>"
                "</c></row></worksheet>" } }) },
        { "nesting past the depth limit",
            workbookOf({ { kSheet1, "<worksheet>" + nested("<x>", "</x>", 128, QByteArray()) + "</worksheet>" } }) },
    };
    return all;
}

TEST(XlsxStreamingReaderTest, ReadsWhatTheWholeSheetReaderRead)
{
    for (const Fixture &fixture : fixtures())
        readXlsxCheckedAgainstReference(fixture.bytes, fixture.limits, fixture.name);
}

TEST(XlsxStreamingReaderTest, FixturesReachTheirCases)
{
    // The table above is only as strong as the cases it reaches.
    std::map<std::string, GenericMigrationExtractionResult> results;
    // Calls the streaming reader directly, so the expectations below are fixed results and don't
    // depend on the reference reader.
    for (const Fixture &fixture : fixtures())
        results[fixture.name]
            = extractGenericMigrationFile(fixture.bytes, QString(), QStringLiteral("/d/book.xlsx"), fixture.limits);
    // Uses at() for both lookups, so a renamed fixture or a missing record throws and fails the
    // test instead of reading an empty entry.
    const auto values = [&](const char *name, std::size_t record) {
        return results.at(name).records.at(record)["raw"]["value"].dump();
    };
    // Every value is text here: the number, the styled date serial 45292 and the boolean 1 all
    // come through as written in the XML.
    EXPECT_EQ(values("every kind of cell", 0), R"({"Item":"Rich textruby","Qty":"12.5","When":"45292","Paid":"1"})");
    // " 1 " reads as index 1, whose string keeps its spaces.
    EXPECT_EQ(values("every kind of cell", 2), R"({"Item":"","Qty":" Qty ","When":"","Paid":"","column_5":"ab"})");
    // Each text element adds its whole content, nested ones included, in document order: "abcd",
    // then "bc", then "c", then "e" gives "abcdbcce". The comment, the processing instruction and
    // the second value element add nothing, and a value that is not a direct child of its cell
    // reads as empty.
    EXPECT_EQ(values("shapes a tree walk gives meaning to", 0),
        R"({"k":"outer","m":"abcdbcce","column_3":"12<3>&☺<4","column_4":""})");
    EXPECT_EQ(values("shapes a tree walk gives meaning to", 1), R"({"k":"inner","m":"","column_3":""})");
    // The row with the prefixed name would have come before this one, so finding index 0 as "abc"
    // and index 1 as "b" here also shows that it was passed over.
    EXPECT_EQ(values("shapes a tree walk gives meaning to", 2), R"({"k":"abc","m":"b","column_3":""})");
    EXPECT_EQ(values("more than 512 attributes", 0), R"({"h":"kept"})");
    // A replacement character for every byte of a bad sequence.
    EXPECT_EQ(values("malformed UTF-8", 0), R"({"h��":"caf� �","column_2":"�����������"})");
    EXPECT_EQ(results.at("row limit").records.size(), 25000u);
    // The header is not counted as a data row: 25,099 - 25,000 = 99.
    EXPECT_EQ(results.at("row limit").skipped, 99);
    EXPECT_EQ(results.at("nesting at the depth limit").records.size(), 1u);
    const QString refused = QStringLiteral("The file could not be decoded safely: ");
    EXPECT_EQ(results.at("nesting past the depth limit").warnings,
        QStringList { refused + QStringLiteral("XML nesting exceeds the safe depth (128).") });
    EXPECT_EQ(results.at("declared entity").warnings,
        QStringList { refused + QStringLiteral("XML documents that declare entities are not read.") });
}

TEST(XlsxStreamingReaderTest, ReadsTheFuzzCorpusAsTheWholeSheetReaderDid)
{
    const QDir corpus(test::testDataPath(QStringLiteral("../fuzz/corpus/migration_archive_fuzz")));
    const QStringList names = corpus.entryList(QDir::Files);
    // Without this check a wrong or empty corpus directory would let the loop pass having compared
    // nothing.
    ASSERT_FALSE(names.isEmpty());
    // Two were made for limits only the streaming reader has (see the tests below).
    const QStringList readDifferently { QStringLiteral("hostile_long_sheet.xlsx"),
        QStringLiteral("hostile_nested_text.xlsx") };
    for (const QString &name : names) {
        if (readDifferently.contains(name))
            continue;
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        readXlsxCheckedAgainstReference(file.readAll(), {}, name.toStdString());
    }
}

// Small workbooks of random parts: cells of every type, text with markup, entities and bad
// bytes, odd nesting, and now and then damage or a small budget.
class RandomWorkbook
{
public:
    // The seed fixes the engine's number sequence, and each call to next() carries on from where
    // the last one stopped.
    explicit RandomWorkbook(unsigned seed)
        : _random(seed)
    { }

    // Assembles one workbook from independently generated parts, each of which may be damaged on
    // its own. One sound part doesn't make the workbook readable, since damage in another part can
    // refuse the whole.
    Fixture next()
    {
        std::vector<std::pair<QString, QByteArray>> parts;
        // One workbook in five has no shared strings, which leaves its shared-string cells with
        // nothing to point at.
        if (chance(80))
            parts.push_back({ QStringLiteral("xl/sharedStrings.xml"), damaged(sharedStrings()) });
        const int sheets = 1 + roll(3);
        // Sheet numbers are drawn from 1 to 12, so they come out of order, mix one and two digits
        // and can repeat within a workbook.
        for (int i = 0; i < sheets; ++i)
            parts.push_back({ QStringLiteral("xl/worksheets/sheet%1.xml").arg(1 + roll(12)), damaged(sheet()) });
        MigrationBuildBudget limits;
        // A quarter of the workbooks get a budget of 1 to 8 records and 3 to 82 values, small
        // enough to run out partway through a sheet.
        if (chance(25))
            limits = { 1 + roll(8), 3 + roll(80) };
        return { "random workbook", workbookOf(parts), limits };
    }

private:
    // Returns 0 to n - 1. n must be above zero, or the remainder divides by zero.
    int roll(int n) { return int(_random() % unsigned(n)); }
    bool chance(int percent) { return roll(100) < percent; }
    // The list must not be empty. Repeating an option makes it more likely.
    template<typename T> T pick(std::initializer_list<T> options) { return options.begin()[roll(int(options.size()))]; }

    QByteArray text()
    {
        QByteArray text;
        // Joins up to three snippets, so the result may be empty, a number with a sign or spaces,
        // or markup between pieces of text.
        for (int i = roll(4); i > 0; --i)
            text += pick<const char *>({ "Soap", "12", "0", "2", " 7 ", "+3", "-1", "1.5", "x&amp;y", "&#x263A;",
                "<![CDATA[a<b]]>", "\xE0\xA4\xA8\xE0\xA4\xAE", " ", "\t", "\r\n", "<!-- c -->", "<?pi x?>", "" });
        // Cut-off or invalid UTF-8 is kept rare, so that most texts test the ordinary path.
        if (chance(5))
            text += pick<const char *>({ "\xC3", "\xFF", "\x80\x80", "\xE0\xA4" });
        return text;
    }

    // Gives up to two text elements, rich runs or phonetic runs. Nested text calls back with depth
    // + 1, and at depth 3 that shape adds nothing, which ends the recursion.
    QByteArray runs(int depth = 0)
    {
        QByteArray xml;
        for (int i = roll(3); i > 0; --i) {
            const int shape = roll(10);
            if (shape < 5)
                xml += "<t>" + text() + "</t>";
            else if (shape < 7)
                xml += "<r><rPr><b/></rPr><t xml:space=\"preserve\">" + text() + "</t></r>";
            else if (shape < 8)
                xml += "<rPh sb=\"0\"><t>" + text() + "</t></rPh>";
            else if (depth < 3)
                xml += "<t>" + text() + runs(depth + 1) + text() + "</t>";
        }
        return xml;
    }

    QByteArray sharedStrings()
    {
        QByteArray xml = chance(50) ? "<?xml version=\"1.0\"?><sst>" : "<sst count=\"9\">";
        // Up to 17 entries, where a nested pair takes two indexes and an empty entry still takes
        // one.
        for (int i = roll(18); i > 0; --i)
            xml += chance(8) ? "<si>" + runs() + "<si>" + runs() + "</si></si>"
                : chance(10) ? QByteArray("<si/>")
                             : "<si>" + runs() + "</si>";
        return xml + "</sst>";
    }

    // Mixes usual columns with lowercase, out-of-range, digit-only and empty ones. About one in
    // seven has no row number, so "AA" may stand alone.
    QByteArray reference(int row)
    {
        const QByteArray column = pick<const char *>({ "A", "B", "C", "D", "E", "AA", "a", "b", "H", "XFE", "7", "" });
        return chance(15) ? column : column + QByteArray::number(row);
    }

    QByteArray cell(int row, int depth)
    {
        QByteArray xml = "<c";
        if (chance(90))
            xml += " r=\"" + reference(row) + "\"";
        // The type is drawn apart from the content, so mismatches occur, such as an inline string
        // cell that holds only a value. The capital S checks that type names are matched alike in
        // both readers.
        const QByteArray type = pick<const char *>({ "", "", "s", "s", "inlineStr", "n", "b", "str", "e", "S" });
        if (!type.isEmpty())
            xml += " t=\"" + type + "\"";
        if (chance(20))
            xml += " s=\"2\"";
        if (chance(10))
            return xml + "/>";
        xml += ">";
        const int content = roll(12);
        // Shared-string indexes run from -2 to 17, so some are negative and some lie past a short
        // table. Other types get free text.
        if (content < 5)
            xml += "<v>" + (type == "s" ? QByteArray::number(roll(20) - 2) : text()) + "</v>";
        else if (content < 7)
            xml += "<is>" + runs() + "</is>";
        else if (content < 8)
            xml += "<f>SUM(A1)</f><v>" + text() + "</v>";
        else if (content < 9)
            xml += "<v>" + text() + "<x>" + text() + "</x></v><v>" + text() + "</v>";
        else if (content < 10 && depth < 2)
            xml += "<v>" + text() + "</v>" + rowXml(row + 1, depth + 1);
        else
            xml += text();
        return xml + "</c>";
    }

    // Rows and cells call each other and share one depth count. Rows nest only while depth is
    // below 2, which keeps a workbook small whatever is drawn.
    QByteArray rowXml(int row, int depth)
    {
        QByteArray xml = chance(70) ? "<row r=\"" + QByteArray::number(row) + "\">" : QByteArray("<row>");
        for (int i = roll(7); i > 0; --i)
            xml += cell(row, depth);
        if (chance(4) && depth < 2)
            xml += rowXml(row + 1, depth + 1);
        return xml + "</row>";
    }

    QByteArray sheet()
    {
        QByteArray xml = chance(10) ? "\xEF\xBB\xBF" : "";
        xml += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet><sheetData>";
        // The row count is drawn once, in the loop's initializer, and lies between 0 and 29.
        // Drawing it in the condition would change the bound on each pass.
        for (int row = 1, rows = roll(30); row <= rows; ++row)
            xml += chance(5) ? QByteArray("<row/>") : rowXml(row, 0);
        return xml + "</sheetData></worksheet>";
    }

    QByteArray damaged(QByteArray xml)
    {
        // About 4% of parts are cut short and about 3% of the rest get a stray piece of markup.
        // The generated parts always hold at least their root tags, so the size passed to roll is
        // never zero.
        if (chance(4))
            xml.truncate(roll(int(xml.size())));
        else if (chance(3))
            xml.insert(roll(int(xml.size())), pick<const char *>({ "<", "&", "</x>", "\"" }));
        return xml;
    }

    // All helpers draw from this one engine. Adding, removing or reordering a draw therefore
    // changes every later workbook, and with it the two counts the random test checks.
    std::mt19937 _random;
};

TEST(XlsxStreamingReaderTest, ReadsRandomWorkbooksAsTheWholeSheetReaderDid)
{
    // A fixed seed makes a failure repeatable. To get workbook i again, generate those before it
    // too, because they advance the engine.
    RandomWorkbook workbooks(20260417);
    int refused = 0;
    int withRecords = 0;
    for (int i = 0; i < 600; ++i) {
        const Fixture fixture = workbooks.next();
        const auto result
            = readXlsxCheckedAgainstReference(fixture.bytes, fixture.limits, "workbook " + std::to_string(i));
        // A refused workbook comes back as a single raw file, so this counts the inputs where both
        // readers have to agree on refusing.
        refused += result.recordType == QLatin1String("raw_file") ? 1 : 0;
        withRecords += result.records.empty() ? 0 : 1;
    }
    // Both kinds are common enough to be compared often.
    EXPECT_GT(refused, 50);
    // Guards the generator: if a change made nearly all workbooks damaged or empty, the
    // comparisons above would still pass but would show little.
    EXPECT_GT(withRecords, 200);
}

// The joined text would be 120 * 300,000 = 36,000,000 characters, over the limit of 33,554,432.
// Even the inline case is only 125 elements deep, below the depth limit of 128, so it is the text
// limit that refuses it. The shallow case adds up to 20,000 characters.
TEST(XlsxStreamingReaderTest, NestedTextIsHeldToALimit)
{
    // Text inside nested text elements counts once per level, so a small part could make
    // gigabytes of joined text; past 32 MiB held the workbook is refused as damaged.
    const QByteArray deepText = nested("<t>", "</t>", 120, QByteArray(300000, 'x'));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString warning;
    };
    // The two places that collect text give different warnings. In the first case no cell refers
    // to the long string, so loading the table is enough to refuse the workbook.
    for (const Case &c : {
             Case { "shared strings",
                 workbookOf({ { QStringLiteral("xl/sharedStrings.xml"), "<sst><si>" + deepText + "</si></sst>" },
                     { kSheet1, sheetOf("<row><c r=\"A1\"><v>h</v></c></row>") } }),
                 QStringLiteral("Workbook shared strings hold more than 32 MiB of text.") },
             Case { "an inline cell",
                 workbookOf({ { kSheet1,
                     sheetOf("<row><c r=\"A1\"><v>h</v></c></row><row><c r=\"A2\" t=\"inlineStr\"><is>" + deepText
                         + "</is></c></row>") } }),
                 QStringLiteral("Worksheet rows hold more than 32 MiB of text.") },
         }) {
        const auto result = extractGenericMigrationFile(c.bytes, QString(), QStringLiteral("/d/book.xlsx"));
        EXPECT_EQ(result.recordType, QStringLiteral("raw_file")) << c.name;
        EXPECT_EQ(result.warnings, QStringList { QStringLiteral("The file could not be decoded safely: ") + c.warning })
            << c.name;
    }
    // Below the limit the same nesting reads as before.
    const QByteArray shallow = nested("<t>", "</t>", 20, QByteArray(1000, 'x'));
    // Also checked against the reference, so the limit must not change how nested text below it is
    // joined.
    readXlsxCheckedAgainstReference(
        workbookOf({ { QStringLiteral("xl/sharedStrings.xml"), "<sst><si>" + shallow + "</si></sst>" },
            { kSheet1, sheetOf("<row><c r=\"A1\"><v>h</v></c></row><row><c r=\"A2\" t=\"s\"><v>0</v></c></row>") } }));
}

TEST(XlsxStreamingReaderTest, ASheetLargerThanAnArchiveMemberIsWalkedToItsEnd)
{
    // 35 MB of rows: more than the 32 MiB the whole-sheet reader could hold, within the
    // archive's 96 MiB expanded limit. The first 25,000 data rows are kept, the rest counted.
    const qint64 rows = 700000;
    const test::ZipDeflatedContent sheet
        = test::deflateRepeated("<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>n</t></is></c></row>",
            "<row><c r=\"A2\"><v>7</v></c><c r=\"B2\"><v>8</v></c></row>", rows, "</sheetData></worksheet>");
    // Makes sure the fixture is past 32 MiB. A row is 55 bytes, so 700,000 of them come to
    // 38,500,000; a smaller sheet would pass without testing the point.
    ASSERT_GT(sheet.size, 33554432u);
    // The sheet's bytes are left empty because its content is supplied already deflated in the
    // last field.
    const QByteArray bytes = makeZip({ { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>") },
        { kSheet1, {}, true, std::nullopt, sheet } });
    const auto result = extractGenericMigrationFile(bytes, QString(), QStringLiteral("/d/book.xlsx"));
    EXPECT_EQ(result.recordType, QStringLiteral("raw_record"));
    ASSERT_EQ(result.records.size(), 25000u);
    // The header is row 1, so the 25,000th data row is row 25,001. Every row here repeats the
    // references A2 and B2, so the number comes from the row's position and not from its cells.
    EXPECT_EQ(result.records.back()["source_locator"], "xl/worksheets/sheet1.xml!row:25001");
    EXPECT_EQ(result.records.back()["raw"]["value"].dump(), R"({"n":"7","column_2":"8"})");
    // The header is left out of rowsRead, and the rows past the limit are still walked and
    // counted: 25,000 kept and 675,000 skipped.
    EXPECT_EQ(result.rowsRead, rows);
    EXPECT_EQ(result.skipped, rows - 25000);
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("Sheet \"xl/worksheets/sheet1.xml\" exceeded the 25,000-row safety limit.") });
}

} // namespace
} // namespace tarvello
