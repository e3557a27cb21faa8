// The Word bill reader: tables read by their heading row or by what their columns hold,
// category paragraphs, the total, the document text and the bill-header lines, and damaged
// or hostile packages.
#include "core/services/document/docx_extractor.h"
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/universal_extraction_heuristics.h"

#include "more/data/migration_readers/zip_test_writer.h"
#include "support/test_support.h"

#include <QtCore/QElapsedTimer>

#include <functional>
#include <vector>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Rows = std::vector<std::vector<const char *>>;

// Builds small Word packages in memory, hands them to the document reader and compares the items,
// bill header or plain text that comes back. The helpers stack up: text becomes a paragraph,
// paragraphs fill table cells, the body is wrapped as document XML, and that is zipped. Failures
// are compared by their sentence, which thrown() fetches from the exception. Three tables of cases
// drive the column roles, the header lines and the damaged files, so most new situations need a
// row and not a new test. The last test sends names in Indian scripts through three readers.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// One paragraph with a single run. The text is escaped first, so a < or & in it stays text and
// can't break the XML.
QString para(const QString &text)
{
    return QStringLiteral("<w:p><w:r><w:t>") + escaped(text) + QStringLiteral("</w:t></w:r></w:p>");
}

// An empty string becomes a paragraph with no run at all, while any other cell goes through
// para(). The strings are read as UTF-8, which the rupee sign and the Indian names rely on.
QString table(const Rows &rows)
{
    QString xml = QStringLiteral("<w:tbl><w:tblPr/>");
    for (const auto &row : rows) {
        xml += QStringLiteral("<w:tr>");
        for (const char *raw : row) {
            const QString cell = QString::fromUtf8(raw);
            xml += QStringLiteral("<w:tc><w:tcPr/>") + (cell.isEmpty() ? QStringLiteral("<w:p/>") : para(cell))
                + QStringLiteral("</w:tc>");
        }
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

// Declares the w prefix and ends the body with section properties. Tests about malformed input
// write their XML by hand instead of using this.
QString documentXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                          "<w:body>")
        + body + QStringLiteral("<w:sectPr/></w:body></w:document>");
}

// The package holds two parts, a bare content-type list and the document.
QByteArray docx(const QString &body)
{
    return makeZip({ { QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<Types/>"), true },
        { QStringLiteral("word/document.xml"), documentXml(body).toUtf8(), true } });
}

// Returns the sentence of a BillExtractionError, or a marker when the call succeeds. Another kind
// of exception passes through and fails the test, so the tests also check that failures arrive as
// this type.
QString thrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const BillExtractionError &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// The answer for a document that opens but holds no line of goods; a bill header alone doesn't
// avoid it.
const QString kNoItems
    = QStringLiteral("No inventory items or stock quantities could be detected in this Word document.");
// The answer when the bytes can't be unpacked as a package, or a part does not keep to its
// declared size.
const QString kCorrupt
    = QStringLiteral("Failed to read DOCX file. The file may be corrupted or not a valid Word document.");

// Cases are filled by position, and the three prices are of one type, so selling, purchase and MRP
// are easily swapped. An empty price means that the reader must leave it unset, not that it is
// unchecked. The low-stock level and unit come last with defaults, so that few rows need them.
struct TableCase
{
    const char *name;
    Rows rows;
    const char *itemName;
    double quantity;
    std::optional<double> selling;
    std::optional<double> purchase;
    std::optional<double> mrp;
    std::optional<qint64> lowStock = std::nullopt;
    const char *unit = "pcs";
};

class DocxTableTest : public ::testing::TestWithParam<TableCase>
{
};

// Every case yields a single item, whichever rows of its table are headings or filler. Full
// confidence and no review are expected even where the columns had to be inferred.
TEST_P(DocxTableTest, ReadsTheOneLine)
{
    const TableCase &row = GetParam();
    const QList<SmartExtractedItem> items = DocxExtractor::extractItemsFromDocx(docx(table(row.rows)));
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_EQ(items.size(), 1);
    const SmartExtractedItem &item = items.front();
    EXPECT_EQ(item.name, QString::fromUtf8(row.itemName));
    EXPECT_EQ(item.quantity, row.quantity);
    EXPECT_EQ(item.unit, QString::fromUtf8(row.unit));
    EXPECT_EQ(item.sellingPrice, row.selling);
    EXPECT_EQ(item.purchasePrice, row.purchase);
    EXPECT_EQ(item.mrp, row.mrp);
    EXPECT_EQ(item.lowStockThreshold, row.lowStock);
    EXPECT_EQ(item.confidence, 1.0);
    EXPECT_FALSE(item.needsReview);
}

// Fills cells that name no product. Five rows of these push the real heading down to the sixth
// row.
const char *const dash = "-";

// The roles depend on the neighbours. A rate of 40 beside an MRP of 50 becomes the purchase price,
// and 50 serves as both selling price and MRP. An amount of 80 for 2 pieces is taken as it stands
// when no rate is given, and ignored when one is. Of two quantity columns the later counts, so
// "Free Qty" gives 1 and not 5. A cost of 100 with 10 % off is a purchase price of 90, while the
// selling price stays 100.
INSTANTIATE_TEST_SUITE_P(Headings, DocxTableTest,
    ::testing::Values(
        // The heading in the sixth row is no heading: columns are inferred and the heading row,
        // read as data, names no product.
        TableCase { "HeaderInSixthRowIsInferred",
            { { dash, dash, dash }, { dash, dash, dash }, { dash, dash, dash }, { dash, dash, dash },
                { dash, dash, dash }, { "Item Name", "Qty", "Rate" }, { "Paracetamol Tablets", "10", "25.50" } },
            "Paracetamol Tablets", 10, 25.5, std::nullopt, std::nullopt },
        TableCase { "LaterQuantityColumnWins", { { "Item", "Qty", "Free Qty" }, { "Soap Bar", "5", "1" } }, "Soap Bar",
            1, std::nullopt, std::nullopt, std::nullopt },
        TableCase { "RateBecomesPurchaseBesideMrp", { { "Item", "Rate", "MRP" }, { "Soap Bar", "40", "50" } },
            "Soap Bar", 1, 50, 40, 50 },
        TableCase { "AmountAloneIsTheSellingPrice", { { "Item", "Qty", "Amount" }, { "Soap Bar", "2", "80" } },
            "Soap Bar", 2, 80, std::nullopt, std::nullopt },
        TableCase { "AmountAfterRateHasNoRole",
            { { "Item", "Qty", "Rate", "Amount" }, { "Soap Bar", "2", "40", "80" } }, "Soap Bar", 2, 40, std::nullopt,
            std::nullopt },
        TableCase { "StockAndMinStock", { { "Item", "Stock", "Min Stock" }, { "Soap Bar", "30", "5" } }, "Soap Bar", 30,
            std::nullopt, std::nullopt, std::nullopt, 5 },
        TableCase { "DiscountLowersThePurchasePrice",
            { { "Item", "Qty", "Cost", "Disc %" }, { "Soap Bar", "1", "100", "10" } }, "Soap Bar", 1, 100, 90,
            std::nullopt },
        TableCase { "HeadingsInUpperCaseWithSpaces",
            { { "  ITEM NAME ", " QTY ", " MRP  " }, { "Soap Bar", "3", "45" } }, "Soap Bar", 3, 45, std::nullopt, 45 },
        TableCase { "FreeFormRow", { { "₹ 45", "12", "pcs", "Rice" } }, "Rice", 12, 45, std::nullopt, std::nullopt }),
    CaseNamed());

// Figures under known headings are not enough: without a name the row is dropped, and a document
// with no rows left fails as a whole.
TEST(DocxExtractorTest, QtyAndRateWithoutANameYieldNothing)
{
    EXPECT_EQ(thrown([] {
        DocxExtractor::extractItemsFromDocx(docx(table({ { "Qty", "Rate" }, { "5", "40" } })));
    }),
        kNoItems);
}

// A quantity of 100000 drops its own row and leaves the rest: the row after it is still read and
// the file does not fail.
TEST(DocxExtractorTest, QuantityOfAHundredThousandYieldsNoLine)
{
    const auto items = DocxExtractor::extractItemsFromDocx(
        docx(table({ { "Item", "Qty" }, { "Soap Bar", "100000" }, { "Shampoo Bottle", "2" } })));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("Shampoo Bottle"));
}

// Three paragraphs end in a colon, but just the first sets a category. "Total:" is a summary word
// and the last one is too long, so neither may replace or clear "Tablets" for the tables after
// them.
TEST(DocxExtractorTest, ShortParagraphEndingInColonSetsTheCategory)
{
    const Rows rows = { { "Item", "Qty" }, { "Paracetamol 500", "2" } };
    const auto items = DocxExtractor::extractItemsFromDocx(
        docx(para(QStringLiteral("Tablets:")) + table(rows) + para(QStringLiteral("Total:")) + table(rows)
            + para(QStringLiteral("Fresh stock for the winter season:")) + table(rows)));
    // The same row in three tables stays three items; equal lines are not merged.
    ASSERT_EQ(items.size(), 3);
    for (const auto &item : items)
        EXPECT_EQ(item.category, QStringLiteral("Tablets"));
}

// A supplier and a tax number can be read here, yet a package without goods still fails, rather
// than returning a header with an empty list.
TEST(DocxExtractorTest, SupplierAndGstinWithoutLinesFail)
{
    EXPECT_EQ(thrown([] {
        DocxExtractor::extractPackageFromDocx(
            docx(para(QStringLiteral("Orchid Lane Traders")) + para(QStringLiteral("GSTIN 27ABCDE1234F1Z5"))));
    }),
        kNoItems);
}

// Soap adds 2 x 50 = 100; shampoo has a blank cost and adds nothing, but stays in the list. The
// taxable amount is left unset, not copied from the total.
TEST(DocxExtractorTest, TotalIsPurchaseTimesQuantityWhenAboveZero)
{
    const auto priced = DocxExtractor::extractPackageFromDocx(
        docx(table({ { "Item", "Qty", "Cost" }, { "Soap Bar", "2", "50" }, { "Shampoo Bottle", "2", "" } })));
    EXPECT_EQ(priced.items.size(), 2);
    EXPECT_EQ(priced.metadata.totalAmount, 100.0);
    EXPECT_FALSE(priced.metadata.taxableAmount);

    const auto unpriced
        = DocxExtractor::extractPackageFromDocx(docx(table({ { "Item", "Qty" }, { "Soap Bar", "2" } })));
    // With no purchase price at all the sum would be 0, and the total is then absent, so a caller
    // can tell "unknown" from "nothing to pay".
    EXPECT_FALSE(unpriced.metadata.totalAmount);
}

// Details are taken out of the name cell itself. The 13-digit number serves as barcode and SKU,
// "10's" means ten tablets to the pack, and "10 caps" means ten capsules.
TEST(DocxExtractorTest, NameFieldsGiveBarcodePackAndCapsules)
{
    const auto items = DocxExtractor::extractItemsFromDocx(docx(table({ { "Item", "Qty" },
        { "Soap Bar 8901234567890", "2" }, { "Paracetamol 10's", "3" }, { "Amoxicillin 10 caps", "4" } })));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].barcode, QStringLiteral("8901234567890"));
    EXPECT_EQ(items[0].sku, QStringLiteral("8901234567890"));
    EXPECT_EQ(items[1].secondaryUnit, QStringLiteral("tablet"));
    EXPECT_EQ(items[1].conversionRate, 10.0);
    EXPECT_EQ(items[2].secondaryUnit, QStringLiteral("capsule"));
    EXPECT_EQ(items[2].conversionRate, 10.0);
}

// Dates are read day first, so 07/03/2025 is 7 March. In 03/25/2025 the 25 can't be a month, so
// the order is turned round to 25 March. A two-digit 25 is 2025, and a month without a day gives
// its first.
TEST(DocxExtractorTest, DateAndPriceCells)
{
    const auto items = DocxExtractor::extractItemsFromDocx(docx(table({ { "Item", "Expiry", "MRP" },
        { "Soap Bar", "07/03/2025", "Rs. 1,250.00" }, { "Shampoo Bottle", "03/25/2025", "N/A" },
        { "Hair Oil", "15-Mar-25", "-" }, { "Face Wash", "Mar-2025", "--" } })));
    ASSERT_EQ(items.size(), 4);
    const auto day
        = [](int y, int m, int d) { return std::optional<QDateTime>(QDateTime(QDate(y, m, d), QTime(0, 0))); };
    EXPECT_EQ(items[0].expiryDate, day(2025, 3, 7));
    // The "Rs." and the thousands comma are removed before the figure is read.
    EXPECT_EQ(items[0].mrp, 1250.0);
    EXPECT_EQ(items[1].expiryDate, day(2025, 3, 25));
    EXPECT_EQ(items[2].expiryDate, day(2025, 3, 15));
    EXPECT_EQ(items[3].expiryDate, day(2025, 3, 1));
    // "N/A", "-" and "--" leave the price unset. Reading them as 0 would look like a real price.
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(items[i].mrp) << i;
}

// The header is spread over a paragraph and two cells of one row, each cell with its own label.
// The goods table after them lets the package succeed, as without an item there would be no header
// to look at.
TEST(DocxExtractorTest, HeaderLinesComeFromParagraphsAndTables)
{
    const auto package = DocxExtractor::extractPackageFromDocx(docx(para(QStringLiteral("Orchid Lane Traders"))
        + table({ { "Invoice No: INV-001", "Invoice Date: 12/03/2025" } })
        + table({ { "Item", "Qty" }, { "Soap Bar", "2" } })));
    EXPECT_EQ(package.metadata.supplierName, QStringLiteral("Orchid Lane Traders"));
    EXPECT_EQ(package.metadata.billNumber, QStringLiteral("INV-001"));
    EXPECT_EQ(package.metadata.billDate, QDateTime(QDate(2025, 3, 12), QTime(0, 0)));
}

// An empty paragraph, a table of blank cells and a blank row leave no trace, but a blank cell
// inside a row that has text keeps its place, as in "a |  | c". The line breaks are part of the
// result: two blank lines between tables, one between a table and a paragraph.
TEST(DocxTextTest, ParagraphsAndTablesInOrder)
{
    const QString text = DocxExtractor::extractTextFromDocx(
        docx(para(QStringLiteral("A")) + para(QString()) + table({ { "x", "y" }, { "p", "q" } }) + table({ { "", "" } })
            + table({ { "a", "", "c" }, { "", "", "" } }) + para(QStringLiteral("B"))));
    EXPECT_EQ(text,
        QStringLiteral("A\n\n[TABLE START]\nx | y\np | q\n[TABLE END]\n\n\n[TABLE START]\na |  | c\n[TABLE END]\n\nB"));
}

// A tab adds no character, so "Soap" and "Bar" join. The table inside the cell is skipped and the
// cell's own text, "outer", remains. The XML is written out by hand because para() can make
// neither a tab nor an open cell.
TEST(DocxTextTest, TabsRunWordsTogetherAndNestedTablesAddNothing)
{
    const QString body = QStringLiteral("<w:p><w:r><w:t>Soap</w:t><w:tab/><w:t>Bar</w:t></w:r></w:p>"
                                        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>outer</w:t></w:r></w:p>")
        + table({ { "inner" } }) + QStringLiteral("</w:tc></w:tr></w:tbl>");
    EXPECT_EQ(
        DocxExtractor::extractTextFromDocx(docx(body)), QStringLiteral("SoapBar\n\n[TABLE START]\nouter\n[TABLE END]"));
}

// The same file has two outcomes: reading the text gives an empty string, while reading the
// package fails with a sentence of its own, distinct from the one for a body without goods.
TEST(DocxTextTest, NoBodyIsEmptyTextButFailsThePackage)
{
    const QByteArray file
        = makeZip({ { QStringLiteral("word/document.xml"), QByteArrayLiteral("<w:document/>"), true } });
    EXPECT_EQ(DocxExtractor::extractTextFromDocx(file), QString());
    EXPECT_EQ(thrown([&] { DocxExtractor::extractPackageFromDocx(file); }),
        QStringLiteral("Empty document body in Word file."));
}

// The expected value is a whole metadata object, so a field filled by mistake fails the case as
// surely as a missing one.
struct MetadataCase
{
    const char *name;
    std::vector<const char *> lines;
    DocxInvoiceMetadata expected;
};

// Starts from an empty object and lets the case fill just the fields it expects, which keeps the
// rows of the table short.
DocxInvoiceMetadata meta(std::function<void(DocxInvoiceMetadata &)> fill)
{
    DocxInvoiceMetadata m;
    fill(m);
    return m;
}

class MetadataLineTest : public ::testing::TestWithParam<MetadataCase>
{
};

TEST_P(MetadataLineTest, FillsTheFirstValueOfEachField)
{
    // One object takes in all the lines of a case in turn. That is what shows whether a value
    // found earlier survives a later line.
    DocxInvoiceMetadata metadata;
    for (const char *line : GetParam().lines)
        DocxExtractor::inspectMetadataLine(QString::fromUtf8(line), metadata);
    EXPECT_EQ(metadata, GetParam().expected);
}

const auto date = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };

// A rejected value leaves its field open: 5876543210 is no mobile number, so the later 9123456789
// is taken. An accepted one closes it: the labelled supplier on the second line does not replace
// the company name from the first. 12/03/2025 is 12 March, and 31/02/2025 gives no date rather
// than one moved into March. A company line is refused when it is too long or contains a colon.
INSTANTIATE_TEST_SUITE_P(Lines, MetadataLineTest,
    ::testing::Values(MetadataCase { "MobileWithCountryCode", { "Mobile: +91 9876543210" },
                          meta([](auto &m) { m.supplierPhone = QStringLiteral("9876543210"); }) },
        MetadataCase { "NumberBeginningWithFiveIsNoPhone", { "Mobile: +91 5876543210" }, {} },
        MetadataCase { "LaterBareNumber", { "Mobile: +91 5876543210", "Orders 9123456789 till noon" },
            meta([](auto &m) { m.supplierPhone = QStringLiteral("9123456789"); }) },
        MetadataCase { "InvoiceNumber", { "Invoice No: INV-001" },
            meta([](auto &m) { m.billNumber = QStringLiteral("INV-001"); }) },
        MetadataCase { "InvoiceDateIsNoNumber", { "Invoice Date: 12/03/2025" },
            meta([](auto &m) { m.billDate = date(2025, 3, 12); }) },
        MetadataCase { "DatedShortYear", { "Dated 05-01-24" }, meta([](auto &m) { m.billDate = date(2024, 1, 5); }) },
        MetadataCase { "ImpossibleDateIsAbsent", { "Invoice Date: 31/02/2025" }, {} },
        MetadataCase { "FirstCompanyLineWins", { "Orchid Lane Traders", "Supplier: Banyan Wholesale" },
            meta([](auto &m) { m.supplierName = QStringLiteral("Orchid Lane Traders"); }) },
        MetadataCase { "LabelledSupplier", { "Supplier: Banyan Wholesale" },
            meta([](auto &m) { m.supplierName = QStringLiteral("Banyan Wholesale"); }) },
        MetadataCase { "LongCompanyLineIsNoName", { "Orchid Lane Traders and General Merchants of Pune" }, {} },
        MetadataCase { "CompanyLineWithColonIsNoName", { "Orchid Lane Traders: Pune" }, {} },
        MetadataCase { "GstinAndBillNumberOnOneLine", { "GSTIN 27ABCDE1234F1Z5 Invoice No: INV-9" }, meta([](auto &m) {
                          // One line can fill two fields, so finding the tax number must not end
                          // the search for the bill number.
                          m.supplierGstin = QStringLiteral("27ABCDE1234F1Z5");
                          m.billNumber = QStringLiteral("INV-9");
                      }) },
        MetadataCase { "LowerCaseGstinIsNotRead", { "gstin 27abcde1234f1z5" }, {} }),
    CaseNamed());

// A document part big enough to matter, made of `count` copies of `unit`.
QByteArray repeatedDocx(const QByteArray &head, const QByteArray &unit, qint64 count, const QByteArray &tail,
    std::optional<quint32> declared = std::nullopt)
{
    // The plain data stays empty because the compressed form is supplied directly on the next
    // line.
    ZipTestEntry entry { QStringLiteral("word/document.xml"), {}, true };
    entry.deflated = deflateRepeated(head, unit, count, tail);
    // The size written for the member can differ from what it unpacks to, which is the mismatch
    // that two of the cases below need.
    entry.declaredSize = declared;
    return makeZip({ entry });
}

// The file is a function and not bytes, so a package is built when its own case runs and not while
// the table is set up.
struct HostileCase
{
    const char *name;
    std::function<QByteArray()> file;
    QString sentence; // empty: any sentence
    bool textFails = true; // the document text fails too
};

class DocxHostileTest : public ::testing::TestWithParam<HostileCase>
{
};

// Both ways of reading are tried on each file. The package must fail in every case, while the text
// may still be readable. Where no sentence is given, any BillExtractionError will do.
TEST_P(DocxHostileTest, EndsInASentence)
{
    // Built before the timer starts, so making a large file does not count against the five
    // seconds.
    const QByteArray file = GetParam().file();
    QElapsedTimer timer;
    timer.start();
    const QString message = thrown([&] { DocxExtractor::extractPackageFromDocx(file); });
    EXPECT_NE(message, QStringLiteral("(no failure)"));
    if (!GetParam().sentence.isEmpty()) {
        EXPECT_EQ(message, GetParam().sentence);
    }
    const QString textMessage = thrown([&] { DocxExtractor::extractTextFromDocx(file); });
    EXPECT_EQ(textMessage != QStringLiteral("(no failure)"), GetParam().textFails);
    // The limit covers both reads together; a file that is refused after minutes of work fails
    // too.
    EXPECT_LT(timer.elapsed(), 5000);
}

// Two cases give a wrong size in opposite directions. One declares 512 MiB for about 6,000 bytes;
// the other declares 100 bytes and unpacks to about 600,000. Both must end in the sentence for a
// corrupt file, so neither the declared size nor the actual one can be relied on alone.
INSTANTIATE_TEST_SUITE_P(Files, DocxHostileTest,
    ::testing::Values(HostileCase { "Empty", [] { return QByteArray(); }, QStringLiteral("DOCX file is empty.") },
        HostileCase { "NotAZip", [] { return QByteArrayLiteral("plain text, not a package"); }, kCorrupt },
        HostileCase { "NoDocumentPart",
            [] {
                // The zip itself is sound and holds a Word part, so the sentence names the missing
                // part instead of calling the file corrupt.
                return makeZip({ { QStringLiteral("word/styles.xml"), QByteArrayLiteral("<w:styles/>"), true } });
            },
            QStringLiteral("Invalid Word document: missing word/document.xml.") },
        HostileCase { "MemberDeclaringHalfAGigabyte",
            [] { return repeatedDocx("<w:document><w:body>", "<w:p/>", 1000, "</w:body></w:document>", 512u << 20); },
            kCorrupt },
        HostileCase { "MemberExpandingBeyondItsSize",
            [] { return repeatedDocx("<w:document><w:body>", "<w:p/>", 100000, "</w:body></w:document>", 100); },
            kCorrupt },
        HostileCase { "FiveThousandEntries",
            [] {
                std::vector<ZipTestEntry> entries;
                // Many small parts are no reason to refuse a file. The document comes after all
                // 5000 of them and its text must be found; the package fails just because "Hello"
                // is no line of goods.
                for (int i = 0; i < 5000; ++i)
                    entries.push_back({ QStringLiteral("word/media/i%1.xml").arg(i), QByteArrayLiteral("x"), false });
                entries.push_back(
                    { QStringLiteral("word/document.xml"), documentXml(para(QStringLiteral("Hello"))).toUtf8(), true });
                return makeZip(entries);
            },
            kNoItems, false },
        HostileCase { "BillionLaughs",
            [] {
                // The entities nest: a is 10 letters, b is ten of a, c is ten of b, so &c; stands
                // for 1,000 letters. That is small, and the file has to fail all the same.
                const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                                       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                       "<w:document><w:body><w:p><w:r><w:t>&c;</w:t></w:r></w:p></w:body></w:document>";
                return makeZip({ { QStringLiteral("word/document.xml"), xml, true } });
            },
            QString() },
        HostileCase { "DeeplyNested",
            [] {
                // 129 paragraphs inside one another, within the document and body elements, make
                // 131 levels. The XML is well formed, so it is the depth that has to be refused.
                return makeZip({ { QStringLiteral("word/document.xml"),
                    "<w:document><w:body>" + QByteArray("<w:p>").repeated(129) + QByteArray("</w:p>").repeated(129)
                        + "</w:body></w:document>",
                    true } });
            },
            QString() },
        HostileCase { "NotUtf8",
            [] {
                // The byte E9 would open a longer sequence in UTF-8, but a plain < follows it, so
                // the text can't be decoded.
                return makeZip({ { QStringLiteral("word/document.xml"),
                    QByteArray("<w:document><w:body><w:p><w:r><w:t>Caf\xe9</w:t></w:r></w:p></w:body></w:document>"),
                    true } });
            },
            QString() }),
    CaseNamed());

} // namespace

namespace {

// The script's name appears in failure messages alone; the second field is what the readers are
// given.
struct ScriptName
{
    const char *script;
    const char *name;
};

// Each word contains vowel signs, which Unicode classes as combining marks and not as letters. A
// name check that accepts letters alone would stumble over them.
const ScriptName kScriptNames[] = { { "Devanagari", "चीनी" }, { "Tamil", "சர்க்கரை" }, { "Bengali", "চিনি" } };

} // namespace

// A name written only in an Indian script is a name: every local reader keeps its line and
// reads it as it reads the same line with a Latin name.
TEST(IndianScriptNamesTest, EveryReaderKeepsTheLine)
{
    using Reader = std::function<QList<SmartExtractedItem>(const QString &name)>;
    // Each reader wraps the name in a line of its own form with a quantity of 5 and a price of 45.
    // The label is used in failure messages.
    const std::vector<std::pair<const char *, Reader>> readers {
        { "word",
            [](const QString &name) {
                // The table holds a bare pointer to these bytes, so they are kept in a local
                // variable until the XML has been built from them.
                const QByteArray cell = name.toUtf8();
                return DocxExtractor::extractItemsFromDocx(
                    docx(table({ { "Item", "Qty", "Rate" }, { cell.constData(), "5", "45" } })));
            } },
        { "text",
            [](const QString &name) {
                return DocxExtractor::extractItemsFromText(name + QStringLiteral(" 5 kg 45"));
            } },
        { "photo text",
            [](const QString &name) {
                // The leading "1. " is a serial number, which must not be taken for the quantity
                // or as part of the name.
                return UniversalExtractionHeuristics::extractItemsFromOcrText(
                    QStringLiteral("1. ") + name + QStringLiteral(" 5 kg 45"));
            } },
    };
    for (const auto &[reader, read] : readers) {
        // The Latin line is the yardstick: what a reader makes of "Sugar" is what it must make of
        // the other names, without fixed results for each reader.
        const QList<SmartExtractedItem> latin = read(QStringLiteral("Sugar"));
        ASSERT_EQ(latin.size(), 1) << reader;
        for (const ScriptName &c : kScriptNames) {
            const QString name = QString::fromUtf8(c.name);
            const QList<SmartExtractedItem> items = read(name);
            ASSERT_EQ(items.size(), 1) << c.script << " through the " << reader << " reader";
            // Swapping the word inside the Latin result allows for anything else a reader leaves
            // in the name, as long as it does the same for both.
            EXPECT_EQ(items.front().name, QString(latin.front().name).replace(QStringLiteral("Sugar"), name))
                << c.script << " through the " << reader;
            EXPECT_DOUBLE_EQ(items.front().quantity, latin.front().quantity) << c.script << " through the " << reader;
        }
    }
    for (const ScriptName &c : kScriptNames)
        EXPECT_TRUE(UniversalExtractionHeuristics::isValidProductName(QString::fromUtf8(c.name))) << c.script;
    // The opposite limit: digits and a currency sign without a single letter must still be
    // refused, so accepting more scripts may not mean accepting any text.
    EXPECT_FALSE(UniversalExtractionHeuristics::isValidProductName(QStringLiteral("5 ₹ 45")));
}
