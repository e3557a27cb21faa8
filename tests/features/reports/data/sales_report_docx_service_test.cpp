// The sales register document: the package read back by libzip, QXmlStreamReader and
// python-docx, its figures and marks, names and labels, escaping, and the export step over
// a real business database (settings, chunked item reads, the file and the share sheet).
#include "features/reports/data/sales_report_docx_service.h"

#include "core/database/database_rows.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "database_test_support.h"
#include "docx_package_reader.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace tarvello;
using tarvello::test::q;

namespace {

// A fixed generation time, passed in so that no test depends on the machine's clock. It has an
// afternoon hour on purpose of the heading check: 14:05 has to print as "02:05 PM".
const QDateTime kGenerated(QDate(2026, 2, 15), QTime(14, 5));

// Builds a bare invoice row. The method is a JsonMap rather than a string so that a caller can
// pass a null one, which stays in the row as a key with a null value. The customer name is the
// same for all rows unless the caller overwrites or erases it.
JsonMap invoice(const char *id, const char *number, double total, const JsonMap &method, const char *status,
    const char *date = "2026-02-10T11:00:00.000")
{
    JsonMap row = JsonMap::object();
    row["id"] = id;
    row["invoice_number"] = number;
    row["date"] = date;
    row["customer_name"] = "Asha";
    row["payment_method"] = method;
    row["status"] = status;
    row["total_amount"] = total;
    // Starts as an empty array, so callers can push items onto it straight away; a row left like
    // this is a sale without lines.
    row["items"] = JsonMap::array();
    return row;
}

// Builds an item row in which a null argument leaves the key out altogether instead of storing a
// null. That is how the tests reach the fallbacks for a missing name, quantity, unit or total.
// Only the unit price is written in every case.
JsonMap item(const JsonMap &name, const JsonMap &quantity, const JsonMap &unit, double price, const JsonMap &total)
{
    JsonMap row = JsonMap::object();
    if (!name.is_null())
        row["item_name_snapshot"] = name;
    if (!quantity.is_null())
        row["quantity"] = quantity;
    if (!unit.is_null())
        row["unit"] = unit;
    row["unit_price"] = price;
    if (!total.is_null())
        row["total"] = total;
    return row;
}

// The fixed sample: three sales (cash, UPI, no method), one cancelled, one draft, a
// fractional quantity, an item that lacks total, name and unit, and a customer whose name
// holds every XML special character and a control character.
std::vector<JsonMap> sample()
{
    // The rows run from the newest date to the oldest, and the register tests address table rows
    // by this order, so inserting or moving an invoice shifts the indexes they use.
    std::vector<JsonMap> rows;
    JsonMap first = invoice("a", "INV-001", 100, "Cash", "paid", "2026-02-14T09:15:00.000");
    // The hex escape ends at the space after it; a hex digit there would be read as part of the
    // escape. The control character has to vanish without leaving a gap, so the expected text has
    // a single space between 'Sai' and Traders.
    first["customer_name"] = q("R&D <Labs> \"Om\" 'Sai'\x01 Traders").toStdString();
    first["items"].push_back(item("Basmati Rice", 2.5, "kg", 40, 100));
    rows.push_back(first);
    JsonMap second = invoice("b", "INV-002", 200, "UPI", "paid", "2026-02-13T18:00:00.000");
    // Only the unit price of 200 is present. The register has to fill in the rest and print "Item
    // (1 pcs × ₹200.00 = ₹200.00)".
    second["items"].push_back(item(JsonMap(), JsonMap(), JsonMap(), 200, JsonMap()));
    rows.push_back(second);
    JsonMap third = invoice("c", "INV-003", 300, JsonMap(), "unpaid", "2026-02-12");
    // Removes the key itself, so the "Walk-in Customer" fallback is tested for an absent name.
    // This invoice also has a date without a time, a null payment method and no items, so one row
    // covers four fallbacks.
    third.erase("customer_name");
    rows.push_back(third);
    // The status has a capital letter where the others are in lower case, and it must still be
    // recognised. The invoice total of 999 differs from its item total of 150, which shows that
    // the total column takes the invoice's own amount.
    JsonMap cancelled = invoice("d", "INV-004", 999, "Card", "Cancelled", "2026-02-11T10:00:00.000");
    cancelled["items"].push_back(item("Sugar", 3.0, "kg", 50, 150));
    rows.push_back(cancelled);
    // The amount is far larger than the three real sales together, so a draft that slipped into a
    // figure would be plain to see.
    JsonMap draft = invoice("e", "INV-005", 5000, "Cash", "draft");
    draft["items"].push_back(item("Ghee", 1, "ltr", 5000, 5000));
    rows.push_back(draft);
    return rows;
}

// The phone number is passed with spaces around it, and the contact line must show it trimmed. The
// address is absent, so that line has to join phone and GSTIN with nothing between them.
QByteArray samplePackage(const QString &name = QStringLiteral("Blue Lotus & Co."))
{
    return SalesReportDocxService::buildDocx(name, QStringLiteral(" 98450 12345 "), std::nullopt,
        QStringLiteral("29ABCDE1234F1Z5"), sample(), QStringLiteral("This Month (01-Feb-2026 to 15-Feb-2026)"),
        kGenerated);
}

// Builds, unzips and parses the sample afresh for each test that asks. The check is an EXPECT
// because the ASSERT macros return without a value and cannot be used in a function that returns
// one; after a parse error the caller goes on with whatever was read.
test::DocxDocument sampleDocument()
{
    const test::DocxPackage package = test::unzipPackage(samplePackage());
    QString error;
    test::DocxDocument document = test::readDocument(package.entry(QStringLiteral("word/document.xml")), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return document;
}

TEST(SalesReportPackage, HoldsFiveWellFormedEntriesInPackageOrder)
{
    const test::DocxPackage package = test::unzipPackage(samplePackage());
    // Comparing the whole list fails on an extra, missing or moved entry alike. It also settles
    // that the lookups by name further down have something to find.
    EXPECT_EQ(package.names,
        QStringList({ QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
            QStringLiteral("word/_rels/document.xml.rels"), QStringLiteral("word/styles.xml"),
            QStringLiteral("word/document.xml") }));
    // The names and contents of the package are parallel lists, so one index serves both, and the
    // name labels a failure.
    for (qsizetype i = 0; i < package.names.size(); ++i) {
        const QByteArray &xml = package.contents.at(i);
        EXPECT_TRUE(xml.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"))
            << package.names.at(i).toStdString();
        EXPECT_EQ(test::xmlError(xml), QString()) << package.names.at(i).toStdString();
    }
    const QByteArray types = package.entry(QStringLiteral("[Content_Types].xml"));
    // Adjacent raw literals are joined by the compiler, so this looks for one unbroken run of
    // bytes. Attribute order and spacing therefore matter here, even though XML itself gives them
    // no meaning.
    EXPECT_TRUE(types.contains(R"(PartName="/word/document.xml" ContentType="application/)"
                               R"(vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")"));
    EXPECT_TRUE(types.contains(R"(PartName="/word/styles.xml")"));
    EXPECT_TRUE(
        package.entry(QStringLiteral("_rels/.rels"))
            .contains(R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
                      R"(Target="word/document.xml")"));
    EXPECT_TRUE(package.entry(QStringLiteral("word/_rels/document.xml.rels")).contains(R"(Target="styles.xml")"));
    const QByteArray styles = package.entry(QStringLiteral("word/styles.xml"));
    EXPECT_TRUE(styles.contains(R"(<w:rFonts w:ascii="Calibri" w:hAnsi="Calibri" w:cs="Calibri"/>)"));
    // Word sizes are in half-points, so 21 stands for 10.5 pt. The second element sets the same
    // size for complex scripts.
    EXPECT_TRUE(styles.contains(R"(<w:sz w:val="21"/><w:szCs w:val="21"/>)"));
    // The space at the end matters: without it the search would also match the root element,
    // w:styles.
    EXPECT_FALSE(styles.contains("w:style "));
}

TEST(SalesReportPackage, HeadingBlocksPeriodAndPage)
{
    const test::DocxDocument document = sampleDocument();
    // An ASSERT, because the lines below index up to 5 and QList::at needs an index within the
    // list.
    ASSERT_EQ(document.paragraphs.size(), 6);
    const test::DocxParagraph &heading = document.paragraphs.at(0);
    EXPECT_EQ(heading.text, QStringLiteral("Blue Lotus & Co."));
    // Half-points again: 44 is a 22 pt heading.
    EXPECT_EQ(heading.size, 44);
    EXPECT_EQ(heading.colour, QStringLiteral("005C48"));
    EXPECT_TRUE(heading.bold);
    EXPECT_TRUE(heading.preserve);
    EXPECT_EQ(heading.align, QStringLiteral("center"));
    EXPECT_EQ(document.paragraphs.at(1).text, q("Phone: 98450 12345  •  GSTIN: 29ABCDE1234F1Z5"));
    // The reader's default of -1 remains when no spacing before is stated, which keeps that case
    // apart from a stated 0. The value after is in twentieths of a point, so 60 is 3 pt.
    EXPECT_EQ(document.paragraphs.at(1).before, -1);
    EXPECT_EQ(document.paragraphs.at(1).after, 60);
    EXPECT_EQ(document.paragraphs.at(2).text, QStringLiteral("SALES & INVOICES DETAILED REGISTER"));
    // The fixed title is expected without the preserve mark, whereas the business name above,
    // which comes from the caller, must have it.
    EXPECT_FALSE(document.paragraphs.at(2).preserve);
    EXPECT_EQ(document.paragraphs.at(3).text,
        QStringLiteral(
            "Report Period: This Month (01-Feb-2026 to 15-Feb-2026)   |   Generated: 15 Feb 2026, 02:05 PM"));
    EXPECT_TRUE(document.paragraphs.at(3).italic);
    EXPECT_EQ(document.paragraphs.at(4).text, QStringLiteral("Detailed Invoices & Products Register"));
    // An empty alignment is the reader's default: this heading states none, unlike the centred
    // business name.
    EXPECT_EQ(document.paragraphs.at(4).align, QString());
    EXPECT_EQ(document.paragraphs.at(5).text,
        q("--- End of Sales & Invoices Register • Generated securely via Rurireva VAR & Accounting ---"));
    // Page measures are in twentieths of a point, 1440 to the inch: 12240 by 15840 is 8.5 by 11
    // inches, and the margins of 1080 are 0.75 inch.
    EXPECT_EQ(document.pageSize, QStringLiteral("12240x15840"));
    EXPECT_EQ(document.margins, QStringLiteral("1080 1080 1080 1080 720 720 0"));
}

TEST(SalesReportPackage, SummaryCountsSalesOnly)
{
    const test::DocxDocument document = sampleDocument();
    ASSERT_EQ(document.tables.size(), 2);
    const test::DocxTable &summary = document.tables.at(0);
    // The table width and the cell widths use one scale: the four cells of 1250 checked below add
    // up to this 5000.
    EXPECT_EQ(summary.width, 5000);
    EXPECT_EQ(summary.borders,
        QStringList({ QStringLiteral("top single 6 005C48 0"), QStringLiteral("left single 6 005C48 0"),
            QStringLiteral("bottom single 6 005C48 0"), QStringLiteral("right single 6 005C48 0"),
            QStringLiteral("insideH single 4 E2E8F0 0"), QStringLiteral("insideV single 4 E2E8F0 0") }));
    ASSERT_EQ(summary.rows.size(), 1);
    const QList<test::DocxCell> &cells = summary.rows.at(0).cells;
    ASSERT_EQ(cells.size(), 4);
    // The cancelled 999 and the draft 5000 count nowhere; 2.5 kg counts 2 units and the
    // item without a quantity 1.
    EXPECT_EQ(cells.at(0).text(), q("TOTAL REVENUE\n₹600.00"));
    EXPECT_EQ(cells.at(1).text(), QStringLiteral("TOTAL BILLS\n3 Invoices"));
    EXPECT_EQ(cells.at(2).text(), QStringLiteral("ITEMS SOLD\n3 Units"));
    // The average is 600 / 3 = 200. Cash is 400 because the sale of 300 without a payment method
    // is counted with the cash sale of 100; the UPI sale makes up the 200 online. The two parts
    // have to add up to the revenue.
    EXPECT_EQ(cells.at(3).text(), q("AVG TICKET / COLLECTION\n₹200.00\nCash: ₹400.00 | Online: ₹200.00"));
    EXPECT_EQ(cells.at(0).fill, QStringLiteral("F0FDF4"));
    EXPECT_EQ(cells.at(2).fill, QStringLiteral("F8FAFC"));
    for (const test::DocxCell &cell : cells)
        EXPECT_EQ(cell.width, 1250);
    EXPECT_EQ(cells.at(0).paragraphs.at(1).colour, QStringLiteral("065F46"));
    // The fourth cell has three paragraphs where the others have two: label, average, and the cash
    // and online split at index 2, which is set smaller and not bold.
    EXPECT_EQ(cells.at(3).paragraphs.at(1).size, 22);
    EXPECT_EQ(cells.at(3).paragraphs.at(1).after, 20);
    EXPECT_FALSE(cells.at(3).paragraphs.at(2).bold);
    EXPECT_EQ(cells.at(3).paragraphs.at(2).size, 16);
}

TEST(SalesReportPackage, RegisterRowsMarksAndGrandTotal)
{
    const test::DocxDocument document = sampleDocument();
    ASSERT_EQ(document.tables.size(), 2);
    const test::DocxTable &reg = document.tables.at(1);
    // The borders come in the order written, as in the summary table: top, left, bottom, right,
    // insideH, insideV. Index 1 is therefore the left edge and index 5 the inner vertical line.
    EXPECT_EQ(reg.borders.at(1), QStringLiteral("left single 4 CBD5E1 0"));
    EXPECT_EQ(reg.borders.at(5), QStringLiteral("insideV single 4 CBD5E1 0"));
    // Header, four invoices (the draft left out), the total row.
    ASSERT_EQ(reg.rows.size(), 6);
    const test::DocxRow &header = reg.rows.at(0);
    EXPECT_TRUE(header.header);
    QStringList headings;
    QList<int> widths;
    // Gathers texts and widths so that each can be compared as one list, which also fixes the
    // number of columns at six.
    for (const test::DocxCell &cell : header.cells) {
        headings.append(cell.text());
        widths.append(cell.width);
        EXPECT_EQ(cell.fill, QStringLiteral("005C48"));
        EXPECT_EQ(cell.paragraphs.at(0).colour, QStringLiteral("FFFFFF"));
    }
    EXPECT_EQ(headings,
        QStringList({ QStringLiteral("Date"), QStringLiteral("Invoice #"), QStringLiteral("Customer"),
            q("Items Sold (Qty × Rate = Line Total)"), QStringLiteral("Mode"), q("Total (₹)") }));
    // The widths add up to 5000, the same full width as the summary's cells. Changing one column
    // means taking the difference from another.
    EXPECT_EQ(widths, QList<int>({ 600, 750, 950, 1600, 450, 650 }));

    const test::DocxRow &first = reg.rows.at(1);
    ASSERT_EQ(first.cells.size(), 6);
    EXPECT_EQ(first.cells.at(0).text(), QStringLiteral("14-Feb-2026"));
    EXPECT_EQ(first.cells.at(2).text(), q("R&D <Labs> \"Om\" 'Sai' Traders"));
    EXPECT_EQ(first.cells.at(3).text(), q("• Basmati Rice (2.5 kg × ₹40.00 = ₹100.00)"));
    EXPECT_EQ(first.cells.at(5).text(), q("₹100.00"));
    EXPECT_EQ(first.cells.at(0).fill, QStringLiteral("FFFFFF"));
    // Zero is the reader's default for a cell that states no width; of the register's rows, the
    // header carries the column widths.
    EXPECT_EQ(first.cells.at(0).width, 0);

    const test::DocxRow &second = reg.rows.at(2);
    // The fills alternate: white for the first invoice, this light grey for the second.
    EXPECT_EQ(second.cells.at(0).fill, QStringLiteral("F8FAFC"));
    EXPECT_EQ(second.cells.at(3).text(), q("• Item (1 pcs × ₹200.00 = ₹200.00)"));
    EXPECT_EQ(second.cells.at(4).text(), QStringLiteral("UPI"));

    const test::DocxRow &third = reg.rows.at(3);
    EXPECT_EQ(third.cells.at(0).text(), QStringLiteral("12-Feb-2026"));
    EXPECT_EQ(third.cells.at(2).text(), QStringLiteral("Walk-in Customer"));
    EXPECT_EQ(third.cells.at(3).text(), QStringLiteral("General Counter Sale"));
    EXPECT_TRUE(third.cells.at(3).paragraphs.at(0).italic);
    EXPECT_EQ(third.cells.at(3).paragraphs.at(0).colour, QStringLiteral("94A3B8"));
    // The missing method prints as Cash, in line with the summary, which counts this sale in its
    // cash figure.
    EXPECT_EQ(third.cells.at(4).text(), QStringLiteral("Cash"));

    const test::DocxRow &cancelled = reg.rows.at(4);
    // A cancelled invoice stays in the list with a mark and its full amount, but the amount is
    // greyed and left out of the totals. The row of a paid invoice is checked below for the normal
    // colour.
    EXPECT_EQ(cancelled.cells.at(1).text(), QStringLiteral("INV-004 [CANCELLED]"));
    EXPECT_EQ(cancelled.cells.at(1).paragraphs.at(0).colour, QStringLiteral("DC2626"));
    EXPECT_EQ(cancelled.cells.at(3).text(), q("• Sugar (3 kg × ₹50.00 = ₹150.00)"));
    EXPECT_EQ(cancelled.cells.at(5).text(), q("₹999.00"));
    EXPECT_EQ(cancelled.cells.at(5).paragraphs.at(0).colour, QStringLiteral("94A3B8"));
    EXPECT_EQ(reg.rows.at(1).cells.at(5).paragraphs.at(0).colour, QStringLiteral("0F172A"));

    const test::DocxRow &total = reg.rows.at(5);
    // The row has two cells, but the first spans five columns, so together they still cover the
    // six columns of the header.
    ASSERT_EQ(total.cells.size(), 2);
    EXPECT_EQ(total.cells.at(0).span, 5);
    // The label ends in a space, and the comparison is exact, so trimming it would fail here and
    // in the python-docx test.
    EXPECT_EQ(total.cells.at(0).text(), QStringLiteral("GRAND TOTAL (3 Invoices): "));
    EXPECT_EQ(total.cells.at(1).text(), q("₹600.00"));
    EXPECT_EQ(total.cells.at(1).fill, QStringLiteral("DCFCE7"));
    EXPECT_EQ(total.cells.at(1).paragraphs.at(0).align, QStringLiteral("right"));
}

// The system's Python, where Debian installs python3-docx (a python3 earlier on the path
// may be another installation without it).
QString debianPython()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    // Without the system's own interpreter, the bare name leaves the choice to the search path.
    return QFileInfo::exists(system) ? system : QStringLiteral("python3");
}

// Reads the same package with a library that shares no code with the writer or the test reader, so
// a misreading common to those two would still show up here.
TEST(SalesReportPackage, PythonDocxReadsBothTables)
{
    QProcess probe;
    probe.start(debianPython(), { QStringLiteral("-c"), QStringLiteral("import docx") });
    // The first condition also holds when the process could not be started at all, so a machine
    // without Python skips the test instead of failing it.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-docx is not installed (scripts/install-deps.sh installs it)";
    // Removes itself and the written package at the end of the test, whether or not an ASSERT
    // leaves early.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("register.docx"));
    test::writeFile(path, samplePackage());
    QProcess reader;
    reader.start(
        debianPython(), { test::testDataPath(QStringLiteral("features/reports/data/read_docx_tables.py")), path });
    ASSERT_TRUE(reader.waitForFinished(60000));
    // The script's error output is added to the failure, since a Python traceback says more than
    // the exit code.
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    const QJsonArray paragraphs = read.value(QStringLiteral("paragraphs")).toArray();
    ASSERT_FALSE(paragraphs.isEmpty());
    EXPECT_EQ(paragraphs.at(0).toString(), QStringLiteral("Blue Lotus & Co."));
    const QJsonArray tables = read.value(QStringLiteral("tables")).toArray();
    ASSERT_EQ(tables.size(), 2);
    // The JSON nests tables, rows and cell texts, so this is the first row of the first table.
    const QJsonArray summary = tables.at(0).toArray().at(0).toArray();
    ASSERT_EQ(summary.size(), 4);
    EXPECT_EQ(summary.at(0).toString(), q("TOTAL REVENUE\n₹600.00"));
    EXPECT_EQ(summary.at(3).toString(), q("AVG TICKET / COLLECTION\n₹200.00\nCash: ₹400.00 | Online: ₹200.00"));
    const QJsonArray rows = tables.at(1).toArray();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.at(1).toArray().at(2).toString(), q("R&D <Labs> \"Om\" 'Sai' Traders"));
    EXPECT_EQ(rows.at(3).toArray().at(3).toString(), QStringLiteral("General Counter Sale"));
    EXPECT_EQ(rows.at(4).toArray().at(1).toString(), QStringLiteral("INV-004 [CANCELLED]"));
    EXPECT_EQ(rows.at(5).toArray().at(0).toString(), QStringLiteral("GRAND TOTAL (3 Invoices): "));
    // The total is expected at index 1, so the script has to give the label cell once, although it
    // spans five columns.
    EXPECT_EQ(rows.at(5).toArray().at(1).toString(), q("₹600.00"));
}

// One sale of one unit counts in the singular; two of each in the plural.
TEST(SalesReportPackage, CountsOfOneReadInTheSingular)
{
    struct Case
    {
        int bills;
        const char *invoices;
        const char *units;
    };
    // The number of bills drives both counts: each sale holds one unit, so one bill gives "1
    // Invoice" and "1 Unit", and two give both plurals.
    for (const Case &c : { Case { 1, "1 Invoice", "1 Unit" }, Case { 2, "2 Invoices", "2 Units" } }) {
        // Adds the bill count to each failure message, since both cases run through the same
        // lines.
        SCOPED_TRACE(c.bills);
        std::vector<JsonMap> rows;
        for (int i = 0; i < c.bills; ++i) {
            const std::string id = std::to_string(i);
            // The temporary behind the joined number lives until the end of this statement, which
            // is long enough because invoice() stores its own copy of the text in the row.
            JsonMap sale = invoice(id.c_str(), ("INV-" + id).c_str(), 40, "Cash", "paid");
            sale["items"].push_back(item("Salt", 1, "pc", 40, 40));
            rows.push_back(sale);
        }
        const test::DocxPackage package = test::unzipPackage(SalesReportDocxService::buildDocx(QStringLiteral("Shop"),
            std::nullopt, std::nullopt, std::nullopt, rows, QStringLiteral("All Time"), kGenerated));
        QString error;
        const test::DocxDocument document
            = test::readDocument(package.entry(QStringLiteral("word/document.xml")), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QList<test::DocxCell> &figures = document.tables.at(0).rows.at(0).cells;
        EXPECT_EQ(figures.at(1).text(), QStringLiteral("TOTAL BILLS\n") + QLatin1String(c.invoices));
        EXPECT_EQ(figures.at(2).text(), QStringLiteral("ITEMS SOLD\n") + QLatin1String(c.units));
        const test::DocxTable &reg = document.tables.at(1);
        // The grand total words its count separately from the summary, so the singular is checked
        // there too.
        EXPECT_EQ(reg.rows.last().cells.at(0).text(),
            QStringLiteral("GRAND TOTAL (") + QLatin1String(c.invoices) + QStringLiteral("): "));
    }
}

// With no sales at all the document must keep its full structure: five entries, both tables, and
// the header and total rows of the register.
TEST(SalesReportPackage, AnEmptyListStillGivesAValidDocument)
{
    const QByteArray bytes = SalesReportDocxService::buildDocx(SalesReportDocxService::defaultBusinessName(),
        std::nullopt, std::nullopt, std::nullopt, {}, QStringLiteral("All Time"), kGenerated);
    const test::DocxPackage package = test::unzipPackage(bytes);
    ASSERT_EQ(package.names.size(), 5);
    QString error;
    const test::DocxDocument document = test::readDocument(package.entry(QStringLiteral("word/document.xml")), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(document.paragraphs.at(0).text, QStringLiteral("My Business Store"));
    EXPECT_EQ(document.paragraphs.at(1).text, QStringLiteral("Powered by Rurireva VAR & Accounting"));
    // Compares only the start, leaving out the generation time, which the heading test already
    // checks.
    EXPECT_TRUE(document.paragraphs.at(3).text.startsWith(QStringLiteral("Report Period: All Time   |   ")));
    const QList<test::DocxCell> &figures = document.tables.at(0).rows.at(0).cells;
    EXPECT_EQ(figures.at(0).text(), q("TOTAL REVENUE\n₹0.00"));
    EXPECT_EQ(figures.at(1).text(), QStringLiteral("TOTAL BILLS\n0 Invoices"));
    // The average would be 0 / 0 here; it has to print as ₹0.00.
    EXPECT_EQ(figures.at(3).text(), q("AVG TICKET / COLLECTION\n₹0.00\nCash: ₹0.00 | Online: ₹0.00"));
    const test::DocxTable &reg = document.tables.at(1);
    ASSERT_EQ(reg.rows.size(), 2);
    EXPECT_EQ(reg.rows.at(1).cells.at(0).text(), QStringLiteral("GRAND TOTAL (0 Invoices): "));
    EXPECT_EQ(reg.rows.at(1).cells.at(1).text(), q("₹0.00"));
}

TEST(SalesReportPackage, ContactLineTakesWhatIsStored)
{
    struct Case
    {
        std::optional<QString> phone, address, gstin;
        const char *expected;
    };
    // An absent value, a null string and one of blanks only must all count as not stored. The
    // fallback line appears when none of the three is left, and the separator stands only between
    // parts that are present.
    const Case cases[] = {
        { std::nullopt, std::nullopt, std::nullopt, "Powered by Rurireva VAR & Accounting" },
        { QStringLiteral("  "), QString(), QStringLiteral(" 29ABCDE1234F1Z5 "), "GSTIN: 29ABCDE1234F1Z5" },
        { QStringLiteral("98450"), QStringLiteral("MG Road, Pune"), QStringLiteral("27AAA"),
            "Phone: 98450  •  Address: MG Road, Pune  •  GSTIN: 27AAA" },
    };
    for (const Case &c : cases) {
        // Works on the XML before it is zipped, which is enough for looking at one paragraph.
        const QString xml = SalesReportDocxService::buildDocumentXml(
            QStringLiteral("Shop"), c.phone, c.address, c.gstin, {}, QStringLiteral("All Time"), kGenerated);
        const test::DocxDocument document = test::readDocument(xml.toUtf8());
        EXPECT_EQ(document.paragraphs.at(1).text, q(c.expected));
    }
}

TEST(SalesReportText, EscapingKeepsTheXmlWellFormed)
{
    struct Case
    {
        QString in;
        const char *out;
    };
    // Input is plain text, so an existing "&amp;" is escaped once more and not taken as already
    // escaped. Tab, line feed and carriage return are kept; other control characters, U+FFFE and
    // U+FFFF are dropped. A surrogate pair such as the emoji survives, while the two halves around
    // the x in the last case are unpaired and go. The odd characters are added one by one because
    // a NUL would end a literal.
    const Case cases[] = {
        { q("A & B"), "A &amp; B" },
        { q("<b>\"x\"</b> 'y'"), "&lt;b&gt;&quot;x&quot;&lt;/b&gt; &apos;y&apos;" },
        { q("&amp;"), "&amp;amp;" },
        { q("tab\tline\ncr\r"), "tab\tline\ncr\r" },
        { QStringLiteral("a") + QChar(0x01) + QChar(0x1F) + QChar(0) + QChar(0x0B) + QChar(0xFFFE) + QChar(0xFFFF)
                + QStringLiteral("z"),
            "az" },
        { q("Café ₹ 😀"), "Café ₹ 😀" },
        { QString(QChar(0xD83D)) + QStringLiteral("x") + QChar(0xDE00), "x" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SalesReportDocxService::esc(c.in), q(c.out)) << c.out;

    // Every character a name may hold leaves a document that parses.
    QString name;
    // Runs over all 128 ASCII codes, NUL included, so the specials and the control characters meet
    // in one string.
    for (char16_t u = 0; u < 0x80; ++u)
        name += QChar(u);
    name += QChar(0xFFFE);
    // The same string goes into every text argument, so a place that forgets to escape breaks the
    // parse. The check is on well-formedness only; the exact output is covered by the cases above.
    const QString xml = SalesReportDocxService::buildDocumentXml(name, name, name, name, {}, name, kGenerated);
    EXPECT_EQ(test::xmlError(xml.toUtf8()), QString());
}

TEST(SalesReportText, InvoiceDatesAndQuantities)
{
    struct DateCase
    {
        JsonMap value;
        const char *expected;
    };
    // The date part is what stands before a T or a space. If it cannot be read as a date it is
    // shown as it is: "yesterdayTnoon" gives "yesterday", and "05/03/2025", which has neither
    // mark, stays whole. A null value gives a dash.
    const DateCase dates[] = {
        { "2025-03-05T14:07:00.000", "05-Mar-2025" },
        { "2025-03-05", "05-Mar-2025" },
        { "2025-03-05 14:07:00", "05-Mar-2025" },
        { "2025-12-31T23:59:59", "31-Dec-2025" },
        { "yesterdayTnoon", "yesterday" },
        { "05/03/2025", "05/03/2025" },
        { JsonMap(), "-" },
    };
    for (const DateCase &c : dates)
        EXPECT_EQ(SalesReportDocxService::formatInvoiceDate(c.value), q(c.expected)) << c.expected;

    // Quantities print in their shortest plain form: no ".0" on whole numbers, no rounding of
    // 1.125, no digits of binary noise on 0.1, and no exponent for 250000.
    EXPECT_EQ(SalesReportDocxService::formatQuantity(3.0), QStringLiteral("3"));
    EXPECT_EQ(SalesReportDocxService::formatQuantity(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(SalesReportDocxService::formatQuantity(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(SalesReportDocxService::formatQuantity(1.125), QStringLiteral("1.125"));
    EXPECT_EQ(SalesReportDocxService::formatQuantity(250000.0), QStringLiteral("250000"));
}

TEST(SalesReportText, FileNamesAndPeriodLabels)
{
    // The 45 seconds must not appear: names go down to the minute, so this becomes 20260215_0907.
    const QDateTime at(QDate(2026, 2, 15), QTime(9, 7, 45));
    EXPECT_EQ(SalesReportDocxService::fileNameFor(SalesReportDocxService::defaultBusinessName(), at),
        QStringLiteral("SalesReport_My_Business_Store_20260215_0907.docx"));
    // Each replaced character gives its own underscore. The space, ampersand and space make three;
    // the dot at the end makes one, which then stands beside the separator before the date.
    EXPECT_EQ(SalesReportDocxService::fileNameFor(QStringLiteral("Blue Lotus & Co."), at),
        QStringLiteral("SalesReport_Blue_Lotus___Co__20260215_0907.docx"));
    // The emoji is two UTF-16 units and so gives two underscores.
    EXPECT_EQ(SalesReportDocxService::fileNameFor(q("A😀B"), at), QStringLiteral("SalesReport_A__B_20260215_0907.docx"));
    // Dots and slashes are replaced too, so the result is a single file name without folders. The
    // seven underscores are the separator and the six characters of "../../".
    EXPECT_EQ(SalesReportDocxService::fileNameFor(q("../../etc/x"), at),
        QStringLiteral("SalesReport_______etc_x_20260215_0907.docx"));

    EXPECT_EQ(SalesReportDocxService::composePeriodLabel(QStringLiteral("All Time"), std::nullopt, std::nullopt),
        QStringLiteral("All Time"));
    // The dates are added only when both ends are known; with a start alone the label stands by
    // itself.
    EXPECT_EQ(SalesReportDocxService::composePeriodLabel(
                  QStringLiteral("Custom Period"), QDateTime(QDate(2026, 1, 5), QTime(0, 0)), std::nullopt),
        QStringLiteral("Custom Period"));
    EXPECT_EQ(SalesReportDocxService::composePeriodLabel(QStringLiteral("Financial Year 2025-2026"),
                  QDateTime(QDate(2025, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 2, 15), QTime(14, 0))),
        QStringLiteral("Financial Year 2025-2026 (01-Apr-2025 to 15-Feb-2026)"));
}

// A share sheet that keeps the text it was handed with the files.
class RecordingSharing final : public SharingService
{
public:
    bool shareText(const QString &text, const QString &) override
    {
        texts.append(text);
        return true;
    }
    bool shareFiles(const QStringList &paths, const QString &text) override
    {
        // Appends each path to one flat list, while the texts gain one entry per call. Comparing
        // both lists therefore shows how many times sharing was asked for and with which files.
        files.append(paths);
        texts.append(text);
        return true;
    }
    QStringList files, texts;
};

// The export step over a real business database.
class SalesReportExportTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the clock, the temporary paths and the database used
        // below come from it.
        DatabaseTest::SetUp();
        // This time shows up in the expected results as 1842 in file names and as "06:42 PM" in
        // the heading.
        clock->set(QDateTime(QDate(2026, 2, 15), QTime(18, 42)));
        sharing = std::make_shared<RecordingSharing>();
        platform::setSharing(sharing);
        tempFolder = tempPath(QStringLiteral("tmp"));
        QDir().mkpath(tempFolder);
        // The old value is read before it is overwritten, so that TearDown can put it back; the
        // same goes for HOME and XDG_CONFIG_HOME below.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tempFolder.toUtf8());
        // The user's folders are the test's own.
        home = tempPath(QStringLiteral("home"));
        documents = home + QStringLiteral("/Documents");
        QDir().mkpath(documents);
        oldHome = qgetenv("HOME");
        // On Linux, Qt finds the Documents folder through user-dirs.dirs in the configuration
        // folder and otherwise under HOME. Both variables are redirected, or a developer's own
        // setting could send the reports to their real folder.
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        // store() writes items that refer to product p1 without adding such a product, which
        // enforced foreign keys could reject.
        db()->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    void TearDown() override
    {
        qputenv("TMPDIR", oldTmp);
        qputenv("HOME", oldHome);
        // qgetenv gives an empty value for a variable that was not set, so an empty one is removed
        // again and not left behind as an empty setting.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        DatabaseTest::TearDown();
    }
    // Stores an invoice with `lines` items and returns its row as getInvoices gives it.
    void store(int index, int lines, const char *status = "paid")
    {
        JsonMap row = JsonMap::object();
        row["id"] = QStringLiteral("inv-%1").arg(index).toStdString();
        // Pads the index to five digits, so 1 becomes INV-00001.
        row["invoice_number"] = QStringLiteral("INV-%1").arg(index, 5, 10, QLatin1Char('0')).toStdString();
        // Later invoices are newer, so the newest-first order is fixed.
        const QString date = QDateTime(QDate(2026, 2, 1), QTime(8, 0)).addSecs(index * 60).toString(Qt::ISODate);
        // Each index is one minute after the one before. The largest used here, 1806, falls on 2
        // February at 14:06, so the dates keep rising across midnight.
        row["date"] = date.toStdString();
        row["status"] = status;
        row["payment_method"] = "Cash";
        // Matches the items stored below at 10 each; an invoice without lines has a total of 0.
        row["total_amount"] = 10.0 * lines;
        row["created_at"] = date.toStdString();
        row["user_id"] = DatabaseHelper::_currentUserId().toStdString();
        db::insertRow(*db(), QStringLiteral("invoices"), row);
        for (int line = 0; line < lines; ++line) {
            JsonMap item = JsonMap::object();
            // Holds both the invoice and the line number, so ids stay unique across invoices.
            item["id"] = QStringLiteral("it-%1-%2").arg(index).arg(line).toStdString();
            item["invoice_id"] = row["id"];
            item["product_id"] = "p1";
            item["item_name_snapshot"] = QStringLiteral("Item %1.%2").arg(index).arg(line).toStdString();
            item["quantity"] = 1;
            item["unit_price"] = 10.0;
            item["total"] = 10.0;
            db::insertRow(*db(), QStringLiteral("invoice_items"), item);
        }
    }
    // Reads a report back from disk, so the tests see what was really saved. It uses EXPECT for
    // the same reason as sampleDocument().
    test::DocxDocument documentAt(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const test::DocxPackage package = test::unzipPackage(file.readAll());
        QString error;
        test::DocxDocument document = test::readDocument(package.entry(QStringLiteral("word/document.xml")), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return document;
    }

    // Shared with the platform layer, so a test can look at what was recorded after the export has
    // run.
    std::shared_ptr<RecordingSharing> sharing;
    QString tempFolder;
    QString home;
    QString documents;
    QByteArray oldTmp;
    QByteArray oldHome;
    QByteArray oldConfig;
};

TEST_F(SalesReportExportTest, WritesTheFileIntoTheUsersDocumentsForTheOwnerOnlyAndShowsIt)
{
    helper().saveSetting(QStringLiteral("businessName"), QStringLiteral("Blue Lotus & Co."));
    // Stored with spaces around it; the contact line has to show it trimmed.
    helper().saveSetting(QStringLiteral("businessGstin"), QStringLiteral(" 27AAA "));
    store(1, 2);
    store(2, 0);
    const SalesReportFile file = SalesReportDocxService::generateAndDownloadReport(
        helper().getInvoices(), QStringLiteral("This Month"), QDateTime(QDate(2026, 2, 1), QTime(0, 0)), clock->now());
    EXPECT_EQ(file.fileName, QStringLiteral("SalesReport_Blue_Lotus___Co__20260215_1842.docx"));
    // Not the temporary folder, which others may read and the system empties.
    EXPECT_EQ(file.path, documents + QLatin1Char('/') + file.fileName);
    EXPECT_TRUE(QDir(tempFolder).entryList(QDir::Files).isEmpty());
    // Qt reports the user bits next to the owner bits when the current user owns the file. The
    // comparison is exact, so any right for the group or others fails it.
    EXPECT_EQ(QFile::permissions(file.path),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "mode 0600";
    EXPECT_EQ(sharing->files, QStringList({ file.path }));
    // One entry that is empty: the sheet was opened once, and no text went with the file.
    EXPECT_EQ(sharing->texts, QStringList({ QString() })) << "no text for the clipboard";

    const test::DocxDocument document = documentAt(file.path);
    EXPECT_EQ(document.paragraphs.at(0).text, QStringLiteral("Blue Lotus & Co."));
    EXPECT_EQ(document.paragraphs.at(1).text, QStringLiteral("GSTIN: 27AAA"));
    EXPECT_TRUE(document.paragraphs.at(3).text.startsWith(QStringLiteral(
        "Report Period: This Month (01-Feb-2026 to 15-Feb-2026)   |   Generated: 15 Feb 2026, 06:42 PM")));
    const test::DocxTable &reg = document.tables.at(1);
    // Header, two invoices and the total row.
    ASSERT_EQ(reg.rows.size(), 4);
    EXPECT_EQ(reg.rows.at(1).cells.at(3).text(), QStringLiteral("General Counter Sale")); // newest first: inv-2
    // Each item is a paragraph of its own in the cell, and the reader joins them with a line feed.
    EXPECT_EQ(reg.rows.at(2).cells.at(3).text(),
        q("• Item 1.0 (1 pcs × ₹10.00 = ₹10.00)\n• Item 1.1 (1 pcs × ₹10.00 = ₹10.00)"));
}

TEST_F(SalesReportExportTest, AChosenFileGetsTheRegisterForTheOwnerOnlyAndTheNameIsSuggested)
{
    helper().saveSetting(QStringLiteral("businessName"), QStringLiteral("Blue Lotus"));
    // The suggestion uses the stored business name and the test's clock, the same parts as a name
    // the export makes itself.
    EXPECT_EQ(suggestedDocxFileName(), QStringLiteral("SalesReport_Blue_Lotus_20260215_1842.docx"));
    store(1, 1);
    const QString chosen = QDir(tempFolder).filePath(QStringLiteral("march register.docx"));
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file of that name");
    old.close();
    // The older file is made readable by others, so the test shows that both its content and its
    // rights give way to those of the new report.
    ASSERT_TRUE(
        QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));

    SalesReportSources sources;
    sources.target = chosen;
    const SalesReportFile file = SalesReportDocxService::writeReport(
        helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt, sources);
    EXPECT_EQ(file.path, chosen);
    // The returned name is that of the chosen file, space included, not the suggested one.
    EXPECT_EQ(file.fileName, QStringLiteral("march register.docx"));
    EXPECT_EQ(
        QFile::permissions(chosen) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions())
        << "mode 0600";
    EXPECT_EQ(documentAt(chosen).paragraphs.at(0).text, QStringLiteral("Blue Lotus"));
    EXPECT_TRUE(QDir(documents).entryList(QDir::Files).isEmpty()) << "nothing else is written";

    // The parent folder is missing, and the export has to throw, with the file name in its
    // message, rather than create the folder or save elsewhere.
    sources.target = QDir(tempFolder).filePath(QStringLiteral("no such folder/register.docx"));
    try {
        SalesReportDocxService::writeReport(
            helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt, sources);
        ADD_FAILURE() << "a folder that does not exist takes no file";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("register.docx"))) << error.what();
    }
}

TEST_F(SalesReportExportTest, WithoutAStoredNameTheDefaultStoreNamesTheFile)
{
    store(1, 1);
    const SalesReportFile file = SalesReportDocxService::writeReport(
        helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt);
    EXPECT_EQ(file.fileName, QStringLiteral("SalesReport_My_Business_Store_20260215_1842.docx"));
    EXPECT_TRUE(sharing->files.isEmpty()); // writing alone shares nothing
    const test::DocxDocument document = documentAt(file.path);
    EXPECT_EQ(document.paragraphs.at(0).text, QStringLiteral("My Business Store"));
    EXPECT_TRUE(document.paragraphs.at(3).text.startsWith(QStringLiteral("Report Period: All Time   |")));
}

TEST_F(SalesReportExportTest, ALongRangeReadsItemsInChunksAndKeepsEveryLine)
{
    // Two full chunks and a short one, so that the boundaries between chunks and the remainder are
    // both exercised.
    const int invoices = SalesReportDocxService::kItemChunk * 2 + 7;
    {
        // One transaction for all inserts saves a commit per row, which would be slow for
        // thousands of them. The block ends it before the reports are read.
        sqlite::Transaction transaction(*db());
        // Gives 0, 1 and 2 lines in turn, so every full chunk mixes invoices with and without
        // items.
        for (int i = 0; i < invoices; ++i)
            store(i, i % 3);
        transaction.commit();
    }
    QList<qsizetype> chunkSizes;
    SalesReportSources sources;
    // Replaces the chunked read with one that notes how many ids it was asked for and then fetches
    // the items invoice by invoice. The list is captured by reference, so it has to outlive the
    // sources.
    sources.itemsOf = [&chunkSizes](const QStringList &ids) {
        chunkSizes.append(ids.size());
        QHash<QString, std::vector<JsonMap>> byInvoice;
        for (const QString &id : ids)
            byInvoice.insert(id, DatabaseHelper::instance().getInvoiceItems(id));
        return byInvoice;
    };
    const std::vector<JsonMap> rows = helper().getInvoices();
    const SalesReportFile counted
        = SalesReportDocxService::writeReport(rows, QStringLiteral("All Time"), std::nullopt, std::nullopt, sources);
    EXPECT_EQ(chunkSizes, QList<qsizetype>({ 900, 900, 7 }));

    // The database's own chunked read gives the same document.
    QFile countedFile(counted.path);
    ASSERT_TRUE(countedFile.open(QIODevice::ReadOnly));
    // Taken out before the second report is written: name and clock are the same for both, so the
    // second one goes to the same path and replaces this file.
    const QByteArray expected = test::unzipPackage(countedFile.readAll()).entry(QStringLiteral("word/document.xml"));
    const SalesReportFile direct
        = SalesReportDocxService::writeReport(rows, QStringLiteral("All Time"), std::nullopt, std::nullopt);
    const test::DocxDocument document = documentAt(direct.path);
    QFile directFile(direct.path);
    ASSERT_TRUE(directFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(test::unzipPackage(directFile.readAll()).entry(QStringLiteral("word/document.xml")), expected);

    const test::DocxTable &reg = document.tables.at(1);
    ASSERT_EQ(reg.rows.size(), invoices + 2);
    int lines = 0;
    for (int r = 1; r <= invoices; ++r) {
        const test::DocxCell &items = reg.rows.at(r).cells.at(3);
        // An invoice without items still has one paragraph, the placeholder, which must not be
        // counted as a line.
        if (items.text() != QStringLiteral("General Counter Sale"))
            lines += static_cast<int>(items.paragraphs.size());
    }
    int stored = 0;
    // The 1807 invoices hold 602 groups of 0 + 1 + 2 lines, and the last one adds none, so 1806
    // lines are expected. A chunk that was lost or read twice would change the number.
    for (int i = 0; i < invoices; ++i)
        stored += i % 3;
    EXPECT_EQ(lines, stored);
    // Each stored item has a quantity of 1, so units and lines are the same number.
    EXPECT_EQ(document.tables.at(0).rows.at(0).cells.at(2).text(), QStringLiteral("ITEMS SOLD\n%1 Units").arg(stored));
}

TEST_F(SalesReportExportTest, AFailedItemReadListsThoseInvoicesWithoutItems)
{
    store(1, 2);
    SalesReportSources sources;
    // The invoice does have two items, but the reader throws. The report must still be written,
    // with the invoice shown as if it had none.
    sources.itemsOf = [](const QStringList &) -> QHash<QString, std::vector<JsonMap>> {
        throw std::runtime_error("disk I/O error");
    };
    const SalesReportFile file = SalesReportDocxService::writeReport(
        helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt, sources);
    const test::DocxDocument document = documentAt(file.path);
    EXPECT_EQ(document.tables.at(1).rows.at(1).cells.at(3).text(), QStringLiteral("General Counter Sale"));
}

TEST_F(SalesReportExportTest, SettingAndFileFailuresReachTheCaller)
{
    store(1, 1);
    SalesReportSources failing;
    // Unlike a failed item read, a failed settings read must stop the export and reach the caller.
    failing.setting = [](const QString &) -> std::optional<QString> { throw std::runtime_error("database is locked"); };
    EXPECT_THROW(SalesReportDocxService::generateAndDownloadReport(
                     helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt, failing),
        std::runtime_error);

    // No Documents, and a home that is a file: no folder to save in.
    test::writeFile(tempPath(QStringLiteral("blocker")), "x");
    // With a regular file as home, neither it nor a Documents folder beneath it can take a report.
    // TearDown puts the real value back.
    qputenv("HOME", tempPath(QStringLiteral("blocker")).toUtf8());
    try {
        SalesReportDocxService::generateAndDownloadReport(
            helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt);
        ADD_FAILURE() << "the export reported success without a file";
    } catch (const std::runtime_error &error) {
        EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
    }
    // Covers both failures above: nothing may be shared when no report was made.
    EXPECT_TRUE(sharing->files.isEmpty());
}

TEST_F(SalesReportExportTest, ASecondExportInTheSameMinuteReplacesTheFile)
{
    store(1, 1);
    const SalesReportFile first = SalesReportDocxService::writeReport(
        helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt);
    store(2, 1);
    const SalesReportFile second = SalesReportDocxService::writeReport(
        helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt);
    EXPECT_EQ(first.path, second.path);
    // Four rows, header, two invoices and total, prove that the file holds the second export and
    // not the first.
    EXPECT_EQ(documentAt(second.path).tables.at(1).rows.size(), 4);
    // Exactly one file is left, so the second export did not pick a numbered name beside the
    // first.
    EXPECT_EQ(QDir(documents).entryList(QDir::Files), QStringList({ second.fileName }));
}

TEST_F(SalesReportExportTest, WithoutADocumentsFolderTheFileGoesHome)
{
    store(1, 1);
    // Takes away the folder SetUp made, leaving only the home folder to fall back on.
    QDir(documents).removeRecursively();
    const SalesReportFile file = SalesReportDocxService::writeReport(
        helper().getInvoices(), QStringLiteral("All Time"), std::nullopt, std::nullopt);
    EXPECT_EQ(file.path, home + QLatin1Char('/') + file.fileName);
    EXPECT_TRUE(QFile::exists(file.path));
    EXPECT_FALSE(QFileInfo::exists(documents)) << "no folder is made for it";
}

} // namespace
