// The CSV register extractor: register kinds, Indian dates and amounts, refusals and totals.
#include "more/data/migration_csv_extractor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Here the path comes before the source, but extractMigrationCsv takes the source first. All three
// are QStrings, so a swapped call would still compile and would send the file name in as the
// program name.
MigrationCsvExtractionResult run(
    const QString &text, const QString &path, const QString &source = QStringLiteral("Marg ERP"))
{
    return extractMigrationCsv(text, source, path);
}

// The match is on a whole list entry, not on part of one, so any change to a warning's wording,
// row number or punctuation in the extractor fails the checks that use this.
bool hasWarning(const MigrationCsvExtractionResult &result, const QString &warning)
{
    return result.warnings.contains(warning);
}

} // namespace

TEST(CsvRegister, identifiesRegisterKinds)
{
    // Kind and record type are compared separately because they do not map one to one:
    // opening_stock occurs below under both items and stockMovements.
    struct Case
    {
        QString path;
        QString text;
        MigrationDataKind kind;
        QString recordType;
    };
    // The same text is used under three file names, so the path alone makes the difference between
    // sales, purchases and a refusal.
    const QString salesHeader
        = QStringLiteral("Invoice No,Date,Party Name,Item Name,Qty,Rate\nS1,13/04/2024,Ravi,Soap,2,30\n");
    // Both the name and the headers count. A name holding both "purchase" and "sales" cancels out
    // to unknown, while "opening" in items.csv's name leaves the kind at items and changes the
    // record type alone. Each text has one data row, which the record count below relies on.
    const std::vector<Case> cases = {
        { QStringLiteral("sales_register.csv"), salesHeader, MigrationDataKind::sales, QStringLiteral("sales_line") },
        { QStringLiteral("purchase_book.csv"), salesHeader, MigrationDataKind::purchases,
            QStringLiteral("purchase_line") },
        { QStringLiteral("purchase_sales.csv"), salesHeader, MigrationDataKind::unknown, QStringLiteral("unknown") },
        { QStringLiteral("items.csv"), QStringLiteral("Item Name,Unit,HSN\nSoap,Nos,3401\n"), MigrationDataKind::items,
            QStringLiteral("item") },
        { QStringLiteral("opening_items.csv"), QStringLiteral("Item Name,Unit,HSN\nSoap,Nos,3401\n"),
            MigrationDataKind::items, QStringLiteral("opening_stock") },
        { QStringLiteral("stock.csv"), QStringLiteral("Item Code,Movement Type,Qty\nA1,in,5\n"),
            MigrationDataKind::stockMovements, QStringLiteral("stock_movement") },
        { QStringLiteral("Opening Stock.csv"), QStringLiteral("Item Name,Qty\nSoap,5\n"),
            MigrationDataKind::stockMovements, QStringLiteral("opening_stock") },
        { QStringLiteral("parties.csv"), QStringLiteral("Party Name,Mobile\nRavi,98100\n"), MigrationDataKind::parties,
            QStringLiteral("party") },
        { QStringLiteral("gstr.csv"), QStringLiteral("Invoice No,Taxable Value,Tax Amount\nS1,100,18\n"),
            MigrationDataKind::taxRecords, QStringLiteral("tax_record") },
        { QStringLiteral("notes.csv"), QStringLiteral("Colour,Size\nred,L\n"), MigrationDataKind::unknown,
            QStringLiteral("unknown") },
    };
    for (const Case &c : cases) {
        const auto result = run(c.text, c.path);
        EXPECT_EQ(result.kind, c.kind) << c.path.toStdString();
        EXPECT_EQ(result.recordType, c.recordType) << c.path.toStdString();
        // An unidentified register stages nothing, even when its rows would be complete under
        // another file name.
        EXPECT_EQ(result.records.size(), c.kind == MigrationDataKind::unknown ? 0u : 1u) << c.path.toStdString();
    }
    const auto refused = run(salesHeader, QStringLiteral("purchase_sales.csv"));
    EXPECT_TRUE(hasWarning(
        refused, QStringLiteral("Could not identify one unambiguous register type from the file name and headers.")));
    // A refused file still accounts for its rows: the one data row is counted as read and as
    // skipped, so the totals do not suggest an empty file.
    EXPECT_EQ(refused.rowsRead, 1);
    EXPECT_EQ(refused.rowsSkipped, 1);
}

TEST(CsvRegister, salesRowBecomesACanonicalRecord)
{
    // The text starts with a byte order mark, which has to go before the first header is matched.
    // The quotes keep the commas of "1,000" and "(1,250.50)" inside their cells; without them the
    // row would have more cells than the header.
    const auto result = run(QStringLiteral("\xFEFFInvoice No,Date,Party Name,Item Name,Qty,Rate,Net Amount\n"
                                           "S-1, 13-04-24 ,Ravi Traders,Soap,\"1,000\",Rs. 30,\"(1,250.50)\"\n"),
        QStringLiteral("sales.csv"));
    ASSERT_EQ(result.records.size(), 1u);
    const JsonMap &record = result.records[0];
    // Locators count data rows from 1 and leave the header out. Warnings count the header as row
    // 1, so this same row would be called "Row 2" there.
    EXPECT_EQ(record["source_locator"], "row:1");
    EXPECT_EQ(record["source_key"], "S-1");
    EXPECT_EQ(record["source_document_key"], "S-1");
    EXPECT_EQ(record["transaction_date"], "2024-04-13");
    // The financial year is derived from the normalized date and runs from April to March, so 13
    // April 2024 opens 2024-25.
    EXPECT_EQ(record["financial_year"], "2024-25");
    EXPECT_EQ(record["party_source_key"], "Ravi Traders");
    EXPECT_EQ(record["item_source_key"], "Soap");
    EXPECT_EQ(record["quantity"], 1000.0);
    // Accounting brackets mean a negative amount: "(1,250.50)" loses its comma and brackets and
    // becomes -1250.5.
    EXPECT_EQ(record["net_amount"], -1250.5);
    // The raw copy keeps the cell's surrounding spaces although transaction_date was read from the
    // trimmed text, so the source can be compared character by character.
    EXPECT_EQ(record["raw"]["values"]["Date"], " 13-04-24 ");
    EXPECT_EQ(record["raw"]["headers"][0], "Invoice No");
    EXPECT_EQ(record["normalized"]["rate"], 30.0);
    EXPECT_EQ(record["normalized"]["record_type"], "sales_line");
    const auto keys = record.items();
    std::vector<std::string> order;
    for (const auto &item : keys)
        order.push_back(item.key());
    // The expected order is not alphabetical, so a map type that sorts its keys would fail here.
    // The tax_amount key is present even though this CSV has no tax column.
    EXPECT_EQ(order,
        (std::vector<std::string> { "source_locator", "source_key", "source_document_key", "financial_year",
            "transaction_date", "party_source_key", "item_source_key", "quantity", "net_amount", "tax_amount", "raw",
            "normalized" }));
    // Net Amount fills net_amount but does not count as a source-total column, so the warning
    // about missing totals is still given.
    EXPECT_TRUE(hasWarning(
        result, QStringLiteral("No clearly labeled source-total column was found; totals were not inferred.")));
}

TEST(CsvRegister, readsIndianDatesAndAmounts)
{
    using csv_register::normalizeDate;
    using csv_register::parseNumber;
    // An empty optional means the date is refused rather than guessed. 04/05/2024 could be April
    // or May, while 13/04 can only be day first. 03/25/2024 is refused although it has one valid
    // reading, because month-first order is not accepted. Two-digit years fall in two centuries:
    // 24 gives 2024 and 99 gives 1999. Converting 02:00+05:30 on 1 April to UTC would give 20:30
    // on 31 March and move the entry into the previous financial year.
    const std::vector<std::pair<QString, std::optional<QString>>> dates = {
        { QStringLiteral("13/04/2024"), QStringLiteral("2024-04-13") },
        { QStringLiteral("13-04-24"), QStringLiteral("2024-04-13") },
        { QStringLiteral("5 Apr 2024"), QStringLiteral("2024-04-05") },
        { QStringLiteral("2024-04-13"), QStringLiteral("2024-04-13") },
        { QStringLiteral("2024-04-01T10:30:00"), QStringLiteral("2024-04-01") },
        // A time keeps the date it was written with, whatever its zone.
        { QStringLiteral("2024-04-01T02:00:00+05:30"), QStringLiteral("2024-04-01") },
        { QStringLiteral("2024-04-01T00:30+05:30"), QStringLiteral("2024-04-01") },
        { QStringLiteral("2024-03-31T23:30:00Z"), QStringLiteral("2024-03-31") },
        { QStringLiteral("04/05/2024"), std::nullopt },
        { QStringLiteral("31/04/2024"), std::nullopt },
        { QStringLiteral("03/25/2024"), std::nullopt },
        { QStringLiteral("29/02/2023"), std::nullopt },
        { QStringLiteral("29/02/2024"), QStringLiteral("2024-02-29") },
        { QStringLiteral("5 Foo 2024"), std::nullopt },
        { QStringLiteral("15.08.99"), QStringLiteral("1999-08-15") },
    };
    for (const auto &[text, expected] : dates)
        EXPECT_EQ(normalizeDate(text), expected) << text.toStdString();

    // A percent sign is dropped without dividing, so "18%" is 18.0 and not 0.18. An empty cell is
    // no number rather than zero, and "500 Dr" is refused instead of having a sign chosen for it.
    // The expected values are exact in binary, so comparing doubles with equality works.
    const std::vector<std::pair<QString, std::optional<double>>> amounts = {
        { QStringLiteral("(1,250.50)"), -1250.5 },
        { QStringLiteral("Rs. 1,250.50"), 1250.5 },
        { QStringLiteral("18%"), 18.0 },
        { QStringLiteral("₹ 99"), 99.0 },
        { QStringLiteral("INR 5"), 5.0 },
        { QStringLiteral("500 Dr"), std::nullopt },
        { QStringLiteral(""), std::nullopt },
        { QStringLiteral("1e3"), 1000.0 },
        { QStringLiteral("inf"), std::nullopt },
        { QStringLiteral("-.5"), -0.5 },
    };
    for (const auto &[text, expected] : amounts)
        EXPECT_EQ(parseNumber(text), expected) << text.toStdString();

    // 31 March is the last day of the year that began in the previous April, so 2025-03-31 still
    // belongs to 2024-25.
    EXPECT_EQ(csv_register::financialYear(QStringLiteral("2025-03-31")), QStringLiteral("2024-25"));
    // The second part is the next year's last two digits, padded with a zero: 1999 is followed by
    // 2000, written "00".
    EXPECT_EQ(csv_register::financialYear(QStringLiteral("1999-06-01")), QStringLiteral("1999-00"));
}

TEST(CsvRegister, ambiguousDateIsKeptRawAndInvalidRateSkipsTheRow)
{
    // Each line has its own outcome: S1 has an ambiguous date, S2 an unreadable rate, S3 a seventh
    // cell, S4 no party, and the last holds nothing but spaces.
    const auto result = run(QStringLiteral("Invoice No,Date,Party Name,Item Name,Qty,Rate\n"
                                           "S1,04/05/2024,Ravi,Soap,2,30\n"
                                           "S2,13/04/2024,Ravi,Soap,2,500 Dr\n"
                                           "S3,13/04/2024,Ravi,Soap,2,30,extra\n"
                                           "S4,13/04/2024,,Soap,2,30\n"
                                           " , , , , , \n"),
        QStringLiteral("sales.csv"));
    ASSERT_EQ(result.records.size(), 1u);
    // An unclear date does not cost the row: S1 is staged with a null date, and the original text
    // stays in the warning and the raw values.
    EXPECT_TRUE(result.records[0]["transaction_date"].is_null());
    EXPECT_TRUE(hasWarning(result,
        QStringLiteral("Row 2: date \"04/05/2024\" was preserved as raw text but not normalized because "
                       "its format is ambiguous or unsupported.")));
    // A sales line requires a rate, and "500 Dr" yields no number, so the row is reported as
    // missing its rate. The items case below gets a different message for the same text.
    EXPECT_TRUE(hasWarning(result, QStringLiteral("Row 3 skipped: missing rate.")));
    EXPECT_TRUE(hasWarning(result, QStringLiteral("Row 4 has 7 cells; expected 6.")));
    EXPECT_TRUE(hasWarning(result, QStringLiteral("Row 5 skipped: missing party_name.")));
    EXPECT_TRUE(hasWarning(result, QStringLiteral("3 row(s) were not staged.")));
    // The blank line is read but is not a skipped row: five read are one staged, three skipped and
    // one blank.
    EXPECT_EQ(result.rowsRead, 5);
    EXPECT_EQ(result.rowsSkipped, 3);

    // Where the rate is not required, an unreadable one still refuses the row.
    const auto items
        = run(QStringLiteral("Item Name,Unit,Rate\nSoap,Nos,500 Dr\nOil,Ltr,90\n"), QStringLiteral("items.csv"));
    EXPECT_EQ(items.records.size(), 1u);
    // The rate is optional for items, so the complaint is about the value instead of its absence.
    // Dropping the bad rate and staging Soap without it would hide the problem.
    EXPECT_TRUE(hasWarning(items, QStringLiteral("Row 2 skipped: invalid numeric value in rate.")));
}

TEST(CsvRegister, refusesAmbiguousOrIncompleteFiles)
{
    struct Case
    {
        QString text;
        QString path;
        QString warning;
    };
    // "Qty" and "QTY." both normalize to qty, so neither can be picked. The braces in the
    // missing-column message list alternatives, of which one is enough. In the last case the
    // opening quote is never closed, so it swallows the line break and no header row is completed.
    const std::vector<Case> cases = {
        { QStringLiteral("  \n "), QStringLiteral("a.csv"), QStringLiteral("CSV is empty.") },
        { QStringLiteral("Item Name,Qty,QTY.\nSoap,1,1\n"), QStringLiteral("a.csv"),
            QStringLiteral("Duplicate normalized column names make this export ambiguous: qty.") },
        { QStringLiteral("Item Name,HSN\nSoap,3401\n"), QStringLiteral("items.csv"),
            QStringLiteral("Register appears to be items, but required columns are missing: {unit, baseunit}.") },
        { QStringLiteral("\"Item Name,Unit\nSoap,Nos\n"), QStringLiteral("items.csv"),
            QStringLiteral("CSV has no readable header row or contains an unclosed quoted field.") },
    };
    for (const Case &c : cases) {
        const auto result = run(c.text, c.path);
        // The kind falls back to unknown even where the name and headers point to items, so a
        // caller cannot take a refused file for a usable one.
        EXPECT_EQ(result.kind, MigrationDataKind::unknown) << c.text.toStdString();
        EXPECT_TRUE(hasWarning(result, c.warning)) << result.warnings.join(QLatin1Char('|')).toStdString();
    }
    // Blank headers are not duplicates; they are named by position in the raw values.
    const auto blanks = run(QStringLiteral("Item Name, ,Unit,HSN,\nSoap,x,Nos,3401,y\n"), QStringLiteral("items.csv"));
    ASSERT_EQ(blanks.records.size(), 1u);
    EXPECT_TRUE(hasWarning(blanks, QStringLiteral("One or more header cells are blank.")));
    // Positions count from 1 over all columns: the blank second header gives column_2 and the
    // empty one after the last comma gives column_5.
    EXPECT_EQ(blanks.records[0]["raw"]["values"]["column_2"], "x");
    EXPECT_EQ(blanks.records[0]["raw"]["values"]["column_5"], "y");
}

TEST(CsvRegister, picksTheDelimiterAndHonoursQuotes)
{
    const auto semicolon
        = run(QStringLiteral("\"Item, Name\";Unit;HSN\n\"Soap, bath\";Nos;3401\n"), QStringLiteral("items.csv"));
    // The commas in "Item, Name" and "Soap, bath" are inside quotes and must not count when the
    // delimiter is chosen. Splitting on them would move Unit out of its column.
    ASSERT_EQ(semicolon.records.size(), 1u) << semicolon.warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(semicolon.records[0]["raw"]["values"]["Unit"], "Nos");
    const auto tabs = run(QStringLiteral("Item Name\tUnit\nSoap\tNos\n"), QStringLiteral("items.csv"));
    EXPECT_EQ(tabs.records.size(), 1u);
    // A quote inside an unquoted cell opens a quoted part that swallows the delimiter.
    const auto midQuote = run(QStringLiteral("Item Name,Unit\nSo\"ap,x\",Nos\n"), QStringLiteral("items.csv"));
    ASSERT_EQ(midQuote.records.size(), 1u) << midQuote.warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(midQuote.records[0]["raw"]["values"]["Item Name"], "Soap,x");
}

TEST(CsvRegister, totalLinesAreToldByTheirLabel)
{
    // A sales register with a Grand Total line: the line is evidence, not a record.
    const auto sales = run(QStringLiteral("Invoice No,Date,Party Name,Item Name,Qty,Rate,Grand Total\n"
                                          "S1,13/04/2024,Ravi,Soap,2,30,60\n"
                                          "S1,13/04/2024,Ravi,Grand Total,0,0,60\n"),
        QStringLiteral("sales.csv"));
    // The total line has an invoice, a date, a party and numeric cells, so it would pass as a
    // sales line. Its Item Name, "Grand Total", is what sets it apart.
    EXPECT_EQ(sales.records.size(), 1u);
    // Both rows have a value in the Grand Total column, so each gives an entry: S1's own 60 first,
    // then the total line's 60.
    ASSERT_EQ(sales.sourceTotals.size(), 2u);
    EXPECT_EQ(sales.sourceTotals[1].locator, QStringLiteral("row:2"));
    EXPECT_EQ(sales.sourceTotals[1].label, QStringLiteral("Grand Total"));
    EXPECT_EQ(sales.sourceTotals[1].sourceDocumentKey, QStringLiteral("S1"));
    // A line set aside as a total is not counted as skipped, since its value is kept in
    // sourceTotals.
    EXPECT_EQ(sales.rowsSkipped, 0);

    // A party list whose every row carries a due: each party is staged, each due kept.
    const auto parties = run(QStringLiteral("Party Name,Mobile,Balance Due,Opening Balance\n"
                                            "Ravi,98100,1200,500\nAsha,98200,300,0\nTotal Amount,,1500,500\n"),
        QStringLiteral("parties.csv"));
    EXPECT_EQ(parties.records.size(), 2u);
    // Two total columns over three lines give six entries. Asha's zero opening balance counts too,
    // and so do the two cells of the Total Amount line.
    EXPECT_EQ(parties.sourceTotals.size(), 6u);
    EXPECT_EQ(parties.sourceTotals[0].label, QStringLiteral("Balance Due"));
    EXPECT_EQ(parties.sourceTotals[1].label, QStringLiteral("Opening Balance"));
    // Adding up due_total would be wrong here: 1200 and 300 already make the 1500 of the last
    // line, so a sum would count each due twice.
    EXPECT_TRUE(hasWarning(parties,
        QStringLiteral(
            "Source total column due_total varies by row; values are preserved per row and not aggregated.")));

    // A tax register: the tax amount column is a total kind too, yet every invoice is staged.
    const auto tax = run(
        QStringLiteral("Invoice No,Taxable Value,Tax Amount\nS1,100,18\nS2,200,36\n"), QStringLiteral("gstr1.csv"));
    EXPECT_EQ(tax.kind, MigrationDataKind::taxRecords);
    EXPECT_EQ(tax.records.size(), 2u);
    EXPECT_EQ(tax.records[1]["tax_amount"], 36.0);
}

TEST(CsvRegister, stopsAtTheRowLimit)
{
    // Ten items, then blank rows up to the parser's 250,000 rows.
    QString text = QStringLiteral("Item Name,Unit\n");
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("I%1,Nos\n").arg(i);
    // The header, ten items and 249,989 blank rows make exactly 250,000, so I11 is the first row
    // past the limit.
    text += QStringLiteral(",\n").repeated(250000 - 11) + QStringLiteral("I11,Nos\n");
    const auto result = run(text, QStringLiteral("items.csv"));
    EXPECT_EQ(result.records.size(), 10u);
    // The header counts towards the parser's limit but not as a data row, hence 249,999.
    EXPECT_EQ(result.rowsRead, 249999);
    // Blank rows are not counted as skipped, so this one stands for the data cut off at the limit.
    EXPECT_EQ(result.rowsSkipped, 1);
    EXPECT_TRUE(hasWarning(result,
        QStringLiteral("Delimited parser stopped at a safety limit (250,000 rows, 512 columns, or 65,536 "
                       "characters per cell); remaining source data was not staged.")));
}

TEST(CsvRegister, stagingIsHeldToTheBuildBudget)
{
    // Ten items; a record of two short cells costs 26 values (24 of its own, a cell each).
    QString text = QStringLiteral("Item Name,Unit\n");
    // The blank row after I5 lies past both stopping points, which shows that rows are still
    // counted after staging has ended.
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("I%1,Nos\n").arg(i) + (i == 5 ? QStringLiteral(",\n") : QString());
    struct Case
    {
        MigrationBuildBudget limits;
        std::size_t records;
        QString warning;
    };
    // The first limit is on records and the second on values. With 60 values, two records cost 52
    // and a third would make 78, so staging stops at two. The warnings quote the standard limits,
    // not the small ones passed in.
    for (const Case &c : { Case { { 3, 100000 }, 3,
                               QStringLiteral("Delimited register review-record safety limit (100,000) was reached.") },
             Case { { 100000, 60 }, 2,
                 QStringLiteral("Delimited register value safety limit (2,000,000 values) was reached.") } }) {
        const auto result
            = extractMigrationCsv(text, QStringLiteral("Marg ERP"), QStringLiteral("items.csv"), c.limits);
        ASSERT_EQ(result.records.size(), c.records);
        // Staging stops at the first record that does not fit, so what is kept is an unbroken run
        // from the start of the file.
        EXPECT_EQ(result.records.back()["source_locator"], "row:" + std::to_string(c.records));
        EXPECT_EQ(result.valuesBuilt, qint64(26 * c.records));
        EXPECT_EQ(result.rowsRead, 11); // the blank row included
        // Ten items less those staged leaves 7 or 8 skipped; the blank row is left out of this
        // count.
        EXPECT_EQ(result.rowsSkipped, qint64(10 - c.records));
        EXPECT_TRUE(hasWarning(result, c.warning));
        EXPECT_TRUE(hasWarning(result, QString::number(10 - c.records) + QStringLiteral(" row(s) were not staged.")));
    }
}
