// The register files: helpers, CSV, XLSX, JSON and PDF read back by independent readers
// (Python's csv module, zipfile with ElementTree and openpyxl, Qt Pdf and poppler), and
// the save step.
#include "features/reports/services/compliance_export.h"

#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "support/poppler_reader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtPdf/QPdfDocument>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <thread>

namespace tarvello {
namespace {

using Rows = ComplianceReportExport::Rows;

// Keys keep the order in which the literal writes them, which the column and JSON order tests rely
// on. Malformed text throws and so fails the test.
JsonMap parse(const char *text)
{
    return JsonMap::parse(text);
}

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A Python with openpyxl (Debian's python3-openpyxl), or empty.
QString pythonWithOpenpyxl()
{
    // The static local runs the probe once per process and keeps the answer for every later test.
    // The fixed system path is tried before a search of PATH. A candidate counts only if it
    // starts, ends normally within 30 seconds and imports openpyxl with exit code 0.
    static const QString found = [] {
        for (const QString &candidate : { QStringLiteral("/usr/bin/python3"), QStringLiteral("python3") }) {
            QProcess probe;
            probe.start(candidate, { QStringLiteral("-c"), QStringLiteral("import openpyxl") });
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return candidate;
        }
        // An empty result tells the tests that need Python to skip themselves instead of failing.
        return QString();
    }();
    return found;
}

// Runs `script` with the file's path as its argument and returns what it printed as JSON.
QJsonDocument runPython(const QString &script, const QByteArray &file, const QString &suffix)
{
    // The folder and the file in it are removed when this function returns, so the script has to
    // finish before then.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("file.") + suffix);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    // Closing flushes the buffered bytes; without it Python could open an incomplete file.
    out.close();
    QProcess python;
    python.start(pythonWithOpenpyxl(), { QStringLiteral("-c"), script, path });
    EXPECT_TRUE(python.waitForFinished(120000));
    // The script prints only its JSON to standard output, while a Python traceback goes to
    // standard error and becomes the failure message. Output that is not JSON gives a null
    // document, which the size checks in the tests then catch.
    const QByteArray printed = python.readAllStandardOutput();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(printed);
}

// Gives each test the default platform services with a clock fixed at 14:30:15.250 on 5 October
// 2026, so that the generation time written into the files can be compared exactly.
class ComplianceExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::resetToDefaults();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 10, 5), QTime(14, 30, 15, 250))));
    }
    void TearDown() override { platform::resetToDefaults(); }

    // Two rows with different keys, hostile text and every value type.
    static Rows mixedRows()
    {
        // Together the rows give nine columns: invoice_no, amount, qty, paid, note, extra, blank,
        // then patient and gap from the second row. The second row also lists amount before
        // invoice_no, which must not move either column. The first literal needs its own raw
        // string delimiter because the HYPERLINK text contains a closing bracket followed by a
        // quote.
        return { parse(R"J({"invoice_no":"INV-1","amount":1250.5,"qty":7,"paid":true,"note":"=HYPERLINK(\"x\")",
                          "extra":{"b":1,"a":[2,3]},"blank":null})J"),
            parse(R"({"amount":-5,"invoice_no":" -1","patient":"रमेश कुमार","gap":"a\"b,c\r\nd"})") };
    }
};

// The first row gives b and a, the second adds c and d without moving a, and the third adds e
// although its value is null: having the key is enough to make a column.
TEST_F(ComplianceExportTest, ColumnsAreTheUnionOfKeysInFirstMetOrder)
{
    const Rows rows { parse(R"({"b":1,"a":2})"), parse(R"({"c":3,"a":4,"d":5})"), parse(R"({"e":null,"b":0})") };
    EXPECT_EQ(ComplianceReportExport::columns(rows),
        QStringList({ QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d"),
            QStringLiteral("e") }));
    EXPECT_TRUE(ComplianceReportExport::columns({}).isEmpty());
}

// A double keeps its fraction, so 7.0 stays distinct from the integer 7. NaN and infinity are
// spelled out, where nlohmann's dump would write null. A null on its own is empty text, but inside
// an array it stays null, since containers are written as compact JSON in their own key order.
TEST_F(ComplianceExportTest, CellTextOfEveryValueType)
{
    const struct
    {
        JsonMap value;
        const char *text;
    } cases[] = {
        { JsonMap(7), "7" },
        { JsonMap(-12), "-12" },
        { JsonMap(7.0), "7.0" },
        { JsonMap(0.1), "0.1" },
        { JsonMap(1250.75), "1250.75" },
        { JsonMap(std::numeric_limits<double>::quiet_NaN()), "NaN" },
        { JsonMap(-std::numeric_limits<double>::infinity()), "-Infinity" },
        { JsonMap(true), "true" },
        { JsonMap(false), "false" },
        { JsonMap(nullptr), "" },
        { JsonMap("plain ₹ text"), "plain ₹ text" },
        { parse(R"({"z":1,"a":{"k":"v"}})"), R"({"z":1,"a":{"k":"v"}})" },
        { parse(R"([1,"two",null])"), R"([1,"two",null])" },
    };
    for (const auto &item : cases)
        EXPECT_EQ(ComplianceReportExport::cell(item.value), utf8(item.text)) << item.value.dump();
}

// The guard is an apostrophe in front of the unchanged text. Leading white space is looked past,
// so " -1" is guarded while "  x-1" is not, and a tab or carriage return at the start is enough
// without any sign after it. Only strings are guarded: the number -5 stays as it is, and an array
// starts with a bracket.
TEST_F(ComplianceExportTest, SafeTextGuardsTextThatReadsAsAFormula)
{
    const struct
    {
        JsonMap value;
        const char *text;
    } cases[] = {
        { JsonMap("=1"), "'=1" },
        { JsonMap(" -1"), "' -1" },
        { JsonMap("  \tx"), "'  \tx" },
        { JsonMap("+x"), "'+x" },
        { JsonMap("@SUM(A1)"), "'@SUM(A1)" },
        { JsonMap("\rcmd"), "'\rcmd" },
        { JsonMap("\n=cmd"), "'\n=cmd" },
        { JsonMap("\u00a0=1"), "'\u00a0=1" }, // a no-break space is white space too
        { JsonMap(-5), "-5" },
        { JsonMap(-5.5), "-5.5" },
        { JsonMap("abc"), "abc" },
        { JsonMap("a=1"), "a=1" },
        { JsonMap("  x-1"), "  x-1" },
        { JsonMap(""), "" },
        { JsonMap(true), "true" },
        { parse(R"(["=1"])"), R"(["=1"])" },
    };
    for (const auto &item : cases)
        EXPECT_EQ(ComplianceReportExport::safeText(item.value), utf8(item.text)) << item.value.dump();
}

// The rupee sign becomes "INR" plus a space, so "₹1,250" reads "INR 1,250". Em and en dashes both
// become a hyphen, and the middle dot becomes a slash.
TEST_F(ComplianceExportTest, PrintableReplacesRupeeDashesAndMiddleDot)
{
    EXPECT_EQ(ComplianceReportExport::printable(utf8("₹1,250 — Paid – part · H1")),
        QStringLiteral("INR 1,250 - Paid - part / H1"));
}

// The file starts with a UTF-8 byte order mark. The header is a, b, c; the first row has no c and
// the second has neither a nor b, and those cells are written as empty quotes so that the columns
// stay aligned. An inner quote is doubled, and numbers are quoted as well.
TEST_F(ComplianceExportTest, CsvBytesQuoteEveryCellAndEndLinesInCrLf)
{
    const QByteArray csv = ComplianceReportExport::csv({ parse(R"({"a":"x\"y","b":7})"), parse(R"({"c":"=2"})") });
    EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF\"a\",\"b\",\"c\"\r\n\"x\"\"y\",\"7\",\"\"\r\n\"\",\"\",\"'=2\""));
    // CR LF separates lines and does not follow the last one.
    EXPECT_FALSE(csv.endsWith("\r\n"));
    // Without rows there are no columns, so not even a header line follows the byte order mark.
    EXPECT_EQ(ComplianceReportExport::csv({}), QByteArray("\xEF\xBB\xBF"));
}

TEST_F(ComplianceExportTest, PythonCsvReadsTheRowsBackEqual)
{
    if (pythonWithOpenpyxl().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const Rows rows = mixedRows();
    // The utf-8-sig codec drops the byte order mark, which would otherwise stick to the first
    // column name. The empty newline argument stops Python from translating the CR LF held inside
    // a quoted cell.
    const QJsonDocument read = runPython(QStringLiteral(R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f))))
)"),
        ComplianceReportExport::csv(rows), QStringLiteral("csv"));
    const QJsonArray lines = read.array();
    // One header and two rows: the line break inside the gap value must not have started a fourth
    // line.
    ASSERT_EQ(lines.size(), 3);
    const QStringList columns = ComplianceReportExport::columns(rows);
    for (int c = 0; c < columns.size(); ++c)
        EXPECT_EQ(lines[0][c].toString(), columns[c]);
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(lines[r + 1].toArray().size(), columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            const std::string key = columns[c].toStdString();
            // A key the row lacks is compared as null, whose text is empty.
            const JsonMap value = rows[static_cast<std::size_t>(r)].contains(key)
                ? rows[static_cast<std::size_t>(r)].at(key)
                : JsonMap();
            EXPECT_EQ(lines[r + 1][c].toString(), ComplianceReportExport::safeText(value)) << key;
        }
    }
    // The loop above compares with the exporter's own safeText; these literal values also pin the
    // result itself. The text " -1" has its guard, the number -5 has none, and quotes, comma and
    // line break come back intact.
    EXPECT_EQ(
        lines[2][static_cast<int>(columns.indexOf(QStringLiteral("invoice_no")))].toString(), QStringLiteral("' -1"));
    EXPECT_EQ(lines[2][static_cast<int>(columns.indexOf(QStringLiteral("amount")))].toString(), QStringLiteral("-5"));
    EXPECT_EQ(
        lines[2][static_cast<int>(columns.indexOf(QStringLiteral("gap")))].toString(), QStringLiteral("a\"b,c\r\nd"));
}

// Unzips the workbook with Python's zipfile, parses every part with ElementTree, and reads
// both sheets with openpyxl: values with their Python types.
const char *const kXlsxReader = R"(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
import openpyxl
path = sys.argv[1]
z = zipfile.ZipFile(path)
names = z.namelist()
parts = {}
for n in names:
    text = z.read(n).decode('utf-8')
    ET.fromstring(text.encode('utf-8'))
    parts[n] = {'decl': text[:text.index('?>') + 2], 'spaces': bool(re.search(r'>\s+<', text))}
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
sheet1 = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
refs = [c.get('r') for c in sheet1.iter(ns + 'c')]
rows_xml = [[len(list(r)), r.get('r')] for r in sheet1.iter(ns + 'row')]
wb = openpyxl.load_workbook(path)
sheets = {}
for ws in wb.worksheets:
    sheets[ws.title] = [[[c.value if not isinstance(c.value, float) or c.value == c.value else 'nan', type(c.value).__name__] for c in row] for row in ws.iter_rows()]
print(json.dumps({'names': names, 'parts': parts, 'refs': refs, 'rows': rows_xml, 'sheets': sheets}))
)";

TEST_F(ComplianceExportTest, XlsxHasTheSixPartsAndOpenpyxlReadsBothSheets)
{
    if (pythonWithOpenpyxl().isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    Rows rows = mixedRows();
    // Both extra keys exist only in the second row, so they become the last two columns.
    rows[1]["nan"] = std::numeric_limits<double>::quiet_NaN();
    // XML 1.0 allows the tab but not the characters 0x07 and 0x1F, which must be dropped for the
    // sheet to parse at all. The markup characters have to be escaped and come back unchanged.
    rows[1]["control"] = std::string("bell\x07tab\tend\x1f") + "<&>'";
    const QByteArray xlsx = ComplianceReportExport::xlsx(
        QStringLiteral("All Time"), rows, QStringLiteral("shop-a"), utf8("Schedule H1 — register"));
    const QJsonObject read = runPython(QString::fromUtf8(kXlsxReader), xlsx, QStringLiteral("xlsx")).object();

    // The list is compared in order, so the sequence of the zip entries is fixed too, not just the
    // set of names.
    const QStringList expectedNames { QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
        QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
        QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet2.xml") };
    QStringList names;
    for (const QJsonValue &name : read[QStringLiteral("names")].toArray())
        names.append(name.toString());
    EXPECT_EQ(names, expectedNames);
    const QJsonObject parts = read[QStringLiteral("parts")].toObject();
    // The four package parts have the short declaration without an encoding and no white space
    // between elements. The register sheet, checked after the loop, declares UTF-8.
    for (int i = 0; i < 4; ++i) {
        const QJsonObject part = parts[expectedNames[i]].toObject();
        EXPECT_EQ(part[QStringLiteral("decl")].toString(), QStringLiteral("<?xml version=\"1.0\"?>")) << i;
        EXPECT_FALSE(part[QStringLiteral("spaces")].toBool()) << i;
    }
    EXPECT_EQ(parts[expectedNames[4]].toObject()[QStringLiteral("decl")].toString(),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Cells carry no reference attribute, so a reader places them by counting. Leaving out the
    // cell of an absent value would shift every later value in that row one column to the left.
    for (const QJsonValue &reference : read[QStringLiteral("refs")].toArray())
        EXPECT_TRUE(reference.isNull());

    const QJsonObject sheets = read[QStringLiteral("sheets")].toObject();
    const QJsonArray reg = sheets[QStringLiteral("Register")].toArray();
    ASSERT_EQ(reg.size(), 3);
    const QStringList columns = ComplianceReportExport::columns(rows);
    ASSERT_EQ(reg[0].toArray().size(), columns.size());
    for (int c = 0; c < columns.size(); ++c)
        EXPECT_EQ(reg[0][c][0].toString(), columns[c]);
    // Looks a cell up by column name and returns its value and Python type name as a pair. Row 0
    // is the header, so the data rows are 1 and 2.
    const auto at = [&](int row, const char *column) {
        return reg[row][static_cast<int>(columns.indexOf(QString::fromUtf8(column)))].toArray();
    };
    // Numbers are stored as numeric cells and keep their kind: 1250.5 reads as float and 7 as int.
    // The boolean is written as the text true.
    EXPECT_EQ(at(1, "amount")[0].toDouble(), 1250.5);
    EXPECT_EQ(at(1, "amount")[1].toString(), QStringLiteral("float"));
    EXPECT_EQ(at(1, "qty")[0].toInt(), 7);
    EXPECT_EQ(at(1, "qty")[1].toString(), QStringLiteral("int"));
    EXPECT_EQ(at(1, "paid")[0].toString(), QStringLiteral("true"));
    EXPECT_EQ(at(1, "note")[0].toString(), QStringLiteral("=HYPERLINK(\"x\")")); // no guard in XLSX
    EXPECT_EQ(at(1, "note")[1].toString(), QStringLiteral("str"));
    EXPECT_EQ(at(1, "extra")[0].toString(), QStringLiteral(R"({"b":1,"a":[2,3]})"));
    EXPECT_EQ(at(2, "amount")[0].toInt(), -5);
    EXPECT_EQ(at(2, "patient")[0].toString(), utf8("रमेश कुमार"));
    EXPECT_EQ(at(2, "gap")[0].toString(), QStringLiteral("a\"b,c\r\nd"));
    // A numeric cell cannot hold NaN, so it is written as text.
    EXPECT_EQ(at(2, "nan")[0].toString(), QStringLiteral("NaN"));
    EXPECT_EQ(at(2, "nan")[1].toString(), QStringLiteral("str"));
    EXPECT_EQ(at(2, "control")[0].toString(), QStringLiteral("belltab\tend<&>'"));
    // Either reading is accepted for a key the row does not have: no value at all or an empty
    // string.
    for (const char *absent : { "qty", "paid" })
        EXPECT_TRUE(at(2, absent)[0].isNull() || at(2, absent)[0].toString().isEmpty()) << absent;

    const QJsonArray info = sheets[QStringLiteral("Export info")].toArray();
    ASSERT_EQ(info.size(), 6);
    const char *const labels[] = { "Report", "Shop ID", "Period", "Records", "Generated", "Notice" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(info[i][0][0].toString(), utf8(labels[i]));
    EXPECT_EQ(info[0][1][0].toString(), utf8("Schedule H1 — register"));
    EXPECT_EQ(info[1][1][0].toString(), QStringLiteral("shop-a"));
    EXPECT_EQ(info[2][1][0].toString(), QStringLiteral("All Time"));
    // The count covers the data rows without the header, and is stored as a number, not as text.
    EXPECT_EQ(info[3][1][0].toInt(), 2);
    EXPECT_EQ(info[3][1][1].toString(), QStringLiteral("int"));
    EXPECT_EQ(info[4][1][0].toString(), QStringLiteral("2026-10-05T14:30:15.250"));
    EXPECT_EQ(info[5][1][0].toString(), ComplianceReportExport::workingRecordsNotice());
}

// Each text serves as both key and value, so the header and the body go through the same cleaning.
TEST_F(ComplianceExportTest, XlsxOfHostileTextStillOpens)
{
    if (pythonWithOpenpyxl().isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    // Built character by character because the first of the 32 control characters is NUL, which
    // would end a plain C string at once.
    std::string controls;
    for (char c = 0; c < 32; ++c)
        controls += c;
    // Of the control characters only tab, line feed and carriage return survive. The carriage
    // return has to be escaped, as an XML parser turns a raw one into a line feed. Bytes that are
    // not valid UTF-8 become one replacement character each, so the three bytes of an encoded
    // surrogate give three. U+FFFE and U+FFFF are valid UTF-8 but not allowed in XML, and are
    // dropped.
    const struct
    {
        std::string text;
        const char *reads; // as openpyxl gives it back
    } cases[] = {
        { controls + "end", "\t\n\rend" },
        { "broken \xff\xfe utf-8 \xc3", "broken \xef\xbf\xbd\xef\xbf\xbd utf-8 \xef\xbf\xbd" },
        { "surrogate \xed\xa0\x80 half", "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd half" },
        { "non\xef\xbf\xbe-char\xef\xbf\xbf", "non-char" },
        { "]]><![CDATA[</t></is></c>&amp;", "]]><![CDATA[</t></is></c>&amp;" },
        { "  leading and trailing  ", "  leading and trailing  " },
    };
    Rows rows;
    // The texts differ, so every case adds a column of its own and the values lie on the diagonal:
    // case i is read from column i of row i + 1.
    for (const auto &item : cases)
        rows.push_back(JsonMap { { item.text, item.text } });
    const QJsonObject read = runPython(QString::fromUtf8(kXlsxReader),
        ComplianceReportExport::xlsx(QStringLiteral("All Time"), rows, QStringLiteral("shop-a"), QStringLiteral("R")),
        QStringLiteral("xlsx"))
                                 .object();
    const QJsonArray sheet = read[QStringLiteral("sheets")][QStringLiteral("Register")].toArray();
    ASSERT_EQ(sheet.size(), static_cast<qsizetype>(std::size(cases)) + 1);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const QString expected = QString::fromUtf8(cases[i].reads);
        EXPECT_EQ(sheet[0][i][0].toString(), expected) << i; // the column name
        EXPECT_EQ(sheet[i + 1][i][0].toString(), expected) << i;
    }
}

TEST_F(ComplianceExportTest, XlsxOfNoRowsHasOneEmptyHeaderRow)
{
    if (pythonWithOpenpyxl().isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    const QJsonObject read = runPython(QString::fromUtf8(kXlsxReader),
        ComplianceReportExport::xlsx(QStringLiteral("All Time"), {}, QStringLiteral("shop-a"), QStringLiteral("R")),
        QStringLiteral("xlsx"))
                                 .object();
    // Counted in the sheet's XML, so that an empty row element is told apart from no row at all.
    const QJsonArray rows = read[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toInt(), 0); // no cells
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("1"));
    EXPECT_EQ(read[QStringLiteral("sheets")][QStringLiteral("Export info")][3][1][0].toInt(), 0);
}

TEST_F(ComplianceExportTest, JsonKeepsMemberOrderAndNestedKeyOrder)
{
    const Rows rows { parse(R"({"z":1,"a":{"y":2,"b":[1,{"q":1,"c":2}]},"m":null})"), parse(R"({"k":"₹ 5"})") };
    const QByteArray bytes = ComplianceReportExport::json(
        QStringLiteral("2026-10-01 to 2026-10-31"), QStringLiteral("h1-register"), rows, QStringLiteral("shop-a"));
    // The file starts directly with the brace, without the byte order mark of the CSV, and is
    // indented by two spaces.
    EXPECT_TRUE(bytes.startsWith("{\n  \"format\": \"tarvello-working-register/v1\",\n  \"report_id\""));
    // Parsing into the ordered type keeps the members in file order, so walking through them
    // checks how they were written.
    const JsonMap document = JsonMap::parse(bytes.toStdString());
    std::vector<std::string> keys;
    for (auto it = document.begin(); it != document.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "format", "report_id", "shop_id", "period", "generated_at", "notice", "record_count", "records" }));
    EXPECT_EQ(document["report_id"], "h1-register");
    EXPECT_EQ(document["shop_id"], "shop-a");
    EXPECT_EQ(document["period"], "2026-10-01 to 2026-10-31");
    EXPECT_EQ(document["generated_at"], "2026-10-05T14:30:15.250");
    EXPECT_EQ(document["notice"], ComplianceReportExport::workingRecordsNotice().toStdString());
    EXPECT_EQ(document["record_count"], 2);
    EXPECT_EQ(document["records"][0].dump(), rows[0].dump()); // ordered dump: key order kept
    // A null member is kept here, whereas the PDF leaves its line out.
    EXPECT_TRUE(document["records"][0]["m"].is_null());
    EXPECT_EQ(document["records"][1]["k"], "₹ 5");

    const JsonMap empty = JsonMap::parse(
        ComplianceReportExport::json(QStringLiteral("All Time"), QStringLiteral("r"), {}, QStringLiteral("s"))
            .toStdString());
    EXPECT_EQ(empty["record_count"], 0);
    EXPECT_TRUE(empty["records"].is_array() && empty["records"].empty());
}

// nlohmann's dump would write infinity as null without an error, so the exporter has to detect it.
// Broken UTF-8 must end in the same error type, so callers need to catch only one.
TEST_F(ComplianceExportTest, JsonRefusesValuesJsonCannotHold)
{
    Rows rows { parse(R"({"a":1})") };
    rows[0]["b"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(ComplianceReportExport::json({}, {}, rows, {}), ComplianceExportError);
    rows[0]["b"] = std::string("\xff\xfe broken");
    EXPECT_THROW(ComplianceReportExport::json({}, {}, rows, {}), ComplianceExportError);
}

// Rows for three pages, with a rupee sign, dashes and a Devanagari name.
Rows threePageRows()
{
    Rows rows;
    // Nine records of ten printed fields each fill three pages. The PDF tests expect exactly that
    // count, so adding records or fields here can break them.
    for (int i = 1; i <= 9; ++i) {
        JsonMap row = JsonMap::object();
        row["invoice_number"] = "INV-" + std::to_string(i);
        // Only the second record has a Devanagari name; it forces the second font into a document
        // that is otherwise Latin.
        row["patient_name"] = i == 2 ? "रमेश कुमार" : "Walk-in";
        // The first amount is "₹100 — paid", which the PDF must show as "INR 100 - paid".
        row["amount"] = "₹" + std::to_string(i * 100) + " — paid";
        row["quantity"] = i;
        row["empty"] = nullptr;
        for (int k = 0; k < 6; ++k)
            row["detail_" + std::to_string(k)] = "value " + std::to_string(k);
        rows.push_back(row);
    }
    return rows;
}

// Failing to write or load the file gives -1, which matches no expected count and so fails the
// calling test.
int qtPdfPageCount(const QByteArray &pdf)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("register.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(pdf);
    file.close();
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return -1;
    return document.pageCount();
}

TEST_F(ComplianceExportTest, PdfPagesCarryHeaderFooterAndPrintableText)
{
    const QByteArray pdf = ComplianceReportExport::pdf(
        QStringLiteral("All Time"), threePageRows(), QStringLiteral("shop-a"), utf8("Schedule H1 · register"));
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    // Qt Pdf and poppler each count the pages, so the result does not rest on one reader's
    // tolerance for a damaged file.
    EXPECT_EQ(qtPdfPageCount(pdf), 3);
    EXPECT_EQ(test::pdfPageCount(pdf), 3);
    // This is A4 in points.
    EXPECT_EQ(test::pdfPageSizes(pdf).value(0), QStringLiteral("595 x 842"));
    const QString all = test::flatText(pdf);
    EXPECT_TRUE(all.contains(QStringLiteral("Working register | Page 2 of 3"))) << all.toStdString();
    // Header and footer repeat on every page, and page 1 already names the total, so the number of
    // pages must be known before the first footer is final. The middle dot of the title comes out
    // as a slash.
    for (int page = 1; page <= 3; ++page) {
        const QString text = test::flatText(pdf, page, page);
        EXPECT_TRUE(text.contains(QStringLiteral("Working register | Page %1 of 3").arg(page))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Schedule H1 / register"))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Shop: shop-a | All Time | Records: 9"))) << page;
    }
    // The notice belongs to the first page alone; the second must not repeat it.
    EXPECT_TRUE(test::flatText(pdf, 1, 1).contains(QStringLiteral("Working records only.")));
    EXPECT_FALSE(test::flatText(pdf, 2, 2).contains(QStringLiteral("Working records only.")));
    EXPECT_TRUE(all.contains(QStringLiteral("INR 100 - paid")));
    EXPECT_FALSE(all.contains(QChar(0x20B9)));
    EXPECT_TRUE(all.contains(QStringLiteral("Record 9")));
    EXPECT_TRUE(all.contains(QStringLiteral("Field Saved value")));
    // This works because neither the title nor any value of these rows contains that word; keep it
    // so when changing them.
    EXPECT_FALSE(all.contains(QStringLiteral("empty"))); // null values get no line
    EXPECT_TRUE(all.contains(utf8("रमेश"))) << all.toStdString();
    // Every font is embedded: Noto Sans for Latin text, Noto Sans Devanagari for Hindi.
    const QString fonts = test::pdfFonts(pdf);
    // The hyphen matters: without it the name would also match NotoSansDevanagari, and a missing
    // Latin font would go unnoticed.
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSans-"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansDevanagari"))) << fonts.toStdString();
    test::savePdfScreenshot(pdf, QStringLiteral("compliance_register_pdf"));
}

// A register without rows still gives one complete page, and its header states zero records.
TEST_F(ComplianceExportTest, PdfOfNoRowsHasHeaderAndNoticeOnly)
{
    const QByteArray pdf = ComplianceReportExport::pdf(
        QStringLiteral("All Time"), {}, QStringLiteral("shop-a"), QStringLiteral("Empty"));
    EXPECT_EQ(test::pdfPageCount(pdf), 1);
    const QString text = test::flatText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Shop: shop-a | All Time | Records: 0")));
    EXPECT_TRUE(text.contains(QStringLiteral("Working records only.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Working register | Page 1 of 1")));
    // The header's "Records: 0" does not contain this text, so a match could only come from a
    // record heading.
    EXPECT_FALSE(text.contains(QStringLiteral("Record 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Saved value")));
    // Even an all-ASCII register is drawn in the shipped Noto Sans, embedded, not in a
    // built-in PDF font.
    const QString fonts = test::pdfFonts(pdf);
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSans-"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("Helvetica"))) << fonts.toStdString();
}

TEST_F(ComplianceExportTest, PdfIsBuiltOffTheUiThreadLikeOnIt)
{
    // The register viewer builds files on a worker thread.
    const Rows rows = threePageRows();
    QByteArray pdf;
    // The worker uses rows and pdf by reference. Both outlive it because of the join below, which
    // also makes the finished bytes visible to this thread without a lock.
    std::thread worker([&] {
        pdf = ComplianceReportExport::pdf(
            QStringLiteral("All Time"), rows, QStringLiteral("shop-a"), QStringLiteral("T"));
    });
    worker.join();
    EXPECT_EQ(test::pdfPageCount(pdf), 3);
    EXPECT_TRUE(test::flatText(pdf).contains(utf8("रमेश")));
}

// A single value of 900 words cannot fit on one page, so it has to be broken inside the value and
// not just between fields or records.
TEST_F(ComplianceExportTest, PdfSplitsAValueTallerThanAPageWithoutLosingText)
{
    std::string longValue;
    for (int i = 0; i < 900; ++i)
        longValue += "word" + std::to_string(i) + " ";
    const QByteArray pdf = ComplianceReportExport::pdf(QStringLiteral("All Time"),
        { JsonMap { { "note", longValue }, { "after", "tail-value" } } }, QStringLiteral("s"), QStringLiteral("T"));
    const int pages = test::pdfPageCount(pdf);
    // The exact count depends on font metrics, so only the need for a second page is fixed; the
    // footer check below uses whatever count was found.
    EXPECT_GE(pages, 2);
    const QString text = test::flatText(pdf);
    // Every word once, in order, across the page break.
    qsizetype at = 0;
    // Each search starts where the previous word ended, so a lost or reordered word is not found.
    // The second search, from just after the match, fails on a word that was drawn twice.
    for (int i = 0; i < 900; ++i) {
        // The space after the number keeps "word1 " from matching word10 or word100.
        const QString word = QStringLiteral("word%1 ").arg(i);
        const qsizetype found = text.indexOf(word, at);
        ASSERT_GE(found, at) << word.toStdString();
        EXPECT_EQ(text.indexOf(word, found + 1), -1) << word.toStdString();
        at = found + word.size();
    }
    // The field after the long value must still be drawn, and after its last word.
    EXPECT_GT(text.indexOf(QStringLiteral("tail-value")), at);
    // A single arg call fills both places, so this looks for the last page's footer, such as "Page
    // 3 of 3".
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    test::savePdfScreenshot(pdf, QStringLiteral("compliance_register_pdf_long_value_page2"), 2);
}

class SaveReportFileTest : public ComplianceExportTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: it resets the platform services and would throw away a
        // selector installed before it.
        ComplianceExportTest::SetUp();
        platform::setFileSelector(_selector);
        ASSERT_TRUE(_folder.isValid());
    }
    std::shared_ptr<FakeFileSelector> _selector = std::make_shared<FakeFileSelector>();
    QTemporaryDir _folder;
};

// No path stands for a cancelled dialog. The result is then false and not an exception, and the
// recorded title proves that the user was really asked.
TEST_F(SaveReportFileTest, CancelWritesNothing)
{
    _selector->setNextSave(std::nullopt);
    EXPECT_FALSE(ComplianceReportExport::saveReportFile("abc", QStringLiteral("r-1.csv"), QStringLiteral("text/csv")));
    EXPECT_EQ(_selector->titles(), QStringList { QStringLiteral("Save report") });
    EXPECT_TRUE(QDir(_folder.path()).isEmpty());
}

TEST_F(SaveReportFileTest, ReplacesAnExistingFileWholeAndLeavesNoTemporaryFile)
{
    const QString path = _folder.filePath(QStringLiteral("report"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is far longer than the new three bytes, so a save that wrote over it without
    // truncating would leave a tail of x behind.
    old.write(QByteArray(10000, 'x'));
    old.close();
    _selector->setNextSave(path);
    EXPECT_TRUE(
        ComplianceReportExport::saveReportFile("new", QStringLiteral("r.pdf"), QStringLiteral("application/pdf")));
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("new")); // the chosen path as is: no extension added
    // The folder must hold the report and nothing else; a leftover temporary file would show up in
    // this list.
    EXPECT_EQ(QDir(_folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("report") });
}

TEST_F(SaveReportFileTest, AnUnwritableFolderPassesItsError)
{
    // A regular file stands where the path needs a folder. This fails for every user, the
    // superuser included, so the test needs no skip.
    QFile blocker(_folder.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = _folder.filePath(QStringLiteral("not-a-folder/report.csv"));
    _selector->setNextSave(path);
    // EXPECT_THROW would check only the type; catching the error here allows its message to be
    // checked for the full path.
    try {
        ComplianceReportExport::saveReportFile("abc", QStringLiteral("r.csv"), QStringLiteral("text/csv"));
        ADD_FAILURE() << "expected an error";
    } catch (const ComplianceExportError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Could not save ") + path))
            << error.what();
    }
}

// The old file itself stays writable; only its folder refuses new entries. A save that fell back
// to writing in place would therefore succeed and overwrite the old content, so the expected error
// also rules out that fallback.
TEST_F(SaveReportFileTest, AFailedSaveKeepsTheOldFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind the superuser";
    const QString path = _folder.filePath(QStringLiteral("locked/report.csv"));
    ASSERT_TRUE(QDir(_folder.path()).mkdir(QStringLiteral("locked")));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // Read and execute rights keep the path reachable, while the missing write right stops a new
    // file from being created beside the old one.
    QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    _selector->setNextSave(path);
    EXPECT_THROW(ComplianceReportExport::saveReportFile("new", QStringLiteral("r.csv"), {}), ComplianceExportError);
    // The write right has to come back before the test ends, or the temporary folder could not be
    // deleted.
    QFile::setPermissions(
        QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("old contents"));
}

} // namespace
} // namespace tarvello
