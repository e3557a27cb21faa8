// The worksheet scan: for every sheet it reads, the same rows and texts as the parser's walk,
// however the sheet is cut into pieces; and what it leaves to the parser, it leaves.
#include "libs/office_formats/xlsx_sheet_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvello {
namespace {

using Rows = std::vector<std::pair<qint64, std::vector<std::pair<int, std::string>>>>;

XlsxSharedStrings sharedStrings()
{
    XlsxSharedStrings strings;
    for (const char *text : { "Code", "Rich name", "Rate \xE2\x82\xB9", "  " })
        strings.append(text);
    return strings;
}

struct Walked
{
    bool read = false;
    Rows rows;
    qint64 elements = 0;
};

Walked walk(const std::string &xml, qint64 keptRows)
{
    Walked walked;
    try {
        walked.elements = walkXlsxSheetBytes(QByteArrayView(xml.data(), qsizetype(xml.size())), sharedStrings(),
            keptRows, [&](qint64 number, const XlsxRowValues &values) {
                std::vector<std::pair<int, std::string>> row;
                for (const auto &[column, text] : values)
                    row.emplace_back(column, text.toStdString());
                walked.rows.emplace_back(number, std::move(row));
            });
        walked.read = true;
    } catch (const std::exception &) { }
    return walked;
}

// The scan fed in pieces cut at `cuts`; nothing read when it gave up.
Walked scan(const std::string &xml, const std::vector<std::size_t> &cuts, qint64 keptRows)
{
    const XlsxSharedStrings strings = sharedStrings();
    Walked scanned;
    const XlsxRowCellsReceiver onRow = [&](qint64 number, const XlsxRowCells &cells) {
        std::vector<std::pair<int, std::string>> row;
        for (std::size_t i = 0; i < cells.size(); ++i)
            row.emplace_back(cells.column(i), std::string(cells.text(i)));
        scanned.rows.emplace_back(number, std::move(row));
    };
    XlsxSheetScanner scanner(strings, keptRows, onRow);
    std::size_t from = 0;
    bool going = true;
    for (const std::size_t cut : cuts) {
        going = going && scanner.feed(std::string_view(xml).substr(from, cut - from));
        from = cut;
    }
    going = going && scanner.feed(std::string_view(xml).substr(from)) && scanner.finish();
    scanned.read = going;
    scanned.elements = scanner.rowElements();
    return scanned;
}

// Whole, and cut into two pieces at every place.
void expectScanMatchesWalk(const std::string &xml, qint64 keptRows, bool scanReads)
{
    const Walked walked = walk(xml, keptRows);
    std::vector<std::vector<std::size_t>> feeds { {} };
    for (std::size_t cut = 0; cut <= xml.size(); ++cut)
        feeds.push_back({ cut });
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < xml.size(); ++cut)
        everyByte.push_back(cut);
    feeds.push_back(everyByte);
    for (const std::vector<std::size_t> &cuts : feeds) {
        const Walked scanned = scan(xml, cuts, keptRows);
        const std::string where
            = cuts.size() == 1 ? "cut at " + std::to_string(cuts[0]) : std::to_string(cuts.size()) + " cuts";
        ASSERT_EQ(scanned.read, scanReads) << where << "\n" << xml;
        if (!scanned.read)
            continue;
        ASSERT_TRUE(walked.read) << xml;
        ASSERT_EQ(scanned.rows, walked.rows) << where << "\n" << xml;
        ASSERT_EQ(scanned.elements, walked.elements) << where;
    }
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet><sheetData>";
const std::string kTail = "</sheetData></worksheet>";

TEST(XlsxSheetScannerTest, ReadsWhatTheWalkReadsWhereverThePiecesAreCut)
{
    const std::vector<std::string> rows {
        // References and characters of every length.
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>Salt &amp; &lt;1kg&gt; &quot;&apos; "
        "&#8377;&#x1F600;</t></is></c></row>",
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>caf\xC3\xA9 \xE0\xA4\xA8 \xF0\x9F\xA7\x82 \xC2\x85</t></is></c></row>",
        // Rich runs, an empty run, text between runs, a value beside the runs.
        "<row><c r=\"B2\" t=\"inlineStr\"><v>val</v><is><r><rPr><b/></rPr><t>Bold</t></r>gap<r><t "
        "xml:space=\"preserve\"> tail </t></r><t/></is></c></row>",
        // CDATA, in a value and in a run, with brackets inside.
        "<row><c r=\"A1\"><v><![CDATA[4]]>2</v></c><c r=\"B1\" t=\"inlineStr\"><is><t><![CDATA[a < b & ]] > "
        "c]]]]></t></is></c></row>",
        // Line ends: CR LF and a lone CR become LF; a character reference to CR stays.
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>one\r\ntwo\rthree&#13;four\r</t></is></c></row>",
        // Cells without a reference, beyond the last column, with only digits; unordered and repeated.
        "<row><c t=\"inlineStr\"><is><t>x</t></is></c><c r=\"XFE1\"><v>1</v></c><c r=\"9\"><v>2</v></c><c "
        "r=\"C1\"><v>3</v></c><c r=\"a1\"><v>4</v></c><c r=\"C1\"><v>33</v></c></row>",
        // Empty and blank rows, rows past the kept ones.
        "<row/><row></row><row r=\"4\"><c r=\"A4\"/></row><row><c r=\"A5\"><v>5</v></c></row><row><c "
        "r=\"A6\"><v>6</v></c></row>",
        // Prefixed names are other elements.
        "<x:row><x:c r=\"A1\"><x:v>9</x:v></x:c></x:row><row><c r=\"A1\"><x:v>9</x:v><v>1</v><v>2</v></c><x:c "
        "r=\"B1\"><v>7</v></x:c></row>",
        // Elements inside values, a formula, attribute forms.
        "<row spans=\"1:3\"\n\tht='15' ><c  r = 'A1'  t = \"str\" ><f>SUM(A1)</f><v>1<i a=\"&amp;\">2</i>3</v></c><c "
        "r=\"B&#49;\"><v>ref</v></c><c r=\"C1\" t=\"inline&#83;tr\"><is><t>typed by reference</t></is></c></row>",
        // Shared strings by index, in every form the walk reads.
        "<row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v> 1 </v></c><c r=\"C1\" t=\"s\"><v>+2</v></c><c "
        "r=\"D1\" t=\"s\"><v>9</v></c><c r=\"E1\" t=\"s\"><v>-1</v></c><c r=\"F1\" t=\"s\"><v>1.0</v></c><c r=\"G1\" "
        "t=\"s\"/></row>",
        // Runs outside inline cells and cells outside rows count for nothing.
        "<c r=\"A1\"><v>lost</v></c><t>lost</t><row><c r=\"A1\"><is><t>plain cell</t></is><v>kept</v></c></row>",
    };
    for (const std::string &row : rows)
        expectScanMatchesWalk(kHead + row + kTail, 4, true);
    // No declaration, the row as the document, white space around it.
    expectScanMatchesWalk("<row><c r=\"A1\"><v>1</v></c></row>", 4, true);
    expectScanMatchesWalk("\n <?xml version='1.0'?><a/>", 4, false);
    expectScanMatchesWalk("<?xml version=\"1.0\"?>\n\n<a><row><c r=\"A1\"><v>1</v></c></row></a>\n\t", 4, true);
}

TEST(XlsxSheetScannerTest, LeavesToTheParserWhatItDoesNotRead)
{
    const std::vector<std::string> documents {
        kHead + "<!-- note --><row><c r=\"A1\"><v>1</v></c></row>" + kTail,
        "<?xml version=\"1.0\"?><?mso-application progid=\"Excel.Sheet\"?><worksheet/>",
        "<!DOCTYPE worksheet><worksheet><row><c r=\"A1\"><v>1</v></c></row></worksheet>",
        "\xEF\xBB\xBF<worksheet/>",
        kHead + "<row><c r=\"A1\"><v>1</v></c><row><c r=\"A1\"><v>2</v></c></row></row>" + kTail,
        kHead + "<row><c r=\"A1\" t=\"inlineStr\"><is><t>a<t>b</t></t></is></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>caf\xE9</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>&nbsp;</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>&#X41;</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>&#0;</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>&#xD800;</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>\xEF\xBF\xBF</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>1</c></v></row>" + kTail,
        kHead + "<row><c r=\"A1\" r=\"B1\"><v>1</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"t=\"s\"><v>1</v></c></row>" + kTail,
        kHead + "<row><c r=\"A<1\"><v>1</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>a]]>b</v></c></row>" + kTail,
        kHead + "<row><c r=\"A1\"><v>\x01</v></c></row>" + kTail,
        kHead
            + "<row><c r=\"\xC4\xB1"
              "1\"><v>1</v></c></row>"
            + kTail,
        kHead + kTail + "tail",
        kHead + kTail + "<second/>",
        kHead + "<row>",
        "<?xml version=\"1.1\"?><worksheet/>",
        "<?xml encoding=\"UTF-8\"?><worksheet/>",
        "",
        " ",
    };
    for (const std::string &document : documents)
        expectScanMatchesWalk(document, 4, false);
}

TEST(XlsxSheetScannerTest, RowsPastTheKeptOnesAreCountedOnly)
{
    std::string xml = kHead;
    for (int i = 1; i <= 30; ++i)
        xml += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i)
            + "</v></c></row>";
    xml += kTail;
    const Walked scanned = scan(xml, {}, 10);
    ASSERT_TRUE(scanned.read);
    EXPECT_EQ(scanned.elements, 30);
    ASSERT_EQ(scanned.rows.size(), 10u);
    EXPECT_EQ(scanned.rows.back().first, 10);
    EXPECT_EQ(scanned.rows.back().second, (std::vector<std::pair<int, std::string>> { { 1, "10" } }));
}

TEST(XlsxSheetScannerTest, AHugeValueIsLeftToTheParser)
{
    // A text that no piece finishes is held up to 1 MiB, then left to the parser.
    std::string value(3 << 20, 'x');
    const std::string xml = kHead + "<row><c r=\"A1\"><v>" + value + "</v></c></row>" + kTail;
    std::vector<std::size_t> cuts;
    for (std::size_t at = 65536; at < xml.size(); at += 65536)
        cuts.push_back(at);
    // Text between tags is handed on as it comes, so only a tag or reference this long gives up.
    EXPECT_TRUE(scan(xml, cuts, 4).read);
    const std::string tag = kHead + "<row><c r=\"A1\" s=\"" + value + "\"><v>1</v></c></row>" + kTail;
    EXPECT_FALSE(scan(tag, cuts, 4).read);
}

} // namespace
} // namespace tarvello
