// The document preview's format switch: from the press of a format button to the first
// page painted, for invoices of 10, 100 and 500 lines in A4, A5 and on the 80 mm roll.
#include "features/invoices/domain/invoice_preview.h"
#include "features/invoices/presentation/widgets/invoice_preview_dialog.h"
#include "support/gui_bench_main.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace tarvello;
using invoice_desk::PreviewFormat;

namespace {

// The content depends only on the line count, so the formats are compared on the same document.
// Without lines the amounts would all be 0.
Invoice invoiceOf(int lines)
{
    Invoice invoice;
    invoice.id = QStringLiteral("bench_%1").arg(lines);
    invoice.invoiceNumber = QStringLiteral("INV-%1").arg(lines);
    invoice.date = QDateTime(QDate(2025, 3, 5), QTime(11, 0));
    invoice.customerName = QStringLiteral("Kavya Stores");
    double total = 0;
    for (int n = 0; n < lines; ++n) {
        InvoiceItem item;
        item.id = QStringLiteral("l%1").arg(n);
        item.productId = QStringLiteral("p%1").arg(n);
        item.itemNameSnapshot = QStringLiteral("Basmati Rice Premium %1 kg").arg(n % 25 + 1);
        item.quantity = 1 + n % 4;
        item.unit = QStringLiteral("pcs");
        item.unitPrice = 40 + n % 90;
        item.taxRate = 5;
        item.total = item.quantity * item.unitPrice * 1.05;
        total += item.total;
        invoice.items.append(item);
    }
    invoice.totalAmount = total;
    // Half is paid and half stays open, which agrees with the partially paid status set below.
    invoice.paidAmount = total / 2;
    invoice.remainingAmount = total - invoice.paidAmount;
    invoice.status = InvoiceStatus::partially_paid;
    return invoice;
}

// Keeps handling events while it waits, so rendering that needs the event loop can finish. It
// returns as soon as the dialog reports itself rendered, and gives false after 60 seconds.
bool waitRendered(InvoicePreviewDialog *dialog)
{
    return QTest::qWaitFor([dialog] { return dialog->isRendered(); }, 60000);
}

void BM_FormatSwitchToFirstPage(benchmark::State &state)
{
    const int lines = int(state.range(0));
    // The second argument is the enumerator's own value, so the numbers registered below depend on
    // the values in PreviewFormat.
    const auto format = PreviewFormat(state.range(1));
    // Each switch starts from another format, so every one renders.
    const PreviewFormat from = format == PreviewFormat::a4 ? PreviewFormat::a5 : PreviewFormat::a4;
    QWidget host;
    host.resize(1280, 860);
    host.show();
    invoice_desk::PreviewSubject subject;
    subject.invoice = invoiceOf(lines);
    auto *dialog = new InvoicePreviewDialog(&host, {}, subject);
    dialog->present();
    // The first rendering belongs to opening the dialog, so it is waited for before the timed
    // loop. If it fails, the run is reported as an error and no switch is measured.
    if (!waitRendered(dialog)) {
        state.SkipWithError("the first rendering did not finish");
        return;
    }
    double slowestMs = 0;
    int pages = 0;
    for (auto _ : state) {
        // Going back to the other format is preparation and stays out of the time, including its
        // rendering.
        state.PauseTiming();
        dialog->selectFormat(from);
        waitRendered(dialog);
        state.ResumeTiming();
        // The benchmark reports an average over the iterations, so a second clock over the same
        // stretch is needed to find the slowest switch.
        const auto start = std::chrono::steady_clock::now();
        dialog->selectFormat(format);
        waitRendered(dialog);
        // The first page's paint.
        if (auto *page = dialog->findChild<QLabel *>(QStringLiteral("previewPage")))
            page->grab();
        // grab() paints before it returns, so this reading includes the page's paint as well as
        // the rendering.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowestMs = std::max(slowestMs, ms);
        pages = int(dialog->pageSizes().size());
    }
    state.counters["slowest_ms"] = slowestMs;
    state.counters["pages"] = pages;
    dialog->reject();
    // The dialog is freed by hand while the host, a local of this function, still exists.
    delete dialog;
}
// Three line counts times three formats give nine runs. Real time is used because CPU time would
// leave out the stretches spent waiting for the rendering.
BENCHMARK(BM_FormatSwitchToFirstPage)
    ->ArgsProduct({ { 10, 100, 500 }, { 0, 1, 2 } })
    ->ArgNames({ "lines", "format" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
