// Time of the local bill text readers: bills of 1,000, 10,000 and 50,000 lines through the
// photographed-bill walk and the free-text parser, and the hostile inputs (one line of
// 200,000 characters, 1 MB of digits and spaces).
//
// Budgets: at most 50 µs per line, and linear: 50,000 lines in at most 60x the time of
// 1,000. Each hostile input in under a second.
//
// The Word and spreadsheet readers: a 10,000-row Word table (at most 2 s), and a 50,000-row
// workbook and the same rows as CSV, each within 1.5x of the migration's generic reader on
// the same file.
//
// A catalogue of 200,000 product rows (20 MiB of CSV) through the spreadsheet reader, beside
// the migration's streaming delimited reader on the same file. Targets: the reader's peak
// growth at most 200 MiB, its time within 1.5x of the migration's.
#include "core/services/document/docx_extractor.h"
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/excel_extractor.h"
#include "core/services/document/universal_extraction_heuristics.h"
#include "core/zip/memory_zip_writer.h"
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_delimited_rows.h"
#include "more/data/migration_generic_extractor.h"
#include "support/peak_memory.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

namespace {

using namespace tarvello;

// A supplier bill as text, cycling through the line forms the readers meet: GST table rows,
// tabular rows, separator lines, spaced columns, category and furniture lines.
QString billText(int lines)
{
    const QStringList forms = {
        QStringLiteral("%1 | Dairy Butter 500g | 0405 | 2 pcs | ₹245.00 | 12% | ₹490.00"),
        QStringLiteral("Basmati Rice 5kg 1006 %1 bag 450 5% 4410"),
        QStringLiteral("Paracetamol 500 — %1 strips"),
        QStringLiteral("Tea Powder: %1 pkt MRP 120 Purchase 95 Batch B12 Exp Mar-2026"),
        QStringLiteral("Sugar 1kg  %1 bags"),
        QStringLiteral("Cold and Flu Tablets:"),
        QStringLiteral("Soap Bar %1 pcs 30 18% 10% 324"),
        QStringLiteral("Grand Total %1,240.00"),
    };
    QString text;
    for (int i = 0; i < lines; ++i) {
        const QString &form = forms[i % forms.size()];
        text += form.contains(QLatin1String("%1")) ? form.arg(1 + i % 97) : form;
        text += QLatin1Char('\n');
    }
    return text;
}

// The cells of stock row `i`.
QStringList stockRow(int i)
{
    return { QStringLiteral("Item %1 Soap Bar 100g").arg(i), QString::number(1 + i % 40),
        QStringLiteral("%1.50").arg(20 + i % 300), QString::number(30 + i % 400),
        QStringLiteral("8901%1").arg(100000000 + i) };
}

const QStringList kStockHeading = { QStringLiteral("Item Name"), QStringLiteral("Qty"), QStringLiteral("Rate"),
    QStringLiteral("MRP"), QStringLiteral("Barcode") };

QByteArray zipped(const QString &member, const QString &xml)
{
    MemoryZipWriter zip;
    zip.add(member, xml.toUtf8(), 6, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    return zip.finish();
}

QByteArray stockDocx(int rows)
{
    const auto cell = [](const QString &text) -> QString {
        return QStringLiteral("<w:tc><w:p><w:r><w:t>") + text + QStringLiteral("</w:t></w:r></w:p></w:tc>");
    };
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:w\"><w:body><w:tbl><w:tr>");
    for (const QString &heading : kStockHeading)
        xml += cell(heading);
    xml += QStringLiteral("</w:tr>");
    for (int i = 0; i < rows; ++i) {
        xml += QStringLiteral("<w:tr>");
        for (const QString &text : stockRow(i))
            xml += cell(text);
        xml += QStringLiteral("</w:tr>");
    }
    return zipped(QStringLiteral("word/document.xml"), xml + QStringLiteral("</w:tbl></w:body></w:document>"));
}

QByteArray stockXlsx(int rows)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><worksheet><sheetData>");
    const auto row = [&](const QStringList &texts, int number) {
        xml += QStringLiteral("<row r=\"%1\">").arg(number);
        for (int c = 0; c < texts.size(); ++c)
            xml += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t>%3</t></is></c>")
                       .arg(QChar(u'A' + c))
                       .arg(number)
                       .arg(texts[c]);
        xml += QStringLiteral("</row>");
    };
    row(kStockHeading, 1);
    for (int i = 0; i < rows; ++i)
        row(stockRow(i), i + 2);
    return zipped(QStringLiteral("xl/worksheets/sheet1.xml"), xml + QStringLiteral("</sheetData></worksheet>"));
}

// The same goods as a sales register export, a delimited file the migration reads too.
QByteArray registerCsv(int rows)
{
    QByteArray csv = "Invoice No,Date,Party Name,Item Name,Qty,Rate,Amount\n";
    for (int i = 0; i < rows; ++i) {
        const QStringList goods = stockRow(i);
        csv += QStringLiteral("INV-%1,%2/04/2025,Ravi Traders,%3,%4,%5,%6\n")
                   .arg(1 + i / 4)
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .arg(goods[0], goods[1], goods[2], goods[3])
                   .toUtf8();
    }
    return csv;
}

void BM_DocxTable(benchmark::State &state)
{
    const QByteArray file = stockDocx(int(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state) {
        found = DocxExtractor::extractItemsFromDocx(file).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = double(found);
}
BENCHMARK(BM_DocxTable)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond);

void BM_SpreadsheetBill(benchmark::State &state, bool csv)
{
    const QByteArray file = csv ? registerCsv(int(state.range(0))) : stockXlsx(int(state.range(0)));
    const QString name = csv ? QStringLiteral("SalesRegister.csv") : QStringLiteral("stock.xlsx");
    qsizetype found = 0;
    for (auto _ : state) {
        found = ExcelExtractor::extractItemsFromExcel(file, name).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = double(found);
}
BENCHMARK_CAPTURE(BM_SpreadsheetBill, xlsx, false)
    ->Arg(25000)
    ->Arg(50000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpreadsheetBill, csv, true)
    ->Arg(25000)
    ->Arg(50000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond);

// The migration's readers on the same files, for comparison: the generic reader for the
// workbook, the register reader for the delimited file (as the migration reads a loose
// one). The generic reader stops a sheet at 25,000 rows, so the two are compared on 25,000
// rows, where both read every row.
void BM_MigrationReader(benchmark::State &state, bool csv)
{
    const QByteArray file = csv ? registerCsv(int(state.range(0))) : stockXlsx(int(state.range(0)));
    const QString path = csv ? QStringLiteral("/bench/SalesRegister.csv") : QStringLiteral("/bench/stock.xlsx");
    qint64 found = 0;
    for (auto _ : state) {
        found = csv
            ? qint64(extractMigrationCsv(QString::fromUtf8(file), QStringLiteral("Generic"), path).records.size())
            : qint64(extractGenericMigrationFile(file, QStringLiteral("Generic"), path).records.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["records"] = double(found);
}
BENCHMARK_CAPTURE(BM_MigrationReader, xlsx, false)->Arg(25000)->ArgName("rows")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MigrationReader, csv, true)->Arg(25000)->ArgName("rows")->Unit(benchmark::kMillisecond);

// 200,000 product rows of about 100 bytes each: 20 MiB.
QByteArray catalogueCsv()
{
    static const QByteArray csv = [] {
        QByteArray text = "Item Name,Qty,Purchase Price,MRP,Selling Price,Barcode,Category,Unit\n";
        text.reserve(21 * 1024 * 1024);
        for (int i = 0; i < 200000; ++i) {
            text += QStringLiteral("Catalogue Product %1 Assorted Pack,%2,%3.25,%4.00,%5.50,8901%6,Grocery,pcs\n")
                        .arg(i)
                        .arg(1 + i % 40)
                        .arg(20 + i % 300)
                        .arg(40 + i % 400)
                        .arg(35 + i % 350)
                        .arg(100000000 + i)
                        .toUtf8();
        }
        return text;
    }();
    return csv;
}

void BM_CatalogueCsvBillReader(benchmark::State &state)
{
    const QByteArray file = catalogueCsv();
    const double before = tarvello::bench::peakResidentMiB();
    qsizetype found = 0;
    for (auto _ : state) {
        found = ExcelExtractor::extractItemsFromExcel(file, QStringLiteral("catalogue.csv")).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = double(found);
    state.counters["csv_mib"] = double(file.size()) / (1024.0 * 1024.0);
    state.counters["peak_growth_mib"] = tarvello::bench::peakResidentMiB() - before;
}
BENCHMARK(BM_CatalogueCsvBillReader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatalogueCsvMigrationReader(benchmark::State &state)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("catalogue.csv"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(catalogueCsv()) != catalogueCsv().size()) {
            state.SkipWithError("could not write the catalogue");
            return;
        }
    }
    const MigrationPersistDelimitedRows discard
        = [](const MigrationDelimitedRowChunk &chunk, qint64, qint64, qint64) { benchmark::DoNotOptimize(&chunk); };
    qint64 rows = 0;
    for (auto _ : state) {
        const auto result
            = extractDelimitedTextRows(QStringLiteral(","), discard, QStringLiteral("catalogue.csv"), path, 0);
        rows = result.recordsFound + result.recordsSkipped;
    }
    state.counters["records"] = double(rows);
}
BENCHMARK(BM_CatalogueCsvMigrationReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least the bill reader must do with the same catalogue: make its 200,000 items (the
// values already parsed), with no reading, splitting or rules. The gap between this and the
// migration's reader, which keeps no rows, is the cost of the items themselves.
void BM_CatalogueItemsAlone(benchmark::State &state)
{
    for (auto _ : state) {
        QList<SmartExtractedItem> items;
        items.reserve(200000);
        for (int i = 0; i < 200000; ++i) {
            SmartExtractedItemInput input;
            input.name = QStringLiteral("Catalogue Product %1 Assorted Pack").arg(i);
            input.quantity = 1 + i % 40;
            input.unit = QStringLiteral("pcs");
            input.purchasePrice = 20 + i % 300 + 0.25;
            input.mrp = 40 + i % 400;
            input.sellingPrice = 35 + i % 350 + 0.5;
            input.barcode = QStringLiteral("8901%1").arg(100000000 + i);
            input.category = QStringLiteral("Grocery");
            items.emplace_back(std::move(input));
        }
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_CatalogueItemsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OcrTextWalk(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString text = billText(lines);
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<SmartExtractedItem> items = UniversalExtractionHeuristics::extractItemsFromOcrText(text);
        found = items.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = double(found);
    state.counters["us_per_line"] = benchmark::Counter(
        double(lines) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OcrTextWalk)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("lines")->Unit(benchmark::kMillisecond);

void BM_FreeTextParser(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString text = billText(lines);
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<SmartExtractedItem> items = DocxExtractor::extractItemsFromText(text);
        found = items.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = double(found);
    state.counters["us_per_line"] = benchmark::Counter(
        double(lines) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeTextParser)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("lines")->Unit(benchmark::kMillisecond);

QString hostileText(int kind)
{
    QString text;
    if (kind == 0) {
        text = QStringLiteral("Rice ");
        while (text.size() < 200000)
            text += QStringLiteral("cp  :  MRP   12 pcs CGST 5% ");
    } else {
        while (text.size() < (1 << 20))
            text += QStringLiteral("12 345 ");
    }
    return text;
}

void BM_HostileInput(benchmark::State &state)
{
    const QString text = hostileText(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(UniversalExtractionHeuristics::extractItemsFromOcrText(text));
        try {
            benchmark::DoNotOptimize(DocxExtractor::extractItemsFromText(text));
        } catch (const BillExtractionError &) { }
        // The cell readers see such text whole.
        benchmark::DoNotOptimize(UniversalExtractionHeuristics::parseTaxRate(text));
        benchmark::DoNotOptimize(UniversalExtractionHeuristics::extractMetadataAndCleanName(text));
        benchmark::DoNotOptimize(DocxExtractor::extractPricesAndFieldsFromLine(text));
        benchmark::DoNotOptimize(DocxExtractor::extractPackDetailsAndTax(text));
    }
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_HostileInput)->Arg(0)->Arg(1)->ArgName("digits")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
