// Time and size of invoice documents: a 500-line A4 invoice, in Latin and with every
// name in Devanagari (shaped and embedded as a font subset), and a 10-line bill in every
// design and both receipts.
#include "core/services/pdf_service/pdf_service.h"

#include "support/bench_main.h"

#include <QtGui/QGuiApplication>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Builds one synthetic invoice request in memory and times how long turning it into a PDF takes,
// reporting the size of the result as well. Each benchmark calls billOf for its data and hands the
// finished request to run, so building the bill stays outside the timed loop. The bills differ in
// line count, template, script and page size, while amounts follow from the line number and repeat
// exactly between runs. Qt's application object has to exist before a PDF is made, so main creates
// it first.
DocumentRequest billOf(int lines, const QString &templateId, bool devanagari = false)
{
    DocumentRequest request;
    Invoice &invoice = request.invoice;
    invoice.id = QStringLiteral("bench");
    invoice.invoiceNumber = QStringLiteral("INV-1712345678");
    invoice.date = QDateTime(QDate(2025, 3, 5), QTime(14, 30));
    invoice.customerName = QStringLiteral("Ravi Traders");
    for (int i = 1; i <= lines; ++i) {
        InvoiceItem item;
        item.id = QStringLiteral("l%1").arg(i);
        item.productId = QStringLiteral("p%1").arg(i % 20);
        // arg() replaces both %1 marks with the line number, so names and batches differ from line
        // to line.
        item.itemNameSnapshot = (devanagari ? QStringLiteral("सामान क्रमांक %1 शर्मा [Batch: B%1, Exp: 12/26]")
                                            : QStringLiteral("Item number %1 [Batch: B%1, Exp: 12/26]"))
                                    .arg(i);
        item.quantity = 1 + i % 3;
        item.unitPrice = 100;
        item.taxRate = 18;
        item.taxAmount = 18 * item.quantity;
        item.total = 118 * item.quantity;
        invoice.items.append(item);
        invoice.subtotal += 100 * item.quantity;
        invoice.taxAmount += item.taxAmount;
    }
    // With 10 lines the quantities add up to 20, giving a subtotal of 2000, tax of 360, a total of
    // 2360 and 1180 each paid and remaining.
    invoice.totalAmount = invoice.subtotal + invoice.taxAmount;
    invoice.paidAmount = invoice.totalAmount / 2;
    invoice.remainingAmount = invoice.totalAmount - invoice.paidAmount;
    invoice.placeOfSupply = QStringLiteral("27 - Maharashtra");
    invoice.placeOfSupplyStateCode = QStringLiteral("27");
    invoice.supplierStateCode = QStringLiteral("27");
    for (int i = 0; i < 20; ++i) {
        Product product;
        product.id = QStringLiteral("p%1").arg(i);
        product.hsnCode = QStringLiteral("3004");
        product.mrp = 130;
        request.products.insert(product.id, product);
    }
    Contact customer;
    customer.name = devanagari ? QStringLiteral("रमेश कुमार") : QStringLiteral("Ravi Traders");
    customer.gstin = QStringLiteral("27ABCDE1234F1Z5");
    request.customer = customer;
    request.businessName = QStringLiteral("Green Leaf & Co");
    request.businessGstin = QStringLiteral("27AAPFG1234C1Z5");
    request.upiId = QStringLiteral("greenleaf@upi");
    request.bankAccountNumber = QStringLiteral("12345678901");
    request.templateId = templateId;
    return request;
}

void run(benchmark::State &state, const DocumentRequest &request)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The service is constructed anew in each pass, so its construction is part of the
        // measured time.
        const QByteArray pdf = PdfService().generateInvoicePdf(request);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["bytes"] = double(bytes);
}

void BM_A4FiveHundredLines(benchmark::State &state)
{
    run(state, billOf(500, QStringLiteral("corporate_gst_audit")));
}
BENCHMARK(BM_A4FiveHundredLines)->Unit(benchmark::kMillisecond);

void BM_A4FiveHundredLinesDevanagari(benchmark::State &state)
{
    run(state, billOf(500, QStringLiteral("corporate_gst_audit"), true));
}
BENCHMARK(BM_A4FiveHundredLinesDevanagari)->Unit(benchmark::kMillisecond);

void BM_TenLineBill(benchmark::State &state)
{
    const QString templateId = toQString(PdfService::getAvailableTemplates().at(int(state.range(0)))["id"]);
    state.SetLabel(templateId.toStdString());
    run(state, billOf(10, templateId));
}
// DenseRange includes both ends, so this runs 52 times and the template list must have entries at
// indexes 0 to 51.
BENCHMARK(BM_TenLineBill)->DenseRange(0, 51)->Unit(benchmark::kMillisecond);

void BM_TenLineBillA5(benchmark::State &state)
{
    DocumentRequest request = billOf(10, QStringLiteral("pharma_standard"));
    request.pageSize = QStringLiteral("A5");
    run(state, request);
}
BENCHMARK(BM_TenLineBillA5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvello

// Script runs are shaped by Qt's text engine, which needs the application's font
// database.
int main(int argc, char **argv)
{
    // Qt reads the platform name while the application object is constructed, so this has to come
    // first. A value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tarvello::bench::runBenchmarks(argc, argv);
}
